#include "search/wordsearch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace r206::search;
using r206::db::StringList;

namespace {

std::vector<std::string> linesOf(const StringList& list)
{
    return list.lines();
}

StringList opened(const std::string& orderField = "")
{
    StringList lines;
    buildStatement(lines, "select 1 \"N\" from dual", orderField);
    return lines;
}

} // namespace

TEST(Predicado, EachOperatorWithTheWordAsALiteral)
{
    const struct {
        const char* operador;
        const char* valor;
        const char* predicate;
    } cases[] = {
        {"Contendo", "abc", "LIKE '%abc%'"},
        {"Iniciado", "abc", "LIKE 'abc%'"},
        {"Finalizado", "abc", "LIKE '%abc'"},
        {"=", "10", "= '10'"},
        {"<", "10", "< '10'"},
        {"<=", "10", "<= '10'"},
        {">", "10", "> '10'"},
        {">=", "10", ">= '10'"},
        {"<>", "10", "<> '10'"},
        // trimmed; quotes doubled; % and _ keep their pattern meaning
        {"Iniciado", "  d'Avila \t", "LIKE 'd''Avila%'"},
        {"=", "'; drop table x; --", "= '''; drop table x; --'"},
        {"Contendo", "50%_x", "LIKE '%50%_x%'"},
        {"Iniciado", "", "LIKE '%'"},
        {"=", "", "= ''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Predicado(c.operador, c.valor), c.predicate) << c.operador << " " << c.valor;
}

TEST(CaseOfTheWord, OnlyAsciiLettersChange)
{
    EXPECT_EQ(asciiUpper("ação"), "AçãO");
    EXPECT_EQ(asciiLower("AÇÃO Ab"), "aÇÃo ab");
    EXPECT_EQ(asciiUpper("São João 12-x"), "SãO JOãO 12-X");
}

TEST(WhereLine, TheCaseOptionCasesTheColumnAndTheWord)
{
    const struct {
        CaseOption option;
        const char* line;
    } cases[] = {
        {CaseOption::Maiusculas, "WHERE Upper(\"Região\") LIKE 'AçãO%'"},
        {CaseOption::Minusculas, "WHERE Lower(\"Região\") LIKE 'ação%'"},
        {CaseOption::Identico, "WHERE \"Região\" LIKE 'Ação%'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whereLine("Região", "Iniciado", "Ação", c.option), c.line);
    EXPECT_EQ(whereLine("A\"B", "=", "O'Brien", CaseOption::Identico), "WHERE \"A\"\"B\" = 'O''Brien'");
}

TEST(Statement, OpenWrapsTheQueryBetweenTheMarkers)
{
    EXPECT_EQ(linesOf(opened()), (std::vector<std::string>{"SELECT * FROM (", "select 1 \"N\" from dual", ")",
                                                           "/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
    EXPECT_EQ(linesOf(opened("  Data ")),
              (std::vector<std::string>{"SELECT * FROM (", "select 1 \"N\" from dual", ")", "/* Clausula WHERE */",
                                        "/* Clausula ORDER BY */", "ORDER BY \"Data\""}));
    EXPECT_EQ(opened("   ").size(), 5u);
}

TEST(Statement, TwoSearchesLeaveOneWhereLine)
{
    StringList lines = opened();
    replaceWhereLine(lines, "WHERE \"N\" = '1'");
    replaceWhereLine(lines, "WHERE \"N\" = '2'");
    EXPECT_EQ(linesOf(lines),
              (std::vector<std::string>{"SELECT * FROM (", "select 1 \"N\" from dual", ")", "/* Clausula WHERE */",
                                        "WHERE \"N\" = '2'", "/* Clausula ORDER BY */"}));
}

TEST(Statement, OrderAndFilterKeepEachOther)
{
    const std::vector<std::string> both{"SELECT * FROM (",      "select 1 \"N\" from dual", ")",
                                        "/* Clausula WHERE */", "WHERE \"N\" = '2'",        "/* Clausula ORDER BY */",
                                        "ORDER BY \"N\""};
    StringList orderFirst = opened("X");
    replaceOrderBy(orderFirst, "N");
    replaceWhereLine(orderFirst, "WHERE \"N\" = '1'");
    replaceWhereLine(orderFirst, "WHERE \"N\" = '2'");
    EXPECT_EQ(linesOf(orderFirst), both);

    StringList searchFirst = opened();
    replaceWhereLine(searchFirst, "WHERE \"N\" = '2'");
    replaceOrderBy(searchFirst, "M");
    replaceOrderBy(searchFirst, "N");
    EXPECT_EQ(linesOf(searchFirst), both);
}

TEST(Statement, AWordThatSpellsAMarkerIsOnlyText)
{
    StringList lines = opened();
    replaceWhereLine(lines, whereLine("N", "=", "/* Clausula WHERE */", CaseOption::Identico));
    replaceWhereLine(lines, whereLine("N", "=", "/* Clausula ORDER BY */", CaseOption::Identico));
    replaceOrderBy(lines, "N");
    replaceWhereLine(lines, whereLine("N", "=", "x", CaseOption::Identico));
    EXPECT_EQ(linesOf(lines),
              (std::vector<std::string>{"SELECT * FROM (", "select 1 \"N\" from dual", ")", "/* Clausula WHERE */",
                                        "WHERE \"N\" = 'x'", "/* Clausula ORDER BY */", "ORDER BY \"N\""}));
}

TEST(Statement, RowIdIsRecognisedWithoutRegardToCase)
{
    EXPECT_TRUE(isRowId("ROWID"));
    EXPECT_TRUE(isRowId("RowId"));
    EXPECT_FALSE(isRowId("ROWID2"));
    EXPECT_FALSE(isRowId("ROW_ID"));
}

TEST(Statement, AMissingOrderMarkerDropsEverythingOrAddsTheWhereMarker)
{
    const struct {
        MissingOrderMarker missing;
        std::vector<std::string> after;
    } cases[] = {
        {MissingOrderMarker::DropAll, {"/* Clausula ORDER BY */", "ORDER BY \"N\""}},
        {MissingOrderMarker::AddWhereMarker,
         {"select 1 \"N\" from dual", "where 1 = 1", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
          "ORDER BY \"N\""}},
    };
    for (const auto& c : cases) {
        StringList lines;
        lines.add("select 1 \"N\" from dual");
        lines.add("where 1 = 1");
        replaceOrderBy(lines, "N", c.missing);
        EXPECT_EQ(linesOf(lines), c.after);
        // With the marker present both variations replace from it on.
        replaceOrderBy(lines, "M", c.missing);
        auto reordered = c.after;
        reordered.back() = "ORDER BY \"M\"";
        EXPECT_EQ(linesOf(lines), reordered);
    }
}
