// Feeds arbitrary text to the parser and the translator. Every rejected input must be a
// DatabaseError whose text starts with an Oracle code; every accepted SELECT or DML must
// translate into SQL that SQLite accepts. Anything else aborts.
#include "common/errors.h"
#include "oradb/engine.h"
#include "oradb/functions/sqlite_functions.h"
#include "oradb/parser.h"
#include "oradb/routines.h"
#include "oradb/translator.h"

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
