/*
 * Runs the console program's sql command as a separate process and checks its exit status,
 * standard output and standard error. Statements come from -e options or, without them, from
 * standard input. One database is made before the first test and shared by the whole suite, so a
 * test that changes table t has to restore it. Status 0 means success, 1 a failed statement,
 * database or output, and 2 a bad command line.
 */
#include "clirun.h"

#include <gtest/gtest.h>

#include <filesystem>

using r206::testing::runCli;
using r206::testing::shellQuote;

namespace {

class SqlConsole : public ::testing::Test {
protected:
    // Static because SetUpTestSuite runs once, before any fixture object exists; each test then
    // reads the same path.
    static inline std::string db;

    static void SetUpTestSuite()
    {
        db = r206::testing::tempPath("sql_console.db");
        const auto made = runCli("demo-db " + shellQuote(db) + " --empty --force");
        ASSERT_EQ(made.status, 0) << made.err;
        // The rows cover what the output must handle: a tab inside a value, an empty string, a
        // fraction below one, a negative number, a null date and a letter outside ASCII.
        const auto ddl = runCli(
            "sql --db " + shellQuote(db),
            "create table t (id number(10) primary key, name varchar2(40), amount number(12,3), day date);\n"
            "insert into t values (1, 'a\tb', .5, to_date('15/12/2026 08:30:00', 'DD/MM/YYYY HH24:MI:SS'));\n"
            "insert into t values (2, '', -1.25, null);\n"
            "insert into t (id, name, amount) values (3, 'três', 3);\n");
        ASSERT_EQ(ddl.status, 0) << ddl.err;
    }

    // The text in rest goes to the shell as it stands, so callers quote their SQL; one of them
    // also uses it to redirect the output.
    std::string args(const std::string& rest, bool own = false) const
    {
        return "sql --db " + shellQuote(db) + (own ? " --own-connection " : " ") + rest;
    }
};

} // namespace

TEST_F(SqlConsole, QueryPrintsHeaderAndRowsAsOracleWritesThem)
{
    // The output must be the same with and without --own-connection.
    for (const bool own : {false, true}) {
        const auto r = runCli(args("-e " + shellQuote("select id, name, amount, day from t order by id"), own));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "ID\tNAME\tAMOUNT\tDAY\n"
                         "1\ta\\tb\t.5\t2026-12-15 08:30:00\n"
                         "2\t\t-1.25\t\n"
                         "3\ttrês\t3\t\n");
    }
}

TEST_F(SqlConsole, StatementsRunInOrderAndDmlPrintsNothing)
{
    // Amount 3 is doubled, printed as 6 and set back to 3, because other tests expect the original
    // row. The only output is that of the select.
    const auto r = runCli(args("-e " + shellQuote("update t set amount = amount * 2 where id = 3") + " -e "
                               + shellQuote("select amount from t where id = 3") + " -e "
                               + shellQuote("update t set amount = 3 where id = 3")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "AMOUNT\n6\n");
}

TEST_F(SqlConsole, ScriptWithBlocksFromStandardInput)
{
    const auto r = runCli(args(""), "BEGIN\n  NORDA.PKG_NORDA.SET_EMPRESA(:1);\nEND;\n/\n");
    EXPECT_EQ(r.status, 1); // an unbound variable is an error, not a crash
    EXPECT_EQ(r.err.rfind("ORA-01008: not all variables bound", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("parameter '1'"), std::string::npos) << r.err;

    // The value set in the block is read back by the next statement, so both must run in the same
    // session.
    const auto ok = runCli(args(""), "BEGIN\n  NORDA.PKG_NORDA.SET_EMPRESA(2);\nEND;\n/\n"
                                     "select NORDA.PKG_NORDA.Get_Empresa empresa from dual;\n");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "EMPRESA\n2\n");
}

TEST_F(SqlConsole, FirstFailingStatementStopsWithItsOracleError)
{
    const struct {
        const char* sql;
        const char* code;
    } cases[] = {
        {"select * from missing_table", "ORA-00942: table or view does not exist"},
        {"select nope from t", "ORA-00904: \"NOPE\": invalid identifier"},
        {"select id from t where", "ORA-00936"},
        {"select id from t t2 t3", "ORA-00933"},
    };
    for (const auto& c : cases) {
        // Each failing statement is followed by a delete that would empty the table if the run
        // went on.
        const auto r = runCli(args("-e " + shellQuote(c.sql) + " -e " + shellQuote("delete t")));
        EXPECT_EQ(r.status, 1) << c.sql;
        EXPECT_NE(r.err.find(c.code), std::string::npos) << c.sql << " → " << r.err;
        EXPECT_EQ(r.out, "");
    }
    const auto still = runCli(args("-e " + shellQuote("select count(1) n from t")));
    EXPECT_EQ(still.out, "N\n3\n"); // the delete after each failure never ran
}

TEST_F(SqlConsole, BadUsageAndMissingDatabase)
{
    EXPECT_EQ(runCli("sql").status, 2);
    EXPECT_EQ(runCli("sql --db").status, 2);
    // The folder does not exist either. The arguments are well formed, so the status is 1 and not
    // 2.
    const auto missing = runCli("sql --db /nonexistent/r206.db -e " + shellQuote("select 1 from dual"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(missing.err.empty());
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/r206.db"));
    const auto help = runCli("sql --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("BEGIN ... END;"), std::string::npos);
}

TEST_F(SqlConsole, OutputThatCannotBeWrittenIsAFailure)
{
    // The first query prints only a few bytes, so the error may not show before the final flush.
    // The second joins seven copies of three rows, 3^7 = 2187 lines, to meet the error with a much
    // larger output.
    for (const char* query : {"select id from t", "select t.name from t, t t2, t t3, t t4, t t5, t t6, t t7"}) {
        // Each write to /dev/full fails for lack of space. The redirection replaces the pipe that
        // runCli reads.
        const auto r = runCli(args("-e " + shellQuote(query)) + " >/dev/full");
        EXPECT_EQ(r.status, 1) << query;
        // The system's error text after ours, in the user's language (English under C).
        EXPECT_EQ(r.err.rfind("r206 sql: Não foi possível gravar na saída padrão: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.err.find("No space left on device\n") != std::string::npos
                    || r.err.find("Não há espaço disponível no dispositivo\n") != std::string::npos)
            << r.err;
    }
}

TEST_F(SqlConsole, FileNamesTheSystemCannotTakeAreOracleErrors)
{
    // The first path has a name beyond the usual 255-byte limit; the second exists but is a
    // folder.
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".db";
    for (const std::string& path : {longName, std::string("/tmp")}) {
        const auto r = runCli("sql --db " + shellQuote(path) + " -e " + shellQuote("select 1 from dual"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("ORA-12154: ", 0), 0u) << r.err;
    }
}
