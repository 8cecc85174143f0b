// Messages of the whole catalogue: a request envelope for every operation of every interface,
// and a populated example of every contract class written, read back and written again.

#include "contracts/runtime/registry.h"
#include "contracts/runtime/soap.h"
#include "contracts/units.h"
#include "tests/contracts/catalogue/unittable.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace r206;
using ws::Kind;

class Messages : public testing::Test {
protected:
    // Registration has to come first: the tests walk the registries, and an empty registry would
    // leave their loops with nothing to check.
    static void SetUpTestSuite() { contracts::registerContracts(); }
};

/// A sample value of a property; objects are created (and owned by the tree they join).
ws::Value sample(const ws::PropInfo& p, int depth);

// Despite its name this also builds objects and arrays. The type matters for enumerations, objects
// and arrays; the other kinds ignore it. Together with sample it recurses through a class's
// properties, and the caller owns the objects at the top of the result.
ws::Value scalar(Kind kind, const ws::TypeInfo& type, int depth)
{
    switch (kind) {
    case Kind::Text:
        // Accented letters and the characters & < > make the round trip depend on correct encoding
        // and escaping.
        return ws::Value{std::string("Ação & <teste>")};
    case Kind::Int32:
        return ws::Value{std::int64_t{-7}};
    case Kind::Int16:
        return ws::Value{std::int64_t{1234}};
    case Kind::Int64:
        // This is 2 to the power 53 plus 1, the first positive integer a double cannot hold. A
        // conversion through double would turn it into 9007199254740992 and the comparison would
        // fail.
        return ws::Value{std::int64_t{9007199254740993}};
    case Kind::Byte:
        // Above 127, so treating the byte as signed would give -56.
        return ws::Value{std::int64_t{200}};
    case Kind::Double:
        return ws::Value{2.5};
    case Kind::Boolean:
        return ws::Value{true};
    case Kind::DateTime:
        return ws::Value{std::string("2026-12-15T07:15:00")};
    case Kind::Decimal:
        // A decimal travels as text, so its digits are not rounded by a floating-point type.
        return ws::Value{std::string("1234.5678")};
    case Kind::Variant:
        return ws::Value{std::string("variante")};
    case Kind::XmlDocument:
        return ws::Value{std::make_shared<const ws::IXMLDocument>("<esquema a=\"1\"><b/></esquema>")};
    case Kind::Enumeration:
        // An enumeration value is the index into enumValues. The last one is used, for example 3
        // for a type with four values, which needs a type with at least one value.
        return ws::Value{static_cast<std::int64_t>(type.enumValues.size() - 1)};
    case Kind::StreamBody:
        return ws::Value{std::vector<std::uint8_t>{0, 1, 254, 255}};
    case Kind::Object: {
        ws::TRemotable* object = type.create();
        // Stops the recursion, since classes can contain themselves: a Veiculo has Reboques, an
        // array of Veiculo. From depth 0 the root and its direct objects are filled, and objects
        // at depth 2 are created but left without values. Items of an array property of the root
        // are at depth 2 already.
        if (depth < 2)
            for (const auto* q : type.allProps()) {
                q->set(*object, sample(*q, depth + 1));
                // markSpecified is null for a property that has no such marker. Where it exists it
                // must be called, because setting the value alone does not mark an optional
                // property for writing.
                if (q->markSpecified)
                    q->markSpecified(*object);
            }
        return ws::Value{object};
    }
    case Kind::Array: {
        ws::ValueList items;
        const auto& el = type.element();
        // Two items, so that repetition and order are exercised and not just the presence of an
        // array.
        for (int i = 0; i < 2; ++i)
            items.push_back(scalar(el.kind, el, depth + 1));
        return ws::Value{std::move(items)};
    }
    }
    // Reached only for a kind the switch does not name; the value is then empty.
    return {};
}

ws::Value sample(const ws::PropInfo& p, int depth)
{
    // An object property arrives here as a newly created object, which the caller passes to the
    // property's set function.
    return scalar(p.kind, p.type(), depth);
}

TEST_F(Messages, RequestForEveryOperation)
{
    // Every operation of every interface gets its request, in its interface's style:
    // document/literal, RPC/encoded (the data-module services) or the Ravex HTTP bindings.
    std::map<ws::MessageStyle, std::size_t> operations;
    std::set<const ws::InterfaceInfo*> seen;
    for (const auto& e : ws::InvRegistry().interfaces()) {
        if (!seen.insert(e.info).second)
            continue; // ISMP, registered by both SMP units
        const ws::MessageStyle style = ws::messageStyle(*e.info);
        for (const auto& m : e.info->methods) {
            SCOPED_TRACE(std::string(e.info->name) + "." + std::string(m.name));
            std::string text;
            // No arguments are passed. The request must still name the parameters, and the checks
            // below count them.
            ASSERT_NO_THROW(text = ws::BuildRequest(*e.info, m.name, {}));
            ++operations[style];
            if (style == ws::MessageStyle::HttpGet || style == ws::MessageStyle::HttpPost) {
                const bool get = style == ws::MessageStyle::HttpGet;
                // For GET the parameters follow the path after "?", while for POST they are in the
                // body and the request line goes straight on to the HTTP version.
                const std::string start = (get ? "GET " : "POST ") + std::string("/sivirafull/Service.asmx/")
                                          + std::string(m.name) + (get ? "?" : " HTTP/1.1\r\n");
                EXPECT_EQ(text.substr(0, start.size()), start);
                EXPECT_NE(text.find("\r\nHost: www.ravex.com.br\r\n"), std::string::npos);
                // The GET form runs from after "?" to the next space. The POST form is what
                // follows the blank line, and the 4 skips its "\r\n\r\n".
                const std::string form = get ? text.substr(start.size(), text.find(' ', start.size()) - start.size())
                                             : text.substr(text.find("\r\n\r\n") + 4);
                // One "=" per parameter, even though no values were given.
                EXPECT_EQ(std::count(form.begin(), form.end(), '='), static_cast<long>(m.params.size())) << form;
                if (!get) {
                    // The length must match the body byte for byte, because a server reads exactly
                    // that many bytes.
                    EXPECT_NE(text.find("Content-Length: " + std::to_string(form.size()) + "\r\n"), std::string::npos);
                }
                continue;
            }
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_string(text.c_str()));
            const auto body = doc.document_element().first_child();
            ASSERT_TRUE(body);
            const auto request = body.first_child();
            const std::string name = request.name();
            // Strips a namespace prefix. Without a colon find returns npos, and npos + 1 wraps to
            // 0, so the whole name is kept.
            EXPECT_EQ(name.substr(name.find(':') + 1), m.name);
            if (style == ws::MessageStyle::DocumentLiteral) {
                EXPECT_EQ(std::string(request.attribute("xmlns").value()), e.ns);
                continue;
            }
            // RPC/encoded: the operation in the service namespace, one typed accessor per
            // parameter in order, and the encoding style.
            EXPECT_EQ(
                std::string(
                    doc.document_element().attribute(("xmlns:" + name.substr(0, name.find(':'))).c_str()).value()),
                e.ns);
            EXPECT_STREQ(request.attribute("SOAP-ENV:encodingStyle").value(),
                         "http://schemas.xmlsoap.org/soap/encoding/");
            std::size_t k = 0;
            for (auto accessor : request.children()) {
                // Fatal, because the next line indexes params by k. The check after the loop
                // catches the opposite case, too few accessors.
                ASSERT_LT(k, m.params.size());
                EXPECT_EQ(accessor.name(), m.params[k].name);
                // With no arguments given, an accessor may be nil and carry no type.
                EXPECT_TRUE(accessor.attribute("xsi:type") || accessor.attribute("xsi:nil")) << accessor.name();
                ++k;
            }
            EXPECT_EQ(k, m.params.size());
        }
    }
    // 40 is the sum of the other three styles, 18 + 11 + 11, which leaves 228 document/literal
    // operations.
    EXPECT_EQ(operations[ws::MessageStyle::DocumentLiteral], 268u - 40);
    EXPECT_EQ(operations[ws::MessageStyle::RpcEncoded], 18u);
    EXPECT_EQ(operations[ws::MessageStyle::HttpGet], 11u);
    EXPECT_EQ(operations[ws::MessageStyle::HttpPost], 11u);
}

/// The objects a sample value holds at its top (they own the rest of their trees).
void adopt(const ws::Value& v, std::vector<std::unique_ptr<ws::TRemotable>>& owned)
{
    // Takes over raw pointers, so it may be called once per value. Objects inside properties are
    // not collected: their parent deletes them, and a second owner would delete them twice.
    if (const auto* o = std::get_if<ws::TRemotable*>(&v.v); o && *o)
        owned.emplace_back(*o);
    if (const auto* list = std::get_if<ws::ValueList>(&v.v))
        for (const auto& item : *list)
            adopt(item, owned);
}

TEST_F(Messages, EveryOperationsResponseReadsBackAsWritten)
{
    // A populated result of every operation, in every style: written, read and written again.
    std::set<const ws::InterfaceInfo*> seen;
    std::size_t responses = 0;
    for (const auto& e : ws::InvRegistry().interfaces()) {
        if (!seen.insert(e.info).second)
            continue;
        for (const auto& m : e.info->methods) {
            SCOPED_TRACE(std::string(e.info->name) + "." + std::string(m.name));
            ws::Value result;
            std::vector<std::unique_ptr<ws::TRemotable>> owned;
            if (m.result) {
                result = scalar(m.result().kind, m.result(), 0);
                // Done before anything can fail, so the objects are released when the loop body
                // ends, even after a fatal assertion.
                adopt(result, owned);
            }
            std::string first, second;
            ASSERT_NO_THROW(first = ws::BuildResponse(*e.info, m.name, result));
            ws::ReadResult back;
            ASSERT_NO_THROW(back = ws::ReadResponse(*e.info, m.name, first)) << first.substr(0, 800);
            ASSERT_NO_THROW(second = ws::BuildResponse(*e.info, m.name, back.value));
            // Comparing two texts avoids the need for an equality test on object trees. A field
            // lost in reading is missing from the second text.
            EXPECT_EQ(second, first);
            if (m.result) {
                // A separate check that reading produced some value, made only where the operation
                // declares a result.
                EXPECT_FALSE(std::holds_alternative<std::monostate>(back.value.v));
            }
            ++responses;
        }
    }
    EXPECT_EQ(responses, 268u);
}

TEST_F(Messages, PopulatedRequestOfAnOperationCarriesItsArguments)
{
    const auto* e = ws::InvRegistry().find("ISMP");
    ASSERT_NE(e, nullptr);
    const auto* m = e->info->method("InserePontoSMP");
    ASSERT_NE(m, nullptr);
    std::vector<ws::Value> args;
    std::vector<std::unique_ptr<ws::TRemotable>> owned;
    for (const auto& p : m->params) {
        args.push_back(scalar(p.type().kind, p.type(), 0));
        // The objects inside list arguments need an owner here, since the request is built from
        // args without taking them over.
        if (auto* list = std::get_if<ws::ValueList>(&args.back().v))
            for (auto& item : *list)
                if (auto* o = std::get_if<ws::TRemotable*>(&item.v))
                    owned.emplace_back(*o);
    }
    const std::string xml = ws::BuildRequest(*e->info, "InserePontoSMP", args);
    // The expected numbers are the samples for Int32 and Int64 from scalar; changing them there
    // breaks these lines.
    EXPECT_NE(xml.find("<token>-7</token>"), std::string::npos) << xml.substr(0, 600);
    EXPECT_NE(xml.find("SMPPontoModeloIntegracao"), std::string::npos);
    EXPECT_NE(xml.find("<idSMP>9007199254740993</idSMP>"), std::string::npos);
}

TEST_F(Messages, EveryContractClassPopulatedReadsBackAsWritten)
{
    std::set<const ws::TypeInfo*> done;
    std::size_t classes = 0;
    for (const auto& e : ws::RemClassRegistry().entries()) {
        // A class shared by several units has one TypeInfo and is tested once, under the first
        // entry that names it.
        if (!e.isClass || !done.insert(e.type).second)
            continue;
        SCOPED_TRACE(e.unit + " " + e.name + " (" + e.xmlName() + ")");
        ws::Value v = scalar(Kind::Object, *e.type, 0);
        // The value holds a bare pointer, so ownership is taken at once.
        std::unique_ptr<ws::TRemotable> object(std::get<ws::TRemotable*>(v.v));
        std::string first, second;
        ASSERT_NO_THROW(first = ws::WriteObject(*object, *e.type, e.xmlName(), e.uri));
        std::unique_ptr<ws::TRemotable> back;
        ASSERT_NO_THROW(back = ws::ReadObject(*e.type, first)) << first.substr(0, 800);
        ASSERT_NO_THROW(second = ws::WriteObject(*back, *e.type, e.xmlName(), e.uri));
        EXPECT_EQ(second, first);
        // Every property was written.
        for (const auto* p : e.type->allProps())
            EXPECT_NE(first.find(std::string(p->name)), std::string::npos) << p->name;
        ++classes;
    }
    // Counts distinct types, not entries, to match the skip at the top of the loop.
    EXPECT_EQ(classes, contracts::table::distinctClasses());
}

TEST_F(Messages, NewCargaIntegracaoWritesNothingAndOneFieldWritesOneElement)
{
    const std::string ns = "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.Carga";
    const auto* entry = ws::RemClassRegistry().find(ns, "CargaIntegracao");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<ws::TRemotable> carga(entry->type->create());
    // A newly created object has no property marked, so its root element must have no children.
    const std::string empty = ws::WriteObject(*carga, *entry->type, "CargaIntegracao", ns);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(empty.c_str()));
    EXPECT_FALSE(doc.document_element().first_child());
    for (const auto* p : entry->type->allProps())
        if (p->name == "NumeroCarga") {
            // The text is empty on purpose: being marked as specified decides whether the element
            // is written, not its content.
            p->set(*carga, ws::Value{std::string("")});
            p->markSpecified(*carga);
        }
    const std::string one = ws::WriteObject(*carga, *entry->type, "CargaIntegracao", ns);
    // load_string discards the previous tree, so the document can be reused.
    ASSERT_TRUE(doc.load_string(one.c_str()));
    std::vector<std::string> children;
    for (auto c : doc.document_element().children())
        children.emplace_back(c.name());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(children[0].find("NumeroCarga"), std::string::npos);
}

TEST_F(Messages, IntegerWrapperWritesObjetoOnlyWhenSpecifiedAndNeverNil)
{
    const std::string ns = "http://schemas.datacontract.org/2004/07/SGT.WebService";
    const auto* entry = ws::RemClassRegistry().find(ns, "RetornoOfint");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<ws::TRemotable> r(entry->type->create());
    // The integer starts at 0, but an unmarked property is left out, which separates "not given"
    // from "zero".
    EXPECT_EQ(ws::WriteObject(*r, *entry->type, "RetornoOfint", ns).find("Objeto"), std::string::npos);
    for (const auto* p : entry->type->allProps())
        if (p->name == "Objeto")
            p->markSpecified(*r);
    const std::string xml = ws::WriteObject(*r, *entry->type, "RetornoOfint", ns);
    EXPECT_NE(xml.find("Objeto>0</"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("nil"), std::string::npos) << xml;
}

TEST_F(Messages, EnumerationValuesAreWrittenExactly)
{
    const std::string ns = "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Pessoas";
    const auto* entry = ws::RemClassRegistry().find(ns, "DadosBancarios");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<ws::TRemotable> d(entry->type->create());
    for (const auto* p : entry->type->allProps())
        if (p->name == "TipoContaBanco") {
            // Index 2 of Nenhum, Corrente, Poupança, Salario is Poupança. The cedilla shows that
            // the text keeps its accents.
            p->set(*d, ws::Value{std::int64_t{2}});
            p->markSpecified(*d);
        }
    const std::string xml = ws::WriteObject(*d, *entry->type, "DadosBancarios", ns);
    EXPECT_NE(xml.find(">Poupança</"), std::string::npos) << xml;
    auto back = ws::ReadObject(*entry->type, xml);
    EXPECT_EQ(ws::WriteObject(*back, *entry->type, "DadosBancarios", ns), xml);
}

TEST_F(Messages, RavexTripWritesItsRequiredNumbersAndNoOptionalText)
{
    const std::string ns = "http://www.ravex.com.br/sivirafull/Service.asmx";
    const auto* entry = ws::RemClassRegistry().find(ns, "Viagem");
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<ws::TRemotable> v(entry->type->create());
    const std::string xml = ws::WriteObject(*v, *entry->type, "Viagem", ns);
    // These are written although nothing set them. IdCliente, for instance, is nillable but not
    // optional, so its element has to be present.
    for (const char* required : {"ViagemPrioritaria", "QtdCaixas", "PossuiOrdemEspecial", "IdCliente"})
        EXPECT_NE(xml.find(required), std::string::npos) << required;
    for (const char* optional : {"Identificador", "CNPJUnidade", "Observacoes", "Entregas"})
        EXPECT_EQ(xml.find(optional), std::string::npos) << optional;
}

TEST_F(Messages, PamcardRequestIsUnqualifiedAndRepeatsItsFields)
{
    const std::string ns = "http://webservice.pamcard.com.br";
    const auto* entry = ws::RemClassRegistry().find(ns, "requestTO");
    ASSERT_NE(entry, nullptr);
    ws::Value v = scalar(Kind::Object, *entry->type, 0);
    std::unique_ptr<ws::TRemotable> request(std::get<ws::TRemotable*>(v.v));
    const std::string xml = ws::WriteObject(*request, *entry->type, "requestTO", ns);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    int fields = 0;
    for (auto c : doc.document_element().children()) {
        EXPECT_EQ(std::string(c.name()).find(':'), std::string::npos) << c.name();
        // pugixml returns an empty string for a missing attribute too, so both no xmlns and an
        // empty xmlns pass; a real namespace fails.
        EXPECT_STREQ(c.attribute("xmlns").value(), "") << c.name(); // in no namespace
        fields += std::string(c.name()) == "fields";
    }
    // The sample array has two items, and each becomes a "fields" element directly under the root,
    // with no wrapper around them.
    EXPECT_EQ(fields, 2);
}

} // namespace
