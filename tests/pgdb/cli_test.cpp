// The tools and the C interface given a server's URI where they take a database (label "pg").

#include "../dbapi/clirun.h"
#include "dbapi/embedded.h"
#include "dbapi/r206db.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace r206 {
namespace {

using testing::runCli;
using testing::shellQuote;
using testsupport::PgDatabase;

// The support functions go in first, then a table is created through -e and filled from standard
// input, so both ways of passing statements are covered. Each runCli call connects anew, so the
// later queries also show that earlier work was committed.
TEST(PgTools, SqlRunsStatementsOnTheServerThroughBothConnections)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    const std::string db = shellQuote(database.uri());
    auto r = runCli("sql --db " + db + " --install-support");
    ASSERT_EQ(r.status, 0) << r.err;
    r = runCli("sql --db " + db + " -e "
               + shellQuote("create table produto (codigo numeric(20), nome varchar(30), peso numeric(9,3))"));
    ASSERT_EQ(r.status, 0) << r.err;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the last digit shows whether
    // the value stayed exact. The second row carries a real tab character and a null.
    r = runCli("sql --db " + db, "insert into produto values (9007199254740993, 'Coxão mole 牛肉', 12.5);\n"
                                 "insert into produto values (2, 'tab\there', null);\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The same query must print the same text with and without --own-connection. The tab inside
    // the value comes out as a backslash and a t, so it cannot be taken for a column separator;
    // null is an empty field and 12.5 has no padding to three decimals.
    for (const char* own : {"", " --own-connection"}) {
        r = runCli("sql --db " + db + own + " -e "
                   + shellQuote("select codigo, nome, peso from produto order by codigo"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "CODIGO\tNOME\tPESO\n2\ttab\\there\t\n9007199254740993\tCoxão mole 牛肉\t12.5\n") << own;
    }
    r = runCli("sql --db " + db + " -e " + shellQuote("select * from nao_ha"));
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the code.
    EXPECT_EQ(r.err.rfind("ORA-00942: ", 0), 0u) << r.err;
}

TEST(PgTools, InstallSupportAddsTheDriversFunctions)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    const std::string db = shellQuote(database.uri());
    // Oracle's || is a function of the support schema on the server.
    const std::string concat = " -e " + shellQuote("select 'do' || null || 'is' as x from dual");
    // Before the install the query must fail with a message that names the option to run.
    auto r = runCli("sql --db " + db + concat);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("ORA-00904: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--install-support"), std::string::npos) << r.err;
    // The second pass shows that installing over an existing installation succeeds.
    for (int twice = 0; twice < 2; ++twice) {
        r = runCli("sql --db " + db + " --install-support");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    r = runCli("sql --db " + db + concat);
    ASSERT_EQ(r.status, 0) << r.err;
    // Null joins as an empty string, giving "dois"; PostgreSQL's own || would make the whole
    // result null.
    EXPECT_EQ(r.out, "X\ndois\n");
    // A file path is not a server URI, so the option is refused with status 2, where a failed
    // statement gives 1.
    r = runCli("sql --db /tmp/nao-e-servidor.db --install-support");
    EXPECT_EQ(r.status, 2) << r.err;
}

TEST(PgTools, APasswordOnTheCommandLineIsRefusedAndNeverShown)
{
    // No server needed: the URI is refused before any connection.
    const std::string uri = "postgresql://ana:segredo-ç@/norda?host=/nao/existe";
    for (const std::string& args : {"sql --db " + shellQuote(uri) + " -e 'select 1'",
                                    "report --db " + shellQuote(uri) + " --company 1 --manifest 1 --tsv -"}) {
        const auto r = runCli(args);
        EXPECT_EQ(r.status, 2) << args << r.err;
        EXPECT_NE(r.err.find("PGPASSWORD"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("postgresql://ana@/norda"), std::string::npos) << r.err;
        // Only the ASCII part of the password is searched for, so a leak is caught even if the ç
        // were printed in an escaped form.
        EXPECT_EQ(r.err.find("segredo"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("segredo"), std::string::npos) << r.out;
    }
}

TEST(PgTools, AReportThatFailsOnTheServerEndsWithAnOraErrorAndLeavesTheTargetAsItWas)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    const std::string target = testing::tempPath("relatório.tsv");
    // The stream is a temporary, closed at the end of this statement, so the old content is on
    // disk before the tool runs.
    std::ofstream(target) << "anterior\n";
    // The test creates no tables in this database, so the report's queries have nothing to read
    // and must fail. The target must then still hold its old line, neither emptied nor partly
    // written.
    const auto r = runCli("report --db " + shellQuote(database.uri()) + " --company 1 --manifest 1003 --tsv "
                          + shellQuote(target));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("r206 report: ORA-", 0), 0u) << r.err;
    std::ifstream in(target);
    const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kept, "anterior\n");
    std::filesystem::remove(target);
}

TEST(PgTools, ConnectionFaultsKeepTheirCodeInTheUsersLanguage)
{
    R206_PG_SERVER_OR_SKIP(server);
    // The system's texts for the socket's errors are Portuguese here; the code is the same.
    const std::string none = "postgresql://ninguem@/x?host=/tmp/r206-nenhum-servidor-" + std::to_string(getpid());
    const char* kept = std::getenv("LC_ALL");
    // The value is copied because a later setenv may invalidate the pointer getenv returned. After
    // this, the pointer itself serves only to tell an unset variable from an empty one.
    const std::string keptValue = kept ? kept : "";
    for (const char* locale : {"pt_BR.UTF-8", "C"}) {
        setenv("LC_ALL", locale, 1);
        const auto r = runCli("sql --db " + shellQuote(none) + " -e 'select 1'");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.rfind("ORA-12541: ", 0), 0u) << locale << ": " << r.err;
    }
    // The loop ended with "C", so Portuguese is set again for the missing database. That server
    // does answer, hence a different code from the one for no listener.
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    const auto r = runCli("sql --db " + shellQuote(testsupport::pgUriWithDatabase(server, "nao_existe_db"))
                          + " -e 'select 1'");
    EXPECT_EQ(r.err.rfind("ORA-12514: ", 0), 0u) << r.err;
    if (kept)
        setenv("LC_ALL", keptValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(PgTools, TheCInterfaceOpensAServerUri)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    // The temporary connection closes at the end of this statement, before the C interface opens
    // its own.
    dbapi::installServerSupport(*dbapi::openUri(database.uri()));
    // Starting with "x" makes the later check for an empty string prove that a successful open
    // clears the buffer.
    char error[512] = "x";
    void* db = r206db_open(database.uri().c_str(), error, sizeof error);
    ASSERT_NE(db, nullptr) << error;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(r206db_execute(db, "create table s (nome varchar(10))", error, sizeof error), 0) << error;
    // Eleven characters in a varchar(10) must fail with a nonzero result and leave Oracle's code
    // for a too long value in the caller's buffer.
    EXPECT_NE(r206db_execute(db, "insert into s values ('12345678901')", error, sizeof error), 0);
    EXPECT_EQ(std::string(error).rfind("ORA-12899: ", 0), 0u) << error;
    r206db_close(db);

    const std::string wrong = testsupport::pgUriWithDatabase(server, "nao_existe_db");
    // A failed open returns null, so there is no handle to close.
    EXPECT_EQ(r206db_open(wrong.c_str(), error, sizeof error), nullptr);
    EXPECT_EQ(std::string(error).rfind("ORA-12514: ", 0), 0u) << error;
}

} // namespace
} // namespace r206
