// The document/literal writer and reader: round trips, the wire form of each rule, errors
// that name the element, hostile XML, and an operation's request and response.

#include "testunit.h"

#include "contracts/runtime/soap.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace r206;
using namespace r206::contracts::TestUnit;

// Runs Frota trees and XML texts through the ws writer and reader and checks exact bytes, getters,
// or the path and message of a SoapError. The fixture clears the registries and registers TestUnit
// before a test, then clears them again, so no test depends on what another registered. The
// parameterized suites derive from it and take their rows from the table after each TEST_P. Object
// tests go through write() and read(), which fix the type to Frota; operation tests call
// BuildRequest and ReadResponse with IFrota_info instead.
class Soap : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so that registrations made before the test do not mix with these.
        // The scope object is a local that is still alive while register_TestUnit() runs, so the
        // order of these three lines matters.
        ws::resetRegistriesForTesting();
        ws::UnitScope unit("TestUnit");
        register_TestUnit();
    }
    void TearDown() override { ws::resetRegistriesForTesting(); }

    static std::string write(const Frota& f) { return ws::WriteObject(f, ws::typeInfoOf<Frota>(), "Frota", kNs); }
    static std::unique_ptr<Frota> read(const std::string& xml)
    {
        // ReadObject hands back an owning pointer to a base type. release() moves that ownership
        // into the typed pointer, and the static_cast is unchecked: it relies on Frota's own type
        // info having been asked for.
        auto obj = ws::ReadObject(ws::typeInfoOf<Frota>(), xml);
        return std::unique_ptr<Frota>(static_cast<Frota*>(obj.release()));
    }
};

// Callers pass the raw pointer straight to a setter or an array and nothing in the tests deletes
// it.
Motorista* motorista(const std::string& nome, std::int64_t cpf)
{
    auto* m = new Motorista;
    m->setNome(nome);
    m->setCPF(cpf);
    return m;
}

Veiculo2* veiculo(const std::string& placa, int motoristas)
{
    auto* v = new Veiculo2;
    v->setPlaca(placa);
    ArrayOfMotorista ms;
    // With a count of 0 the loop is skipped and an empty array is set, which goes out as
    // <Motoristas xsi:nil="true"/>. With 2, the CPFs are 10000000000 and 10000000001, both too
    // large for 32 bits, so a reader or writer that narrowed them would show up.
    for (int i = 0; i < motoristas; ++i)
        ms.append(motorista("Motorista " + std::to_string(i), 10000000000 + i));
    v->setMotoristas(ms);
    return v;
}

// One row: fill changes a default Frota, and mustContain lists fragments that the first output has
// to hold. A fragment may start or end in the middle of the document.
struct RoundTrip {
    const char* name;
    std::function<void(Frota&)> fill;
    std::vector<std::string> mustContain; ///< wire forms the case is about
};

class RoundTrips : public Soap, public testing::WithParamInterface<RoundTrip> {};

// Comparing the second output with the first catches whatever the reader drops or alters. It
// cannot catch a member the writer leaves out both times, which is why the expected fragments are
// checked as well.
TEST_P(RoundTrips, WriteReadWriteGivesTheSameBytes)
{
    Frota f;
    GetParam().fill(f);
    const std::string first = write(f);
    for (const auto& s : GetParam().mustContain)
        EXPECT_NE(first.find(s), std::string::npos) << s << "\nin\n" << first;
    const auto back = read(first);
    EXPECT_EQ(write(*back), first);
}

// The Empty row fixes what an untouched Frota produces: Ano and Nivel appear as 0 although nobody
// set them.
INSTANTIATE_TEST_SUITE_P(
    Contracts, RoundTrips,
    testing::Values(
        RoundTrip{"Empty",
                  [](Frota&) {},
                  {"<Frota xmlns=\"" + std::string(kNs) + "\"", "<Ano>0</Ano><Nivel>0</Nivel></Frota>"}},
        RoundTrip{"NestedObjects",
                  [](Frota& f) {
                      auto* v = veiculo("ABC1D23", 0);
                      v->setTitular(motorista("Ana", 123));
                      f.setReserva(v);
                  },
                  {"<Reserva><Placa>ABC1D23</Placa><Motoristas "
                   "xsi:nil=\"true\"/><Titular><Nome>Ana</Nome><CPF>123</CPF></Titular></Reserva>"}},
        RoundTrip{"ObjectArrayWithItemNames",
                  [](Frota& f) {
                      // The null third item is written as a nil element instead of being skipped,
                      // so the array still has three items, in the same positions, after reading.
                      f.setVeiculos(ArrayOfVeiculo{veiculo("AAA0001", 2), veiculo("BBB0002", 1), nullptr});
                  },
                  {"<Veiculos><Veiculo><Placa>AAA0001</Placa><Motoristas><Motorista><Nome>Motorista 0</Nome>",
                   "<Veiculo xsi:nil=\"true\"/></Veiculos>"}},
        RoundTrip{"TextAndIntArrays",
                  [](Frota& f) {
                      // The empty string in the middle has to survive as an item of its own, and
                      // the third text needs & and < and > escaped to stay text.
                      f.setRotas(ArrayOfstring{"Sul", "", "Norte & <Leste>"});
                      // Codigos has no wrapper element: each number is a repeated <Codigos>
                      // directly under Frota. 2147483647 is the largest int32.
                      f.setCodigos(ArrayOfint{1, -2, 2147483647});
                  },
                  {"<Rotas><string xmlns=\"" + std::string(kArraysNs) + "\">Sul</string>", "Norte &amp; &lt;Leste&gt;",
                   "<Codigos>1</Codigos><Codigos>-2</Codigos><Codigos>2147483647</Codigos>"}},
        RoundTrip{"TextWithLineBreaksAndSpaces",
                  [](Frota& f) {
                      // An XML parser turns a literal CR LF, or a lone CR, into LF. The writer
                      // therefore sends each CR as &#13; and leaves LF alone, so "1\r\n" becomes
                      // "1&#13;\n" and comes back unchanged.
                      f.setNome("linha 1\r\nlinha 2\r");
                      // Items made of, or edged with, white space must not be trimmed by either
                      // side.
                      f.setRotas(ArrayOfstring{"  espaços  ", "\t"});
                  },
                  {"<Nome>linha 1&#13;\nlinha 2&#13;</Nome>", ">\t</string>", ">  espaços  </string>"}},
        RoundTrip{"Enumerations",
                  [](Frota& f) {
                      auto* v = veiculo("C", 0);
                      // default is a C++ keyword, so the enumerator carries an underscore that
                      // must not reach the wire.
                      v->setTipo(TipoVeiculo::default_);
                      f.setReserva(v);
                  },
                  {"<Tipo>default</Tipo>"}},
        RoundTrip{"NillableAndUnqualified",
                  [](Frota& f) {
                      // A text set to "" is written as <Nome/>, which differs from a text never
                      // set: that one is left out. The other members set to empty or null below
                      // become nil elements for the same reason, to record that they were set.
                      f.setNome("");
                      f.setReserva(nullptr);
                      f.setRotas({});
                      f.setExtra({});
                      // obs belongs to no namespace, so its element needs xmlns="" to undo the
                      // default namespace inherited from Frota.
                      f.setobs("sem namespace");
                  },
                  {"<Nome/>", "<Rotas xsi:nil=\"true\"/>", "<Reserva xsi:nil=\"true\"/>", "<Extra xsi:nil=\"true\"/>",
                   "<obs xmlns=\"\">sem namespace</obs>"}},
        RoundTrip{"DateTimeAndDecimal",
                  [](Frota& f) {
                      // These are more digits than a double can hold, so the value survives only
                      // if it is carried as decimal text from end to end.
                      f.setValor(new ws::TXSDecimal("-12345678901234567890.000000000000000001"));
                      auto* v = veiculo("D", 0);
                      // Seven fraction digits and the -03:00 offset must come back as written,
                      // with no rounding and no conversion to UTC.
                      v->setLicenciamento(new ws::TXSDateTime("2026-02-28T23:59:59.1234567-03:00"));
                      f.setReserva(v);
                  },
                  {"<Valor>-12345678901234567890.000000000000000001</Valor>",
                   "<Licenciamento>2026-02-28T23:59:59.1234567-03:00</Licenciamento>"}},
        RoundTrip{
            "OtherScalars",
            [](Frota& f) {
                // 0.1 has no exact double, so the writer has to choose the short text that reads
                // back to the same value. The next two values sit at the edge of their ranges: the
                // lowest int16 and the highest byte.
                f.setPeso(0.1);
                f.setAno(-32768);
                f.setNivel(255);
                // The slot has no fixed type, so the writer adds xsi:type, here xsd:long for an
                // int64, and the reader needs it to choose the alternative.
                f.setExtra(std::int64_t{-5});
                // The bytes 00 FF 10 give AP8Q, and the remaining 41 gives QQ==.
                f.setConteudo(ws::StreamBody{0x00, 0xFF, 0x10, 0x41});
                // The document is embedded as child markup with its own prefix declaration, not
                // escaped into text.
                f.setAnexo(
                    std::make_shared<const ws::IXMLDocument>("<a:x xmlns:a=\"urn:a\"><a:y k=\"1\">z</a:y></a:x>"));
            },
            {"<Peso>0.1</Peso>", "<Ano>-32768</Ano>", "<Nivel>255</Nivel>", "<Extra xsi:type=\"xsd:long\">-5</Extra>",
             "<Conteudo>AP8QQQ==</Conteudo>", "<Anexo><a:x xmlns:a=\"urn:a\"><a:y k=\"1\">z</a:y></a:x></Anexo>"}},
        RoundTrip{"DerivedObjectInABaseSlot",
                  [](Frota& f) {
                      // The setter takes a base vehicle, so xsi:type="t:Carreta" is what tells the
                      // reader to build the derived class. The prefix t is declared on the element
                      // itself, and the inherited Placa comes before Capacidade.
                      auto* c = new Carreta2;
                      c->setPlaca("E");
                      c->setCapacidade(new ws::TXSDecimal("30"));
                      f.setReserva(c);
                  },
                  {"<Reserva xmlns:t=\"" + std::string(kNs) + "\" xsi:type=\"t:Carreta\"><Placa>E</Placa>",
                   "<Capacidade>30</Capacidade></Reserva>"}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Soap, ExactDocumentForASmallObject)
{
    Frota f;
    f.setNome("Frota 1");
    f.setCodigos(ArrayOfint{7});
    // Comparing the whole text also proves what is absent: unset members such as Rotas, Valor and
    // Reserva leave no trace. Both schema prefixes are declared on the root even though nothing in
    // this document uses them.
    EXPECT_EQ(write(f), "<?xml version=\"1.0\" encoding=\"utf-8\"?><Frota xmlns=\"" + std::string(kNs)
                            + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><Nome>Frota 1</Nome><Codigos>7</Codigos>"
                              "<Ano>0</Ano><Nivel>0</Nivel></Frota>");
}

TEST_F(Soap, WriterErrorsNameTheElement)
{
    Frota f;
    auto* v = veiculo("A", 0);
    // The cast makes a number that no enumerator has, which the writer must refuse because it has
    // no name to write for it.
    v->setTipo(static_cast<TipoVeiculo>(7));
    // The valid vehicle goes first so that the failing one is at index 2; positions in error paths
    // count from 1.
    f.setVeiculos(ArrayOfVeiculo{veiculo("B", 0), v});
    try {
        write(f);
        // FAIL() returns from the test, so the checks in the handler run only when the writer
        // threw.
        FAIL() << "written";
    } catch (const ws::SoapError& e) {
        EXPECT_EQ(e.path(), "/Frota/Veiculos/Veiculo[2]/Tipo");
        EXPECT_NE(std::string(e.what()).find("outside the enumeration TipoVeiculo"), std::string::npos) << e.what();
    }
}

TEST_F(Soap, ReadingMarksWhatWasPresentAndKeepsTheRest)
{
    const auto f = read("<Frota xmlns=\"" + std::string(kNs)
                        + "\"><Peso>1.5</Peso><Reserva><Placa>X</Placa></Reserva></Frota>");
    EXPECT_TRUE(f->Peso_Specified());
    EXPECT_EQ(f->getPeso(), 1.5);
    EXPECT_TRUE(f->Reserva_Specified());
    // The flag is what separates an element that was missing from one that was sent with a default
    // value.
    EXPECT_FALSE(f->Nome_Specified());
    EXPECT_FALSE(f->Valor_Specified());
    ASSERT_NE(f->getReserva(), nullptr);
    // Presence is tracked per object, so the nested vehicle has flags of its own.
    EXPECT_FALSE(f->getReserva()->Eixos_Specified());
    EXPECT_EQ(f->getReserva()->getPlaca(), "X");
}

TEST_F(Soap, ReaderAcceptsAnyPrefixes)
{
    // The writer would use a default namespace and xsi here. The prefixes a, b and i show that
    // names are matched by namespace, not by the prefix in the text.
    const auto f = read("<a:Frota xmlns:a=\"" + std::string(kNs)
                        + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
                          "<a:Rotas xmlns:b=\""
                        + kArraysNs + "\"><b:string>x</b:string></a:Rotas><a:Reserva i:nil=\"true\"/></a:Frota>");
    ASSERT_EQ(f->getRotas().size(), 1u);
    EXPECT_EQ(f->getRotas()[0], "x");
    // A nil element counts as present: the flag is true while the value is null. A missing Reserva
    // would leave the flag false.
    EXPECT_TRUE(f->Reserva_Specified());
    EXPECT_EQ(f->getReserva(), nullptr);
}

// An empty path is itself an expectation: text that fails to parse is reported without an element.
struct BadInput {
    const char* name;
    std::string xml;
    std::string path;    ///< the element the error names
    std::string message; ///< part of the message
};

class BadInputs : public Soap, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, ClearErrorNamingTheElement)
{
    try {
        read(GetParam().xml);
        FAIL() << "accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_EQ(e.path(), GetParam().path) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// The default namespace declared here covers the child elements, so case texts can leave out
// prefixes. Whoever uses it adds the closing </Frota>.
const std::string kOpen = "<Frota xmlns=\"" + std::string(kNs) + "\">";

// Item positions count from 1, so in DeepItemError the empty first Veiculo passes and the bad CPF
// is under Veiculo[2]. WrongItem is reported at the expected item, Veiculo[1], with Carro only in
// the message. UndeclaredPrefix is reported at the parent, /Frota. Some values are only just
// wrong: 256 is one past a byte, and 30 February has the right form but is no day. The plain obs
// is refused because it inherits Frota's namespace.
INSTANTIATE_TEST_SUITE_P(
    Reader, BadInputs,
    testing::Values(
        BadInput{"Malformed", kOpen + "<Nome>x</Frota>", "", "malformed XML"},
        BadInput{"UnknownElement", kOpen + "<Reserva><Cor>azul</Cor></Reserva></Frota>", "/Frota/Reserva/Cor",
                 "unknown element 'Cor'"},
        BadInput{"WrongNamespace",
                 "<Frota xmlns=\"" + std::string(kNs) + "\"><Nome xmlns=\"urn:outro\">x</Nome></Frota>", "/Frota/Nome",
                 "unknown element"},
        BadInput{"UnqualifiedWithNamespace", kOpen + "<obs>x</obs></Frota>", "/Frota/obs", "unknown element"},
        BadInput{"WrongType", kOpen + "<Reserva><Eixos>três</Eixos></Reserva></Frota>", "/Frota/Reserva/Eixos",
                 "is not an int32"},
        BadInput{"OutOfRange", kOpen + "<Nivel>256</Nivel></Frota>", "/Frota/Nivel", "is not a byte"},
        BadInput{"EnumOutsideList", kOpen + "<Reserva><Tipo>Bitrem</Tipo></Reserva></Frota>", "/Frota/Reserva/Tipo",
                 "not a value of the enumeration TipoVeiculo"},
        BadInput{"BadDecimal", kOpen + "<Valor>1e5</Valor></Frota>", "/Frota/Valor", "is not an XML decimal"},
        BadInput{"BadDate", kOpen + "<Reserva><Licenciamento>2026-02-30T00:00:00</Licenciamento></Reserva></Frota>",
                 "/Frota/Reserva/Licenciamento", "is not an XML date-time"},
        BadInput{"WrongItem", kOpen + "<Veiculos><Carro/></Veiculos></Frota>", "/Frota/Veiculos/Veiculo[1]",
                 "unknown element 'Carro'"},
        BadInput{"DeepItemError",
                 kOpen
                     + "<Veiculos><Veiculo/><Veiculo><Motoristas><Motorista><CPF>x</CPF></Motorista></Motoristas></"
                       "Veiculo></Veiculos></Frota>",
                 "/Frota/Veiculos/Veiculo[2]/Motoristas/Motorista[1]/CPF", "is not an int64"},
        BadInput{"Twice", kOpen + "<Nome>a</Nome><Nome>b</Nome></Frota>", "/Frota/Nome", "more than once"},
        BadInput{"TextInStructure", kOpen + "<Reserva>solto</Reserva></Frota>", "/Frota/Reserva", "unexpected text"},
        BadInput{"ForeignXsiType",
                 kOpen + "<Reserva xmlns:t=\"" + std::string(kNs)
                     + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:type=\"t:Motorista\"/></Frota>",
                 "/Frota/Reserva", "is not a registered Veiculo"},
        BadInput{"UndeclaredPrefix", kOpen + "<x:Nome>a</x:Nome></Frota>", "/Frota",
                 "undeclared namespace prefix 'x'"}),
    [](const auto& c) { return std::string(c.param.name); });

// ─── Variants ───────────────────────────────────────────────────────────────────────────────

struct VariantCase {
    const char* name;
    std::string type; ///< the xsi:type, prefix x bound to XML Schema
    std::string text;
    // A row written with {} gets monostate and so expects an error; a successful read of an empty
    // value cannot be expressed in this table.
    ws::Variant value; ///< monostate: refused
    // Looked up in the error text only when value is monostate, so accepted rows leave it empty.
    std::string fault;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, the
// struct would be shown as a dump of its bytes.
void PrintTo(const VariantCase& c, std::ostream* os)
{
    *os << c.name;
}

class Variants : public Soap, public testing::WithParamInterface<VariantCase> {};

TEST_P(Variants, ReadByTheirXsiType)
{
    // What a .NET service sends for a member typed object: the value's own XML Schema type.
    const VariantCase& c = GetParam();
    // The prefix x is bound here because the xsi:type value is itself a prefixed name, which needs
    // a declaration in scope to be resolved.
    const std::string xml = "<Frota xmlns=\"" + std::string(kNs)
                            + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\""
                              " xmlns:x=\"http://www.w3.org/2001/XMLSchema\"><Extra i:type=\""
                            + c.type + "\">" + c.text + "</Extra></Frota>";
    if (!std::holds_alternative<std::monostate>(c.value)) {
        const auto f = read(xml);
        // Equality of variants compares the alternative held as well as its value. A decimal must
        // therefore arrive as the string "12.50", trailing zero included, and not as the number
        // 12.5.
        EXPECT_EQ(f->getExtra(), c.value);
        EXPECT_TRUE(f->Extra_Specified());
        return;
    }
    try {
        read(xml);
        FAIL() << "accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_EQ(e.path(), "/Frota/Extra") << e.what();
        EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
}

// Decimals and date-times stay text, while integers become int64. 9007199254740993 is 2^53 + 1,
// which a double would round to ...992. 9223372036854775807 is the last unsignedLong that fits;
// one more is refused instead of wrapping to a negative number.
INSTANTIATE_TEST_SUITE_P(
    Reader, Variants,
    testing::Values(
        VariantCase{"Decimal", "x:decimal", "12.50", ws::Variant{std::string("12.50")}, ""},
        VariantCase{"DecimalBeyondDouble", "x:decimal", "-12345678901234567890.000000000000000001",
                    ws::Variant{std::string("-12345678901234567890.000000000000000001")}, ""},
        VariantCase{"DecimalWithExponent", "x:decimal", "1e5", {}, "is not an XML decimal"},
        VariantCase{"DateTime", "x:dateTime", "2026-12-17T23:59:59.1234567-03:00",
                    ws::Variant{std::string("2026-12-17T23:59:59.1234567-03:00")}, ""},
        VariantCase{"DateTimeUtc", "x:dateTime", "2024-02-29T00:00:00Z",
                    ws::Variant{std::string("2024-02-29T00:00:00Z")}, ""},
        VariantCase{"DateTimeNotADay", "x:dateTime", "2026-02-30T00:00:00", {}, "is not an XML date-time"},
        VariantCase{"UnsignedInt", "x:unsignedInt", "4294967295", ws::Variant{std::int64_t{4294967295}}, ""},
        VariantCase{"UnsignedLongAtInt64Max", "x:unsignedLong", "9223372036854775807",
                    ws::Variant{std::int64_t{9223372036854775807}}, ""},
        VariantCase{
            "UnsignedLongPastInt64", "x:unsignedLong", "9223372036854775808", {}, "is not an integer of 64 bits"},
        VariantCase{"LongAbove2To53", "x:long", "9007199254740993", ws::Variant{std::int64_t{9007199254740993}}, ""},
        VariantCase{"Text", "x:string", "ação", ws::Variant{std::string("ação")}, ""},
        VariantCase{"UnknownType", "x:duration", "P1D", {}, "unknown variant type 'x:duration'"}),
    [](const auto& c) { return std::string(c.param.name); });

// ─── Stream bodies: base64 at every padding ────────────────────────────────────────────────

struct Base64Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string text; ///< as Python's base64.b64encode gives it
};

void PrintTo(const Base64Case& c, std::ostream* os)
{
    *os << c.name;
}

class StreamBodies : public Soap, public testing::WithParamInterface<Base64Case> {};

TEST_P(StreamBodies, WrittenAsStandardBase64AndReadBack)
{
    const Base64Case& c = GetParam();
    Frota f;
    f.setConteudo(ws::StreamBody(c.bytes));
    const auto bytesOf = [](const ws::StreamBody& b) { return std::vector<std::uint8_t>(b.begin(), b.end()); };
    const std::string xml = write(f);
    // For the row without bytes this expects a start and an end tag with nothing between, not the
    // short <Conteudo/> form.
    EXPECT_NE(xml.find("<Conteudo>" + c.text + "</Conteudo>"), std::string::npos) << xml;
    // The tree that read() returns is a temporary that lives to the end of this statement, long
    // enough for bytesOf to copy the bytes out.
    EXPECT_EQ(bytesOf(read(xml)->getConteudo()), c.bytes);
    // A sender that breaks its base64 into lines is read the same.
    std::string wrapped;
    // A break goes in before every fourth character except the first, so "AP8QQQ==" becomes
    // "AP8Q", CR LF, "QQ==". Texts of four characters or fewer get no break and are simply read
    // again.
    for (std::size_t i = 0; i < c.text.size(); ++i)
        wrapped += (i && i % 4 == 0 ? "\r\n" : "") + std::string(1, c.text[i]);
    EXPECT_EQ(bytesOf(read(kOpen + "<Conteudo>" + wrapped + "</Conteudo></Frota>")->getConteudo()), c.bytes) << wrapped;
}

// Lengths from 0 to 5 reach each padding: one byte left over gives two pads, two give one, none
// gives no pad. The high bytes bring out the last two characters of the alphabet: FB FF splits
// into 62, 63 and 60, which is "+/8=".
INSTANTIATE_TEST_SUITE_P(Contracts, StreamBodies,
                         testing::Values(Base64Case{"NoBytes", {}, ""}, Base64Case{"OneByteTwoPads", {0x00}, "AA=="},
                                         Base64Case{"OneHighByte", {0xFF}, "/w=="},
                                         Base64Case{"TwoBytesOnePad", {0x00, 0xFF}, "AP8="},
                                         Base64Case{"PlusAndSlash", {0xFB, 0xFF}, "+/8="},
                                         Base64Case{"ThreeBytesNoPad", {0xFB, 0xFF, 0xBF}, "+/+/"},
                                         Base64Case{"FourBytes", {0x00, 0xFF, 0x10, 0x41}, "AP8QQQ=="},
                                         Base64Case{"FiveBytes", {0x00, 0x01, 0x02, 0x03, 0x04}, "AAECAwQ="},
                                         Base64Case{"FiveHighBytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "//////8="}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Soap, StreamBodyThatIsNotBase64IsRefused)
{
    // The first has data after a pad. The second has a single character, whose 6 bits cannot fill
    // a byte. The last two use - and _, which belong to the URL variant of the alphabet, not the
    // standard one.
    for (const char* text : {"AA=A", "A===", "AA-A", "AA_A"}) {
        try {
            read(kOpen + "<Conteudo>" + text + "</Conteudo></Frota>");
            // ADD_FAILURE() records the failure and goes on, so the remaining texts are still
            // tried.
            ADD_FAILURE() << text << " accepted";
        } catch (const ws::SoapError& e) {
            EXPECT_EQ(e.path(), "/Frota/Conteudo") << text;
            EXPECT_NE(std::string(e.what()).find("not base64"), std::string::npos) << e.what();
        }
    }
}

// ─── Hostile XML ────────────────────────────────────────────────────────────────────────────

TEST_F(Soap, HostileXmlIsRefused)
{
    // Entity expansion ("billion laughs"): ten levels of ten references each.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE Frota [<!ENTITY e0 \"lol\">";
    // Each entity repeats the one before it ten times, so e9 would expand to 10^9 copies of "lol",
    // about 3 GB from a document of well under a kilobyte of entity text per level.
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&e" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>" + kOpen + "<Nome>&e9;</Nome></Frota>";
    // If it were resolved, this entity would put the contents of a local file into Nome. It is
    // refused at the declaration, before any reference matters.
    const std::string external = "<!DOCTYPE Frota [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + kOpen
                                 + "<Nome>&x;</Nome></Frota>";
    // With no document type declaration, this one gets past that check and has to be stopped at
    // the reference itself.
    const std::string undeclared = kOpen + "<Nome>&x;</Nome></Frota>";
    std::string open;
    std::string closed;
    for (int i = 0; i < 100000; ++i)
        open += "<Reserva>";
    // closed is well formed, so only the depth limit can refuse it. open never closes its elements
    // and is expected to fail as malformed instead.
    closed = kOpen + open;
    for (int i = 0; i < 100000; ++i)
        closed += "</Reserva>";
    closed += "</Frota>";
    // This has to come after closed was built from the bare run of <Reserva>; done earlier, closed
    // would begin with two Frota elements.
    open = kOpen + open;

    // The views point into the strings above, which outlive the loop.
    const std::pair<std::string_view, const char*> cases[] = {
        {laughs, "document type declaration"},
        {external, "document type declaration"},
        {open, "malformed"},
        {closed, "nested deeper than 64"},
        {undeclared, "'&x;' is neither one of &lt; &gt; &amp; &apos; &quot; nor a character reference"},
    };
    for (const auto& [xml, message] : cases) {
        try {
            ws::ReadObject(ws::typeInfoOf<Frota>(), xml);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const ws::SoapError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // The document class reports bad XML from its constructor as std::invalid_argument, not as
    // SoapError, so callers that build one directly need a different handler.
    EXPECT_THROW(ws::IXMLDocument("<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>"), std::invalid_argument);
    EXPECT_THROW(ws::IXMLDocument("<x><y></x>"), std::invalid_argument);

    // 100 MB of text: refused from its size, before a byte is read (the pages are never
    // touched, so this costs no memory).
    const std::size_t size = std::size_t{100} << 20;
    // An anonymous mapping reserves the address range and gets real pages only on access, so the
    // size is real to the reader while the memory is not.
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    try {
        // ReadObject is called directly because read() takes a std::string, and building one would
        // copy, and so touch, all 100 MB.
        ws::ReadObject(ws::typeInfoOf<Frota>(), std::string_view(static_cast<const char*>(pages), size));
        ADD_FAILURE() << "100 MB accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_NE(std::string(e.what()).find("more than the limit"), std::string::npos) << e.what();
    }
    munmap(pages, size);
}

TEST_F(Soap, NothingHalfBuiltIsReturned)
{
    // The error comes after two vehicles with drivers were built: they are destroyed (the
    // sanitizer build reports a leak otherwise) and nothing is returned.
    const std::string xml =
        kOpen
        + "<Veiculos><Veiculo><Motoristas><Motorista><Nome>a</Nome></Motorista></Motoristas></Veiculo>"
          "<Veiculo><Titular><Nome>b</Nome></Titular></Veiculo><Veiculo><Eixos>x</Eixos></Veiculo></Veiculos></Frota>";
    // Declared outside the macro so it can be checked afterwards: read() throws before the
    // assignment happens, which leaves it null.
    std::unique_ptr<Frota> result;
    EXPECT_THROW(result = read(xml), ws::SoapError);
    EXPECT_EQ(result, nullptr);
}

// ─── Operations ─────────────────────────────────────────────────────────────────────────────

TEST_F(Soap, ActionFromThePattern)
{
    // The action is the service namespace, the interface name and the operation, joined by
    // slashes.
    EXPECT_EQ(ws::SOAPAction(IFrota_info, "CadastrarFrota"), "http://tempuri.org/IFrota/CadastrarFrota");
}

TEST_F(Soap, RequestEnvelope)
{
    Frota f;
    f.setNome("N");
    // Arguments are matched to parameters by position: the object is frota, the list 3, 4 is
    // codigos, and the number 1 is tipo, written by name as Carreta. The Value holds a plain
    // pointer to f, so f must outlive the call.
    const std::vector<ws::Value> args = {
        ws::Value{static_cast<ws::TRemotable*>(&f)},
        ws::Value{ws::ValueList{ws::Value{std::int64_t{3}}, ws::Value{std::int64_t{4}}}}, ws::Value{std::int64_t{1}}};
    // The wrapper and its parameters are in the tempuri namespace, so each member of Frota
    // declares its own namespace again, as do the array items. Only three arguments were given;
    // observacao and quantidade are still written, as empty and 0.
    EXPECT_EQ(
        ws::BuildRequest(IFrota_info, "CadastrarFrota", args),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
        "<s:Body><CadastrarFrota xmlns=\"http://tempuri.org/\">"
        "<frota><Nome xmlns=\""
            + std::string(kNs) + "\">N</Nome><Ano xmlns=\"" + kNs + "\">0</Ano><Nivel xmlns=\"" + kNs
            + "\">0</Nivel></frota>"
              "<codigos><int xmlns=\""
            + kArraysNs + "\">3</int><int xmlns=\"" + kArraysNs
            + "\">4</int></codigos>"
              "<tipo>Carreta</tipo><observacao/><quantidade>0</quantidade></CadastrarFrota></s:Body></s:Envelope>");
}

TEST_F(Soap, EmptyRequestWritesNils)
{
    // With no arguments the object and the array become nil, but an enumeration is written with a
    // value all the same, here Truck.
    const std::string xml = ws::BuildRequest(IFrota_info, "CadastrarFrota", {});
    EXPECT_NE(xml.find("<frota xsi:nil=\"true\"/><codigos xsi:nil=\"true\"/><tipo>Truck</tipo>"), std::string::npos)
        << xml;
}

TEST_F(Soap, ResponseIsReadIntoANewTree)
{
    const std::string xml =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<BuscarVeiculoResponse xmlns=\"http://tempuri.org/\"><BuscarVeiculoResult xmlns:a=\""
        + std::string(kNs)
        + "\">"
          "<a:Placa>XYZ</a:Placa><a:Motoristas><a:Motorista><a:Nome>M</a:Nome></a:Motorista></a:Motoristas>"
          "</BuscarVeiculoResult></BuscarVeiculoResponse></s:Body></s:Envelope>";
    ws::ReadResult r = ws::ReadResponse(IFrota_info, "BuscarVeiculo", xml);
    // The result owns one object, the vehicle; its driver is reached through it and is not listed
    // separately. v below is a plain pointer, so r has to stay alive while v is used.
    ASSERT_EQ(r.owned.size(), 1u);
    // std::get throws if the value is not an object, and the dynamic_cast then confirms which
    // class was built.
    auto* v = dynamic_cast<Veiculo2*>(std::get<ws::TRemotable*>(r.value.v));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getPlaca(), "XYZ");
    ASSERT_EQ(v->getMotoristas().size(), 1u);
    EXPECT_EQ(v->getMotoristas()[0]->getNome(), "M");
}

TEST_F(Soap, ResponseErrors)
{
    const std::string head = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
    const std::string tail = "</s:Body></s:Envelope>";
    // The rows fail one layer further in or out: a fault, whose own text is passed on in the
    // message; a wrapper with the wrong name; the right wrapper with an unexpected child, where
    // the path is looked for in the message; and a root outside the SOAP namespace.
    const std::pair<std::string, std::string> cases[] = {
        {head + "<s:Fault><faultcode>s:Client</faultcode><faultstring>Carga inexistente</faultstring></s:Fault>" + tail,
         "SOAP fault: Carga inexistente"},
        {head + "<OutraResponse xmlns=\"http://tempuri.org/\"/>" + tail, "expected 'BuscarVeiculoResponse'"},
        {head + "<BuscarVeiculoResponse xmlns=\"http://tempuri.org/\"><Resultado/></BuscarVeiculoResponse>" + tail,
         "/Envelope/Body/BuscarVeiculoResponse/Resultado"},
        {"<Envelope/>", "not a SOAP 1.1 envelope"},
    };
    for (const auto& [xml, message] : cases) {
        try {
            ws::ReadResponse(IFrota_info, "BuscarVeiculo", xml);
            ADD_FAILURE() << "accepted " << xml;
        } catch (const ws::SoapError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // An operation name that the interface does not have is an error when the request is built, so
    // no envelope is produced for it.
    EXPECT_THROW(ws::BuildRequest(IFrota_info, "Inexistente", {}), ws::SoapError);
}

} // namespace
