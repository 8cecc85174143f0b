// The PostgreSQL driver on a real server (label "pg"): values both ways, rows streamed,
// errors as ORA codes, the connection's faults, cancelling.

#include "common/errors.h"
#include "dbaccess/database.h"
#include "dbaccess/query.h"
#include "dbapi/embedded.h"
#include "pgdb/server.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace r206::pgdb {
namespace {

using testsupport::PgDatabase;

std::vector<std::vector<Variant>> rowsOf(db::Connection& c, const std::string& sql, const db::Bindings& b = {})
{
    auto cursor = c.open(sql, b);
    std::vector<std::vector<Variant>> rows;
    std::vector<Variant> row;
    while (cursor->fetch(row))
        rows.push_back(row);
    return rows;
}

int codeOf(const std::function<void()>& f, std::string* text = nullptr)
{
    try {
        f();
    } catch (const DatabaseError& e) {
        if (text)
            *text = e.what();
        return e.code();
    }
    return 0;
}

TEST(PgServer, ValuesComeBackAsTheyWentIn)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    auto c = dbapi::openUri(database.uri());
    dbapi::installServerSupport(*c); // the translated statements call its functions
    c->execute("create table caixa (id numeric(20) primary key, peso numeric(12,3), nome varchar(40), "
               "emb timestamp, nota text)",
               {});
    const std::int64_t big = (std::int64_t{1} << 53) + 1;
    const DateTime when = *DateTime::fromParts({2025, 3, 5, 13, 45, 7, 0});
    EXPECT_EQ(
        c->execute("insert into caixa values (:id, :peso, :nome, :emb, :nota)",
                   {{"ID", big}, {"peso", 1234.5}, {"nome", "AÇÚCAR 牛肉 ção"}, {"emb", when}, {"nota", Variant()}}),
        1);
    c->execute("insert into caixa values (:1, :2, :3, :4, :5)", {{"1", std::int64_t{9223372036854775807}},
                                                                 {"2", -0.001},
                                                                 {"3", std::string(40, 'x')},
                                                                 {"4", *DateTime::fromDate(1900, 1, 1)},
                                                                 {"5", "tab\there"}});
    auto cursor = c->open("select id, peso, nome, emb, nota, id + 0.5 as meio from caixa order by id", {});
    ASSERT_EQ(cursor->columns().size(), 6u);
    EXPECT_EQ(cursor->columns()[0].name, "ID");
    EXPECT_EQ(cursor->columns()[5].name, "MEIO");
    EXPECT_EQ(cursor->columns()[0].type, db::ColumnType::Number);
    EXPECT_EQ(cursor->columns()[2].type, db::ColumnType::Text);
    EXPECT_EQ(cursor->columns()[3].type, db::ColumnType::Date);
    std::vector<Variant> row;
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_EQ(row[0], Variant(big));
    EXPECT_EQ(row[1], Variant(1234.5));
    EXPECT_EQ(row[2], Variant("AÇÚCAR 牛肉 ção"));
    EXPECT_EQ(row[3], Variant(when));
    EXPECT_TRUE(row[4].isNull());
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_EQ(row[0], Variant(std::int64_t{9223372036854775807}));
    EXPECT_EQ(row[1], Variant(-0.001));
    EXPECT_EQ(*row[2].text(), std::string(40, 'x'));
    EXPECT_EQ(row[3], Variant(*DateTime::fromDate(1900, 1, 1)));
    EXPECT_EQ(row[4], Variant("tab\there"));
    EXPECT_FALSE(cursor->fetch(row));
    cursor.reset();
    // One past the column's length is refused, with the server's words kept.
    std::string text;
    EXPECT_EQ(codeOf(
                  [&] {
                      c->execute("insert into caixa (id, nome) values (3, :n)", {{"n", std::string(41, 'y')}});
                  },
                  &text),
              12899);
    EXPECT_NE(text.find("character varying(40)"), std::string::npos) << text;
}

TEST(PgServer, FailuresCarryTheNearestOraCodeAndTheServersText)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    auto c = dbapi::openUri(database.uri());
    dbapi::installServerSupport(*c);
    c->execute("create table t (id int primary key, v int not null)", {});
    c->execute("insert into t values (1, 1)", {});
    struct Case {
        const char* sql;
        int code;
        const char* words;
    };
    const Case cases[] = {
        // Names the Oracle front end does not know are Oracle's errors when the server lacks
        // them too.
        {"select * from nao_existe", 942, "table or view does not exist"},
        {"select coluna_x from t", 904, "\"COLUNA_X\": invalid identifier"},
        {"insert into t values (1, 2)", 1, "duplicate key"},
        {"insert into t values (2, null)", 1400, "null value"},
        {"select 1 / 0", 1476, "division by zero"},
        {"select 'abc'::int", 1722, "invalid input syntax"},
        {"select (select id from (values (1), (2)) v(id))", 1427, "more than one row"},
        {"selec 1", 900, "syntax error"},
    };
    for (const auto& k : cases) {
        std::string text;
        EXPECT_EQ(codeOf([&] { rowsOf(*c, k.sql); }, &text), k.code) << k.sql << ": " << text;
        EXPECT_NE(text.find(k.words), std::string::npos) << text;
        EXPECT_EQ(text.rfind("ORA-", 0), 0u) << text;
    }
    // The connection is still good after each.
    EXPECT_EQ(rowsOf(*c, "select count(*) from t")[0][0], Variant(1));
}

TEST(PgServer, RowsAreStreamedAndACursorLeftEarlyFreesTheConnection)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    auto c = dbapi::openUri(database.uri());
    {
        // A million million rows: only cancelling them on the server ends this.
        // (in the select list, where the server makes the rows one at a time as they are sent)
        auto many = c->open("select generate_series(1, 1000000000000) as g, repeat('x', 100)", {});
        std::vector<Variant> row;
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(many->fetch(row));
            EXPECT_EQ(row[0], Variant(i));
        }
    } // the rows never read: cancelled, neither read nor kept
    EXPECT_EQ(rowsOf(*c, "select 42")[0][0], Variant(42));

    // Two cursors read in turns on one connection, and a statement between their rows.
    auto a = c->open("select g from generate_series(1, 3) g", {});
    auto b = c->open("select g * 10 from generate_series(1, 3) g", {});
    c->execute("create table x (i int)", {});
    std::vector<Variant> ra, rb;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(a->fetch(ra));
        ASSERT_TRUE(b->fetch(rb));
        EXPECT_EQ(ra[0], Variant(i));
        EXPECT_EQ(rb[0], Variant(i * 10));
    }
    EXPECT_FALSE(a->fetch(ra));
    EXPECT_FALSE(b->fetch(rb));
}

TEST(PgServer, AnErrorInTheMiddleOfTheRowsReachesTheReader)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    auto c = dbapi::openUri(database.uri());
    auto cursor = c->open("select 10 / (3 - g) from generate_series(1, 5) g", {});
    std::vector<Variant> row;
    ASSERT_TRUE(cursor->fetch(row));
    ASSERT_TRUE(cursor->fetch(row));
    try {
        cursor->fetch(row);
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 1476) << e.what();
    }
    cursor.reset();
    EXPECT_EQ(rowsOf(*c, "select 1")[0][0], Variant(1));
}

TEST(PgServer, ConnectionFaultsAreOraErrorsWithoutThePassword)
{
    R206_PG_SERVER_OR_SKIP(server);
    std::string text;
    // A wrong password (from libpq's environment, as a user would give it).
    {
        const char* kept = std::getenv("PGPASSWORD");
        const std::string keptValue = kept ? kept : "";
        setenv("PGPASSWORD", "senha-errada-ç", 1);
        EXPECT_EQ(codeOf([&] { dbapi::openUri(server); }, &text), 1017) << text;
        EXPECT_EQ(text.find("senha-errada"), std::string::npos) << text;
        if (kept)
            setenv("PGPASSWORD", keptValue.c_str(), 1);
        else
            unsetenv("PGPASSWORD");
    }
    EXPECT_EQ(codeOf([&] { dbapi::openUri(testsupport::pgUriWithDatabase(server, "nao_existe_db")); }, &text), 12514)
        << text;

    // No server on that socket, and a server that never answers.
    char dirTemplate[] = "/tmp/r206pgfault.XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string none = "postgresql://ninguem@/x?host=" + dir + "&port=5999";
    EXPECT_EQ(codeOf([&] { dbapi::openUri(none); }, &text), 12541) << text;

    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir + "/.s.PGSQL.5998";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0); // accepted by the kernel, never answered
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        codeOf([&] { dbapi::openUri("postgresql://ninguem@/x?host=" + dir + "&port=5998&connect_timeout=2"); }, &text),
        12170)
        << text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    close(listener);
    std::filesystem::remove_all(dir);
}

TEST(PgServer, ALostConnectionIs03113ThenIs03114AndNothingIsRetried)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    auto c = dbapi::openUri(database.uri());
    auto admin = dbapi::openUri(database.uri());
    c->execute("create table w (i int)", {});
    const Variant pid = rowsOf(*c, "select pg_backend_pid()")[0][0];
    rowsOf(*admin, "select pg_terminate_backend(:p)", {{"p", pid}});
    std::string text;
    EXPECT_EQ(codeOf([&] { c->execute("insert into w values (1)", {}); }, &text), 3113) << text;
    EXPECT_EQ(codeOf([&] { c->execute("insert into w values (2)", {}); }, &text), 3114) << text;
    EXPECT_EQ(rowsOf(*admin, "select count(*) from w")[0][0], Variant(0));

    // Lost while its rows stream: the reader of the next row learns it.
    auto reader = dbapi::openUri(database.uri());
    auto cursor = reader->open("select generate_series(1, 1000000000000) as g, repeat('ç', 200)", {});
    std::vector<Variant> row;
    ASSERT_TRUE(cursor->fetch(row));
    rowsOf(*admin, "select pg_terminate_backend(pid) from pg_stat_activity where pid <> pg_backend_pid() "
                   "and query like 'select generate_series%'");
    EXPECT_EQ(codeOf(
                  [&] {
                      while (cursor->fetch(row)) {}
                  },
                  &text),
              3113)
        << text;
    cursor.reset();
    EXPECT_EQ(codeOf([&] { rowsOf(*reader, "select 1"); }, &text), 3114) << text;
}

TEST(PgServer, SigintCancelsTheRunningStatement)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    auto c = dbapi::openUri(database.uri());
    const auto guard = dbapi::cancelOnInterrupt(c.get());
    std::thread interrupt([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(getpid(), SIGINT);
    });
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    EXPECT_EQ(codeOf([&] { rowsOf(*c, "select pg_sleep(60)"); }, &text), 1013) << text;
    interrupt.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(rowsOf(*c, "select 7")[0][0], Variant(7));
}

TEST(PgServer, AReadAheadQueryOfTheAccessLayerReadsEveryRowInOrder)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    auto c = dbapi::openUri(database.uri());
    db::Database component;
    component.setDatabaseName("Pg_Base");
    component.setHandle(c.get());
    db::Query q("Pg_Base");
    q.UniDirectional = true;
    q.ReadAhead = true;
    q.SQL().add("select g as caixa, 'lote ' || g || ' ção' as lote from generate_series(1, :n) g");
    q.ParamByName("n").AsInteger(200001);
    q.Open();
    std::int64_t count = 0, sum = 0;
    bool ordered = true;
    for (; !q.Eof(); q.Next()) {
        const std::int64_t box = q.FieldByName("CAIXA").AsInteger();
        ordered = ordered && box == count + 1
                  && q.FieldByName("lote").AsString() == "lote " + std::to_string(box) + " ção";
        ++count;
        sum += box;
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(count, 200001);
    EXPECT_EQ(sum, std::int64_t{200001} * 200002 / 2);
    q.Close();
    component.close();
}

TEST(PgServer, TheComponentsParametersNameTheServer)
{
    R206_PG_SERVER_OR_SKIP(server);
    dbapi::initialize();
    auto c = db::connectDriver("ORACLE", {{"SERVER NAME", server}, {"USER NAME", "NORDA"}});
    EXPECT_EQ(rowsOf(*c, "select 5")[0][0], Variant(5));
}

} // namespace
} // namespace r206::pgdb
