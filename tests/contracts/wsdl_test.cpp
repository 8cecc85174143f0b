// The WSDL and schemas generated from the registries, read back with pugixml: each occurrence
// flag, a derived class, an element class, the three styles. (zeep and lxml read the catalogue's
// WSDLs in tests/contracts/zeep.) With R206_TESTUNIT_WSDL_OUT=DIR set, the test unit's WSDLs are
// also written to DIR: tests/contracts/zeep/fuzz_seeds.py makes the fuzz target's zeep seeds
// from them.

#include "testunit.h"

#include "contracts/runtime/soap.h"
#include "contracts/runtime/wsdl.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace r206;
using namespace r206::contracts::TestUnit;

class Wsdl : public testing::Test {
protected:
    void SetUp() override
    {
        ws::resetRegistriesForTesting();
        ws::UnitScope unit("TestUnit");
        register_TestUnit();
        register_TestServices();
    }
    void TearDown() override { ws::resetRegistriesForTesting(); }

    /// The files of an interface, parsed, by file name.
    static std::map<std::string, std::unique_ptr<pugi::xml_document>> files(const ws::InterfaceInfo& iface)
    {
        std::map<std::string, std::unique_ptr<pugi::xml_document>> out;
        const char* dir = std::getenv("R206_TESTUNIT_WSDL_OUT");
        for (const ws::WsdlFile& f : ws::BuildWsdl(iface)) {
            auto doc = std::make_unique<pugi::xml_document>();
            EXPECT_TRUE(doc->load_string(f.text.c_str())) << f.name;
            if (dir)
                std::ofstream(std::string(dir) + "/" + f.name, std::ios::binary) << f.text;
            out[f.name] = std::move(doc);
        }
        return out;
    }

    /// The schema of a namespace among an interface's files.
    static pugi::xml_node schema(const std::map<std::string, std::unique_ptr<pugi::xml_document>>& all, const char* ns)
    {
        for (const auto& [name, doc] : all)
            if (std::string(doc->document_element().attribute("targetNamespace").value()) == ns
                && std::string(doc->document_element().name()) == "xs:schema")
                return doc->document_element();
        return {};
    }
};

TEST_F(Wsdl, DocumentLiteralCarriesTheFlagsOfEachProperty)
{
    const auto all = files(IFrota_info);
    ASSERT_TRUE(all.count("IFrota.wsdl"));
    const pugi::xml_node types = schema(all, kNs);
    ASSERT_TRUE(types);
    const pugi::xml_node frota = types.find_child_by_attribute("xs:complexType", "name", "Frota");
    ASSERT_TRUE(frota);
    const auto el = [&](const char* name) {
        return frota.child("xs:sequence").find_child_by_attribute("xs:element", "name", name);
    };
    // optional | nillable; optional | unbounded (inline, one element per item); unqualified;
    // not optional: written always, once.
    EXPECT_STREQ(el("Nome").attribute("minOccurs").value(), "0");
    EXPECT_STREQ(el("Nome").attribute("nillable").value(), "true");
    EXPECT_STREQ(el("Codigos").attribute("maxOccurs").value(), "unbounded");
    EXPECT_STREQ(el("Codigos").attribute("type").value(), "xs:int");
    EXPECT_STREQ(el("obs").attribute("form").value(), "unqualified");
    EXPECT_FALSE(el("Ano").attribute("minOccurs"));
    EXPECT_STREQ(el("Ano").attribute("type").value(), "xs:short");
    EXPECT_STREQ(el("Nivel").attribute("type").value(), "xs:unsignedByte");
    EXPECT_STREQ(el("Extra").attribute("type").value(), "xs:anyType");
    EXPECT_STREQ(el("Conteudo").attribute("type").value(), "xs:base64Binary");
    EXPECT_TRUE(el("Anexo").child("xs:complexType").child("xs:sequence").child("xs:any"));
    // The array of strings lives in the serialisation-arrays namespace, imported.
    const std::string rotas = el("Rotas").attribute("type").value();
    EXPECT_EQ(rotas.substr(rotas.find(':') + 1), "ArrayOfstring");
    bool imported = false;
    for (pugi::xml_node i : types.children("xs:import"))
        imported = imported || std::string(i.attribute("namespace").value()) == std::string(ws::kArraysNs);
    EXPECT_TRUE(imported);
    // A derived class extends its parent; the element class is a global element of the type;
    // the enumeration keeps its XML values (one is a C++ keyword).
    const pugi::xml_node carreta = types.find_child_by_attribute("xs:complexType", "name", "Carreta");
    EXPECT_STREQ(carreta.child("xs:complexContent").child("xs:extension").attribute("base").value(), "tns:Veiculo");
    EXPECT_STREQ(types.find_child_by_attribute("xs:element", "name", "Veiculo").attribute("type").value(),
                 "tns:Veiculo");
    const pugi::xml_node tipo = types.find_child_by_attribute("xs:simpleType", "name", "TipoVeiculo");
    EXPECT_TRUE(tipo.child("xs:restriction").find_child_by_attribute("xs:enumeration", "value", "default"));
    // The operation's wrapper in the service namespace, and its SOAP action.
    const pugi::xml_node service = schema(all, "http://tempuri.org/");
    const pugi::xml_node op = service.find_child_by_attribute("xs:element", "name", "CadastrarFrota");
    EXPECT_STREQ(op.child("xs:complexType")
                     .child("xs:sequence")
                     .find_child_by_attribute("xs:element", "name", "frota")
                     .attribute("nillable")
                     .value(),
                 "true");
    const pugi::xml_node wsdl = all.at("IFrota.wsdl")->document_element();
    const pugi::xml_node bop =
        wsdl.child("wsdl:binding").find_child_by_attribute("wsdl:operation", "name", "CadastrarFrota");
    EXPECT_EQ(std::string(bop.child("soap:operation").attribute("soapAction").value()),
              ws::SOAPAction(IFrota_info, "CadastrarFrota"));
    EXPECT_STREQ(bop.child("wsdl:input").child("soap:body").attribute("use").value(), "literal");
}

TEST_F(Wsdl, RpcEncodedAndHttpBindings)
{
    const auto rpc = files(IFrotaRpc_info);
    const pugi::xml_node wsdl = rpc.at("IFrotaRpc.wsdl")->document_element();
    const pugi::xml_node body = wsdl.child("wsdl:binding")
                                    .find_child_by_attribute("wsdl:operation", "name", "Consultar")
                                    .child("wsdl:input")
                                    .child("soap:body");
    EXPECT_STREQ(body.attribute("use").value(), "encoded");
    EXPECT_STREQ(body.attribute("namespace").value(), kRpcNs);
    const pugi::xml_node array = schema(rpc, kNs).find_child_by_attribute("xs:complexType", "name", "ArrayOfVeiculo");
    EXPECT_STREQ(array.child("xs:complexContent").child("xs:restriction").attribute("base").value(), "soapenc:Array");
    EXPECT_STREQ(schema(rpc, kNs).attribute("elementFormDefault").value(), "unqualified");

    const auto get = files(IFrotaHttpGet_info);
    const pugi::xml_node g = get.at("IFrotaHttpGet.wsdl")->document_element();
    EXPECT_STREQ(g.child("wsdl:binding").child("http:binding").attribute("verb").value(), "GET");
    EXPECT_STREQ(g.child("wsdl:service").child("wsdl:port").child("http:address").attribute("location").value(),
                 kHttpNs);
    // The response is the result alone, under its type's name in the service's namespace.
    EXPECT_TRUE(schema(get, kHttpNs).find_child_by_attribute("xs:element", "name", "ArrayOfVeiculo"));
    const auto post = files(IFrotaHttpPost_info);
    EXPECT_STREQ(post.at("IFrotaHttpPost.wsdl")
                     ->document_element()
                     .child("wsdl:binding")
                     .child("http:binding")
                     .attribute("verb")
                     .value(),
                 "POST");
}

TEST_F(Wsdl, AnUnregisteredInterfaceIsAnError)
{
    ws::resetRegistriesForTesting();
    EXPECT_THROW(ws::BuildWsdl(IFrota_info), ws::SoapError);
}

} // namespace
