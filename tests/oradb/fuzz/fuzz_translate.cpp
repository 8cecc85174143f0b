// Feeds arbitrary text to the parser and the translator. Every rejected input must be a
// DatabaseError whose text starts with an Oracle code; every accepted SELECT or DML must
// translate into SQL that SQLite accepts. Anything else aborts.
//
// With R206_FUZZ_PG_URI (a libpq URI of a throw-away server; .ci/fuzz-pg starts one), every
// accepted statement is also translated for PostgreSQL, and the server must accept the
// translation: PREPARE parses and analyses it without running it.
#include "common/errors.h"
#include "oradb/engine.h"
#include "oradb/functions/sqlite_functions.h"
#include "oradb/parser.h"
#include "oradb/routines.h"
#include "oradb/translator.h"
#include "pgdb/support.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace r206;

struct World {
    std::unique_ptr<oradb::EngineConnection> engine;
    sqlite3* db = nullptr;
    oradb::Catalog catalog;

    World()
    {
        oradb::registerRoutine({"NORDA.PKG.F", true, db::ColumnType::Number, 0, 2,
                                [](oradb::CallContext&, const std::vector<Variant>&) { return Variant(1); }});
        oradb::EngineOptions options;
        options.create = true;
        engine = oradb::openEngine(":memory:", options);
        engine->execute("CREATE TABLE NORDA.T (A NUMBER, B VARCHAR2(10), C DATE)", {});
        engine->execute("CREATE TABLE NORDA_VEN.U (A NUMBER, D VARCHAR2(10), E DATE)", {});
        engine->execute("CREATE TABLE V (X NUMBER, Y VARCHAR2(5))", {});
        engine->execute("CREATE TABLE W (K CHAR(4), P NUMBER(6,-2), S NUMBER(4,5))", {});
        // The engine's SQLite handle is not public: the translations are checked on a
        // second database with the same tables and the same functions.
        sqlite3_open(":memory:", &db);
        static oradb::SessionState session;
        oradb::registerOracleFunctions(db, &session);
        sqlite3_exec(db,
                     "CREATE TABLE \"NORDA.T\" (A NUMBER, B VARCHAR2(10), C DATE);"
                     "CREATE TABLE \"NORDA_VEN.U\" (A NUMBER, D VARCHAR2(10), E DATE);"
                     "CREATE TABLE \"V\" (X NUMBER, Y VARCHAR2(5));"
                     "CREATE TABLE \"W\" (K CHAR(4), P NUMBER(6,-2), S NUMBER(4,5));",
                     nullptr, nullptr, nullptr);
        sqlite3_create_function(
            db, "rt_NORDA_PKG_F_", -1, SQLITE_UTF8, nullptr,
            [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 1); }, nullptr, nullptr);
        catalog.load(db);
    }
};

/// The PostgreSQL server of the check, with the same tables and the support schema.
struct Server {
    PGconn* conn = nullptr;
    oradb::Catalog catalog;

    Server()
    {
        const char* uri = std::getenv("R206_FUZZ_PG_URI");
        if (!uri || !*uri)
            return;
        conn = PQconnectdb(uri);
        if (PQstatus(conn) != CONNECTION_OK) {
            std::fprintf(stderr, "no server at R206_FUZZ_PG_URI: %s\n", PQerrorMessage(conn));
            std::abort();
        }
        std::vector<std::string> setup = pgdb::supportStatements();
        for (const char* s :
             {"DROP SCHEMA IF EXISTS \"NORDA\" CASCADE", "DROP SCHEMA IF EXISTS \"NORDA_VEN\" CASCADE",
              "DROP TABLE IF EXISTS \"V\", \"W\"", "CREATE SCHEMA \"NORDA\"", "CREATE SCHEMA \"NORDA_VEN\"",
              "CREATE TABLE \"NORDA\".\"T\" (\"A\" numeric, \"B\" varchar(10), \"C\" timestamp(0))",
              "CREATE TABLE \"NORDA_VEN\".\"U\" (\"A\" numeric, \"D\" varchar(10), \"E\" timestamp(0))",
              "CREATE TABLE \"V\" (\"X\" numeric, \"Y\" varchar(5))",
              "CREATE TABLE \"W\" (\"K\" char(4), \"P\" numeric(6,-2), \"S\" numeric(4,5))",
              "SET search_path = \"$user\", public, r206_support, pg_catalog"})
            setup.emplace_back(s);
        // The routine NORDA.PKG.F of 0 to 2 arguments of any type.
        const char* types[] = {"numeric", "text", "timestamp"};
        std::vector<std::string> signatures = {""};
        for (const char* t1 : types) {
            signatures.emplace_back(t1);
            for (const char* t2 : types)
                signatures.push_back(std::string(t1) + ", " + t2);
        }
        for (const auto& sig : signatures)
            setup.push_back("CREATE FUNCTION \"NORDA\".\"PKG.F\"(" + sig
                            + ") RETURNS numeric LANGUAGE sql AS 'SELECT 1'");
        for (const auto& s : setup) {
            PGresult* r = PQexec(conn, s.c_str());
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "server setup failed: %s\n  %s\n", PQerrorMessage(conn), s.c_str());
                std::abort();
            }
            PQclear(r);
        }
        const auto table = [](const char* name, std::vector<oradb::CatalogColumn> cols) {
            return oradb::CatalogTable{name, std::move(cols)};
        };
        oradb::CatalogColumn k{"K", oradb::Ty::Text};
        k.maxLength = 4;
        k.blankPadded = true;
        oradb::CatalogColumn p{"P", oradb::Ty::Number};
        p.precision = 6;
        p.scale = -2;
        oradb::CatalogColumn sc{"S", oradb::Ty::Number};
        sc.precision = 4;
        sc.scale = 5;
        oradb::CatalogColumn b{"B", oradb::Ty::Text}, d{"D", oradb::Ty::Text}, y{"Y", oradb::Ty::Text};
        b.maxLength = d.maxLength = 10;
        y.maxLength = 5;
        catalog.add(table("NORDA.T", {{"A", oradb::Ty::Number}, b, {"C", oradb::Ty::Date}}));
        catalog.add(table("NORDA_VEN.U", {{"A", oradb::Ty::Number}, d, {"E", oradb::Ty::Date}}));
        catalog.add(table("V", {{"X", oradb::Ty::Number}, y}));
        catalog.add(table("W", {k, p, sc}));
    }

    /// The server must accept the PostgreSQL translation of an accepted statement.
    void check(const std::string& sql, const oradb::ast::Statement& st, oradb::TranslateContext ctx)
    {
        if (!conn)
            return;
        ctx.catalog = &catalog;
        ctx.dialect = oradb::Dialect::PostgreSQL;
        oradb::Translation t;
        try {
            using K = oradb::ast::StatementKind;
            t = st.kind == K::Select ? oradb::translateQuery(*st.query, ctx) : oradb::translateDml(st, ctx);
        } catch (const DatabaseError& e) {
            // Refusals come before either dialect is written: the same for both.
            std::fprintf(stderr, "refused for the server only: %s\n  input: %s\n", e.what(), sql.c_str());
            std::abort();
        }
        PGresult* r = PQexec(conn, ("PREPARE r206_check AS " + t.sql).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const char* field = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const std::string state = field ? field : ""; // the field lives in the result
        const std::string error = ok ? "" : PQerrorMessage(conn);
        PQclear(r);
        if (ok) {
            PQclear(PQexec(conn, "DEALLOCATE r206_check"));
            return;
        }
        // Deeper than the server's stack takes (54001) or than its parser's limits (54000,
        // 54023: too many arguments): the engine refuses such statements as too deep too.
        if (state == "54001" || state == "54000" || state == "54023")
            return;
        // A literal that is not UTF-8 (22021): the server refuses the statement's bytes as text
        // before it parses, whatever the translation; the driver answers it with an Oracle code.
        if (state == "22021")
            return;
        std::fprintf(stderr, "translation the server rejects: %s  input: %s\n  sql: %s\n", error.c_str(), sql.c_str(),
                     t.sql.c_str());
        std::abort();
    }
};

void checkOracleError(const DatabaseError& e)
{
    if (e.code() == 0) {
        std::fprintf(stderr, "error without an Oracle code: %s\n", e.what());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    static Server server;
    const std::string sql(reinterpret_cast<const char*>(data), size);
    try {
        auto st = oradb::parseStatement(sql);
        oradb::TranslateContext ctx;
        ctx.catalog = &world.catalog;
        ctx.user = "NORDA";
        ctx.sqlText = &sql;
        ctx.bindTypes = {{"1", oradb::Ty::Number}, {"N", oradb::Ty::Text}, {"D", oradb::Ty::Date}};
        oradb::Translation t;
        using K = oradb::ast::StatementKind;
        if (st->kind == K::Select)
            t = oradb::translateQuery(*st->query, ctx);
        else if (st->kind == K::Insert || st->kind == K::Update || st->kind == K::Delete)
            t = oradb::translateDml(*st, ctx);
        else
            return 0;
        sqlite3_stmt* prepared = nullptr;
        // Routines other than the one registered on the checking database are not resolvable.
        if (sqlite3_prepare_v2(world.db, t.sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(world.db);
            // Deeper or wider than SQLite takes: the engine must refuse it as too deep.
            if (msg == "parser stack overflow" || msg.rfind("Expression tree is too large", 0) == 0
                || msg.rfind("too many terms in compound SELECT", 0) == 0
                || msg.rfind("at most 64 tables in a join", 0) == 0) {
                std::string engineError;
                int engineCode = 0;
                try {
                    world.engine->open(sql,
                                       {{"1", Variant(1)}, {"N", Variant("x")}, {"D", Variant(DateTime(45000.0))}});
                } catch (const DatabaseError& e) {
                    engineError = e.what();
                    engineCode = e.code();
                }
                if (engineCode != 3095 && engineCode != 942) {
                    std::fprintf(stderr, "too deep for SQLite, but the engine answered: %s\n  input: %s\n",
                                 engineError.c_str(), sql.c_str());
                    std::abort();
                }
                return 0;
            }
            if (msg.rfind("no such function: rt_", 0) != 0) {
                std::fprintf(stderr, "translation SQLite rejects: %s\n  input: %s\n  sql: %s\n", msg.c_str(),
                             sql.c_str(), t.sql.c_str());
                std::abort();
            }
        }
        sqlite3_finalize(prepared);
        server.check(sql, *st, ctx);
        // Run SELECTs through the engine too (tiny tables: bounded cost).
        if (st->kind == K::Select && size < 400) {
            try {
                auto cursor = world.engine->open(
                    sql, {{"1", Variant(1)}, {"N", Variant("x")}, {"D", Variant(DateTime(45000.0))}});
                std::vector<Variant> row;
                for (int i = 0; i < 100 && cursor->fetch(row); ++i) {}
            } catch (const DatabaseError& e) {
                checkOracleError(e);
            }
        }
    } catch (const DatabaseError& e) {
        checkOracleError(e);
    }
    return 0;
}
