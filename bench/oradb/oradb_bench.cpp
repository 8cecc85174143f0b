// The engine against hand-written SQLite: a six-table report with (+) outer joins, grouping
// and ordering over 100 000 item rows, and the cost of translating one statement.
#include "common/errors.h"
#include "oradb/engine.h"
#include "oradb/functions/sqlite_functions.h"
#include "oradb/parser.h"
#include "oradb/translator.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace r206;

// Number of item rows. The fixture gives half of them a lot, so keep it even if the last item is
// to have one.
constexpr int kItems = 100000;

// The bind is compared with <=, and the fixture numbers its companies 1 to 10, so the value 10
// used by the benchmarks lets every order through. The final DATA_ABATE in ORDER BY is the
// truncated column's alias.
const char* const engineSql =
    "SELECT /*BENCH*/ E.NOME, P.CODIGO_EMPRESA, PR.DESCRICAO, LI.ORIGEM, TRUNC(L.DATA_ABATE) DATA_ABATE,\n"
    "       count(1) QUANTIDADE, SUM(I.PESO) PESO, SUM(L.TARA + I.PESO) PESO_BRUTO\n"
    "  FROM BENCH.EMPRESA E, BENCH.PEDIDO P, BENCH.ITEM I, BENCH.PRODUTO PR, BENCH.LINHA LI, BENCH.LOTE L\n"
    " WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "   AND I.ID_PEDIDO = P.ID_PEDIDO\n"
    "   AND PR.ID_PRODUTO = I.ID_PRODUTO\n"
    "   AND LI.ID_LINHA(+) = PR.ID_LINHA\n"
    "   AND I.ID_ITEM = L.ID_ITEM(+)\n"
    "   AND P.CODIGO_EMPRESA <= :EMPRESA\n"
    " GROUP BY E.NOME, P.CODIGO_EMPRESA, PR.DESCRICAO, LI.ORIGEM, TRUNC(L.DATA_ABATE)\n"
    " ORDER BY PR.DESCRICAO, DATA_ABATE DESC";

// The same report with explicit joins. GROUP BY and ORDER BY use column positions: 3 is the
// description, 5 the truncated date. The NULLS clauses are spelled out because SQLite treats nulls
// as the smallest values, while Oracle puts them last ascending and first descending. It calls
// ora_trunc_date, so it can be prepared only on a connection where the Oracle functions are
// registered.
const char* const sqliteSql =
    "SELECT E.NOME, P.CODIGO_EMPRESA, PR.DESCRICAO, LI.ORIGEM, ora_trunc_date(L.DATA_ABATE),\n"
    "       count(1), sum(I.PESO), sum(L.TARA + I.PESO)\n"
    "  FROM \"BENCH.EMPRESA\" E\n"
    "  JOIN \"BENCH.PEDIDO\" P ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "  JOIN \"BENCH.ITEM\" I ON I.ID_PEDIDO = P.ID_PEDIDO\n"
    "  JOIN \"BENCH.PRODUTO\" PR ON PR.ID_PRODUTO = I.ID_PRODUTO\n"
    "  LEFT JOIN \"BENCH.LINHA\" LI ON LI.ID_LINHA = PR.ID_LINHA\n"
    "  LEFT JOIN \"BENCH.LOTE\" L ON L.ID_ITEM = I.ID_ITEM\n"
    " WHERE P.CODIGO_EMPRESA <= ?1\n"
    " GROUP BY 1, 2, 3, 4, 5\n"
    " ORDER BY 3 ASC NULLS LAST, 5 DESC NULLS FIRST";

// Accepts the success codes of both prepare and step, so one helper serves both. Anything else
// becomes an exception carrying the connection's latest message.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DatabaseError(sqlite3_errmsg(db));
}

// Two connections to one database file: the engine creates the tables, the raw SQLite handle fills
// them, and then each runs its own form of the report on the same rows. rawSession is passed by
// address to the registered functions, so it has to outlive the raw handle; the destructor closes
// that handle before the members go.
struct Fixture {
    std::filesystem::path path;
    std::unique_ptr<oradb::EngineConnection> engine;
    sqlite3* raw = nullptr;
    oradb::SessionState rawSession;

    Fixture()
    {
        path = std::filesystem::temp_directory_path() / "oradb_bench.db";
        // A file left by an interrupted run would still contain the tables that are created below.
        std::filesystem::remove(path);
        oradb::EngineOptions options;
        options.create = true;
        engine = oradb::openEngine(path.string(), options);
        const char* ddl[] = {
            "CREATE TABLE BENCH.EMPRESA (CODIGO_EMPRESA NUMBER PRIMARY KEY, NOME VARCHAR2(60))",
            "CREATE TABLE BENCH.PEDIDO (ID_PEDIDO NUMBER PRIMARY KEY, CODIGO_EMPRESA NUMBER, DATA DATE)",
            "CREATE TABLE BENCH.ITEM (ID_ITEM NUMBER PRIMARY KEY, ID_PEDIDO NUMBER, ID_PRODUTO NUMBER, PESO "
            "NUMBER(12,3))",
            "CREATE TABLE BENCH.PRODUTO (ID_PRODUTO NUMBER PRIMARY KEY, DESCRICAO VARCHAR2(60), ID_LINHA NUMBER)",
            "CREATE TABLE BENCH.LINHA (ID_LINHA NUMBER PRIMARY KEY, ORIGEM VARCHAR2(1))",
            "CREATE TABLE BENCH.LOTE (ID_ITEM NUMBER PRIMARY KEY, DATA_ABATE DATE, TARA NUMBER)",
            "CREATE INDEX BENCH.PEDIDO_EMPRESA ON BENCH.PEDIDO (CODIGO_EMPRESA)",
            "CREATE INDEX BENCH.ITEM_PEDIDO ON BENCH.ITEM (ID_PEDIDO)",
        };
        // The tables are made through the engine, which stores BENCH.EMPRESA as a single SQLite
        // table with a dot in its name. This is why the raw statements put schema and table
        // together inside one pair of quotes.
        for (const char* s : ddl)
            engine->execute(s, {});

        // Opened without the create flag, so the engine must have made the file first.
        check(sqlite3_open_v2(path.string().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), raw);
        oradb::registerOracleFunctions(raw, &rawSession);
        // One transaction around all the inserts; otherwise SQLite would commit each row
        // separately and filling the tables would take far longer.
        check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), raw);
        // The fixed seed gives the same items on each run, which keeps figures from different runs
        // comparable.
        std::mt19937 rng(42);
        // Prepares the statement once, then runs it for i from 1 to count, with fill binding the
        // values of row i. A reset keeps the old bindings, so fill must set each parameter every
        // time.
        auto insert = [&](const char* sql, auto&& fill, int count) {
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(raw, sql, -1, &st, nullptr), raw);
            for (int i = 1; i <= count; ++i) {
                fill(st, i);
                check(sqlite3_step(st), raw);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        };
        insert(
            "INSERT INTO \"BENCH.EMPRESA\" VALUES (?, ?)",
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i);
                // TRANSIENT makes SQLite copy the text, because the temporary string is gone
                // before the step. The literals bound for BENCH.LINHA live for the whole program
                // and need no copy.
                sqlite3_bind_text(st, 2, ("Empresa " + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
            },
            10);
        insert(
            "INSERT INTO \"BENCH.LINHA\" VALUES (?, ?)",
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i);
                sqlite3_bind_text(st, 2, i % 3 ? "B" : "M", -1, SQLITE_STATIC);
            },
            20);
        insert(
            "INSERT INTO \"BENCH.PRODUTO\" VALUES (?, ?, ?)",
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i);
                // 500 products share 97 descriptions, so grouping by description merges some of
                // them: products 1 and 98 are both "Produto 1".
                sqlite3_bind_text(st, 2, ("Produto " + std::to_string(i % 97)).c_str(), -1, SQLITE_TRANSIENT);
                // That leaves one product in five, 100 of the 500, without a line.
                sqlite3_bind_int(st, 3, i % 25); // lines 21..24 and 0 do not exist: outer join
            },
            500);
        insert(
            "INSERT INTO \"BENCH.PEDIDO\" VALUES (?, ?, ?)",
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i);
                // Spreads the orders evenly over companies 1 to 10, 2000 each: order 9 goes to
                // company 10 and order 10 to company 1.
                sqlite3_bind_int(st, 2, 1 + i % 10);
                sqlite3_bind_double(st, 3, 45000 + i % 365);
            },
            20000);
        insert(
            "INSERT INTO \"BENCH.ITEM\" VALUES (?, ?, ?, ?)",
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i);
                // The ranges match the row counts inserted above, 20000 orders and 500 products,
                // so the inner joins drop no item.
                sqlite3_bind_int(st, 2, 1 + static_cast<int>(rng() % 20000));
                sqlite3_bind_int(st, 3, 1 + static_cast<int>(rng() % 500));
                sqlite3_bind_double(st, 4, 5 + (rng() % 2000) / 100.0);
            },
            kItems);
        insert(
            "INSERT INTO \"BENCH.LOTE\" VALUES (?, ?, ?)",
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, i * 2); // every other item has a lot
                // The quarter of a day gives the truncation something to remove: 45003.25 becomes
                // 45003. There are 30 distinct days in all.
                sqlite3_bind_double(st, 2, 45000 + (i % 30) + 0.25);
                sqlite3_bind_double(st, 3, 0.5);
            },
            kItems / 2);
        // ANALYZE runs after the tables are full, so the statistics it stores for the query
        // planner describe the real row counts.
        check(sqlite3_exec(raw, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), raw);
    }

    // Both connections are closed before the file is removed.
    ~Fixture()
    {
        engine.reset();
        sqlite3_close(raw);
        std::filesystem::remove(path);
    }

    // The bind is passed by name without its colon. Rows are fetched to the end, and their number
    // lets BM_ReportRatio compare the two sides.
    std::size_t runEngine(double empresa)
    {
        auto cursor = engine->open(engineSql, {{"EMPRESA", Variant(empresa)}});
        std::vector<Variant> row;
        std::size_t n = 0;
        while (cursor->fetch(row))
            ++n;
        return n;
    }

    // The statement is prepared and finalized on each call, so SQLite's own compile time is part
    // of the hand-written figure.
    std::size_t runSqlite(double empresa)
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(raw, sqliteSql, -1, &st, nullptr), raw);
        sqlite3_bind_double(st, 1, empresa);
        std::size_t n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // read the values as the engine's cursor does
            for (int i = 0; i < 8; ++i)
                benchmark::DoNotOptimize(sqlite3_column_type(st, i) == SQLITE_TEXT
                                             ? static_cast<const void*>(sqlite3_column_text(st, i))
                                             : nullptr);
            ++n;
        }
        sqlite3_finalize(st);
        return n;
    }
};

// Built on first use and shared by the benchmarks that call it. They take the reference before
// their loops, so filling the tables is not timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ReportThroughEngine(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.runEngine(10));
}
BENCHMARK(BM_ReportThroughEngine)->Unit(benchmark::kMillisecond);

void BM_ReportHandWrittenSqlite(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.runSqlite(10));
}
BENCHMARK(BM_ReportHandWrittenSqlite)->Unit(benchmark::kMillisecond);

// Both in the same loop: the ratio engine / hand-written SQLite (target: at most 1.2).
void BM_ReportRatio(benchmark::State& state)
{
    // Running the two forms alternately exposes both to the same changes in machine load. The
    // times are summed over the iterations and divided once at the end: 1.2 s against 1.0 s gives
    // 1.2.
    auto& f = fixture();
    using Clock = std::chrono::steady_clock;
    double engine = 0, sqlite = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        rows = f.runEngine(10);
        auto t1 = Clock::now();
        std::size_t rawRows = f.runSqlite(10);
        auto t2 = Clock::now();
        // Compares the number of rows only, not their values.
        if (rows != rawRows)
            state.SkipWithError("the two statements disagree");
        engine += std::chrono::duration<double>(t1 - t0).count();
        sqlite += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["ratio"] = sqlite > 0 ? engine / sqlite : 0;
}
BENCHMARK(BM_ReportRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

// Parsing and translating the statement (what a cache miss costs).
void BM_TranslateStatement(benchmark::State& state)
{
    auto& f = fixture();
    // The catalog is read from the database once, outside the loop, so the figure leaves that cost
    // out. The context keeps pointers to the catalog and to the SQL text, and both must stay alive
    // while it is used.
    oradb::Catalog catalog;
    catalog.load(f.raw);
    oradb::TranslateContext ctx;
    ctx.catalog = &catalog;
    ctx.user = "NORDA";
    // No value is bound here, so the bind's type has to be given by hand.
    ctx.bindTypes["EMPRESA"] = oradb::Ty::Number;
    const std::string sql = engineSql;
    ctx.sqlText = &sql;
    for (auto _ : state) {
        auto st = oradb::parseStatement(sql);
        benchmark::DoNotOptimize(oradb::translateQuery(*st->query, ctx));
    }
}
BENCHMARK(BM_TranslateStatement)->Unit(benchmark::kMicrosecond);

// A cached statement run many times: a one-row lookup by key.
void BM_CachedLookup(benchmark::State& state)
{
    auto& f = fixture();
    // The key runs through 1 to 500 and wraps round, so each lookup finds a product. Only the
    // bound value changes while the statement text stays the same, which lets the cached statement
    // be used again.
    int key = 0;
    for (auto _ : state) {
        auto cursor = f.engine->open("SELECT DESCRICAO FROM BENCH.PRODUTO WHERE ID_PRODUTO = :1",
                                     {{"1", Variant(1 + key++ % 500)}});
        std::vector<Variant> row;
        benchmark::DoNotOptimize(cursor->fetch(row));
    }
}
BENCHMARK(BM_CachedLookup)->Unit(benchmark::kMicrosecond);

// A statement of n WITH names whose query reads the first and the last, run on a database of
// its own (parse, translate, prepare, one row). Finding a name costs the same however many
// there are, so 100 000 names take about ten times as long as 10 000: the ratio counter.
std::string withStatement(int n, int run)
{
    // The run number makes each text different, so a statement kept from an earlier run cannot be
    // reused. With n = 3 the names are q1, q2 and q3, the query reads q1 and q3, and the single
    // row holds 1 + 3 = 4.
    std::string sql = "WITH /*run " + std::to_string(run) + "*/ q1 AS (SELECT 1 n FROM DUAL)";
    for (int i = 2; i <= n; ++i)
        sql += ", q" + std::to_string(i) + " AS (SELECT " + std::to_string(i) + " n FROM DUAL)";
    return sql + " SELECT a.n + b.n FROM q1 a, q" + std::to_string(n) + " b";
}

void BM_WithNamesRatio(benchmark::State& state)
{
    const auto path = std::filesystem::temp_directory_path()
                      / ("oradb_bench_with_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    oradb::EngineOptions options;
    options.create = true;
    auto engine = oradb::openEngine(path.string(), options);
    // Processor time of this process: the ratio holds on a busy machine too.
    int run = 0;
    // The text is built before the clock starts, so its length does not count. The time is taken
    // when the first row has arrived, before the cursor is destroyed.
    const auto seconds = [&](int n) {
        const std::string sql = withStatement(n, ++run);
        const std::clock_t t0 = std::clock();
        auto cursor = engine->open(sql, {});
        std::vector<Variant> row;
        if (!cursor->fetch(row))
            throw DatabaseError("no row");
        return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    };
    double small = 0, large = 0;
    for (auto _ : state) {
        small += seconds(10000);
        large += seconds(100000);
    }
    state.counters["10k_s"] = small / static_cast<double>(state.iterations());
    state.counters["100k_s"] = large / static_cast<double>(state.iterations());
    // Both sums cover the same number of iterations, so their quotient equals that of the
    // averages: 0.2 s over 0.02 s gives 10. A clock too coarse to measure the small statement
    // yields 0 instead of a division by zero.
    state.counters["ratio"] = small > 0 ? large / small : 0;
    // The engine has to let go of the file before it is removed.
    engine.reset();
    std::filesystem::remove(path);
}
BENCHMARK(BM_WithNamesRatio)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
