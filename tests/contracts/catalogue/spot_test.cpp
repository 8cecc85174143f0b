// Spot checks of the registered catalogue against the system's own tables: types and their
// fields (kind, occurrence flags, item names, namespaces), class names, enumeration values,
// interfaces, SOAP actions and the registration of operations and their parameters.

#include "contracts/runtime/registry.h"
#include "contracts/runtime/soap.h"
#include "contracts/units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace r206;
using ws::Kind;

// Ends with a slash so that a dotted namespace name can be appended directly: kDc +
// "SGT.WebService" is the namespace of the result wrappers.
const std::string kDc = "http://schemas.datacontract.org/2004/07/";
const std::string kArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
const std::string kTempuri = "http://tempuri.org/";

// The lookups return null when nothing matches, so that a test can stop with a clear failure
// before it uses the result. They search by unit and namespace as well as name, because the same
// XML name occurs in more than one of each.
class Spots : public testing::Test {
protected:
    static void SetUpTestSuite() { contracts::registerContracts(); }

    /// The type class a unit registers under an XML name in a namespace.
    static const ws::XSEntry* typeClass(const std::string& unit, const std::string& uri, const std::string& name)
    {
        // Element classes are skipped because they share XML name and namespace with their type
        // class but have no properties of their own. Picking one up would make the checks on own
        // fields fail.
        for (const auto& e : ws::RemClassRegistry().entries())
            if (e.isClass && !e.type->elementClass && e.unit == unit && e.uri == uri && e.xmlName() == name)
                return &e;
        return nullptr;
    }

    static const ws::PropInfo* prop(const ws::TypeInfo& cls, const std::string& name)
    {
        // Searches inherited properties too, so a field can be looked up on the derived class
        // without knowing which class declares it.
        for (const auto* p : cls.allProps())
            if (p->name == name)
                return p;
        return nullptr;
    }

    /// Number of RegisterParamInfo calls a unit made for an operation.
    static int paramCalls(const std::string& unit, const std::string& iface, const std::string& op)
    {
        int n = 0;
        // A match adds 1, a mismatch 0. The order of the conditions matters: the arguments are
        // read only for RegisterParamInfo calls, since at() throws when a call has too few.
        // Argument 0 is the interface, argument 1 the operation.
        for (const auto& c : ws::registrationLog())
            n += c.unit == unit && c.call == "RegisterParamInfo" && c.args.at(0) == iface && c.args.at(1) == op;
        return n;
    }
};

// One row of expectations for a single field. The namespaces are std::string because they are put
// together at run time from kDc, while the other texts are literals.
struct FieldCase {
    const char* unit;
    std::string uri;  // namespace of the class
    const char* type; // XML name of the class
    const char* field;
    Kind kind;
    // Zero means that the field is neither optional nor nillable, so it is written even when
    // nothing was set.
    ws::ParamFlags flags;
    const char* item;      // item name of an array property ("" when none)
    const char* target;    // XML name of an enumeration, class or array element ("" for scalars)
    std::string targetUri; // its namespace ("" for scalars)
};

TEST_F(Spots, FieldsAsTheTablesGiveThem)
{
    using namespace ws;
    // Short names for the namespaces used below. Several differ by one word and contain classes of
    // the same name, such as CTe in both the Embarcador and the WebService namespace, so the
    // choice in a row is part of what it checks.
    const std::string carga = kDc + "Dominio.ObjetosDeValor.Embarcador.Carga";
    const std::string frota = kDc + "Dominio.ObjetosDeValor.Embarcador.Frota";
    const std::string pessoas = kDc + "Dominio.ObjetosDeValor.Embarcador.Pessoas";
    const std::string enums = kDc + "Dominio.ObjetosDeValor.Embarcador.Enumeradores";
    const std::string wsCarga = kDc + "Dominio.ObjetosDeValor.WebService.Carga";
    const std::string embCte = kDc + "Dominio.ObjetosDeValor.Embarcador.CTe";
    const std::string sgt = kDc + "SGT.WebService";
    const std::string smp = kDc + "ApisulLog.Integracao.Modelo";
    const std::string ravex = "http://www.ravex.com.br/sivirafull/Service.asmx";
    const std::string pamcard = "http://webservice.pamcard.com.br";
    // An array row fills item and, for an array of classes or enumerations, target as well:
    // Veiculo.Reboques has item Veiculo and target Veiculo. An array of scalars has an item name
    // such as "int" but an empty target. A single object has a target and no item.
    const std::vector<FieldCase> cases = {
        // domain entities
        {"WSCargas", kDc + "Dominio.ObjetosDeValor", "Cliente", "Cidades", Kind::Array, IS_OPTN | IS_NLBL, "anyType",
         "", ""},
        {"WSCargas", kDc + "Dominio.ObjetosDeValor", "Cliente", "Codigo", Kind::Double, IS_OPTN, "", "", ""},
        {"WSMDFe", pessoas, "Empresa", "Ativo", Kind::Boolean, IS_OPTN | IS_NLBL, "", "", ""},
        {"WSNFe", pessoas, "Pessoa", "IndicadorIE", Kind::Enumeration, IS_OPTN | IS_NLBL, "", "IndicadorIE", enums},
        {"WSNFe", pessoas, "Pessoa", "TipoPessoa", Kind::Enumeration, IS_OPTN, "", "TipoPessoa",
         kDc + "Dominio.Enumeradores"},
        {"WSCTe", frota, "Veiculo", "Reboques", Kind::Array, IS_OPTN | IS_NLBL, "Veiculo", "Veiculo", frota},
        {"WSCargas", frota, "Veiculo", "Motoristas", Kind::Array, IS_OPTN | IS_NLBL, "Motorista", "Motorista", carga},
        {"WSCargas", frota, "Veiculo", "Transportador", Kind::Object, IS_OPTN | IS_NLBL, "", "Empresa", pessoas},
        {"WSCargas", frota, "Proprietario", "ValorValePedagio", Kind::Decimal, IS_OPTN, "", "", ""},
        {"WSCargas", carga, "Carregamento", "ProtocolosPedidos", Kind::Array, IS_OPTN | IS_NLBL, "int", "", ""},
        {"WSCargas", carga, "Motorista", "tipoMotorista", Kind::Enumeration, IS_OPTN, "", "TipoMotorista", enums},
        {"WSCargas", kDc + "Dominio.ObjetosDeValor.Embarcador.Frete", "FreteRota", "rotaSemFrete", Kind::Variant,
         IS_OPTN, "", "", ""},
        {"WSCargas", carga, "TipoOperacao", "CNPJsDaOperacao", Kind::Array, IS_OPTN | IS_NLBL, "string", "", ""},
        // integration requests
        {"WSCargas", wsCarga, "Booking", "ProtocolReferenceIntegration", Kind::Text, IS_NLBL, "", "", ""},
        {"WSCargas", wsCarga, "Booking", "ModeOfTransport", Kind::Int32, 0, "", "", ""},
        {"WSCargas", wsCarga, "Booking", "Status", Kind::Object, IS_NLBL, "", "BookingStatus", wsCarga},
        {"WSCargas", wsCarga, "BookingContainerDetails", "EmptyGate", Kind::DateTime, 0, "", "", ""},
        {"WSCargas", wsCarga, "CargaIntegracao", "AcondicionamentoCarga", Kind::Enumeration, IS_OPTN | IS_NLBL, "",
         "AcondicionamentoCarga", enums},
        {"WSCargas", wsCarga, "CargaIntegracao", "DiasRestricaoEntrega", Kind::Array, IS_OPTN | IS_NLBL, "DiaSemana",
         "DiaSemana", enums},
        {"WSCargas", wsCarga, "CargaIntegracao", "CTes", Kind::Array, IS_OPTN | IS_NLBL, "CTe", "CTe", embCte},
        {"WSCargas", wsCarga, "CargaIntegracao", "ProtocoloCotacao", Kind::Int64, IS_OPTN, "", "", ""},
        {"WSCargas", wsCarga, "Pedido", "EmpresaResponsavel", Kind::Object, IS_OPTN | IS_NLBL, "", "Empresa",
         kDc + "Dominio.ObjetosDeValor"},
        {"WSCargas", kDc + "Dominio.ObjetosDeValor.WebService.CargaCancelamento", "CargaCancelamento",
         "DataCancelamento", Kind::DateTime, IS_OPTN | IS_NLBL, "", "", ""},
        // fiscal documents
        {"WSCTe", embCte, "ModalAereo", "NumeroMinuta", Kind::Int64, IS_OPTN | IS_NLBL, "", "", ""},
        {"WSCTe", embCte, "CTe", "ObservacoesGeral", Kind::Object, IS_OPTN | IS_NLBL, "", "Observacao", embCte},
        {"WSCargas", kDc + "Dominio.ObjetosDeValor.WebService.CTe", "CTe", "ObservacoesContribuinte", Kind::Array,
         IS_OPTN | IS_NLBL, "Observacao", "Observacao", kDc + "Dominio.ObjetosDeValor.CTe"},
        {"WSNFe", kDc + "Dominio.ObjetosDeValor.MDFe", "ValePedagio", "TipoCompra", Kind::Enumeration,
         IS_OPTN | IS_NLBL, "", "TipoCompraValePedagio", kDc + "Dominio.Enumeradores"},
        {"WSMDFe", kDc + "Dominio.ObjetosDeValor.WebService.MDFe", "MDFe", "ProtocolosDeCTe", Kind::Array,
         IS_OPTN | IS_NLBL, "int", "", ""},
        // result wrappers and pages
        {"WSCargas", sgt, "RetornoOfint", "Objeto", Kind::Int32, IS_OPTN, "", "", ""},
        {"WSNFe", sgt, "RetornoOfint", "DataRetorno", Kind::Text, IS_OPTN | IS_NLBL, "", "", ""},
        {"WSMDFe", sgt, "RetornoOfStatusMDFeCgwIm_SdB", "Objeto", Kind::Enumeration, IS_OPTN, "", "StatusMDFe",
         kDc + "Dominio.Enumeradores"},
        {"WSCargas", sgt, "RetornoOfArrayOfstringuHEDJ7Dj", "Objeto", Kind::Array, IS_OPTN | IS_NLBL, "string", "", ""},
        {"WSCTe", sgt, "RetornoOfCTepIzbOyUQ", "Objeto", Kind::Object, IS_OPTN | IS_NLBL, "", "CTe",
         kDc + "Dominio.ObjetosDeValor.WebService.CTe"},
        {"WSCTe", sgt, "PaginacaoOfint", "Itens", Kind::Array, IS_OPTN | IS_NLBL, "int", "", ""},
        {"WSCTe", sgt, "PaginacaoOfint", "NumeroTotalDeRegistro", Kind::Int32, IS_OPTN, "", "", ""},
        // SMP
        {"ApisulLog", smp, "VeiculoModeloIntegracao", "AnoFabricacao", Kind::Int16, IS_OPTN | IS_NLBL, "", "", ""},
        {"ApisulLogProd", smp, "SMPModeloIntegracao", "IdSMP", Kind::Int64, IS_OPTN, "", "", ""},
        {"ApisulLogProd", smp, "RastreadorModeloIntegracao", "IdTipoComunicacao", Kind::Byte, IS_OPTN, "", "", ""},
        {"ApisulLog", kDc + "ApisulLog.Integracao.Modelo.Retorno", "RetornoCancelaSMP", "MensagensErro", Kind::Array,
         IS_OPTN | IS_NLBL, "RetornoMensagem", "RetornoMensagem", kDc + "ApisulLog.Modelo.Retorno"},
        // delivery tracking, transactional, data module
        {"WSIntegracaoRavex", ravex, "Viagem", "EstimativaInicio", Kind::DateTime, 0, "", "", ""},
        {"WSIntegracaoRavex", ravex, "Viagem", "IdCliente", Kind::Int32, IS_NLBL, "", "", ""},
        {"WSIntegracaoRavex", ravex, "Viagem", "Entregas", Kind::Array, IS_OPTN, "", "Entrega", ravex},
        {"WSIntegracaoRavex", ravex, "CoordenadaRoteiro", "Orderm", Kind::Int32, 0, "", "", ""},
        {"WSIntegracaoRavex", ravex, "ItemDevolucao", "CubagemDevolida", Kind::Decimal, IS_NLBL, "", "", ""},
        {"WSIntegracaoRavex", ravex, "ReturnDataset", "schema", Kind::XmlDocument, IS_REF, "", "", ""},
        {"WSIntegracaoRavex", ravex, "Item", "Sequencia", Kind::Byte, 0, "", "", ""},
        {"WS_PamCard", pamcard, "requestTO", "fields", Kind::Array, IS_OPTN | IS_UNBD | IS_NLBL | IS_UNQL, "fields",
         "fieldTO", pamcard},
        {"WS_PamCard", pamcard, "fieldTO", "key", Kind::Text, IS_OPTN | IS_UNQL, "", "", ""},
        {"WS_CEP", "urn:ActionWebService", "CepStruct", "cod_munic", Kind::Text, 0, "", "", ""},
        {"WS_MDE", "urn:U_SDM", "NFeStruct", "nnf", Kind::Int32, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the assertions below look the same for each
        // row.
        SCOPED_TRACE(std::string(c.unit) + " " + c.type + "." + c.field);
        const auto* cls = typeClass(c.unit, c.uri, c.type);
        // A fatal failure ends the whole test, so the rows after a missing class or field are not
        // checked in that run.
        ASSERT_NE(cls, nullptr);
        const auto* p = prop(*cls->type, c.field);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, c.kind);
        // Compared as text, so that a failure prints flag names and not a bare number.
        EXPECT_EQ(ws::flagsText(p->flags), ws::flagsText(c.flags));
        // The item name is asked for whatever the kind; for a field that is not an array the
        // expected answer is an empty text.
        EXPECT_EQ(ws::RemClassRegistry().itemName(*cls->type, c.field), c.item);
        // An array is described by its element, so the target moves one step down. For Reboques
        // this goes from the array type to Veiculo, which is the type the row names.
        const ws::TypeInfo* target = &p->type();
        if (target->kind == Kind::Array)
            target = &target->element();
        // True for a non-empty text. Rows for scalars leave the target empty and stop here, as a
        // scalar type is not expected in the registry.
        if (*c.target) {
            // Looks the entry up from the type itself and not from the expected name. The
            // comparison therefore fails if the field points at a class of the same name in
            // another namespace.
            const auto* entry = ws::RemClassRegistry().find(*target);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->xmlName(), c.target);
            EXPECT_EQ(entry->uri, c.targetUri);
        }
    }
}

TEST_F(Spots, FieldCountsAndOrder)
{
    // The first and last names together with the count catch a field that was added, dropped or
    // moved at either end without listing up to 269 names.
    struct Case {
        const char* unit;
        std::string uri;
        const char* type;
        // Counts inherited fields as well. SMPPontoReprogramacaoModeloIntegracao has 24, of which
        // its own StatusPonto is one and the other 23 come from its base classes.
        std::size_t fields;
        const char* first;
        const char* last;
    };
    const std::vector<Case> cases = {
        {"WSCargas", kDc + "Dominio.ObjetosDeValor.WebService.Carga", "CargaIntegracao", 269, "AcondicionamentoCarga",
         "ZonaTransporte"},
        {"WSCTe", kDc + "Dominio.ObjetosDeValor.WebService.CTe", "CTe", 127, "Afretamento", "XMLCancelamento"},
        {"WSCTe", kDc + "Dominio.ObjetosDeValor.Embarcador.CTe", "CTe", 67, "CFOP", "Xml"},
        {"WSNFe", kDc + "SGT.WebService", "RetornoOfboolean", 5, "CodigoMensagem", "Status"},
        {"ApisulLog", kDc + "ApisulLog.Integracao.Modelo", "SMPPontoReprogramacaoModeloIntegracao", 24, "Apelido",
         "StatusPonto"},
        {"ApisulLogProd", kDc + "ApisulLog.Integracao.Modelo.Retorno", "RetornoInserePontoSMP", 4, "MensagensErro",
         "MensagensSucesso"},
        {"WSIntegracaoRavex", "http://www.ravex.com.br/sivirafull/Service.asmx", "Viagem", 32, "Identificador",
         "InicioPreFrio"},
        {"WS_MDE", "urn:U_SDM", "NFeStruct", 14, "chave", "email"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.type);
        const auto* cls = typeClass(c.unit, c.uri, c.type);
        ASSERT_NE(cls, nullptr);
        // Inherited fields come before own ones, so the last field of the re-planned point is its
        // own StatusPonto, and the first is Apelido from its base.
        const auto all = cls->type->allProps();
        // Fatal, since front() and back() need a list that is not empty.
        ASSERT_EQ(all.size(), c.fields);
        EXPECT_EQ(all.front()->name, c.first);
        EXPECT_EQ(all.back()->name, c.last);
    }
}

TEST_F(Spots, DerivedAndElementClasses)
{
    // The first half follows the link from a class to its base, the second half the link from an
    // element class to its type class. Both use the same parent function.
    const auto& reg = ws::RemClassRegistry();
    const std::string modelo = kDc + "ApisulLog.Integracao.Modelo";
    // SMP model types derive from BaseModeloIntegracao; result types from RetornoModelo or
    // RetornoMensagemModelo; the re-planned point adds StatusPonto to the point.
    struct Case {
        std::string uri;
        const char* type;
        std::string parentUri;
        const char* parent;
        std::size_t ownFields;
    };
    // The parent's namespace is given separately because it can differ from that of the class:
    // PreSMPModeloIntegracao derives from a base in the Modelo namespace.
    const std::vector<Case> cases = {
        {modelo, "MotoristaModeloIntegracao", modelo, "BaseModeloIntegracao", 9},
        {modelo, "SMPPontoReprogramacaoModeloIntegracao", modelo, "SMPPontoModeloIntegracao", 1},
        {kDc + "ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "PreSMPModeloIntegracao", modelo,
         "BaseModeloIntegracao", 11},
        {kDc + "ApisulLog.Integracao.Modelo.Retorno", "RetornoInserePontoSMP", kDc + "ApisulLog.Modelo.Retorno",
         "RetornoMensagemModelo", 0},
        {kDc + "ApisulLog.Modelo.Retorno", "RetornoMensagemModelo", kDc + "ApisulLog.Modelo.Retorno", "RetornoModelo",
         2},
        {kDc + "ApisulLog.Integracao.Modelo.Retorno", "RetornoBuscaSMP", kDc + "ApisulLog.Modelo.Retorno",
         "RetornoModelo", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The rows are looked up in one of the two SMP units; the registry tests check that both
        // register the same calls.
        const auto* cls = typeClass("ApisulLogProd", c.uri, c.type);
        ASSERT_NE(cls, nullptr);
        // Must hold before the next line calls parent, which is null for a class without a base.
        ASSERT_NE(cls->type->parent, nullptr);
        // Goes from the parent's TypeInfo back to its registry entry, because the XML name and
        // namespace are read from the entry.
        const auto* parent = reg.find(cls->type->parent());
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->xmlName(), c.parent);
        EXPECT_EQ(parent->uri, c.parentUri);
        // props holds the fields declared by this class, unlike allProps, which the count test
        // above uses.
        EXPECT_EQ(cls->type->props.size(), c.ownFields);
    }
    // The common base has no fields, so a class that derives from it directly has exactly the
    // fields it declares itself.
    EXPECT_EQ(typeClass("ApisulLogProd", modelo, "BaseModeloIntegracao")->type->allProps().size(), 0u);

    // Element classes: named after the element, derived from the type class, no properties of
    // their own; type classes carry a numeric suffix where the plain name is taken.
    struct Named {
        const char* unit;
        std::string uri;
        const char* xml;
        const char* typeClassName;
        const char* elementClassName;
    };
    // CargaIntegracao2 is the type class and CargaIntegracao the element class, although both
    // stand for the XML name CargaIntegracao. The Pedido row shows that either one can carry a
    // number: Pedido7 is the type, Pedido3 the element.
    const std::vector<Named> named = {
        {"WSCargas", kDc + "Dominio.ObjetosDeValor.WebService.Carga", "CargaIntegracao", "CargaIntegracao2",
         "CargaIntegracao"},
        {"WSCargas", kDc + "Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira", "Pedido", "Pedido7",
         "Pedido3"},
        {"ApisulLog", kDc + "ApisulLog.Integracao.Modelo", "BaseModeloIntegracao", "BaseModeloIntegracao2",
         "BaseModeloIntegracao"},
        {"WSIntegracaoRavex", "http://www.ravex.com.br/sivirafull/Service.asmx", "Retorno", "Retorno2", "Retorno"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(std::string(n.unit) + " " + n.xml);
        const ws::XSEntry* type = nullptr;
        const ws::XSEntry* element = nullptr;
        // Both classes match the name, so the loop runs to the end and sorts them by elementClass.
        // The conditional expression yields one of the two pointers as the target of the
        // assignment.
        for (const auto& e : reg.entries())
            if (e.isClass && e.unit == n.unit && e.uri == n.uri && e.xmlName() == n.xml)
                (e.type->elementClass ? element : type) = &e;
        // Both must have been found before they are dereferenced below; a pointer stays null when
        // no class of that sort matched.
        ASSERT_NE(type, nullptr);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(type->name, n.typeClassName);
        EXPECT_EQ(element->name, n.elementClassName);
        EXPECT_EQ(element->xmlName(), n.xml);
        EXPECT_TRUE(element->type->props.empty());
        // Compares addresses, so the element class must derive from this very type class and not
        // from another one that looks the same.
        EXPECT_EQ(&element->type->parent(), type->type);
    }
    // The Ravex classes without an element of their own have none; ReturnDataset has two classes.
    int viagem = 0, returnDataset = 0;
    for (const auto& e : reg.entries()) {
        // Type and element classes are both counted here. A result of 1 for Viagem therefore means
        // that it has a type class and no element class.
        viagem += e.isClass && e.unit == "WSIntegracaoRavex" && e.xmlName() == "Viagem";
        returnDataset += e.isClass && e.unit == "WSIntegracaoRavex" && e.xmlName() == "ReturnDataset";
    }
    EXPECT_EQ(viagem, 1);
    // The delivery-tracking unit registers two classes under this one XML name, which is why a
    // lookup by name alone is ambiguous for it.
    EXPECT_EQ(returnDataset, 2);
}

TEST_F(Spots, EnumerationValuesInDeclaredOrder)
{
    // The order of the values is part of the contract: a property stores the index, so two swapped
    // names would change the meaning of stored numbers without an error elsewhere.
    struct Case {
        const char* unit;
        std::string uri;
        const char* name;
        std::vector<std::string_view> values;
    };
    const std::string emb = kDc + "Dominio.ObjetosDeValor.Embarcador.Enumeradores";
    // UnidadeMedida2 and UnidadeMedida have the same seven values in the same namespace but belong
    // to different units. The rows hold both names in place, and registeredIn in the registry
    // tests depends on this pair being treated as one type.
    const std::vector<Case> cases = {
        {"WSCTe", kDc + "Dominio.Enumeradores", "FormaAverbacaoCTE", {"Definitiva", "Provisoria"}},
        {"WSMDFe",
         kDc + "Dominio.Enumeradores",
         "StatusMDFe",
         {"Todos", "EmDigitacao", "Pendente", "Enviado", "Autorizado", "EmEncerramento", "Encerrado", "EmCancelamento",
          "Cancelado", "Rejeicao", "EmitidoContingencia", "AguardandoCompraValePedagio",
          "EventoInclusaoMotoristaEnviado"}},
        {"WSNFe", emb, "TipoContaBanco", {"Nenhum", "Corrente", "Poupança", "Salario"}},
        {"WSCTe",
         emb,
         "TipoPropostaMultimodal",
         {"Nenhum", "CargaFechada", "CargaFracionada", "Feeder", "VAS", "TakePayFeeder", "TAkePayCabotagem",
          "NoShowCabotagem", "FaturamentoContabilidade"}},
        {"WSCargas", kDc + "Dominio.Enumeradores", "UnidadeMedida2", {"M3", "KG", "TON", "UN", "LT", "MMBTU", "M3_ST"}},
        {"WSNFe", kDc + "Dominio.Enumeradores", "UnidadeMedida", {"M3", "KG", "TON", "UN", "LT", "MMBTU", "M3_ST"}},
        {"WSCargas",
         kDc + "Dominio.ObjetosDeValor.Enumerador",
         "OrgaoEmissorRG",
         {"Nenhum", "SSP", "CNH", "MMA", "DIC", "POF", "IFP", "POM", "IPF", "SES", "MAE", "MEX", "SJS", "SJ", "SPTC",
          "SECC", "SEJUSP"}},
        {"WSCTe",
         kDc + "Dominio.Enumeradores",
         "TipoCTE",
         {"Todos", "Normal", "Complemento", "Anulacao", "Substituto"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.name);
        const ws::XSEntry* found = nullptr;
        // Matches the registered name, not the XML name, and skips classes. This is how the row
        // for UnidadeMedida2 finds its entry.
        for (const auto& e : ws::RemClassRegistry().entries())
            if (!e.isClass && e.unit == c.unit && e.uri == c.uri && e.name == c.name)
                found = &e;
        // Found is still null if no entry matched, and the lines below dereference it.
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->type->kind, Kind::Enumeration);
        // Copied into a vector so that the whole list is compared at once, by text, length and
        // order.
        EXPECT_EQ(std::vector<std::string_view>(found->type->enumValues.begin(), found->type->enumValues.end()),
                  c.values);
    }
    // The longest ones, by count and one value each.
    const auto* embarcacao = ws::RemClassRegistry().find(emb, "TipoEmbarcacao");
    ASSERT_NE(embarcacao, nullptr);
    // Fatal, as the next line reads index 50, the fifty-first value.
    ASSERT_EQ(embarcacao->type->enumValues.size(), 56u);
    EXPECT_EQ(embarcacao->type->enumValues[50], "LançamentoDeLinhas");
    const auto* integracao = ws::RemClassRegistry().find(emb, "TipoIntegracao");
    ASSERT_NE(integracao, nullptr);
    // The last value has index 116. A value inserted in the middle changes the count, and one
    // added at the end changes the last name too.
    EXPECT_EQ(integracao->type->enumValues.size(), 117u);
    EXPECT_EQ(integracao->type->enumValues.back(), "Deca");
}

TEST_F(Spots, InterfacesAndSoapActions)
{
    // The pattern and the action are given separately, so that the stored setting and the text
    // computed from it are both checked.
    struct Case {
        const char* iface;
        const char* unit;
        const char* guid;
        std::string ns;
        const char* encoding;
        std::string pattern;
        ws::InvokeOptions options;
        const char* operation;
        std::string action;
    };
    const std::string ravex = "http://www.ravex.com.br/sivirafull/Service.asmx";
    // The action is the pattern with %operationName% replaced: for ICargas and AdicionarCarga it
    // ends in "ICargas/AdicionarCarga". Where the pattern is empty the action is empty as well,
    // which holds for the two HTTP bindings and WSTransacional. The two data-module interfaces use
    // "#" before the operation name instead of "/".
    const std::vector<Case> cases = {
        {"ICargas", "WSCargas", "{84AE44A1-D31A-3469-0250-07F89224BC94}", kTempuri, "utf-8",
         kTempuri + "ICargas/%operationName%", ws::ioDocument, "AdicionarCarga", kTempuri + "ICargas/AdicionarCarga"},
        {"INFe", "WSNFe", "{962A44B6-80C1-3A54-84D7-09A893F36BCC}", kTempuri, "utf-8",
         kTempuri + "INFe/%operationName%", ws::ioDocument, "VincularNotaFiscal", kTempuri + "INFe/VincularNotaFiscal"},
        {"ICTe", "WSCTe", "{34419398-8DEB-8BCA-3692-08ABF2F5E622}", kTempuri, "utf-8",
         kTempuri + "ICTe/%operationName%", ws::ioDocument, "EnviarCTe", kTempuri + "ICTe/EnviarCTe"},
        {"IMDFe", "WSMDFe", "{5C66A51F-2581-396D-29FE-2EF0CA825275}", kTempuri, "utf-8",
         kTempuri + "IMDFe/%operationName%", ws::ioDocument, "BuscarMDFes", kTempuri + "IMDFe/BuscarMDFes"},
        {"ISMP", "ApisulLogProd", "{5B2B023F-CFF0-626F-907F-6461A5C8AB92}", kTempuri, "utf-8",
         kTempuri + "ISMP/%operationName%", ws::ioDocument, "InsereSMP", kTempuri + "ISMP/InsereSMP"},
        {"SiviraFullWebServiceSoap", "WSIntegracaoRavex", "{E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99}", ravex, "utf-8",
         ravex + "/%operationName%", ws::ioDocument, "Autenticar", ravex + "/Autenticar"},
        {"SiviraFullWebServiceHttpGet", "WSIntegracaoRavex", "{B967EE7D-5068-8102-A688-E873E4CF59D9}", ravex, "utf-8",
         "", ws::ioDefault, "Autenticar", ""},
        {"SiviraFullWebServiceHttpPost", "WSIntegracaoRavex", "{6C49A10C-1583-6431-6EDC-3E776CC236E0}", ravex, "utf-8",
         "", ws::ioDefault, "GravarLog", ""},
        {"WSTransacional", "WS_PamCard", "{A6A849BF-5D18-B19D-674A-39B261FB9539}", "http://webservice.pamcard.com.br",
         "", "", ws::ioDocument, "execute", ""},
        {"ISDMCep", "WS_CEP", "{FBC15975-7967-BAC4-3087-4AD43087F34B}", "urn:U_SDM-ISDMCep", "utf-8",
         "urn:U_SDM-ISDMCep#%operationName%", ws::ioDefault, "ConsultaCep", "urn:U_SDM-ISDMCep#ConsultaCep"},
        {"ISDM", "WS_MDE", "{6607CE3B-B9F4-6F4A-23F9-A2B5F01AC181}", "urn:U_SDM-ISDM", "utf-8",
         "urn:U_SDM-ISDM#%operationName%", ws::ioDefault, "XmlArmazenado", "urn:U_SDM-ISDM#XmlArmazenado"},
    };
    const auto& inv = ws::InvRegistry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iface);
        // ISMP is registered twice, and this lookup returns one entry. The row expects the one of
        // ApisulLogProd, so it also pins which unit the lookup by name prefers.
        const auto* e = inv.find(c.iface);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->unit, c.unit);
        EXPECT_EQ(e->info->guid, c.guid);
        EXPECT_EQ(e->ns, c.ns);
        EXPECT_EQ(e->encoding, c.encoding);
        // Pattern and options are stored per interface in the registry and are asked for with its
        // InterfaceInfo, not with the entry.
        EXPECT_EQ(inv.actionPattern(*e->info), c.pattern);
        // ioDocument goes with the document/literal interfaces, ioDefault with the HTTP bindings
        // and the data-module services.
        EXPECT_EQ(inv.options(*e->info), c.options);
        EXPECT_EQ(ws::SOAPAction(*e->info, c.operation), c.action);
    }
    // ISMP is registered by both SMP units with the same identity, namespace and action.
    int smp = 0;
    // Walks the entries directly, because a lookup by name returns just one of the two.
    for (const auto& e : inv.interfaces())
        if (e.info->name == "ISMP") {
            ++smp;
            EXPECT_EQ(e.ns, kTempuri);
        }
    // A third registration or a lost one would fail here, even if the lookup above still
    // succeeded.
    EXPECT_EQ(smp, 2);
}

TEST_F(Spots, OperationAndParameterRegistrations)
{
    // Describes what is stored for a single parameter, or for the result under its element name.
    struct Case {
        const char* iface;
        const char* op;
        const char* param; // parameter or result element
        // False means that no information is stored for the parameter. The hint and flags of such
        // a row are then not compared.
        bool registered;
        std::string hint;
        ws::ParamFlags flags;
    };
    const std::string dc = kDc;
    // A parameter is registered when there is something to record. In AverbarCarga, numeroBooking
    // is recorded for its nillable flag with an empty hint, forma for its namespace with no flags,
    // and protocoloIntegracaoCarga is not recorded. An array hint joins the namespace and the item
    // name in one pair of brackets, separated by a comma.
    const std::vector<Case> cases = {
        {"ICargas", "AdicionarCarga", "cargaIntegracao", true,
         "[Namespace=\"" + dc + "Dominio.ObjetosDeValor.WebService.Carga\"]", ws::IS_NLBL},
        {"ICargas", "AdicionarCarga", "AdicionarCargaResult", true, "[Namespace=\"" + dc + "SGT.WebService\"]",
         ws::IS_NLBL},
        {"ICargas", "AgruparCargas", "ProtocoloCargas", true, "[Namespace=\"" + kArrays + "\", ArrayItemName=\"int\"]",
         ws::IS_NLBL},
        {"ICargas", "AtualizarPLPeObejtoPostalCorreios", "postagensCorreios", true,
         "[Namespace=\"" + dc + "Dominio.ObjetosDeValor.WebService.Carga\", ArrayItemName=\"PostagemCorreios\"]",
         ws::IS_NLBL},
        {"ICargas", "AverbarCarga", "forma", true, "[Namespace=\"" + dc + "Dominio.Enumeradores\"]", 0},
        {"ICargas", "AverbarCarga", "numeroBooking", true, "", ws::IS_NLBL},
        {"ICargas", "AverbarCarga", "protocoloIntegracaoCarga", false, "", 0},
        {"ICargas", "AverbarCarga", "novoValorMercadoria", false, "", 0},
        {"ICargas", "InformarSeparacaoMercadoria", "separacaoMercadoriaConfirmada", false, "", 0},
        {"ICargas", "BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares", true, "", ws::IS_NLBL},
        {"ICargas", "BuscarDocumentacao", "protocolo", true,
         "[Namespace=\"" + dc + "Dominio.ObjetosDeValor.Embarcador.Documentos\"]", ws::IS_NLBL},
        {"INFe", "EnviarStreamImagemCanhoto", "imagem", true, "[Namespace=\"http://schemas.microsoft.com/Message\"]",
         0},
        {"INFe", "EnvioNFeColeta", "listaLacres", true, "[Namespace=\"" + kArrays + "\", ArrayItemName=\"string\"]",
         ws::IS_NLBL},
        {"INFe", "EnvioNFeColeta", "taraContainer", false, "", 0},
        {"INFe", "EnviarImagemCanhoto", "dataEntregaNotaCliente", false, "", 0},
        {"INFe", "IntegrarNotasFiscaisComAverbacaoeValePedagio", "ValePedagio", true,
         "[Namespace=\"" + dc + "Dominio.ObjetosDeValor.MDFe\"]", ws::IS_NLBL},
        {"ICTe", "BuscarCTes", "tipoDocumentoRetorno", true,
         "[Namespace=\"" + dc + "Dominio.ObjetosDeValor.Embarcador.Enumeradores\"]", 0},
        {"ICTe", "IntegrarDadosCTesAnteriores", "Ctes", true,
         "[Namespace=\"" + dc + "Dominio.ObjetosDeValor.Embarcador.CTe\", ArrayItemName=\"CTe\"]", ws::IS_NLBL},
        {"ICTe", "VerificarSituacaoCTe", "VerificarSituacaoCTeResult", true, "[Namespace=\"" + dc + "SGT.WebService\"]",
         ws::IS_NLBL},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "statusMDFe", true,
         "[Namespace=\"" + dc + "Dominio.Enumeradores\"]", 0},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "dataEvento", false, "", 0},
        {"ISMP", "InserePontoSMP", "listPontoSMP", true,
         "[Namespace=\"" + dc + "ApisulLog.Integracao.Modelo\", ArrayItemName=\"SMPPontoModeloIntegracao\"]",
         ws::IS_NLBL},
        {"ISMP", "InserePontoSMP", "idSMP", false, "", 0},
        {"ISMP", "BuscaListaSMP", "token", false, "", 0},
        {"ISMP", "InserePreSMP", "InserePreSMPResult", true,
         "[Namespace=\"" + dc + "ApisulLog.Negocio.Integracao.Modelo.Retorno\"]", ws::IS_NLBL},
        {"WSTransacional", "execute", "arg0", true, "", ws::IS_UNQL},
        {"WSTransacional", "execute", "return", true, "[ArrayItemName=\"fields\"]", ws::IS_UNQL},
        {"SiviraFullWebServiceSoap", "Autenticar", "Login", false, "", 0},
        {"ISDMCep", "ConsultaCep", "cep", false, "", 0},
    };
    const auto& inv = ws::InvRegistry();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.iface) + "." + c.op + "(" + c.param + ")");
        const auto* e = inv.find(c.iface);
        ASSERT_NE(e, nullptr);
        // Finds parameters and results alike, so AdicionarCargaResult is looked up in the same way
        // as cargaIntegracao.
        const auto* p = inv.paramInfo(*e->info, c.op, c.param);
        // Covers both directions: information that is missing and information that should not be
        // there. Being fatal, it ends the test at the first such row.
        ASSERT_EQ(p != nullptr, c.registered);
        // Null is the expected answer for an unregistered parameter, so the details are compared
        // only when there are some.
        if (p) {
            EXPECT_EQ(p->hint, c.hint);
            EXPECT_EQ(ws::flagsText(p->flags), ws::flagsText(c.flags));
            // No row expects a parameter to be known in the message under a name other than its
            // own.
            EXPECT_TRUE(p->externalName.empty());
        }
    }
    // Method information: the result element's name and the flags optional and nillable on
    // the platform and SMP interfaces; "return", optional and unqualified on Pamcard's; none
    // on the Ravex and data-module interfaces.
    struct MethodCase {
        const char* iface;
        const char* op;
        const char* returnName; // nullptr: not registered
        ws::ParamFlags flags;
    };
    // The return name follows the operation on the platform and SMP interfaces: AdicionarCarga
    // gives AdicionarCargaResult. The last three rows have no method information, although their
    // operations exist.
    const std::vector<MethodCase> methods = {
        {"ICargas", "AdicionarCarga", "AdicionarCargaResult", ws::IS_OPTN | ws::IS_NLBL},
        {"IMDFe", "SolicitarEmissaoMDFe", "SolicitarEmissaoMDFeResult", ws::IS_OPTN | ws::IS_NLBL},
        {"ISMP", "BuscaListaSMP", "BuscaListaSMPResult", ws::IS_OPTN | ws::IS_NLBL},
        {"WSTransacional", "execute", "return", ws::IS_OPTN | ws::IS_UNQL},
        {"SiviraFullWebServiceSoap", "GravarLog", nullptr, 0},
        {"SiviraFullWebServiceHttpGet", "Autenticar", nullptr, 0},
        {"ISDM", "ConsultaNotasDestinadas", nullptr, 0},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(std::string(m.iface) + "." + m.op);
        const auto* e = inv.find(m.iface);
        ASSERT_NE(e, nullptr);
        const auto* info = inv.methodInfo(*e->info, m.op);
        // The null test on both sides must agree: a row with a name needs information, a row
        // without one must have none.
        ASSERT_EQ(info != nullptr, m.returnName != nullptr);
        if (info) {
            EXPECT_EQ(info->returnName, m.returnName);
            EXPECT_EQ(ws::flagsText(info->flags), ws::flagsText(m.flags));
        }
    }
    // Operations without registered parameters register only their result element.
    for (const auto* op : {"BuscarCargasPorTransportador", "BuscarCargasAgrupadasAguardandoIntegracao",
                           "BuscarCargaPedidoDestinado", "FecharCarga"})
        EXPECT_EQ(paramCalls("WSCargas", "ICargas", op), 1) << op;
    // The token parameter of BuscaListaSMP has no information of its own, as its row above shows,
    // which leaves the result.
    EXPECT_EQ(paramCalls("ApisulLog", "ISMP", "BuscaListaSMP"), 1);
    EXPECT_EQ(paramCalls("WSCargas", "ICargas", "AverbarCarga"),
              4); // numeroBooking, numeroOrgemServico, forma, the result
}

// The first half looks at the SOAP interface, the second at the HTTP GET one, where parameters
// travel in the query string.
TEST_F(Spots, RavexOperationsReturnAContractExceptGravarLog)
{
    const auto* soap = ws::InvRegistry().find("SiviraFullWebServiceSoap");
    ASSERT_NE(soap, nullptr);
    for (const auto& m : soap->info->methods)
        EXPECT_EQ(m.result == nullptr, m.name == "GravarLog") << m.name;
    const auto* get = ws::InvRegistry().find("SiviraFullWebServiceHttpGet");
    ASSERT_NE(get, nullptr);
    for (const auto& m : get->info->methods)
        for (const auto& p : m.params)
            EXPECT_EQ(p.type().kind, Kind::Text) << m.name << "." << p.name;
}

} // namespace
