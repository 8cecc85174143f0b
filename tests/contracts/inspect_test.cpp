// `r206 contracts` over a small contract unit registered by two units.

#include "testunit.h"

#include "contracts/inspect.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace r206;
using namespace r206::contracts::TestUnit;

// Drives the stats, list, action and envelope commands and compares their text, exit codes and
// exceptions with exact expectations. The fixture fills the process-wide registries before each
// test and clears them afterwards, so counts and sequence numbers start from the same state. Most
// tests go through run(), which hands arguments to runContracts and captures its output. Those
// that need JSON first write it with jsonFile() and pass the path on. A few call writeStats,
// writeList or argumentsFromJson directly, to choose the units or skip the file.
class Inspect : public testing::Test {
protected:
    void SetUp() override
    {
        // Exact totals and a first sequence number of 1 are expected below, so nothing registered
        // earlier may remain.
        ws::resetRegistriesForTesting();
        {
            // The inner block ends this scope before the next one opens, so the two sets of
            // registrations are credited to different units.
            ws::UnitScope first("Primeira");
            register_TestUnit();
        }
        ws::UnitScope second("Segunda");
        register_TestUnitAgain();
    }
    void TearDown() override
    {
        ws::resetRegistriesForTesting();
        // The path stays empty in tests that never wrote a file, and then there is nothing to
        // remove.
        if (!jsonPath_.empty())
            std::remove(jsonPath_.c_str());
    }

    std::string jsonFile(const std::string& text)
    {
        // The process id keeps test processes running at the same time off each other's file.
        // Within one process the path is fixed, so a second call overwrites the first text.
        jsonPath_ = testing::TempDir() + "contracts_args_" + std::to_string(getpid()) + ".json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a command opens it.
        std::ofstream(jsonPath_) << text;
        return jsonPath_;
    }

    // Returns the exit code with standard output followed by error output, so a test can search
    // the text whichever stream it went to. Exceptions from the command pass through to the
    // caller.
    static std::pair<int, std::string> run(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int rc = contracts::runContracts(args, out, err);
        return {rc, out.str() + err.str()};
    }

    std::string jsonPath_;
};

TEST_F(Inspect, StatsCountRegistryEntries)
{
    // "Nenhuma" registers nothing and still gets a row, all zeros.
    const std::array<std::string_view, 3> units = {"Primeira", "Segunda", "Nenhuma"};
    const std::array<std::string_view, 2> platform = {"Primeira", "Segunda"};
    std::ostringstream out;
    contracts::writeStats(out, units, platform);
    // The last row counts a type shared by both platform units once: 4 and 4 type classes give 4,
    // not 8. Columns without a distinct count hold a dash.
    EXPECT_EQ(out.str(), "UNIT\tINTERFACES\tTYPE_CLASSES\tELEMENT_CLASSES\tARRAYS\tENUMERATIONS\tOPERATIONS\n"
                         "Primeira\t1\t4\t1\t4\t1\t3\n"
                         "Segunda\t1\t4\t1\t4\t1\t3\n"
                         "Nenhuma\t0\t0\t0\t0\t0\t0\n"
                         "DISTINCT_PLATFORM\t-\t4\t-\t4\t1\t-\n");
}

TEST_F(Inspect, ListEveryCallInOrder)
{
    std::ostringstream all, second;
    contracts::writeList(all, {});
    contracts::writeList(second, "Segunda");
    std::istringstream lines(all.str());
    std::string first;
    std::getline(lines, first);
    // Each line has nine tab-separated columns; unused ones stay empty, hence the trailing tabs.
    EXPECT_EQ(first, "1\tPrimeira\tRegisterInterface\tIFrota\thttp://tempuri.org/\tutf-8\t\t\t");
    const std::string s = all.str();
    EXPECT_NE(s.find("\tPrimeira\tRegisterMethodInfo\tIFrota\tCadastrarFrota\t\t[ReturnName=\"CadastrarFrotaResult\"]"
                     "\tIS_OPTN|IS_NLBL\t\n"),
              std::string::npos);
    EXPECT_NE(s.find("\tPrimeira\tRegisterXSClass\tVeiculo2\t" + std::string(kNs)
                     + "\tVeiculo2\tVeiculo\tfalse\tocDefault\n"),
              std::string::npos);
    EXPECT_NE(
        s.find("\tPrimeira\tRegisterExternalPropName\tVeiculo2\tMotoristas\t[ArrayItemName=\"Motorista\"]\t\t\t\n"),
        std::string::npos);
    const auto count = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(count(s), static_cast<long>(ws::registrationLog().size()));
    // Both units make the same number of calls, so one unit's list is exactly half of the log.
    EXPECT_EQ(count(second.str()) * 2, count(s));
    // With a log of 40 calls, the second unit's list would begin at 21, not at 1.
    EXPECT_EQ(second.str().substr(0, second.str().find('\t')), std::to_string(ws::registrationLog().size() / 2 + 1))
        << "a unit's calls keep their sequence numbers";
}

TEST_F(Inspect, Action)
{
    EXPECT_EQ(run({"action", "IFrota", "CadastrarFrota"}),
              std::make_pair(0, std::string("http://tempuri.org/IFrota/CadastrarFrota\n")));
    // First an unknown interface, then a known interface with an unknown operation; both throw
    // instead of returning a code.
    EXPECT_THROW(run({"action", "IOutro", "X"}), std::runtime_error);
    EXPECT_THROW(run({"action", "IFrota", "X"}), std::runtime_error);
}

TEST_F(Inspect, EnvelopeFromJson)
{
    // The CPF exceeds 32 bits, and the decimal is given as text so that its trailing zero can be
    // checked in the envelope.
    const std::string file = jsonFile(R"({"frota": {"Nome": "Sul", "Veiculos": [{"Placa": "AAA0001", "Tipo": "Carreta",
        "Motoristas": [{"Nome": "Ana", "CPF": 12345678901}]}], "Valor": "10.50", "Ano": 2026},
        "codigos": [1, 2], "tipo": "default", "quantidade": 3})");
    const auto [rc, text] = run({"envelope", "IFrota", "CadastrarFrota", "--json", file});
    ASSERT_EQ(rc, 0) << text;
    for (const char* part :
         {"<Nome xmlns=", ">Sul</Nome>", "<Veiculos xmlns=", "<Tipo>Carreta</Tipo>", "<CPF>12345678901</CPF>",
          ">10.50</Valor>", ">2026</Ano>", "<tipo>default</tipo>", "<quantidade>3</quantidade>"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("<Peso"), std::string::npos) << "optional properties not given are not written";
}

TEST_F(Inspect, EnvelopeWithoutJsonIsEmpty)
{
    const auto [rc, text] = run({"envelope", "IFrota", "BuscarVeiculo"});
    ASSERT_EQ(rc, 0);
    // Without JSON the parameter is still written, as an empty element.
    EXPECT_NE(text.find("<BuscarVeiculo xmlns=\"http://tempuri.org/\"><placa/></BuscarVeiculo>"), std::string::npos)
        << text;
}

TEST_F(Inspect, BadJsonNamesTheProperty)
{
    // Paths in the messages count array items from 1: the bad Eixos sits in the second vehicle,
    // hence Veiculos[2].
    const std::pair<const char*, const char*> cases[] = {
        {R"({"frota": {"Nome": 5}})", "frota.Nome: expected text"},
        {R"({"frota": {"Veiculos": [{"Placa": "A"}, {"Eixos": "dois"}]}})",
         "frota.Veiculos[2].Eixos: expected an integer"},
        {R"({"frota": {"Cor": "azul"}})", "frota.Cor: Frota has no such property"},
        {R"({"frota": {"Valor": "1,5"}})", "frota.Valor: '1,5' is not an XML decimal"},
        {R"({"frota": {"Nivel": 300}})", "frota.Nivel: 300 is outside the range of byte"},
        {R"({"tipo": "Bitrem"})", "tipo: 'Bitrem' is not a value of TipoVeiculo"},
        {R"({"outro": 1})", "outro: the operation CadastrarFrota has no such parameter"},
        {R"([1])", "the JSON must be an object"},
        {R"({"frota": )", "the JSON is not valid"},
    };
    for (const auto& [json, message] : cases) {
        const std::string file = jsonFile(json);
        try {
            run({"envelope", "IFrota", "CadastrarFrota", "--json", file});
            ADD_FAILURE() << "accepted " << json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST_F(Inspect, JsonIsAsDeepAndAsLargeAsAMessageMayBe)
{
    const ws::ReadLimits limits;
    // `levels` arrays and objects in all: {"frota": {"Nome": [[…]]}}.
    const auto nested = [](std::size_t levels) {
        // The two objects account for two levels and the brackets for the rest: 4 gives two nested
        // arrays. Below 2 the unsigned subtraction would wrap.
        return "{\"frota\": {\"Nome\": " + std::string(levels - 2, '[') + std::string(levels - 2, ']') + "}}";
    };
    const std::pair<std::size_t, std::string> depths[] = {
        {limits.maxDepth, "frota.Nome: expected text, got array"}, // parsed; then judged by its type
        {limits.maxDepth + 1, "the JSON nests arrays and objects deeper than 64 levels"},
        {10000, "the JSON nests arrays and objects deeper than 64 levels"},
        {1000000, "the JSON nests arrays and objects deeper than 64 levels"},
    };
    const ws::MethodDecl& method = *IFrota_info.method("CadastrarFrota");
    for (const auto& [levels, message] : depths) {
        std::vector<std::unique_ptr<ws::TRemotable>> owned;
        try {
            contracts::argumentsFromJson(method, nested(levels), owned);
            ADD_FAILURE() << levels << " levels accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << levels << ": " << e.what();
        }
    }

    // A file of exactly the limit is read whole; one byte more is refused.
    const std::string head = R"({"frota": {"Nome": "ação )";
    const std::string tail = R"("}})";
    // Sizes are in bytes, and the accented letters take two each in UTF-8: 27 for the head and 3
    // for the tail leave 16777186 letters of padding.
    std::string text = head + std::string(limits.maxBytes - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(text.size(), limits.maxBytes);
    const auto [rc, envelope] = run({"envelope", "IFrota", "CadastrarFrota", "--json", jsonFile(text)});
    // Only the start is printed, since the envelope runs to megabytes.
    ASSERT_EQ(rc, 0) << envelope.substr(0, 200);
    EXPECT_NE(envelope.find(">ação aaaa"), std::string::npos);
    // The extra letter lands inside the string value, so the JSON stays well formed and only its
    // size can cause the refusal.
    text.insert(head.size(), "a");
    try {
        run({"envelope", "IFrota", "CadastrarFrota", "--json", jsonFile(text)});
        ADD_FAILURE() << "a file past the limit accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("has more than 16777216 bytes, the limit"), std::string::npos) << e.what();
    }
    // The same text passed without a file meets a separate check, whose message gives the actual
    // size.
    std::vector<std::unique_ptr<ws::TRemotable>> owned;
    try {
        contracts::argumentsFromJson(method, text, owned);
        ADD_FAILURE() << "a text past the limit accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("the JSON has 16777217 bytes, more than the limit of 16777216"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(Inspect, JsonTextsXmlCannotCarryAreRefused)
{
    // In the raw string the escape reaches the JSON parser intact and is decoded there, so the
    // refusal comes from writing the envelope, and its path names XML elements.
    const std::string file = jsonFile(R"({"frota": {"Veiculos": [{"Placa": "A"}, {"Placa": "B\u0001"}]}})");
    try {
        run({"envelope", "IFrota", "CadastrarFrota", "--json", file});
        ADD_FAILURE() << "written";
    } catch (const ws::SoapError& e) {
        EXPECT_EQ(e.path(), "/Envelope/Body/CadastrarFrota/frota/Veiculos/Veiculo[2]/Placa") << e.what();
        EXPECT_NE(std::string(e.what()).find("U+0001 is not a character XML 1.0 allows"), std::string::npos)
            << e.what();
    }
}

TEST_F(Inspect, UsageErrors)
{
    // In the "--json" case the operation X does not exist either, yet the result is the usage
    // text: the missing value is noticed before the operation is looked up.
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {"stats", "x"},
                                                                  {"list", "--unit"},
                                                                  {"action", "IFrota"},
                                                                  {"envelope", "IFrota", "X", "--json"},
                                                                  {"outro"}}) {
        const auto [rc, text] = run(args);
        EXPECT_EQ(rc, 2);
        EXPECT_NE(text.find("Usage: r206 contracts"), std::string::npos);
    }
    // A well-formed command naming an unknown unit throws instead of printing the usage.
    EXPECT_THROW(run({"list", "--unit", "Inexistente"}), std::runtime_error);
}

} // namespace
