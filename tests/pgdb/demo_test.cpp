// The demo host database on a PostgreSQL server (label "pg"): the same rows as the embedded
// demo, the host's routines with the same answers, the role, the per-session tables, and
// `r206 demo-db URI` refusing, replacing and keeping what is not its own.

#include "../dbapi/clirun.h"
#include "common/errors.h"
#include "demohost/samples.h"
#include "demohost/schema.h"
#include "demohost/serverdb.h"
#include "oradb/engine.h"
#include "pgdb/server.h"
#include "pgdb/session.h"
#include "rowstext.h"
#include "support/demodb.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace r206::demohost {
namespace {

using testsupport::DemoFile;
using testsupport::PgDatabase;
using testsupport::render;
using testsupport::rowsText;
using testsupport::testOptions;

/// The error's text, or "" when `f` succeeds.
std::string errorOf(const std::function<void()>& f)
{
    // Only DatabaseError becomes text. Another exception type passes through and fails the calling
    // test, so it is not mistaken for a database's answer.
    try {
        f();
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return "";
}

// A test database with the demo built in it. The member order matters: database must be declared
// before summary, because summary's initializer builds the demo through database.uri().
struct ServerDemo {
    explicit ServerDemo(const std::string& server, const DemoOptions& options = testOptions(),
                        std::size_t copyBufferBytes = kCopyBufferBytes)
        : database(server), summary(createServerDemoDatabase(database.uri(), options, copyBufferBytes))
    {
    }
    // Each call opens a separate session, which the tests of per-session state rely on.
    std::unique_ptr<db::Connection> connect() const { return pgdb::openServer(database.uri()); }
    PgDatabase database;
    DemoSummary summary;
};

std::string schemaOf(const std::string& name)
{
    // A name without a dot comes back whole, since substr then takes everything up to npos.
    return name.substr(0, name.find('.'));
}

// Builds the same demo in an embedded file and on the server and compares them table by table as
// text. A second server demo then serves for checks with fixed expected values: keys, accents,
// dates and the box count.
TEST(PgDemo, TheServerHoldsTheEmbeddedDemosRows)
{
    R206_PG_SERVER_OR_SKIP(server);
    // The COPY buffer: the usual one, one row's worth (a COPY per row), a few rows' worth.
    const std::vector<std::pair<std::int64_t, std::size_t>> cases = {{3000, kCopyBufferBytes}, {0, 1}, {150, 4096}};
    for (const auto& [scale, buffer] : cases) {
        DemoOptions options = testOptions();
        options.scale = scale;
        // The seed changes with the scale, for example 3007 for scale 3000, but both builds get
        // the same options, so their rows must agree.
        options.seed = 7 + static_cast<std::uint64_t>(scale);
        const DemoFile file(options);
        // Built inside the loop, so each case has a database of its own and no rows left from the
        // case before.
        const ServerDemo demo(server, options, buffer);
        EXPECT_EQ(demo.summary.boxes, file.summary().boxes);
        EXPECT_EQ(demo.summary.manifests, file.summary().manifests);
        auto embedded = oradb::openEngine(file.path());
        auto served = demo.connect();
        int compared = 0;
        for (const auto& t : tables()) {
            // The SYS table is left out of the comparison; the count after the loop allows for
            // exactly this one.
            if (schemaOf(t.name) == "SYS")
                continue;
            // Both queries sort by the first two columns, since neither engine promises a row
            // order without it. The server name goes through serverName because its identifiers
            // are quoted.
            const std::string a = rowsText(*embedded, "SELECT * FROM " + t.name + " ORDER BY 1, 2");
            const std::string b = rowsText(*served, "SELECT * FROM " + pgdb::serverName(t.name) + " ORDER BY 1, 2");
            EXPECT_EQ(a, b) << t.name << ", scale " << scale << ", buffer " << buffer;
            ++compared;
        }
        // Guards against a comparison that silently skips tables: all but one must have been
        // compared.
        EXPECT_EQ(compared, static_cast<int>(tables().size()) - 1);
    }
    DemoOptions options = testOptions();
    options.scale = 3000;
    const ServerDemo demo(server, options);
    auto served = demo.connect();
    // The keys hold, the composite one too.
    for (const char* duplicate :
         {R"(INSERT INTO "NORDA_FIS"."EMPRESA" ("CODIGO_EMPRESA", "RAZAO_SOCIAL") VALUES (1, 'Cópia'))",
          R"(INSERT INTO "NORDA"."USUARIO_EMPRESA" ("USUARIO", "CODIGO_EMPRESA") VALUES ('NORDA', 12))",
          R"(INSERT INTO "NORDA_VEN"."ITEM_PEDIDO_LOTE" ("ID_ITEM_PEDIDO_LOTE", "SEQUENCIAL_ITEM_PEDIDO",
             "SEQUENCIAL_PRODUTO") VALUES (1, 1, 1))"})
        EXPECT_EQ(errorOf([&] { served->execute(duplicate, {}); }).substr(0, 11), "ORA-00001: ") << duplicate;
    // A sample, with accents, dates and the scale manifest's boxes.
    EXPECT_EQ(
        rowsText(*served, R"(SELECT "RAZAO_SOCIAL", "SIF" FROM "NORDA_FIS"."EMPRESA" WHERE "CODIGO_EMPRESA" IN (2, 3)
                                   ORDER BY 1)"),
        "RAZAO_SOCIAL|SIF|\nCarnes do Vale S.A.|03456|\nFrigorífico São João Comercialização de Carnes Ltda|2345|\n");
    // The date column must come back with its time part at midnight, as an Oracle DATE would.
    EXPECT_EQ(
        rowsText(*served, R"(SELECT "DATA_SAIDA" FROM "NORDA_VEN"."ROMANEIO" WHERE "SEQUENCIAL_ROMANEIO" = 1006)"),
        "DATA_SAIDA|\n2025-03-04 00:00:00|\n");
    // Boxes reach their manifest only through item and order, so the joined count of 3000, equal
    // to the scale, also shows that those links are intact.
    EXPECT_EQ(
        rowsText(*served, R"(SELECT count(*) AS n FROM "NORDA_VEN"."ITEM_PEDIDO_LOTE" l JOIN "NORDA_VEN"."ITEM_PEDIDO" i
                                   ON i."SEQUENCIAL_ITEM_PEDIDO" = l."SEQUENCIAL_ITEM_PEDIDO" JOIN "NORDA_VEN"."PEDIDO" p
                                   ON p."SEQUENCIAL_PEDIDO" = i."SEQUENCIAL_PEDIDO" WHERE p."SEQUENCIAL_ROMANEIO" = 900000)"),
        "N|\n3000|\n");
}

/// One step of a session: a routine called with arguments, or a statement, on both engines.
struct Step {
    const char* routine;               ///< "SCHEMA.PKG.NAME", or nullptr for the statement below
    bool function;                     ///< called in a query (else as a procedure)
    std::vector<Variant> args;         ///< bound in order
    std::string expected;              ///< the value rendered, or the error's text
    const char* embeddedSql = nullptr; ///< a statement instead of a routine, each engine's own
    const char* serverSql = nullptr;
};

// Runs one step and reduces its outcome to one string: the rendered value, "ok" for a procedure,
// "no row", or the error's text. The caller can thus compare both engines with a single expected
// text.
std::string runStep(db::Connection& c, const Step& s, bool onServer)
{
    // Arguments get the names A1, A2 and so on; three of them give the marks ":A1, :A2, :A3", in
    // the same order as the bindings.
    db::Bindings bindings;
    std::string marks;
    for (std::size_t i = 0; i < s.args.size(); ++i) {
        const std::string name = "A" + std::to_string(i + 1);
        bindings.push_back({name, s.args[i]});
        marks += (i ? ", :" : ":") + name;
    }
    std::string sql;
    // The server calls functions and procedures alike through SELECT, with parentheses even when
    // empty. The embedded engine takes a function in a query on DUAL and a procedure in a PL/SQL
    // block, and there the parentheses are dropped when there are no arguments.
    if (!s.routine)
        sql = onServer ? s.serverSql : s.embeddedSql;
    else if (onServer)
        sql = "SELECT " + pgdb::serverName(s.routine) + "(" + marks + ")";
    else if (s.function)
        sql = std::string("SELECT ") + s.routine + (marks.empty() ? "" : "(" + marks + ")") + " FROM DUAL";
    else
        sql = std::string("BEGIN ") + s.routine + (marks.empty() ? "" : "(" + marks + ")") + "; END;";
    std::string value;
    const std::string error = errorOf([&] {
        // A PL/SQL block returns no rows, so it is executed rather than opened as a cursor. On the
        // server a procedure is a SELECT and takes the path below.
        if (!s.function && s.routine && !onServer) {
            c.execute(sql, bindings);
            value = "ok";
            return;
        }
        auto cursor = c.open(sql, bindings);
        std::vector<Variant> row;
        // The fetch is inside the guarded call, so an error raised only when the row is read is
        // reported as well. A procedure's row on the server has no meaning beyond "ok".
        value = cursor->fetch(row) ? (s.function ? render(row.at(0)) : "ok") : "no row";
    });
    return error.empty() ? value : error;
}

// Plays one script of calls against both engines. The steps depend on their order, because the
// company set by SET_EMPRESA and the recorded inconsistencies stay in the session for later steps.
TEST(PgDemo, TheHostRoutinesAnswerAsTheEmbeddedOnes)
{
    R206_PG_SERVER_OR_SKIP(server);
    const DemoFile file;
    const ServerDemo demo(server);
    const Variant none;
    // 5 March 2025 is day 31 + 28 + 5 = 64 of its year, which gives the ending 25064 in the
    // expected codes. The leap year's 31 December gives 24366.
    const Variant day = *DateTime::fromDate(2025, 3, 5);
    // 2^53 + 1 would lose its last digit if the argument passed through a double.
    const std::int64_t big = (std::int64_t{1} << 53) + 1;
    const char* count = "SELECT COUNT(*) FROM NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO";
    const char* countServer = R"(SELECT COUNT(*) FROM "NORDA_FIS"."INCONSISTENCIA_CONTABILIZACAO")";
    // In the code format, company 1 is padded to 01 and product 99.5 rounds to 0100; a null
    // product gives 0000, but a null date makes the whole result null, shown as ∅. For error
    // texts, "ORA-1" is passed over and ORA-01722 decides the message, while an unknown code
    // returns the text unchanged. Company 12 records 1234 inconsistencies and company 0 records
    // 1238.
    const std::vector<Step> steps = {
        {"NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE", true, {1, 4010, day}, "01.4010.25064"},
        {"NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE",
         true,
         {12, none, *DateTime::fromParts({2024, 12, 31, 23, 59, 59, 0})},
         "12.0000.24366"},
        {"NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE",
         true,
         {-3, 123456, *DateTime::fromDate(2000, 1, 1)},
         "-03.123456.00001"},
        {"NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE", true, {2.5, 99.5, day}, "03.0100.25064"},
        {"NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE", true, {big, 9999, day}, "9007199254740993.9999.25064"},
        {"NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE", true, {1, 4010, none}, "∅"},
        {"NORDA.PKG_ERRO.MENSAGEM_ERRO",
         true,
         {"ORA-00001: unique constraint"},
         "Registro já cadastrado: já existe um registro com esta chave."},
        {"NORDA.PKG_ERRO.MENSAGEM_ERRO", true, {"falhou ORA-1 e ORA-01722: número"}, "Número inválido."},
        {"NORDA.PKG_ERRO.MENSAGEM_ERRO", true, {"ORA-99999: não catalogado ção"}, "ORA-99999: não catalogado ção"},
        {"NORDA.PKG_ERRO.MENSAGEM_ERRO", true, {"sem código 牛肉"}, "sem código 牛肉"},
        {"NORDA.PKG_ERRO.MENSAGEM_ERRO", true, {none}, "∅"},
        {"NORDA.PKG_NORDA.GET_EMPRESA", true, {}, "∅"},
        {"NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA", false, {}, "ORA-20001: Empresa não informada na sessão."},
        {"NORDA.PKG_NORDA.SET_EMPRESA", false, {12}, "ok"},
        {"NORDA.PKG_NORDA.GET_EMPRESA", true, {}, "12"},
        {"NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", false, {}, "ok"},
        {nullptr, true, {}, "1234", count, countServer},
        {"NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA",
         false,
         {},
         "ORA-20100: CTB_ONLINE - Contabilização on-line não concluída: 1234 inconsistência(s) na empresa 12."},
        {"NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA", false, {3}, "ok"},
        {"NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", false, {}, "ok"},
        {nullptr, true, {}, "0", count, countServer},
        {"NORDA.PKG_NORDA.SET_EMPRESA", false, {0}, "ok"},
        {"NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", false, {}, "ok"},
        {nullptr, true, {}, "1238", count, countServer},
        {"NORDA.PKG_NORDA.SET_EMPRESA", false, {1.5}, "ok"},
        {"NORDA.PKG_NORDA.GET_EMPRESA", true, {}, "1.5"},
        {"NORDA.SET_NLS_PARAMETERS", false, {}, "ok"},
    };
    // One connection per engine serves all steps; a new one per step would lose the company and
    // the recorded rows. Steps that expect an error also check that the session stays usable
    // afterwards.
    auto embedded = oradb::openEngine(file.path());
    auto served = demo.connect();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string a = runStep(*embedded, steps[i], false);
        const std::string b = runStep(*served, steps[i], true);
        EXPECT_EQ(a, steps[i].expected) << "embedded, step " << i;
        EXPECT_EQ(b, steps[i].expected) << "server, step " << i;
    }
}

TEST(PgDemo, TheCompanyGrantsFollowTheSessionUser)
{
    R206_PG_SERVER_OR_SKIP(server);
    const DemoFile file;
    const ServerDemo demo(server);
    auto served = demo.connect();
    // The server's users of the demo's grants, as a DBA would create them (cluster-wide).
    for (const char* user : {kDefaultUser, kReadOnlyUser}) {
        // Roles belong to the whole cluster, so another test database may have created this one
        // already. A simultaneous creation can surface as unique_violation instead of
        // duplicate_object, so both are ignored.
        served->execute(std::string("DO $u$ BEGIN CREATE ROLE \"") + user
                            + "\" NOLOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $u$",
                        {});
        served->execute(std::string("DO $g$ BEGIN GRANT \"NORDA_USER\" TO \"") + user
                            + "\"; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $g$",
                        {});
    }
    // The permission function is called once per company, so the result lists just the companies
    // granted to the session's user: three for the default user, one for the read-only user.
    const std::string companies = "SELECT \"CODIGO_EMPRESA\" FROM \"NORDA_FIS\".\"EMPRESA\" WHERE "
                                  "\"NORDA\".\"PERMISSAO_EMPRESA\"(\"CODIGO_EMPRESA\") = 1 ORDER BY 1";
    for (const auto& [user, expected] : std::vector<std::pair<std::string, std::string>>{
             {kDefaultUser, "CODIGO_EMPRESA|\n1|\n2|\n12|\n"}, {kReadOnlyUser, "CODIGO_EMPRESA|\n1|\n"}}) {
        // The session user must change before SET ROLE, because the role is granted to that user
        // and the permission function has to see that user's name.
        served->execute("SET SESSION AUTHORIZATION \"" + user + "\"", {});
        served->execute(std::string("SET ROLE NORDA_USER IDENTIFIED BY \"") + testOptions().rolePassword + "\"", {});
        EXPECT_EQ(rowsText(*served, companies), expected) << user;
        oradb::EngineOptions o;
        // The embedded engine has no server login, so the user is given when the file is opened.
        o.user = user;
        auto embedded = oradb::openEngine(file.path(), o);
        EXPECT_EQ(rowsText(*embedded, "SELECT CODIGO_EMPRESA FROM NORDA_FIS.EMPRESA WHERE "
                                      "NORDA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1 ORDER BY 1"),
                  expected)
            << user;
        // The connection is shared by both passes, so it returns to its login user here.
        served->execute("RESET SESSION AUTHORIZATION", {});
    }
}

// Runs the same SET ROLE statements on both engines and compares the codes. What follows is for
// the server alone: the role in force, and a user who is not a member.
TEST(PgDemo, SetRoleChecksThePasswordAsTheEmbeddedEngineDoes)
{
    R206_PG_SERVER_OR_SKIP(server);
    const DemoFile file;
    const ServerDemo demo(server);
    const std::string right = testOptions().rolePassword;
    struct Case {
        std::string statement;
        std::string code; ///< "" for success
    };
    // The password is tried with one character too many and one too few, so a comparison of only a
    // common prefix would be noticed. A missing password counts as a wrong one, while an unknown
    // role has its own code even with the right password.
    const std::vector<Case> cases = {
        {"SET ROLE NORDA_USER IDENTIFIED BY \"" + right + "\"", ""},
        {"set role norda_user identified by \"" + right + "\"", ""},
        {"SET ROLE NORDA_USER IDENTIFIED BY \"" + right + "x\"", "ORA-01979"},
        {"SET ROLE NORDA_USER IDENTIFIED BY \"" + right.substr(0, right.size() - 1) + "\"", "ORA-01979"},
        {"SET ROLE NORDA_USER IDENTIFIED BY \"Test-Secret\"", "ORA-01979"},
        {"SET ROLE NORDA_USER", "ORA-01979"},
        {"SET ROLE NAO_EXISTE IDENTIFIED BY \"" + right + "\"", "ORA-01919"},
        {"SET ROLE NONE", ""},
    };
    auto embedded = oradb::openEngine(file.path());
    auto served = demo.connect();
    for (const auto& c : cases) {
        // The cast gives both list elements the same pointer type, which the braced list needs.
        for (db::Connection* connection : {static_cast<db::Connection*>(embedded.get()), served.get()}) {
            const std::string error = errorOf([&] { connection->execute(c.statement, {}); });
            // On success the text is empty, so its first nine characters equal the empty code of
            // the case.
            EXPECT_EQ(error.substr(0, 9), c.code) << c.statement << ": " << error;
            // The message must not quote the password, not even as part of the longer wrong one.
            EXPECT_EQ(error.find(right), std::string::npos) << error;
        }
    }
    // The role is really set on the server, and a session user who is no member of it is told so.
    served->execute("SET ROLE NORDA_USER IDENTIFIED BY \"" + right + "\"", {});
    EXPECT_EQ(rowsText(*served, "SELECT current_user AS u"), "U|\nNORDA_USER|\n");
    // Leaves NORDA_USER, so that the next role is created by the session's own user.
    served->execute("RESET ROLE", {});
    served->execute("DO $u$ BEGIN CREATE ROLE \"R206_SEM_PAPEL\" NOLOGIN; EXCEPTION WHEN duplicate_object OR "
                    "unique_violation THEN NULL; END $u$",
                    {});
    served->execute("SET SESSION AUTHORIZATION \"R206_SEM_PAPEL\"", {});
    // The password is right here, so the refusal can come only from the missing membership, and
    // the code differs from that for a wrong password.
    const std::string error = errorOf(
        [&] { served->execute("SET ROLE NORDA_USER IDENTIFIED BY \"" + right + "\"", {}); });
    EXPECT_EQ(error.substr(0, 9), "ORA-01924") << error;
}

TEST(PgDemo, SessionTablesKeepEachSessionsRowsOnBothEngines)
{
    R206_PG_SERVER_OR_SKIP(server);
    const DemoFile file;
    const ServerDemo demo(server);
    // Two sessions, a and b, on the same database, with the statements written in that engine's
    // own form. This lets one loop body test both engines.
    struct Engine {
        std::unique_ptr<db::Connection> a, b;
        std::string session, inconsistencia, grava, zera;
        bool server = false;
        // Server identifiers are upper case and need quotes, because PostgreSQL folds unquoted
        // names to lower case.
        std::string q(const std::string& name) const { return server ? "\"" + name + "\"" : name; }
    };
    Engine engines[2];
    engines[0].a = oradb::openEngine(file.path());
    engines[0].b = oradb::openEngine(file.path());
    engines[0].session = "NORDA.NORDA_SESSION";
    engines[0].inconsistencia = "NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO";
    engines[0].grava = "BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;";
    engines[0].zera = "BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA; END;";
    engines[1].server = true;
    engines[1].a = demo.connect();
    engines[1].b = demo.connect();
    engines[1].session = pgdb::serverName("NORDA.NORDA_SESSION");
    engines[1].inconsistencia = pgdb::serverName("NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO");
    engines[1].grava = "SELECT " + pgdb::serverName("NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA")
                       + "()";
    engines[1].zera = "SELECT " + pgdb::serverName("NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA") + "()";
    for (int i = 0; i < 2; ++i) {
        Engine& e = engines[i];
        const auto count = [&](db::Connection& c, const std::string& table) {
            return rowsText(c, "SELECT COUNT(*) AS N FROM " + table);
        };
        const std::string insert = "INSERT INTO " + e.session + " (" + e.q("NAME") + ", " + e.q("C_VALUE") + ", "
                                   + e.q("N_VALUE") + ") VALUES (:N, :V, 1)";
        // Each session inserts a different row, so the selects below would show both rows if the
        // table were shared.
        e.a->execute(insert, {{"N", "*BDE*SERVER NAME"}, {"V", "São Paulo 牛"}});
        e.b->execute(insert, {{"N", "*BDE*LANGUAGE"}, {"V", "3"}});
        const std::string select = "SELECT " + e.q("NAME") + ", " + e.q("C_VALUE") + " FROM " + e.session;
        EXPECT_EQ(rowsText(*e.a, select), "NAME|C_VALUE|\n*BDE*SERVER NAME|São Paulo 牛|\n") << i;
        EXPECT_EQ(rowsText(*e.b, select), "NAME|C_VALUE|\n*BDE*LANGUAGE|3|\n") << i;
        // The hand-over's delete consumes only the session's own rows.
        e.a->execute("DELETE FROM " + e.session + " WHERE " + e.q("NAME") + " LIKE '*BDE*%'", {});
        EXPECT_EQ(count(*e.a, e.session), "N|\n0|\n") << i;
        // The delete ran in a with a pattern that also matches b's row, so b still having one row
        // shows that a could not reach it.
        EXPECT_EQ(count(*e.b, e.session), "N|\n1|\n") << i;

        e.a->execute(e.grava, {});
        // No company was set in this session, and the count is the 1238 that company 0 gives in
        // the routines test.
        EXPECT_EQ(count(*e.a, e.inconsistencia), "N|\n1238|\n") << i;
        EXPECT_EQ(count(*e.b, e.inconsistencia), "N|\n0|\n") << i;
        e.b->execute(e.grava, {});
        // b fills its table and empties it again; a's 1238 rows must survive, which they would not
        // if clearing reached beyond the session.
        e.b->execute(e.zera, {});
        EXPECT_EQ(count(*e.a, e.inconsistencia), "N|\n1238|\n") << i;
        EXPECT_EQ(count(*e.b, e.inconsistencia), "N|\n0|\n") << i;
    }
    // A new session on the server starts empty, whatever the others hold.
    auto c = demo.connect();
    EXPECT_EQ(rowsText(*c, "SELECT COUNT(*) AS N FROM " + engines[1].inconsistencia), "N|\n0|\n");
}

// --- r206 demo-db URI --------------------------------------------------------------------------

testing::CliResult demoDb(const std::string& args)
{
    // With --empty the tables are made without rows, so any row found later was put there by the
    // test. The role's password is not an argument; the caller sets it in the environment.
    return testing::runCli("demo-db " + args + " --today 05/03/2025 --empty");
}

// Follows one database through four runs of the command: creation, refusal without --force,
// replacement with it, and refusal despite it. The open connection c inspects the result after
// each later run.
TEST(PgDemo, TheCommandReplacesOnlyWithForceAndOnlyItsOwnSchemas)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    // Set before the first run, as the command is given no password in its arguments.
    setenv(kRolePasswordVariable, testOptions().rolePassword.c_str(), 1);
    const std::string uri = testing::shellQuote(database.uri());
    auto r = demoDb(uri);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Created postgresql://"), std::string::npos) << r.out;
    auto c = pgdb::openServer(database.uri());
    c->execute(R"(CREATE SCHEMA "OUTRO_ESQUEMA")", {});
    c->execute(R"(CREATE TABLE "OUTRO_ESQUEMA"."NOTA" ("TEXTO" text))", {});
    c->execute(R"(INSERT INTO "OUTRO_ESQUEMA"."NOTA" VALUES ('fica aqui ção'))", {});
    // This row marks the old build: a count of 1 means that the demo was left alone, and 0 that it
    // was made anew.
    c->execute(R"(INSERT INTO "NORDA_FIS"."EMPRESA" ("CODIGO_EMPRESA", "RAZAO_SOCIAL") VALUES (99, 'Velha'))", {});

    r = demoDb(uri);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("já existe"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(rowsText(*c, R"(SELECT count(*) AS n FROM "NORDA_FIS"."EMPRESA")"), "N|\n1|\n");

    // The replacement must remove the marked row but leave the foreign schema and its text
    // untouched.
    r = demoDb(uri + " --force");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rowsText(*c, R"(SELECT count(*) AS n FROM "NORDA_FIS"."EMPRESA")"), "N|\n0|\n");
    EXPECT_EQ(rowsText(*c, R"(SELECT "TEXTO" FROM "OUTRO_ESQUEMA"."NOTA")"), "TEXTO|\nfica aqui ção|\n");

    // A schema of the demo's names that demo-db did not make is never dropped.
    c->execute(R"(COMMENT ON SCHEMA "NORDA_PCP" IS 'do DBA')", {});
    // Changing the schema's comment is enough to make the command treat it as someone else's, so
    // even --force must refuse and name it.
    r = demoDb(uri + " --force");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("NORDA_PCP"), std::string::npos) << r.err;
    // All six schemas must still be there, not just the one with the changed comment: a refusal
    // may not leave the others dropped.
    EXPECT_EQ(rowsText(*c, R"(SELECT count(*) AS n FROM pg_namespace WHERE nspname LIKE 'NORDA%')"), "N|\n6|\n");
    EXPECT_EQ(rowsText(*c, R"(SELECT count(*) AS n FROM "NORDA_VEN"."ROMANEIO")"), "N|\n0|\n");
    unsetenv(kRolePasswordVariable);
}

// Interrupts a build from its own progress callback and expects the exception to reach the caller
// with no demo schema left behind.
TEST(PgDemo, AFailedBuildLeavesNothingOfItsSchemas)
{
    R206_PG_SERVER_OR_SKIP(server);
    PgDatabase database(server);
    DemoOptions options = testOptions();
    options.progress = [](double fraction) {
        // Throwing only past the halfway mark lets the build do real work first, so there is
        // something to undo.
        if (fraction > 0.5)
            throw Error("interrompido ção");
    };
    options.scale = 5000;
    EXPECT_THROW(createServerDemoDatabase(database.uri(), options), Error);
    auto c = pgdb::openServer(database.uri());
    // Read through a new connection, which sees only what was committed. A finished demo would
    // show six schemas here.
    EXPECT_EQ(rowsText(*c, R"(SELECT count(*) AS n FROM pg_namespace WHERE nspname LIKE 'NORDA%')"), "N|\n0|\n");
}

} // namespace
} // namespace r206::demohost
