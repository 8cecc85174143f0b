// What a message may hold as XML 1.0 text, at both edges: the writers refuse a value with a
// character XML 1.0 does not allow or bytes that are not UTF-8, naming the element; the readers
// refuse such a message and references to undeclared entities. Every envelope written for the
// allowed characters is read back by lxml.

#include "testunit.h"

#include "contracts/runtime/soap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace r206;
using namespace r206::contracts::TestUnit;

class XmlText : public testing::Test {
protected:
    void SetUp() override
    {
        ws::resetRegistriesForTesting();
        ws::UnitScope unit("TestUnit");
        register_TestUnit();
        register_TestServices();
    }
    void TearDown() override { ws::resetRegistriesForTesting(); }
};

/// A text with one character (or byte sequence) between two words with accents.
std::string around(const std::string& c)
{
    return "Placa " + c + " ação";
}

/// One message of each writer carrying `placa` as the second vehicle's plate, and where that
/// plate is (the path a writer's error names).
struct Written {
    const char* style;
    std::function<std::string(const std::string& placa)> write;
    std::string path;
    /// Reads the message back: the plate of the vehicle that carries it.
    std::function<std::string(const std::string& xml)> read;
};

ws::Value vehicles(std::vector<std::unique_ptr<Veiculo2>>& keep, const std::string& placa)
{
    keep.push_back(std::make_unique<Veiculo2>());
    keep.back()->setPlaca("AAA0001");
    keep.push_back(std::make_unique<Veiculo2>());
    keep.back()->setPlaca(placa);
    return ws::Value{ws::ValueList{ws::Value{static_cast<ws::TRemotable*>(keep[0].get())},
                                   ws::Value{static_cast<ws::TRemotable*>(keep[1].get())}}};
}

std::string plateOf(const ws::ReadResult& r, std::size_t index)
{
    const auto& items = std::get<ws::ValueList>(r.value.v);
    return static_cast<Veiculo2*>(std::get<ws::TRemotable*>(items.at(index).v))->getPlaca();
}

std::vector<Written> writers()
{
    return {
        {"DocumentObject",
         [](const std::string& placa) {
             Frota f;
             auto* a = new Veiculo2;
             a->setPlaca("AAA0001");
             auto* b = new Veiculo2;
             b->setPlaca(placa);
             f.setVeiculos(ArrayOfVeiculo{a, b});
             return ws::WriteObject(f, ws::typeInfoOf<Frota>(), "Frota", kNs);
         },
         "/Frota/Veiculos/Veiculo[2]/Placa",
         [](const std::string& xml) {
             const auto obj = ws::ReadObject(ws::typeInfoOf<Frota>(), xml);
             return static_cast<Frota*>(obj.get())->getVeiculos()[1]->getPlaca();
         }},
        {"DocumentResponse",
         [](const std::string& placa) {
             Veiculo2 v;
             v.setPlaca(placa);
             return ws::BuildResponse(IFrota_info, "BuscarVeiculo", ws::Value{static_cast<ws::TRemotable*>(&v)});
         },
         "/Envelope/Body/BuscarVeiculoResponse/BuscarVeiculoResult/Placa",
         [](const std::string& xml) {
             const ws::ReadResult r = ws::ReadResponse(IFrota_info, "BuscarVeiculo", xml);
             return static_cast<Veiculo2*>(std::get<ws::TRemotable*>(r.value.v))->getPlaca();
         }},
        {"EncodedResponse",
         [](const std::string& placa) {
             std::vector<std::unique_ptr<Veiculo2>> keep;
             return ws::BuildResponse(IFrotaRpc_info, "Consultar", vehicles(keep, placa));
         },
         "/Envelope/Body/ConsultarResponse/return/item[2]/Placa",
         [](const std::string& xml) { return plateOf(ws::ReadResponse(IFrotaRpc_info, "Consultar", xml), 1); }},
        {"HttpResponse",
         [](const std::string& placa) {
             std::vector<std::unique_ptr<Veiculo2>> keep;
             return ws::BuildResponse(IFrotaHttpGet_info, "ListarVeiculos", vehicles(keep, placa));
         },
         "/ArrayOfVeiculo/Veiculo[2]/Placa",
         [](const std::string& xml) {
             return plateOf(ws::ReadResponse(IFrotaHttpGet_info, "ListarVeiculos", xml), 1);
         }},
    };
}

struct Character {
    const char* name;
    std::string bytes;
    std::string fault; ///< part of the writer's error; empty for a character XML 1.0 allows
};

const Character kCharacters[] = {
    // Refused: outside the Char production, or not UTF-8.
    {"U0000", std::string(1, '\0'), "U+0000 is not a character XML 1.0 allows"},
    {"U0001", "\x01", "U+0001 is not a character XML 1.0 allows"},
    {"U0008", "\x08", "U+0008 is not a character XML 1.0 allows"},
    {"U000B", "\x0B", "U+000B is not a character XML 1.0 allows"},
    {"U000C", "\x0C", "U+000C is not a character XML 1.0 allows"},
    {"U001F", "\x1F", "U+001F is not a character XML 1.0 allows"},
    {"UFFFE", "\xEF\xBF\xBE", "U+FFFE is not a character XML 1.0 allows"},
    {"UFFFF", "\xEF\xBF\xBF", "U+FFFF is not a character XML 1.0 allows"},
    {"LoneHighSurrogate", "\xED\xA0\x80", "the bytes are not UTF-8 (0xED 0xA0 0x80"},
    {"LoneLowSurrogate", "\xED\xBF\xBF", "the bytes are not UTF-8 (0xED 0xBF 0xBF"},
    {"ContinuationByteAlone", "\x80", "the bytes are not UTF-8 (0x80"},
    {"TruncatedSequence", "\xE2\x82", "the bytes are not UTF-8 (0xE2 0x82"},
    {"OverlongSlash", "\xC0\xAF", "the bytes are not UTF-8 (0xC0 0xAF"},
    {"Latin1Accent", "\xE7\xE3o", "the bytes are not UTF-8 (0xE7 0xE3"},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80", "the bytes are not UTF-8 (0xF4 0x90 0x80 0x80)"},
    // Allowed: the neighbours of each refused range.
    {"Tab", "\t", ""},
    {"LineFeed", "\n", ""},
    {"CarriageReturn", "\r", ""},
    {"CrLf", "\r\n", ""},
    {"U0020", " ", ""},
    {"UD7FF", "\xED\x9F\xBF", ""},
    {"UE000", "\xEE\x80\x80", ""},
    {"UFFFD", "\xEF\xBF\xBD", ""},
    {"U10000", "\xF0\x90\x80\x80", ""},
    {"U10FFFF", "\xF4\x8F\xBF\xBF", ""},
    {"MarkupCharacters", "<&>\"'", ""},
};

TEST_F(XmlText, WritersRefuseWhatXmlForbidsAndKeepTheRestExactly)
{
    for (const Character& c : kCharacters) {
        const std::string placa = around(c.bytes);
        for (const Written& w : writers()) {
            SCOPED_TRACE(std::string(c.name) + " in " + w.style);
            if (c.fault.empty()) {
                const std::string xml = w.write(placa);
                EXPECT_EQ(w.read(xml), placa);
                continue;
            }
            try {
                w.write(placa);
                ADD_FAILURE() << "written";
            } catch (const ws::SoapError& e) {
                EXPECT_EQ(e.path(), w.path) << e.what();
                EXPECT_NE(std::string(e.what()).find("the text cannot be written in XML: " + c.fault),
                          std::string::npos)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find("(byte 7 of the text)"), std::string::npos) << e.what();
            }
        }
    }
}

TEST_F(XmlText, EveryPositionOfALongTextIsChecked)
{
    // Long runs of plain ASCII are checked several bytes at a time: a fault is found at each
    // position of such a run, and the ends of the printable range are let through.
    for (std::size_t at = 0; at < 40; ++at) {
        for (const std::string& bad :
             {std::string("\x01"), std::string("\x1F"), std::string("\x80"), std::string(1, '\0')}) {
            std::string text(40, 'a');
            text.replace(at, 1, bad);
            try {
                ws::BuildRequest(IFrota_info, "BuscarVeiculo", {ws::Value{text}});
                ADD_FAILURE() << "written with a fault at " << at;
            } catch (const ws::SoapError& e) {
                EXPECT_NE(std::string(e.what()).find("(byte " + std::to_string(at + 1) + " of the text)"),
                          std::string::npos)
                    << e.what();
            }
        }
        std::string edges(40, 'a');
        edges[at] = at % 2 ? '\x7F' : '\x20';
        EXPECT_NO_THROW(ws::BuildRequest(IFrota_info, "BuscarVeiculo", {ws::Value{edges}})) << at;
    }
}

TEST_F(XmlText, WritersCheckEveryKindOfText)
{
    // A variant holding text, a decimal given as text and an operation's text parameter, in
    // the document and the encoded style.
    Frota f;
    f.setExtra(std::string("a\x01"));
    EXPECT_THROW(ws::WriteObject(f, ws::typeInfoOf<Frota>(), "Frota", kNs), ws::SoapError);
    const std::pair<const ws::InterfaceInfo*, const char*> requests[] = {
        {&IFrota_info, "/Envelope/Body/BuscarVeiculo/placa"},
        {&IFrotaRpc_info, "/Envelope/Body/Contar/placa"},
    };
    for (const auto& [iface, path] : requests) {
        try {
            ws::BuildRequest(*iface, iface == &IFrota_info ? "BuscarVeiculo" : "Contar",
                             {ws::Value{std::string("AB\xEF\xBF\xBE")}});
            ADD_FAILURE() << "written " << path;
        } catch (const ws::SoapError& e) {
            EXPECT_EQ(e.path(), path) << e.what();
        }
    }
    try {
        ws::BuildRequest(IFrotaRpc_info, "Consultar", {{}, {}, ws::Value{std::string("\x0B")}});
        ADD_FAILURE() << "variant written";
    } catch (const ws::SoapError& e) {
        EXPECT_EQ(e.path(), "/Envelope/Body/Consultar/extra") << e.what();
    }
}

TEST_F(XmlText, EverythingWrittenParsesWithLxml)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir())
                                      / ("contracts_lxml_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::size_t files = 0;
    for (const Character& c : kCharacters) {
        if (!c.fault.empty())
            continue;
        for (const Written& w : writers()) {
            const std::string name = std::string(c.name) + "_" + w.style;
            std::ofstream(dir / (name + ".xml"), std::ios::binary) << w.write(around(c.bytes));
            std::ofstream(dir / (name + ".txt"), std::ios::binary) << around(c.bytes);
            ++files;
        }
    }
    ASSERT_GT(files, 0u);
    const std::string python = R206_LXML_PYTHON;
    ASSERT_FALSE(python.empty()) << "no python3 with lxml (apt-get install python3-lxml)";
    const std::string command = python + " " + R206_LXML_CHECK_SCRIPT + " " + dir.string() + " > "
                                + (dir / "report").string() + " 2>&1";
    const int rc = std::system(command.c_str());
    std::ifstream reportFile(dir / "report");
    const std::string report((std::istreambuf_iterator<char>(reportFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rc, 0) << report;
    EXPECT_NE(report.find(std::to_string(files) + " documents, 0 failures"), std::string::npos) << report;
    std::filesystem::remove_all(dir);
}

// ─── Reading ────────────────────────────────────────────────────────────────────────────────

const std::string kOpen = "<Frota xmlns=\"" + std::string(kNs) + "\">";

struct Message {
    const char* name;
    std::string nome;  ///< the content of <Nome> as it stands in the message
    std::string value; ///< what is read; empty when refused
    std::string fault; ///< part of the reader's error when refused
};

void PrintTo(const Message& m, std::ostream* os)
{
    *os << m.name;
}

class Messages : public XmlText, public testing::WithParamInterface<Message> {};

TEST_P(Messages, AreReadOrRefusedAsXmlSays)
{
    const Message& m = GetParam();
    const std::string xml = kOpen + "<Nome>" + m.nome + "</Nome></Frota>";
    if (m.fault.empty()) {
        const auto obj = ws::ReadObject(ws::typeInfoOf<Frota>(), xml);
        EXPECT_EQ(static_cast<Frota*>(obj.get())->getNome(), m.value);
        return;
    }
    try {
        ws::ReadObject(ws::typeInfoOf<Frota>(), xml);
        FAIL() << "accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_NE(std::string(e.what()).find("malformed XML at byte "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(m.fault), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reader, Messages,
    testing::Values(
        // Refused: references to entities nothing declares, character references and raw
        // characters outside XML 1.0, bytes that are not UTF-8.
        Message{"UndeclaredEntity", "&x;", "",
                "'&x;' is neither one of &lt; &gt; &amp; &apos; &quot; nor a character reference"},
        Message{"UndeclaredEntityAmongText", "Ação &nbsp; fim", "", "'&nbsp;'"},
        Message{"AmpersandAlone", "A & B", "", "'& B' is neither"}, Message{"NoSemicolon", "&lt", "", "is neither"},
        Message{"EmptyCharacterReference", "&#;", "", "'&#;' is neither"},
        Message{"EmptyHexReference", "&#x;", "", "'&#x;' is neither"},
        Message{"LetterInDecimalReference", "&#12a;", "", "'&#12a;' is neither"},
        Message{"ReferenceToU0000", "&#0;", "", "'&#0;' refers to U+0000, which XML 1.0 does not allow"},
        Message{"ReferenceToU0001", "&#1;", "", "'&#1;' refers to U+0001"},
        Message{"ReferenceToU001FHex", "&#x1F;", "", "refers to U+001F"},
        Message{"ReferenceToSurrogate", "&#xD800;", "", "refers to U+D800"},
        Message{"ReferenceToUFFFE", "&#xFFFE;", "", "refers to U+FFFE"},
        Message{"ReferenceToUFFFF", "&#65535;", "", "refers to U+FFFF"},
        Message{"ReferenceBeyondUnicode", "&#x110000;", "", "'&#x110000;' refers beyond U+10FFFF"},
        Message{"ReferenceFarBeyondUnicode", "&#99999999999999999999;", "", "refers beyond U+10FFFF"},
        Message{"RawU0001", "a\x01", "", "U+0001 is not a character XML 1.0 allows"},
        Message{"RawU0000", std::string("a\0b", 3), "", "U+0000 is not a character XML 1.0 allows"},
        Message{"RawUFFFF", "\xEF\xBF\xBF", "", "U+FFFF is not a character"},
        Message{"RawSurrogate", "\xED\xA0\x80", "", "the bytes are not UTF-8 (0xED 0xA0 0x80"},
        Message{"RawLatin1", "A\xE7\xE3o", "", "the bytes are not UTF-8"},
        Message{"RawU0001InAComment", "a<!-- \x01 -->", "", "U+0001 is not a character"},
        // Read: the predefined entities, character references to the neighbours of each
        // refused range, references as text where XML holds none.
        Message{"PredefinedEntities", "&lt;&gt;&amp;&apos;&quot;", "<>&'\"", ""},
        Message{"EscapedAmpersand", "&amp;x;", "&x;", ""}, Message{"ReferenceToTab", "&#9;", "\t", ""},
        Message{"ReferenceToCarriageReturn", "a&#13;&#xD;", "a\r\r", ""},
        Message{"ReferenceToUD7FF", "&#xD7FF;", "\xED\x9F\xBF", ""},
        Message{"ReferenceToUE000", "&#57344;", "\xEE\x80\x80", ""},
        Message{"ReferenceToUFFFD", "&#xfffd;", "\xEF\xBF\xBD", ""},
        Message{"ReferenceToU10000", "&#x10000;", "\xF0\x90\x80\x80", ""},
        Message{"ReferenceToU10FFFF", "&#1114111;", "\xF4\x8F\xBF\xBF", ""},
        Message{"RawU10FFFF", "ç\xF4\x8F\xBF\xBF", "ç\xF4\x8F\xBF\xBF", ""},
        Message{"ReferencesInCdataAreText", "<![CDATA[&x; &#1;]]>", "&x; &#1;", ""},
        Message{"ReferencesInACommentAreNothing", "a<!-- &x; -->b", "ab", ""}),
    [](const testing::TestParamInfo<Message>& p) { return std::string(p.param.name); });

TEST_F(XmlText, ReferencesInAttributesAndEveryStyleAreChecked)
{
    const std::string xsi = " xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"";
    const std::string inAttribute = "<Frota xmlns=\"" + std::string(kNs) + "\"" + xsi
                                    + "><Reserva i:nil=\"&x;\"/></Frota>";
    EXPECT_THROW(ws::ReadObject(ws::typeInfoOf<Frota>(), inAttribute), ws::SoapError);
    const std::string inNamespace = "<Frota xmlns=\"" + std::string(kNs) + "&#1;\"/>";
    EXPECT_THROW(ws::ReadObject(ws::typeInfoOf<Frota>(), inNamespace), ws::SoapError);
    // An escaped reference in an attribute is plain text (the nil marker is then wrong).
    try {
        ws::ReadObject(ws::typeInfoOf<Frota>(),
                       "<Frota xmlns=\"" + std::string(kNs) + "\"" + xsi + "><Reserva i:nil=\"&amp;x;\"/></Frota>");
        ADD_FAILURE() << "accepted";
    } catch (const ws::SoapError& e) {
        EXPECT_NE(std::string(e.what()).find("xsi:nil must be true or false"), std::string::npos) << e.what();
    }

    std::vector<std::unique_ptr<Veiculo2>> keep;
    const std::string good = ws::BuildResponse(IFrotaRpc_info, "Consultar", vehicles(keep, "P&Q"));
    const std::string encoded = good.substr(0, good.find("P&amp;Q")) + "P&Q;" + good.substr(good.find("P&amp;Q") + 7);
    EXPECT_THROW(ws::ReadResponse(IFrotaRpc_info, "Consultar", encoded), ws::SoapError);
    EXPECT_EQ(plateOf(ws::ReadResponse(IFrotaRpc_info, "Consultar", good), 1), "P&Q");

    // An XML document value holds the same rules.
    EXPECT_THROW(ws::IXMLDocument("<a>&x;</a>"), std::invalid_argument);
    EXPECT_THROW(ws::IXMLDocument("<a>&#1;</a>"), std::invalid_argument);
    EXPECT_THROW(ws::IXMLDocument("<a b=\"\x01\"/>"), std::invalid_argument);
    EXPECT_EQ(ws::IXMLDocument("<a>&#xE9;&amp;</a>").XML(), "<a>\xC3\xA9&amp;</a>");
}

} // namespace
