#pragma once
// A small contract unit written exactly as generated contract code is: the classes, arrays and
// enumerations the runtime's tests serialise, read and destroy.

#include "contracts/runtime/registry.h"
#include "contracts/runtime/remotable.h"

#include <string>
#include <vector>

namespace r206::contracts::TestUnit {

inline constexpr const char* kNs = "http://schemas.datacontract.org/2004/07/Teste.Frota";
inline constexpr const char* kArraysNs = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";

class Motorista;
class Veiculo2;
class Veiculo;
class Frota;

enum class TipoVeiculo : std::int32_t { Truck, Carreta, default_ };
const ws::TypeInfo& wsTypeInfo(const TipoVeiculo*);

struct ArrayOfMotorista : ws::DynArray<Motorista*> {
    using DynArray::DynArray;
};
const ws::TypeInfo& wsTypeInfo(const ArrayOfMotorista*);
struct ArrayOfstring : ws::DynArray<std::string> {
    using DynArray::DynArray;
};
const ws::TypeInfo& wsTypeInfo(const ArrayOfstring*);
struct ArrayOfint : ws::DynArray<std::int32_t> {
    using DynArray::DynArray;
};
const ws::TypeInfo& wsTypeInfo(const ArrayOfint*);
struct ArrayOfVeiculo : ws::DynArray<Veiculo2*> {
    using DynArray::DynArray;
};
const ws::TypeInfo& wsTypeInfo(const ArrayOfVeiculo*);

class Motorista : public ws::TRemotable {
public:
    const std::string& getNome() const { return FNome; }
    void setNome(const std::string& v) { FNome = v; }
    std::int64_t getCPF() const { return FCPF; }
    void setCPF(std::int64_t v)
    {
        FCPF = v;
        FCPF_Specified = true;
    }
    bool CPF_Specified() const { return FCPF_Specified; }
    bool getAtivo() const { return FAtivo; }
    void setAtivo(bool v)
    {
        FAtivo = v;
        FAtivo_Specified = true;
    }
    bool Ativo_Specified() const { return FAtivo_Specified; }

private:
    friend const ws::TypeInfo& wsTypeInfo(const Motorista*);
    std::string FNome;
    std::int64_t FCPF = 0;
    bool FCPF_Specified = false;
    bool FAtivo = false;
    bool FAtivo_Specified = false;
};
const ws::TypeInfo& wsTypeInfo(const Motorista*);

class Veiculo2 : public ws::TRemotable {
public:
    Veiculo2() = default;
    ~Veiculo2() override;
    const std::string& getPlaca() const { return FPlaca; }
    void setPlaca(const std::string& v) { FPlaca = v; }
    std::int32_t getEixos() const { return FEixos; }
    void setEixos(std::int32_t v)
    {
        FEixos = v;
        FEixos_Specified = true;
    }
    bool Eixos_Specified() const { return FEixos_Specified; }
    TipoVeiculo getTipo() const { return FTipo; }
    void setTipo(TipoVeiculo v)
    {
        FTipo = v;
        FTipo_Specified = true;
    }
    bool Tipo_Specified() const { return FTipo_Specified; }
    const ArrayOfMotorista& getMotoristas() const { return FMotoristas; }
    void setMotoristas(const ArrayOfMotorista& v)
    {
        FMotoristas = v;
        FMotoristas_Specified = true;
    }
    bool Motoristas_Specified() const { return FMotoristas_Specified; }
    Motorista* getTitular() const { return FTitular; }
    void setTitular(Motorista* v)
    {
        FTitular = v;
        FTitular_Specified = true;
    }
    bool Titular_Specified() const { return FTitular_Specified; }
    ws::TXSDateTime* getLicenciamento() const { return FLicenciamento; }
    void setLicenciamento(ws::TXSDateTime* v)
    {
        FLicenciamento = v;
        FLicenciamento_Specified = true;
    }
    bool Licenciamento_Specified() const { return FLicenciamento_Specified; }

private:
    friend const ws::TypeInfo& wsTypeInfo(const Veiculo2*);
    std::string FPlaca;
    std::int32_t FEixos = 0;
    bool FEixos_Specified = false;
    TipoVeiculo FTipo = TipoVeiculo::Truck;
    bool FTipo_Specified = false;
    ArrayOfMotorista FMotoristas;
    bool FMotoristas_Specified = false;
    Motorista* FTitular = nullptr;
    bool FTitular_Specified = false;
    ws::TXSDateTime* FLicenciamento = nullptr;
    bool FLicenciamento_Specified = false;
};
const ws::TypeInfo& wsTypeInfo(const Veiculo2*);

class Veiculo : public Veiculo2 {};
const ws::TypeInfo& wsTypeInfo(const Veiculo*);

/// A carreta is a vehicle with a capacity (a contract class deriving from another).
class Carreta2 : public Veiculo2 {
public:
    ws::TXSDecimal* getCapacidade() const { return FCapacidade; }
    void setCapacidade(ws::TXSDecimal* v)
    {
        FCapacidade = v;
        FCapacidade_Specified = true;
    }
    bool Capacidade_Specified() const { return FCapacidade_Specified; }
    ~Carreta2() override;

private:
    friend const ws::TypeInfo& wsTypeInfo(const Carreta2*);
    ws::TXSDecimal* FCapacidade = nullptr;
    bool FCapacidade_Specified = false;
};
const ws::TypeInfo& wsTypeInfo(const Carreta2*);

/// Every other kind: text and int arrays, an object array, nillable and unqualified
/// elements, decimal, double, int16, byte, variant, XML document, StreamBody.
class Frota : public ws::TRemotable {
public:
    ~Frota() override;
    const std::string& getNome() const { return FNome; }
    void setNome(const std::string& v)
    {
        FNome = v;
        FNome_Specified = true;
    }
    bool Nome_Specified() const { return FNome_Specified; }
    const ArrayOfstring& getRotas() const { return FRotas; }
    void setRotas(const ArrayOfstring& v)
    {
        FRotas = v;
        FRotas_Specified = true;
    }
    bool Rotas_Specified() const { return FRotas_Specified; }
    const ArrayOfint& getCodigos() const { return FCodigos; }
    void setCodigos(const ArrayOfint& v)
    {
        FCodigos = v;
        FCodigos_Specified = true;
    }
    bool Codigos_Specified() const { return FCodigos_Specified; }
    const ArrayOfVeiculo& getVeiculos() const { return FVeiculos; }
    void setVeiculos(const ArrayOfVeiculo& v)
    {
        FVeiculos = v;
        FVeiculos_Specified = true;
    }
    bool Veiculos_Specified() const { return FVeiculos_Specified; }
    Veiculo2* getReserva() const { return FReserva; }
    void setReserva(Veiculo2* v)
    {
        FReserva = v;
        FReserva_Specified = true;
    }
    bool Reserva_Specified() const { return FReserva_Specified; }
    ws::TXSDecimal* getValor() const { return FValor; }
    void setValor(ws::TXSDecimal* v)
    {
        FValor = v;
        FValor_Specified = true;
    }
    bool Valor_Specified() const { return FValor_Specified; }
    double getPeso() const { return FPeso; }
    void setPeso(double v)
    {
        FPeso = v;
        FPeso_Specified = true;
    }
    bool Peso_Specified() const { return FPeso_Specified; }
    std::int16_t getAno() const { return FAno; }
    void setAno(std::int16_t v) { FAno = v; }
    std::uint8_t getNivel() const { return FNivel; }
    void setNivel(std::uint8_t v) { FNivel = v; }
    const ws::Variant& getExtra() const { return FExtra; }
    void setExtra(const ws::Variant& v)
    {
        FExtra = v;
        FExtra_Specified = true;
    }
    bool Extra_Specified() const { return FExtra_Specified; }
    const ws::IXMLDocumentRef& getAnexo() const { return FAnexo; }
    void setAnexo(const ws::IXMLDocumentRef& v)
    {
        FAnexo = v;
        FAnexo_Specified = true;
    }
    bool Anexo_Specified() const { return FAnexo_Specified; }
    const ws::StreamBody& getConteudo() const { return FConteudo; }
    void setConteudo(const ws::StreamBody& v)
    {
        FConteudo = v;
        FConteudo_Specified = true;
    }
    bool Conteudo_Specified() const { return FConteudo_Specified; }
    const std::string& getobs() const { return Fobs; }
    void setobs(const std::string& v)
    {
        Fobs = v;
        Fobs_Specified = true;
    }
    bool obs_Specified() const { return Fobs_Specified; }

private:
    friend const ws::TypeInfo& wsTypeInfo(const Frota*);
    std::string FNome;
    bool FNome_Specified = false;
    ArrayOfstring FRotas;
    bool FRotas_Specified = false;
    ArrayOfint FCodigos;
    bool FCodigos_Specified = false;
    ArrayOfVeiculo FVeiculos;
    bool FVeiculos_Specified = false;
    Veiculo2* FReserva = nullptr;
    bool FReserva_Specified = false;
    ws::TXSDecimal* FValor = nullptr;
    bool FValor_Specified = false;
    double FPeso = 0;
    bool FPeso_Specified = false;
    std::int16_t FAno = 0;
    std::uint8_t FNivel = 0;
    ws::Variant FExtra;
    bool FExtra_Specified = false;
    ws::IXMLDocumentRef FAnexo;
    bool FAnexo_Specified = false;
    ws::StreamBody FConteudo;
    bool FConteudo_Specified = false;
    std::string Fobs;
    bool Fobs_Specified = false;
};
const ws::TypeInfo& wsTypeInfo(const Frota*);

/// The unit's interface: IFrota with three operations.
extern const ws::InterfaceInfo IFrota_info;

/// The same unit's services in the other message styles, registered by
/// register_TestServices() after register_TestUnit(): IFrotaRpc (a SOAP interface without the
/// document option: RPC/encoded) and the HTTP GET and POST bindings IFrotaHttpGet and
/// IFrotaHttpPost, whose namespace is the service's address.
inline constexpr const char* kRpcNs = "urn:Teste-IFrotaRpc";
inline constexpr const char* kHttpNs = "http://frota.example.com/servico/Frota.asmx";
extern const ws::InterfaceInfo IFrotaRpc_info;
extern const ws::InterfaceInfo IFrotaHttpGet_info;
extern const ws::InterfaceInfo IFrotaHttpPost_info;
void register_TestServices();

void register_TestUnit();
/// The same classes and interface registered a second time (as a second unit would).
void register_TestUnitAgain();

} // namespace r206::contracts::TestUnit
