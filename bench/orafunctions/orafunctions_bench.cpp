// Per-row cost of the ora_ functions over a table, each against the nearest SQLite built-in
// run in the same iteration. The "ratio" counter is ora_ time / built-in time.

#include "oradb/functions/sqlite_functions.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each benchmark hands compare() two queries over one shared in-memory table: a built-in
// expression and its ora_ counterpart. compare() gets the connection from database(), which fills
// the table on first use, outside the timed loop, then runs both queries in turn through run().
// Wrapping each expression in count() makes SQLite evaluate it for every row while returning a
// single row.
constexpr int kRows = 200000;

sqlite3* database()
{
    // Static and declared before the connection, so the pointer registered with the functions
    // stays valid as long as the connection is used.
    static r206::oradb::SessionState session;
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        r206::oradb::registerOracleFunctions(d, &session);
        // The recursion stops at x = kRows, giving exactly kRows rows; d advances one hour a row,
        // so 24 rows share a day.
        const std::string fill = "CREATE TABLE t(n INTEGER, r REAL, d REAL, s TEXT);"
                                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                                 + std::to_string(kRows)
                                 + ") INSERT INTO t SELECT x, x / 7.0, 40000 + x / 24.0, 'ação número ' || x FROM c;";
        char* error = nullptr;
        if (sqlite3_exec(d, fill.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", error);
            std::abort();
        }
        return d;
    }();
    return db;
}

double run(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
    // The clock starts after the prepare, so parsing and planning are not counted.
    const auto start = std::chrono::steady_clock::now();
    while (sqlite3_step(stmt) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
    const auto end = std::chrono::steady_clock::now();
    sqlite3_finalize(stmt);
    return std::chrono::duration<double>(end - start).count();
}

void compare(benchmark::State& state, const char* baseline, const char* oracle)
{
    sqlite3* db = database();
    double baseTime = 0;
    double oraTime = 0;
    for (auto _ : state) {
        baseTime += run(db, baseline);
        const double t = run(db, oracle);
        oraTime += t;
        // Only the ora_ time is reported as the iteration's time; the baseline shows up solely in
        // the ratio.
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = oraTime / baseTime;
    // Includes the table scan and count(): 0.02 s an iteration over 200000 rows gives 100 ns.
    state.counters["ns_per_row"] = oraTime * 1e9 / (static_cast<double>(state.iterations()) * kRows);
}

void BM_Upper(benchmark::State& state)
{
    // SQLite's own upper() folds ASCII only by default, so it leaves ç, ã and ú as they are.
    compare(state, "SELECT count(upper(s)) FROM t", "SELECT count(ora_upper(s)) FROM t");
}

void BM_Concat(benchmark::State& state)
{
    compare(state, "SELECT count(s || '/' || n) FROM t", "SELECT count(ora_concat(s, '/', n)) FROM t");
}

void BM_Substr(benchmark::State& state)
{
    compare(state, "SELECT count(substr(s, 3, 4)) FROM t", "SELECT count(ora_substr(s, 3, 4)) FROM t");
}

void BM_NumToChar(benchmark::State& state)
{
    // The leading blank stands where Oracle puts the sign: 42 gives ' 000042'.
    compare(state, "SELECT count(printf(' %06d', n)) FROM t", "SELECT count(ora_num_to_char(n, '000000')) FROM t");
}

void BM_NumToText(benchmark::State& state)
{
    compare(state, "SELECT count(CAST(r AS TEXT)) FROM t", "SELECT count(ora_num_to_text(r)) FROM t");
}

void BM_DateToText(benchmark::State& state)
{
    // 2415018.5 is the Julian day of 30/12/1899 at midnight, so d = 40000 becomes 06/07/2009.
    compare(state, "SELECT count(strftime('%d/%m/%Y', d + 2415018.5)) FROM t",
            "SELECT count(ora_date_to_text(d, 'DD/MM/YYYY')) FROM t");
}

void BM_TruncDate(benchmark::State& state)
{
    compare(state, "SELECT count(julianday(date(d + 2415018.5))) FROM t", "SELECT count(ora_trunc_date(d)) FROM t");
}

void BM_TextToDate(benchmark::State& state)
{
    // substr(s, 1, 0) adds no characters but ties the argument to the row, so SQLite cannot
    // compute julianday() once as a constant.
    compare(state, "SELECT count(julianday(substr(s, 1, 0) || '2024-03-05')) FROM t",
            "SELECT count(ora_text_to_date('05/03/2024', 'DD/MM/YYYY') + n) FROM t");
}

void BM_Div(benchmark::State& state)
{
    // Without * 1.0 SQLite would divide integers, and 5 / 3 would give 1.
    compare(state, "SELECT count(n * 1.0 / 3) FROM t", "SELECT count(ora_div(n, 3)) FROM t");
}

void BM_Like(benchmark::State& state)
{
    // GLOB is case-sensitive, unlike SQLite's default LIKE. It matches the 111111 rows whose
    // number starts with 1.
    compare(state, "SELECT count(*) FROM t WHERE s GLOB '*o 1*'", "SELECT count(*) FROM t WHERE ora_like(s, '%o 1%')");
}

} // namespace

// UseManualTime makes the library take the SetIterationTime value; otherwise the baseline query
// would be counted too.
BENCHMARK(BM_Upper)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Concat)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Substr)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumToChar)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumToText)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateToText)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TruncDate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToDate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Div)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Like)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
