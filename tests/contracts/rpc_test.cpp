// The other message styles: RPC/encoded SOAP (requests, responses with inline and multi-ref
// values, round trips, refusals) and the HTTP GET and POST bindings (request text, XML
// responses).

#include "testunit.h"

#include "contracts/runtime/soap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace r206;
using namespace r206::contracts::TestUnit;

// Every test here starts with the document/literal unit and the other services registered, because
// the style of a message is looked up from the registration of its interface.
class Styles : public testing::Test {
protected:
    void SetUp() override
    {
        // Clears what earlier tests registered, so lookups see this registration alone.
        ws::resetRegistriesForTesting();
        ws::UnitScope unit("TestUnit");
        register_TestUnit();
        register_TestServices();
    }
    void TearDown() override { ws::resetRegistriesForTesting(); }
};

// The Envelope start tag is left open, so users can append namespace declarations and must then
// close it with a ">" of their own. The text begins with a 38-character XML declaration, which the
// Doctype case removes with substr(38) to put its own prolog in front. Changing the declaration
// means changing that number.
const std::string kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

/// A response of IFrotaRpc.Consultar whose body is `inner` (after the response element's start).
std::string consultarResponse(const std::string& inner, const std::string& after = "")
{
    // `after` lands beside the response element inside the Body, which is where encoded messages
    // put the independent elements that an href points to.
    return kEnvelopeOpen + " xmlns:NS1=\"urn:Teste-IFrotaRpc\" xmlns:NS2=\"" + kNs
           + "\"><SOAP-ENV:Body><NS1:ConsultarResponse>" + inner + "</NS1:ConsultarResponse>" + after
           + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The four interfaces are registered differently, and messageStyle must tell them apart from the
// registration. BuildRequest and ReadResponse take no style argument in these tests.
TEST_F(Styles, EachInterfaceTakesTheStyleOfItsRegistration)
{
    EXPECT_EQ(ws::messageStyle(IFrota_info), ws::MessageStyle::DocumentLiteral);
    EXPECT_EQ(ws::messageStyle(IFrotaRpc_info), ws::MessageStyle::RpcEncoded);
    EXPECT_EQ(ws::messageStyle(IFrotaHttpGet_info), ws::MessageStyle::HttpGet);
    EXPECT_EQ(ws::messageStyle(IFrotaHttpPost_info), ws::MessageStyle::HttpPost);
}

TEST_F(Styles, EncodedRequestHasTypedUnqualifiedAccessors)
{
    auto* v = new Veiculo2;
    v->setPlaca("ABC1D23");
    v->setEixos(3);
    Frota frota;
    // The Frota takes over the vehicle through the array, so v must not be deleted here.
    frota.setVeiculos(ArrayOfVeiculo{v});
    // Arguments are matched to parameters by position. The empty fourth one becomes quando with
    // xsi:nil, and the 1 given for tipo is an enumeration ordinal that is written by name as
    // Carreta.
    const std::string xml = ws::BuildRequest(
        IFrotaRpc_info, "Consultar",
        {ws::Value{&frota},
         ws::Value{ws::ValueList{ws::Value{std::int64_t{7}}, ws::Value{std::int64_t{-1}}}},
         ws::Value{std::int64_t{42}},
         {},
         ws::Value{std::int64_t{1}}});
    // Compared as a whole, so prefixes, order and types are all fixed. The accessors carry no
    // prefix, while their xsi:type values do. Properties that were never set are left out, apart
    // from Ano and Nivel, which appear with 0. The array sizes in arrayType come from the values:
    // one vehicle, two codes.
    const std::string expected =
        kEnvelopeOpen + " xmlns:NS1=\"urn:Teste-IFrotaRpc\" xmlns:NS2=\"" + kNs
        + "\"><SOAP-ENV:Body><NS1:Consultar SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
          "<frota xsi:type=\"NS2:Frota\">"
          "<Veiculos xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:Veiculo[1]\">"
          "<item xsi:type=\"NS2:Veiculo\"><Placa xsi:type=\"xsd:string\">ABC1D23</Placa><Eixos "
          "xsi:type=\"xsd:int\">3</Eixos></item>"
          "</Veiculos><Ano xsi:type=\"xsd:short\">0</Ano><Nivel xsi:type=\"xsd:unsignedByte\">0</Nivel></frota>"
          "<codigos xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:int[2]\"><item xsi:type=\"xsd:int\">7</item>"
          "<item xsi:type=\"xsd:int\">-1</item></codigos>"
          "<extra xsi:type=\"xsd:long\">42</extra><quando xsi:nil=\"true\"/><tipo "
          "xsi:type=\"NS2:TipoVeiculo\">Carreta</tipo>"
          "</NS1:Consultar></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    EXPECT_EQ(xml, expected);
}

// Builds a response, reads it back and builds it again. Equal text both times shows that reading
// lost nothing that writing puts out, without comparing each property by hand.
TEST_F(Styles, EncodedResponsesRoundTrip)
{
    // A derived class in the array, nested objects, nil items, every scalar kind of Frota.
    auto* carreta = new Carreta2;
    carreta->setPlaca("CAR0001");
    carreta->setCapacidade(new ws::TXSDecimal("12345.678"));
    auto* v = new Veiculo2;
    v->setPlaca("Ação & <teste>");
    v->setTipo(TipoVeiculo::default_);
    auto* m = new Motorista;
    m->setNome("Ana");
    m->setCPF(12345678901);
    // The null second driver tests a nil item inside a nested array.
    v->setMotoristas(ArrayOfMotorista{m, nullptr});
    v->setLicenciamento(new ws::TXSDateTime("2026-12-15T07:15:00-03:00"));
    // Keeps the three pointers together for the clean-up loop. Building a response does not take
    // ownership of the objects in `result`.
    ArrayOfVeiculo veiculos{carreta, v, nullptr};
    const ws::Value result{ws::ValueList{ws::Value{static_cast<ws::TRemotable*>(carreta)},
                                         ws::Value{static_cast<ws::TRemotable*>(v)}, ws::Value{}}};
    const std::string first = ws::BuildResponse(IFrotaRpc_info, "Consultar", result);
    // The array is declared as Veiculo, but its first item is written as Carreta; without that
    // xsi:type the reader could not restore the derived class.
    EXPECT_NE(first.find("<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:Veiculo[3]\">"
                         "<item xsi:type=\"NS2:Carreta\">"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("<item xsi:nil=\"true\"/></return>"), std::string::npos) << first;
    const ws::ReadResult back = ws::ReadResponse(IFrotaRpc_info, "Consultar", first);
    const auto& items = std::get<ws::ValueList>(back.value.v);
    ASSERT_EQ(items.size(), 3u);
    // The dynamic cast checks the real class of the object that was read, where a static cast
    // would accept a plain Veiculo2.
    auto* carretaBack = dynamic_cast<Carreta2*>(std::get<ws::TRemotable*>(items[0].v));
    ASSERT_NE(carretaBack, nullptr);
    EXPECT_EQ(carretaBack->getCapacidade()->DecimalString(), "12345.678");
    EXPECT_EQ(ws::BuildResponse(IFrotaRpc_info, "Consultar", back.value), first);
    // The objects that were read back are separate and belong to `back`. The third pointer is
    // null, for which delete does nothing.
    for (auto* item : veiculos)
        delete item;

    const std::string count = ws::BuildResponse(IFrotaRpc_info, "Contar", ws::Value{std::int64_t{-5}});
    EXPECT_NE(count.find("<return xsi:type=\"xsd:int\">-5</return>"), std::string::npos) << count;
    EXPECT_EQ(std::get<std::int64_t>(ws::ReadResponse(IFrotaRpc_info, "Contar", count).value.v), -5);
    // An operation without a result still has a response element, and it is read as the empty
    // alternative of the value.
    const std::string none = ws::BuildResponse(IFrotaRpc_info, "Encerrar", {});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ws::ReadResponse(IFrotaRpc_info, "Encerrar", none).value.v));
}

TEST_F(Styles, MultiRefValuesAreReadAsCopies)
{
    // The array and each vehicle are independent elements referenced by href; the same driver
    // is referenced twice and becomes two objects, each with one owner.
    const std::string xml = consultarResponse(
        "<return href=\"#1\"/>",
        "<ret id=\"1\" xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:Veiculo[2]\"><i href=\"#2\"/><i "
        "href=\"#3\"/></ret>"
        "<NS2:Veiculo id=\"2\" xsi:type=\"NS2:Veiculo\"><Placa>A</Placa><Titular href=\"#4\"/></NS2:Veiculo>"
        "<NS2:Veiculo id=\"3\" xsi:type=\"NS2:Veiculo\"><Placa>B</Placa><Titular href=\"#4\"/></NS2:Veiculo>"
        "<x:M xmlns:x=\""
            + std::string(kNs) + "\" id=\"4\" xsi:type=\"x:Motorista\"><Nome>Ana</Nome></x:M>");
    // Element 4 binds its own prefix x to the same namespace as NS2, so its type can be found only
    // by resolving the prefix where it is used.
    const ws::ReadResult r = ws::ReadResponse(IFrotaRpc_info, "Consultar", xml);
    const auto& items = std::get<ws::ValueList>(r.value.v);
    ASSERT_EQ(items.size(), 2u);
    auto* a = static_cast<Veiculo2*>(std::get<ws::TRemotable*>(items[0].v));
    auto* b = static_cast<Veiculo2*>(std::get<ws::TRemotable*>(items[1].v));
    EXPECT_EQ(a->getPlaca(), "A");
    EXPECT_EQ(b->getPlaca(), "B");
    ASSERT_NE(a->getTitular(), nullptr);
    ASSERT_NE(b->getTitular(), nullptr);
    // The addresses must differ: each vehicle destroys its driver, so a shared one would be
    // destroyed twice.
    EXPECT_NE(a->getTitular(), b->getTitular());
    EXPECT_EQ(b->getTitular()->getNome(), "Ana");
    EXPECT_TRUE(a->Titular_Specified());
    // The two drivers are not counted, since they belong to their vehicles.
    EXPECT_EQ(r.owned.size(), 2u) << "the result owns both vehicles";
}

// One message that the reader must reject, with a piece of the error text it must give.
struct Refusal {
    const char* name;
    std::string xml;
    // Searched for inside the error text, so it may be any distinctive part, such as the path.
    std::string message;
};

// Takes the registrations from Styles and adds the parameter through WithParamInterface, since
// Styles is not a parameterised fixture itself.
class Refusals : public Styles, public testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, AreClearErrors)
{
    ws::ReadLimits limits;
    // Low enough for the hundred references of ManyReferences to exceed it. ExpandingReferences
    // has fifty, so that case passes this limit and reaches the one on expansion.
    limits.maxReferences = 64;
    try {
        ws::ReadResponse(IFrotaRpc_info, "Consultar", GetParam().xml, limits);
        // Reached only when the message was read without an error. An exception of another type is
        // not caught below and fails the test too.
        FAIL() << "accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

std::string manyReferences()
{
    // A hundred items referencing one element: every reference followed counts, so shared
    // elements cannot multiply the work (nested shared references would grow exponentially).
    std::string items;
    // The Body has 104 elements: the response, return, 100 items, the vehicle and its plate. Twice
    // that allows 208 reads. Up to the 65th reference 194 have been made (1 for return, 3 for each
    // of 64 items, 1 for the next item), so the reference limit is the one that stops the reading.
    for (int i = 0; i < 100; ++i)
        items += "<i href=\"#1\"/>";
    return consultarResponse("<return SOAP-ENC:arrayType=\"NS2:Veiculo[100]\">" + items + "</return>",
                             "<v id=\"1\"><Placa>A</Placa></v>");
}

std::string expandingReferences()
{
    // Fifty references to one vehicle with a thousand drivers: fifty thousand elements read
    // from a message of about a thousand.
    std::string refs;
    for (int i = 0; i < 50; ++i)
        refs += "<i href=\"#v\"/>";
    std::string drivers;
    for (int i = 0; i < 1000; ++i)
        drivers += "<m xsi:nil=\"true\"/>";
    // The Body has 1 + 1 + 50 + 1 + 1 + 1000 = 1054 elements, which gives the limit of 2108 in the
    // expected message. Each reference costs 1003 reads: the item, the vehicle, Motoristas and its
    // thousand drivers. Two references reach 2007 with return included, and the third crosses the
    // limit.
    return consultarResponse("<return SOAP-ENC:arrayType=\"NS2:Veiculo[50]\">" + refs + "</return>",
                             "<v id=\"v\" xsi:type=\"NS2:Veiculo\"><Motoristas>" + drivers + "</Motoristas></v>");
}

// Each row breaks one rule of the reader, with the rest of its message well formed. In Cycle,
// return leads to a, a to b and b back to a. WrongItemType has no items, so the declared type must
// be checked even for an empty array. MoreItemsThanDeclared expects the path of the item that
// exceeds the declared 0, and paths count items from 1. QualifiedMember differs from an accepted
// member only by its prefix, because members are unqualified in this style. Changes to the shape
// of ExpandingReferences also change the numbers in its expected text.
INSTANTIATE_TEST_SUITE_P(
    Rpc, Refusals,
    testing::Values(
        Refusal{"Cycle",
                consultarResponse("<return href=\"#1\"/>", "<a id=\"1\" href=\"#2\"/><b id=\"2\" href=\"#1\"/>"),
                "leads back to itself"},
        Refusal{"UnknownId", consultarResponse("<return href=\"#9\"/>"), "no element has the id '9'"},
        Refusal{"OutsideReference", consultarResponse("<return href=\"http://x/y\"/>"),
                "only references inside the message"},
        Refusal{"DuplicateId", consultarResponse("<return href=\"#1\"/>", "<a id=\"1\"/><b id=\"1\"/>"), "given twice"},
        Refusal{"ManyReferences", manyReferences(), "more than 64 references"},
        Refusal{"ExpandingReferences", expandingReferences(),
                "the references expand the message beyond 2108 elements read (2 times its 1054)"},
        Refusal{"CountMismatch",
                consultarResponse("<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:Veiculo[2]\"><i "
                                  "xsi:nil=\"1\"/></return>"),
                "the array has 1 items; its arrayType says 2"},
        Refusal{"MoreItemsThanDeclared",
                consultarResponse("<return SOAP-ENC:arrayType=\"NS2:Veiculo[0]\"><i xsi:nil=\"1\"/></return>"),
                "/Envelope/Body/ConsultarResponse/return/i[1]"},
        Refusal{"WrongItemType", consultarResponse("<return SOAP-ENC:arrayType=\"xsd:int[0]\"/>"),
                "is not an array of Veiculo"},
        Refusal{"TwoDimensions", consultarResponse("<return SOAP-ENC:arrayType=\"NS2:Veiculo[1,1]\"/>"),
                "one-dimensional"},
        Refusal{
            "Sparse",
            consultarResponse(
                "<return SOAP-ENC:arrayType=\"NS2:Veiculo[1]\"><i SOAP-ENC:position=\"[0]\" xsi:nil=\"1\"/></return>"),
            "sparse arrays"},
        Refusal{
            "WrongScalarType",
            consultarResponse("<return SOAP-ENC:arrayType=\"NS2:Veiculo[1]\"><i><Eixos "
                              "xsi:type=\"xsd:string\">3</Eixos></i></return>"),
            "xsi:type 'xsd:string' cannot be read as int32 (at /Envelope/Body/ConsultarResponse/return/i[1]/Eixos)"},
        Refusal{"UnknownMember",
                consultarResponse("<return SOAP-ENC:arrayType=\"NS2:Veiculo[1]\"><i><Cor>azul</Cor></i></return>"),
                "unknown element 'Cor'"},
        Refusal{
            "QualifiedMember",
            consultarResponse("<return SOAP-ENC:arrayType=\"NS2:Veiculo[1]\"><i><NS2:Placa>A</NS2:Placa></i></return>"),
            "unknown element 'Placa'"},
        Refusal{
            "NotASubclass",
            consultarResponse("<return SOAP-ENC:arrayType=\"NS2:Veiculo[1]\"><i xsi:type=\"NS2:Motorista\"/></return>"),
            "is not a registered Veiculo"},
        Refusal{"OutputAfterReturn", consultarResponse("<return xsi:nil=\"true\"/><extra/>"),
                "unexpected element after the return value"},
        Refusal{"NoReturn", consultarResponse(""), "the response carries no return value"},
        Refusal{"WrongOperation",
                kEnvelopeOpen
                    + " xmlns:NS1=\"urn:Teste-IFrotaRpc\"><SOAP-ENV:Body><NS1:ContarResponse/></SOAP-ENV:Body></"
                      "SOAP-ENV:Envelope>",
                "expected 'ConsultarResponse'"},
        Refusal{
            "Fault",
            kEnvelopeOpen
                + "><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                  "<faultstring>Falha no servidor</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
            "SOAP fault: Falha no servidor"},
        Refusal{"Doctype",
                "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]>"
                    + consultarResponse("<return xsi:nil=\"1\"/>").substr(38),
                "document type declaration is not accepted"}),
    [](const testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

/// A response whose array has `n` items, each a reference to the same vehicle.
std::string fanOut(int n)
{
    std::string refs;
    // The items differ in nothing, so the work of reading grows with n while the vehicle is in the
    // message once.
    for (int i = 0; i < n; ++i)
        refs += "<i href=\"#v\"/>";
    return consultarResponse("<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:Veiculo[" + std::to_string(n)
                                 + "]\">" + refs + "</return>",
                             "<v id=\"v\" xsi:type=\"NS2:Veiculo\"><Placa>Ação</Placa></v>");
}

TEST_F(Styles, SharedReferencesReadAtMostTwiceTheMessage)
{
    // The Body holds n + 4 elements (the response, return, n items, the vehicle and its
    // plate); reading takes return, then per item the item, the vehicle and its plate:
    // 1 + 3n elements, within twice the Body up to n = 7.
    const ws::ReadResult seven = ws::ReadResponse(IFrotaRpc_info, "Consultar", fanOut(7));
    // With n = 7 the Body holds 11 elements and reading takes 1 + 21 = 22, exactly twice as many,
    // so the limit itself is still accepted.
    const auto& items = std::get<ws::ValueList>(seven.value.v);
    ASSERT_EQ(items.size(), 7u);
    for (const auto& item : items)
        EXPECT_EQ(static_cast<Veiculo2*>(std::get<ws::TRemotable*>(item.v))->getPlaca(), "Ação");
    EXPECT_EQ(seven.owned.size(), 7u) << "each reference is its own copy";
    // One item more gives 12 elements and a limit of 24, but reading needs 1 + 24 = 25.
    try {
        ws::ReadResponse(IFrotaRpc_info, "Consultar", fanOut(8));
        FAIL() << "accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_NE(std::string(e.what()).find("beyond 24 elements read (2 times its 12)"), std::string::npos)
            << e.what();
        // The 25th element is the plate of the eighth vehicle. The path runs through the item that
        // holds the reference, not through the place where the vehicle stands in the message.
        EXPECT_EQ(e.path(), "/Envelope/Body/ConsultarResponse/return/i[8]/Placa");
    }
    ws::ReadLimits wider;
    // Three times 12 allows 36 elements, so the same 25 are now within the limit.
    wider.maxExpansion = 3;
    EXPECT_EQ(std::get<ws::ValueList>(ws::ReadResponse(IFrotaRpc_info, "Consultar", fanOut(8), wider).value.v).size(),
              8u);
}

// Each link followed counts as a level of nesting, although the elements stand side by side in the
// Body. A limit on the XML depth alone would not see this chain.
TEST_F(Styles, DeepReferenceChainsStopAtTheDepthLimit)
{
    std::string after;
    for (int i = 1; i < 200; ++i)
        after += "<m id=\"" + std::to_string(i) + "\" href=\"#" + std::to_string(i + 1) + "\"/>";
    // The chain ends in a nil value and has no cycle, so its length is the reason for the refusal.
    after += "<m id=\"200\" xsi:nil=\"true\"/>";
    try {
        ws::ReadResponse(IFrotaRpc_info, "Consultar", consultarResponse("<return href=\"#1\"/>", after));
        FAIL() << "accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than 64"), std::string::npos) << e.what();
    }
}

TEST_F(Styles, HttpGetRequestCarriesTheFormInTheQuery)
{
    // Values are matched to the form's names by position and encoded as a form: a space becomes +,
    // and a literal + becomes %2B to stay distinct from it. Letters outside ASCII are encoded byte
    // by byte from UTF-8, so ç gives %C3%A7. The line break becomes %0D%0A; written raw it would
    // end the request line early.
    const std::string text = ws::BuildRequest(
        IFrotaHttpGet_info, "BuscarVeiculo",
        {ws::Value{std::string("Ação & =+/?#\r\nX")}, ws::Value{std::string("3")}});
    EXPECT_EQ(
        text,
        "GET /servico/Frota.asmx/BuscarVeiculo?placa=A%C3%A7%C3%A3o+%26+%3D%2B%2F%3F%23%0D%0AX&eixos=3 HTTP/1.1\r\n"
        "Host: frota.example.com\r\n\r\n");
    // A missing argument keeps its name in the query with nothing after the equals sign.
    EXPECT_EQ(ws::BuildRequest(IFrotaHttpGet_info, "ListarVeiculos", {}),
              "GET /servico/Frota.asmx/ListarVeiculos?rota= HTTP/1.1\r\nHost: frota.example.com\r\n\r\n");
}

TEST_F(Styles, HttpPostRequestCarriesTheFormInTheBody)
{
    const std::string text = ws::BuildRequest(IFrotaHttpPost_info, "Registrar",
                                              {ws::Value{std::string("linha 1\nlinha 2: 100%")}});
    // The encoding is the same as in the query, with the line feed as %0A and the percent sign as
    // %25. Content-Length counts this encoded text of 34 bytes, not the shorter value that was
    // passed in.
    const std::string body = "motivo=linha+1%0Alinha+2%3A+100%25";
    EXPECT_EQ(text, "POST /servico/Frota.asmx/Registrar HTTP/1.1\r\nHost: frota.example.com\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                        + std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST_F(Styles, HttpResponsesArePlainXml)
{
    // The test keeps ownership: the vehicle is used for both the single and the list response and
    // deleted after them.
    auto* v = new Veiculo2;
    v->setPlaca("HTTP001");
    v->setEixos(2);
    const std::string one = ws::BuildResponse(IFrotaHttpGet_info, "BuscarVeiculo",
                                              ws::Value{static_cast<ws::TRemotable*>(v)});
    // The root is in the namespace of the HTTP service, while the members belong to the namespace
    // of the type, so each member declares its own default namespace. There is no envelope and no
    // xsi:type.
    EXPECT_EQ(one, "<?xml version=\"1.0\" encoding=\"utf-8\"?><Veiculo xmlns=\"" + std::string(kHttpNs)
                       + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
                         "<Placa xmlns=\""
                       + kNs + "\">HTTP001</Placa><Eixos xmlns=\"" + kNs + "\">2</Eixos></Veiculo>");
    // Read through the POST interface although it was built for GET, since both bindings answer
    // with the same plain XML.
    const ws::ReadResult r = ws::ReadResponse(IFrotaHttpPost_info, "BuscarVeiculo", one);
    EXPECT_EQ(static_cast<Veiculo2*>(std::get<ws::TRemotable*>(r.value.v))->getPlaca(), "HTTP001");
    EXPECT_EQ(ws::BuildResponse(IFrotaHttpGet_info, "BuscarVeiculo", r.value), one);

    const std::string list = ws::BuildResponse(IFrotaHttpGet_info, "ListarVeiculos",
                                               ws::Value{ws::ValueList{ws::Value{static_cast<ws::TRemotable*>(v)}}});
    // A list has no element name of its own in the HTTP form, so the root is named after the array
    // type.
    EXPECT_NE(list.find("<ArrayOfVeiculo xmlns=\"" + std::string(kHttpNs)), std::string::npos) << list;
    const ws::ReadResult rl = ws::ReadResponse(IFrotaHttpGet_info, "ListarVeiculos", list);
    EXPECT_EQ(ws::BuildResponse(IFrotaHttpGet_info, "ListarVeiculos", rl.value), list);
    delete v;

    // An operation without a result has an empty response. Reading accepts white space in its
    // place, but an element there is an error.
    EXPECT_EQ(ws::BuildResponse(IFrotaHttpGet_info, "Registrar", {}), "");
    EXPECT_NO_THROW(ws::ReadResponse(IFrotaHttpGet_info, "Registrar", " \r\n"));
    EXPECT_THROW(ws::ReadResponse(IFrotaHttpGet_info, "Registrar", "<x/>"), ws::SoapError);
    try {
        // Motorista is in the right namespace, so it is the root's name that must cause the
        // refusal.
        ws::ReadResponse(IFrotaHttpGet_info, "BuscarVeiculo", "<Motorista xmlns=\"" + std::string(kHttpNs) + "\"/>");
        FAIL() << "accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_NE(std::string(e.what()).find("expected 'Veiculo'"), std::string::npos) << e.what();
    }
}

TEST_F(Styles, HttpFormsTakeOnlySimpleValues)
{
    // Lives on the stack, which works because a Value holding its address does not own it.
    Frota f;
    try {
        ws::BuildRequest(IFrotaHttpGet_info, "BuscarVeiculo", {ws::Value{static_cast<ws::TRemotable*>(&f)}});
        FAIL() << "built";
    } catch (const ws::SoapError& e) {
        // The path names the operation and the parameter, since a form has no elements to point
        // at.
        EXPECT_NE(std::string(e.what()).find("the value is not a text (at /BuscarVeiculo/placa)"), std::string::npos)
            << e.what();
    }
    // BuscarVeiculo has two parameters, placa and eixos. Missing arguments are tolerated, but a
    // third one has no name to be sent under and is refused.
    EXPECT_THROW(ws::BuildRequest(IFrotaHttpGet_info, "BuscarVeiculo", {{}, {}, {}}), ws::SoapError);
}

} // namespace
