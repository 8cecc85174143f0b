/*
 * Checks three functions on text and values alone, without a database: one cuts a script into
 * statements, one tells whether a statement returns rows, and one writes a value as console text.
 */
#include "common/errors.h"
#include "dbapi/script.h"

#include <gtest/gtest.h>

using namespace r206;
using r206::dbapi::splitScript;

TEST(Script, SplitsAtSemicolonsAtLineEndsAndSlashesAfterBlocks)
{
    const std::string script = "-- the companies\n"
                               "select 1 from dual;\n"
                               "insert into t values ('a;b');\n"
                               "select *\n  from t\n where x = 1 ;  \n"
                               "BEGIN\n  NORDA.SET_NLS_PARAMETERS;\nEND;\n/\n"
                               "begin null; end;\n /\n"
                               "delete t\n";
    // A plain statement loses its semicolon and the blanks around it, while a block keeps the one
    // after END and loses only the slash line. The semicolon in 'a;b' does not split, and the last
    // statement needs no terminator.
    const std::vector<std::string> expected = {
        "-- the companies\nselect 1 from dual",
        "insert into t values ('a;b')",
        "select *\n  from t\n where x = 1",
        "BEGIN\n  NORDA.SET_NLS_PARAMETERS;\nEND;",
        "begin null; end;",
        "delete t",
    };
    EXPECT_EQ(splitScript(script), expected);
}

TEST(Script, BlankScriptHasNoStatementAndAnOpenBlockIsAnError)
{
    EXPECT_TRUE(splitScript("\n  \n-- nothing\n").empty());
    // END; does not close a block: without the slash line the script is incomplete.
    EXPECT_THROW(splitScript("BEGIN\n null;\nEND;\n"), Error);
}

TEST(Script, TellsQueriesFromOtherStatements)
{
    EXPECT_TRUE(dbapi::returnsRows("select 1 from dual"));
    // A leading comment and parenthesis must be passed over to reach the deciding word.
    EXPECT_TRUE(dbapi::returnsRows("/* PRG */ (SELECT 1 FROM DUAL)"));
    EXPECT_TRUE(dbapi::returnsRows("  with a as (select 1 from dual) select * from a"));
    EXPECT_FALSE(dbapi::returnsRows("delete norda.norda_session"));
    EXPECT_FALSE(dbapi::returnsRows("BEGIN NULL; END;"));
}

TEST(Script, ConsoleTextOfValues)
{
    // Tabs and line ends are escaped so that a value cannot break the tab-separated output.
    const struct {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant(), ""},
        {Variant(0.5), ".5"},
        {Variant(-1.25), "-1.25"},
        {Variant(3), "3"},
        {Variant("a\tb\r\nc"), "a\\tb\\r\\nc"},
        {Variant(*DateTime::fromParts({2026, 12, 15, 8, 30, 0, 0})), "2026-12-15 08:30:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dbapi::consoleText(c.value), c.text);
}
