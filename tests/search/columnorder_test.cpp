/*
 * Checks two text functions by tables of inputs and exact outputs: one turns a typed word into a
 * LIKE pattern, the other rewrites a statement for a click on a grid title. Nothing here touches a
 * database. Spaces and line breaks in the tables' expected texts count, since whole strings are
 * compared.
 */
#include "search/columnorder.h"

#include <gtest/gtest.h>

using namespace r206::search;

// Only unaccented letters are raised: "joão" with its blanks cut gives "JOãO", then the mode adds
// the % on the open side.
TEST(MatchPattern, TheWordUpperCasedTrimmedAndOpenWhereTheModeSays)
{
    const struct {
        MatchMode mode;
        const char* word;
        const char* pattern;
    } cases[] = {
        {MatchMode::Conteudo, "ana", "%ANA%"},
        {MatchMode::IniciadoPor, "ana", "ANA%"},
        {MatchMode::FinalizadoPor, "ana", "%ANA"},
        {MatchMode::Conteudo, "", "%%"},               // the emptied word on show: every non-null value
        {MatchMode::IniciadoPor, "  joão ", "JOãO%"},  // accented letters keep their case
        {MatchMode::Conteudo, "d'Avila", "%D'AVILA%"}, // bound, so the quote stays as typed
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchPattern(c.mode, c.word), c.pattern) << c.word;
}

// The direction is carried by the statement itself: an ascending order on the clicked column turns
// descending and back, and another column starts at ascending. The inputs end in a line break that
// the results do not end in.
TEST(ReorderedStatement, SplitsAtTheFirstWhereAndOrderBy)
{
    const std::string base = "select codigo, nome from clientes";
    const struct {
        const char* what;
        std::string text;
        const char* field;
        std::string after;
    } cases[] = {
        {"neither: the order is added", base + "\n", "NOME", base + "\n order by \"NOME\" ASC /* ORDER ASC */"},
        {"where only: the filter is kept, trimmed", base + " where  nome like :WordSearch \n", "NOME",
         base + "  where nome like :WordSearch order by \"NOME\" ASC /* ORDER ASC */"},
        {"ascending on the same column turns descending", base + " order by \"NOME\" ASC /* ORDER ASC */\n", "NOME",
         base + "  order by \"NOME\" DESC /* ORDER DESC */"},
        {"descending turns ascending", base + " order by \"NOME\" DESC /* ORDER DESC */\n", "NOME",
         base + "  order by \"NOME\" ASC /* ORDER ASC */"},
        {"another column: ascending by it", base + " order by \"NOME\" ASC /* ORDER ASC */\n", "CODIGO",
         base + "  order by \"CODIGO\" ASC /* ORDER ASC */"},
        {"both: filter kept, order replaced",
         base + " where nome like :WordSearch order by \"NOME\" ASC /* ORDER ASC */\n", "NOME",
         base + "  where nome like :WordSearch order by \"NOME\" DESC /* ORDER DESC */"},
        {"keywords in capitals split the text too; the direction follows only our own lower-case order",
         base + " WHERE nome like :WordSearch ORDER BY \"NOME\" ASC /* ORDER ASC */\n", "NOME",
         base + "  where nome like :WordSearch order by \"NOME\" ASC /* ORDER ASC */"},
        {"an order naming exactly the column is dropped", base + " order by \"NOME\"\n", "NOME", base + " "},
        {"a double quote in the name is doubled", base + "\n", "A\"B",
         base + "\n order by \"A\"\"B\" ASC /* ORDER ASC */"},
        {"a longer word counts as where", "select nowhere from t\n", "X",
         "select no where from t order by \"X\" ASC /* ORDER ASC */"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reorderedStatement(c.text, c.field), c.after) << c.what;
}

// Feeds each result back in, as repeated clicks do, to show that the filter and the alternation
// survive more than one rewrite.
TEST(ReorderedStatement, ClickingTheSameTitleThreeTimesAlternates)
{
    std::string text = "select nome from clientes where nome like :WordSearch\n";
    const char* const expected[] = {" ASC /* ORDER ASC */", " DESC /* ORDER DESC */", " ASC /* ORDER ASC */"};
    for (const char* direction : expected) {
        // The line break is put back because the function's result does not end in one, and the
        // next round should see the same shape of text as the first.
        text = reorderedStatement(text, "NOME") + "\n";
        EXPECT_NE(text.find(std::string("order by \"NOME\"") + direction), std::string::npos) << text;
        EXPECT_NE(text.find("where nome like :WordSearch"), std::string::npos) << text;
    }
}
