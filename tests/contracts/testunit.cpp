#include "testunit.h"

namespace r206::contracts::TestUnit {

Veiculo2::~Veiculo2()
{
    ws::destroyElements(FMotoristas);
    ws::destroyObject(FTitular);
    ws::destroyObject(FLicenciamento);
}

Carreta2::~Carreta2()
{
    ws::destroyObject(FCapacidade);
}

Frota::~Frota()
{
    ws::destroyElements(FVeiculos);
    ws::destroyObject(FReserva);
    ws::destroyObject(FValor);
}

const ws::TypeInfo& wsTypeInfo(const TipoVeiculo*)
{
    static constexpr std::string_view values[] = {"Truck", "Carreta", "default"};
    static const ws::TypeInfo info = ws::enumType("TipoVeiculo", values);
    return info;
}
const ws::TypeInfo& wsTypeInfo(const ArrayOfMotorista*)
{
    static const ws::TypeInfo info = ws::arrayType<ArrayOfMotorista>("ArrayOfMotorista");
    return info;
}
const ws::TypeInfo& wsTypeInfo(const ArrayOfstring*)
{
    static const ws::TypeInfo info = ws::arrayType<ArrayOfstring>("ArrayOfstring");
    return info;
}
const ws::TypeInfo& wsTypeInfo(const ArrayOfint*)
{
    static const ws::TypeInfo info = ws::arrayType<ArrayOfint>("ArrayOfint");
    return info;
}
const ws::TypeInfo& wsTypeInfo(const ArrayOfVeiculo*)
{
    static const ws::TypeInfo info = ws::arrayType<ArrayOfVeiculo>("ArrayOfVeiculo");
    return info;
}

const ws::TypeInfo& wsTypeInfo(const Motorista*)
{
    using C = Motorista;
    static const ws::PropInfo props[] = {
        ws::prop<&C::FNome>("Nome", ws::IS_NLBL),
        ws::prop<&C::FCPF, &C::FCPF_Specified>("CPF", ws::IS_OPTN),
        ws::prop<&C::FAtivo, &C::FAtivo_Specified>("Ativo", ws::IS_OPTN),
    };
    static const ws::TypeInfo info = ws::classType<C>("Motorista", props);
    return info;
}

const ws::TypeInfo& wsTypeInfo(const Veiculo2*)
{
    using C = Veiculo2;
    static const ws::PropInfo props[] = {
        ws::prop<&C::FPlaca>("Placa", ws::IS_NLBL),
        ws::prop<&C::FEixos, &C::FEixos_Specified>("Eixos", ws::IS_OPTN),
        ws::prop<&C::FTipo, &C::FTipo_Specified>("Tipo", ws::IS_OPTN),
        ws::prop<&C::FMotoristas, &C::FMotoristas_Specified>("Motoristas", ws::IS_OPTN | ws::IS_NLBL),
        ws::prop<&C::FTitular, &C::FTitular_Specified>("Titular", ws::IS_OPTN | ws::IS_NLBL),
        ws::prop<&C::FLicenciamento, &C::FLicenciamento_Specified>("Licenciamento", ws::IS_OPTN),
    };
    static const ws::TypeInfo info = ws::classType<C>("Veiculo2", props);
    return info;
}

const ws::TypeInfo& wsTypeInfo(const Veiculo*)
{
    static const ws::TypeInfo info = ws::elementType<Veiculo, Veiculo2>("Veiculo");
    return info;
}

const ws::TypeInfo& wsTypeInfo(const Carreta2*)
{
    using C = Carreta2;
    static const ws::PropInfo props[] = {
        ws::prop<&C::FCapacidade, &C::FCapacidade_Specified>("Capacidade", ws::IS_OPTN),
    };
    static const ws::TypeInfo info = ws::classType<C, Veiculo2>("Carreta2", props);
    return info;
}

const ws::TypeInfo& wsTypeInfo(const Frota*)
{
    using C = Frota;
    static const ws::PropInfo props[] = {
        ws::prop<&C::FNome, &C::FNome_Specified>("Nome", ws::IS_OPTN | ws::IS_NLBL),
        ws::prop<&C::FRotas, &C::FRotas_Specified>("Rotas", ws::IS_OPTN | ws::IS_NLBL),
        ws::prop<&C::FCodigos, &C::FCodigos_Specified>("Codigos", ws::IS_OPTN | ws::IS_UNBD),
        ws::prop<&C::FVeiculos, &C::FVeiculos_Specified>("Veiculos", ws::IS_OPTN | ws::IS_NLBL),
        ws::prop<&C::FReserva, &C::FReserva_Specified>("Reserva", ws::IS_OPTN | ws::IS_NLBL),
        ws::prop<&C::FValor, &C::FValor_Specified>("Valor", ws::IS_OPTN),
        ws::prop<&C::FPeso, &C::FPeso_Specified>("Peso", ws::IS_OPTN),
        ws::prop<&C::FAno>("Ano", 0),
        ws::prop<&C::FNivel>("Nivel", 0),
        ws::prop<&C::FExtra, &C::FExtra_Specified>("Extra", ws::IS_OPTN | ws::IS_NLBL),
        ws::prop<&C::FAnexo, &C::FAnexo_Specified>("Anexo", ws::IS_OPTN),
        ws::prop<&C::FConteudo, &C::FConteudo_Specified>("Conteudo", ws::IS_OPTN),
        ws::prop<&C::Fobs, &C::Fobs_Specified>("obs", ws::IS_OPTN | ws::IS_UNQL),
    };
    static const ws::TypeInfo info = ws::classType<C>("Frota", props);
    return info;
}

namespace {
const ws::ParamDecl CadastrarFrota_params[] = {
    {"frota", &ws::typeInfoOf<Frota>},
    {"codigos", &ws::typeInfoOf<ArrayOfint>},
    {"tipo", &ws::typeInfoOf<TipoVeiculo>},
    {"observacao", &ws::typeInfoOf<std::string>},
    {"quantidade", &ws::typeInfoOf<std::int32_t>},
};
const ws::ParamDecl BuscarVeiculo_params[] = {{"placa", &ws::typeInfoOf<std::string>}};
const ws::MethodDecl IFrota_methods[] = {
    {"CadastrarFrota", CadastrarFrota_params, &ws::typeInfoOf<Frota>},
    {"BuscarVeiculo", BuscarVeiculo_params, &ws::typeInfoOf<Veiculo2>},
    {"Encerrar", {}, nullptr},
};

void registerAll()
{
    auto& inv = ws::InvRegistry();
    inv.RegisterInterface(IFrota_info, "http://tempuri.org/", "utf-8");
    inv.RegisterDefaultSOAPAction(IFrota_info, "http://tempuri.org/IFrota/%operationName%");
    inv.RegisterInvokeOptions(IFrota_info, ws::ioDocument);
    inv.RegisterMethodInfo(IFrota_info, "CadastrarFrota", "", "[ReturnName=\"CadastrarFrotaResult\"]",
                           ws::IS_OPTN | ws::IS_NLBL);
    inv.RegisterParamInfo(IFrota_info, "CadastrarFrota", "frota", "", std::string("[Namespace=\"") + kNs + "\"]",
                          ws::IS_NLBL);
    inv.RegisterParamInfo(IFrota_info, "CadastrarFrota", "codigos", "",
                          std::string("[Namespace=\"") + kArraysNs + "\", ArrayItemName=\"int\"]", ws::IS_NLBL);
    inv.RegisterParamInfo(IFrota_info, "CadastrarFrota", "tipo", "", std::string("[Namespace=\"") + kNs + "\"]", 0);
    inv.RegisterParamInfo(IFrota_info, "CadastrarFrota", "observacao", "", "", ws::IS_NLBL);
    inv.RegisterParamInfo(IFrota_info, "CadastrarFrota", "CadastrarFrotaResult", "",
                          std::string("[Namespace=\"") + kNs + "\"]", ws::IS_NLBL);
    inv.RegisterMethodInfo(IFrota_info, "BuscarVeiculo", "", "[ReturnName=\"BuscarVeiculoResult\"]",
                           ws::IS_OPTN | ws::IS_NLBL);
    inv.RegisterParamInfo(IFrota_info, "BuscarVeiculo", "placa", "", "", ws::IS_NLBL);
    inv.RegisterParamInfo(IFrota_info, "BuscarVeiculo", "BuscarVeiculoResult", "",
                          std::string("[Namespace=\"") + kNs + "\"]", ws::IS_NLBL);

    auto& types = ws::RemClassRegistry();
    types.RegisterXSInfo(ws::typeInfoOf<TipoVeiculo>(), kNs, "TipoVeiculo");
    types.RegisterXSInfo(ws::typeInfoOf<ArrayOfMotorista>(), kNs, "ArrayOfMotorista");
    types.RegisterXSInfo(ws::typeInfoOf<ArrayOfstring>(), kArraysNs, "ArrayOfstring");
    types.RegisterXSInfo(ws::typeInfoOf<ArrayOfint>(), kArraysNs, "ArrayOfint");
    types.RegisterXSInfo(ws::typeInfoOf<ArrayOfVeiculo>(), kNs, "ArrayOfVeiculo");
    types.RegisterXSClass(ws::typeInfoOf<Motorista>(), kNs, "Motorista", "");
    types.RegisterXSClass(ws::typeInfoOf<Veiculo2>(), kNs, "Veiculo2", "Veiculo");
    types.RegisterExternalPropName(ws::typeInfoOf<Veiculo2>(), "Motoristas", "[ArrayItemName=\"Motorista\"]");
    types.RegisterXSClass(ws::typeInfoOf<Veiculo>(), kNs, "Veiculo", "Veiculo");
    types.RegisterXSClass(ws::typeInfoOf<Carreta2>(), kNs, "Carreta2", "Carreta");
    types.RegisterXSClass(ws::typeInfoOf<Frota>(), kNs, "Frota", "");
    types.RegisterExternalPropName(ws::typeInfoOf<Frota>(), "Rotas", "[ArrayItemName=\"string\"]");
    types.RegisterExternalPropName(ws::typeInfoOf<Frota>(), "Veiculos", "[ArrayItemName=\"Veiculo\"]");
}
} // namespace

const ws::InterfaceInfo IFrota_info{"IFrota", "{0B8E6D7E-6F7B-4E1A-9A51-2C0F6E3D9A10}", IFrota_methods};

namespace {
const ws::ParamDecl Consultar_params[] = {
    {"frota", &ws::typeInfoOf<Frota>},       {"codigos", &ws::typeInfoOf<ArrayOfint>},
    {"extra", &ws::typeInfoOf<ws::Variant>}, {"quando", &ws::typeInfoOf<ws::TXSDateTime>},
    {"tipo", &ws::typeInfoOf<TipoVeiculo>},
};
const ws::ParamDecl Contar_params[] = {{"placa", &ws::typeInfoOf<std::string>}};
const ws::MethodDecl IFrotaRpc_methods[] = {
    {"Consultar", Consultar_params, &ws::typeInfoOf<ArrayOfVeiculo>},
    {"Contar", Contar_params, &ws::typeInfoOf<std::int32_t>},
    {"Encerrar", {}, nullptr},
};
const ws::ParamDecl BuscarPlaca_params[] = {{"placa", &ws::typeInfoOf<std::string>},
                                            {"eixos", &ws::typeInfoOf<std::string>}};
const ws::ParamDecl Listar_params[] = {{"rota", &ws::typeInfoOf<std::string>}};
const ws::ParamDecl Registrar_params[] = {{"motivo", &ws::typeInfoOf<std::string>}};
const ws::MethodDecl IFrotaHttp_methods[] = {
    {"BuscarVeiculo", BuscarPlaca_params, &ws::typeInfoOf<Veiculo2>},
    {"ListarVeiculos", Listar_params, &ws::typeInfoOf<ArrayOfVeiculo>},
    {"Registrar", Registrar_params, nullptr},
};
} // namespace

const ws::InterfaceInfo IFrotaRpc_info{"IFrotaRpc", "{5D0C7E2A-3B1F-4C8E-9D6A-7E2F1A0B3C4D}", IFrotaRpc_methods,
                                       ws::Transport::Soap};
const ws::InterfaceInfo IFrotaHttpGet_info{"IFrotaHttpGet", "{6E1D8F3B-4C2A-4D9F-8E7B-8F3A2B1C4D5E}",
                                           IFrotaHttp_methods, ws::Transport::HttpGet};
const ws::InterfaceInfo IFrotaHttpPost_info{"IFrotaHttpPost", "{7F2E9A4C-5D3B-4EA1-9F8C-9A4B3C2D5E6F}",
                                            IFrotaHttp_methods, ws::Transport::HttpPost};

void register_TestServices()
{
    auto& inv = ws::InvRegistry();
    inv.RegisterInterface(IFrotaRpc_info, kRpcNs, "utf-8");
    inv.RegisterDefaultSOAPAction(IFrotaRpc_info, std::string(kRpcNs) + "#%operationName%");
    inv.RegisterInterface(IFrotaHttpGet_info, kHttpNs, "utf-8");
    inv.RegisterDefaultSOAPAction(IFrotaHttpGet_info, "");
    inv.RegisterInterface(IFrotaHttpPost_info, kHttpNs, "utf-8");
    inv.RegisterDefaultSOAPAction(IFrotaHttpPost_info, "");
}

void register_TestUnit()
{
    registerAll();
}
void register_TestUnitAgain()
{
    registerAll();
}

} // namespace r206::contracts::TestUnit
