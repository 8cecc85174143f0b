// Creating the demo database with a large --scale manifest, against a baseline measured in
// the same run: bare SQLite writing the same number of box and lot rows (one transaction,
// prepared statements, journal off, no indexes). The figures to read are `ratio` (creation
// time / baseline time) and `file_MB`.

#include "demohost/demodb.h"
#if R206_DEMOHOST_HAS_SERVER
#include "demohost/serverdb.h"
#endif

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name)
{
    std::random_device rd;
    auto dir = fs::temp_directory_path() / ("r206-demohost-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    return dir / name;
}

/// Bare SQLite: `rows` rows of the box table's shape and `rows` rows of the lot table's.
double baselineSeconds(const fs::path& file, std::int64_t rows)
{
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                 "CREATE TABLE box (id INTEGER PRIMARY KEY, item INTEGER, product INTEGER, weight REAL);"
                 "CREATE TABLE lot (id INTEGER PRIMARY KEY, box INTEGER, a INTEGER, b INTEGER, c INTEGER,"
                 " d INTEGER, e INTEGER, f INTEGER, g REAL, h REAL, i REAL, j REAL, k REAL, l REAL, m TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* box = nullptr;
    sqlite3_stmt* lot = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO box VALUES (?,?,?,?)", -1, &box, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO lot VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &lot, nullptr);
    for (std::int64_t r = 1; r <= rows; ++r) {
        sqlite3_bind_int64(box, 1, r);
        sqlite3_bind_int64(box, 2, r / 20);
        sqlite3_bind_int64(box, 3, r % 88);
        sqlite3_bind_double(box, 4, 12.5 + static_cast<double>(r % 100) / 10.0);
        sqlite3_step(box);
        sqlite3_reset(box);
        sqlite3_bind_int64(lot, 1, r);
        sqlite3_bind_int64(lot, 2, r);
        for (int c = 3; c <= 8; ++c)
            sqlite3_bind_int64(lot, c, r % (c * 7));
        for (int c = 9; c <= 14; ++c)
            sqlite3_bind_double(lot, c, 45000.0 + static_cast<double>(r % 60));
        sqlite3_bind_text(lot, 15, "CSI-1020", -1, SQLITE_STATIC);
        sqlite3_step(lot);
        sqlite3_reset(lot);
    }
    sqlite3_finalize(box);
    sqlite3_finalize(lot);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CreateDemoDatabase(benchmark::State& state)
{
    const std::int64_t scale = state.range(0);
    const fs::path file = scratch("demo.db");
    double baseline = 0, created = 0;
    std::uintmax_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        fs::remove(file.parent_path() / "baseline.db");
        baseline += baselineSeconds(file.parent_path() / "baseline.db", scale);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        r206::demohost::DemoOptions options;
        options.scale = scale;
        options.seed = 1;
        options.today = *r206::DateTime::fromDate(2025, 3, 5);
        options.rolePassword = "bench";
        r206::demohost::createDemoDatabase(file.string(), options);
        created += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        size = fs::file_size(file);
    }
    state.counters["ratio"] = created / baseline;
    state.counters["baseline_s"] = baseline / static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
    state.counters["boxes/s"] = benchmark::Counter(static_cast<double>(scale),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(file.parent_path());
}
BENCHMARK(BM_CreateDemoDatabase)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

#if R206_DEMOHOST_HAS_SERVER
// The same demo on a PostgreSQL server (`r206 demo-db postgresql://…`), whole: schemas,
// routines, COPY of every row, keys, indexes, statistics, commit. Goal: 1 000 000 boxes in
// under 60 s (`goal_s`). The server is the one R206_BENCH_PG_URI names (its password from
// libpq's usual places); the role's password from R206_ROLE_PASSWORD, else "bench".
void BM_CreateServerDemo(benchmark::State& state)
{
    const char* uri = std::getenv("R206_BENCH_PG_URI");
    if (!uri || !*uri) {
        state.SkipWithError("R206_BENCH_PG_URI names no server");
        return;
    }
    const char* password = std::getenv("R206_ROLE_PASSWORD");
    r206::demohost::DemoOptions options;
    options.scale = state.range(0);
    options.seed = 1;
    options.today = *r206::DateTime::fromDate(2025, 3, 5);
    options.rolePassword = password && *password ? password : "bench";
    options.force = true;
    for (auto _ : state)
        r206::demohost::createServerDemoDatabase(uri, options);
    state.counters["goal_s"] = 60;
    state.counters["boxes/s"] = benchmark::Counter(static_cast<double>(options.scale),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CreateServerDemo)->Arg(1000000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
#endif

} // namespace

BENCHMARK_MAIN();
