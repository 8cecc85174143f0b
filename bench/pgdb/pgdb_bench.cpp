// Reading rows from a PostgreSQL server through the driver: rows a second and the process's
// peak memory, which stays flat however many rows stream past (single-row mode).
//
//   export R206_BENCH_PG_URI='postgresql:///postgres?host=/tmp/r206pg.XXXX'
//   build/release/bench/pgdb/pgdb_bench --benchmark_filter=ServerScan
//
// Without R206_BENCH_PG_URI the benchmark says so and measures nothing.

#include "dbapi/embedded.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

namespace {

void BM_ServerScan(benchmark::State& state)
{
    const char* uri = std::getenv("R206_BENCH_PG_URI");
    if (!uri || !*uri) {
        state.SkipWithError("R206_BENCH_PG_URI names no server");
        return;
    }
    auto connection = r206::dbapi::openUri(uri);
    const auto rows = state.range(0);
    // The report's row has numbers, texts with accents and dates: so has this one.
    const std::string sql = "select g as caixa, g * 0.001 as peso, 'Coxão mole lote ' || g as produto, "
                            "timestamp '2025-03-05 00:00:00' + g * interval '1 second' as producao "
                            "from generate_series(1, :n) g";
    std::int64_t read = 0;
    for (auto _ : state) {
        auto cursor = connection->open(sql, {{"n", static_cast<std::int64_t>(rows)}});
        std::vector<r206::Variant> row;
        while (cursor->fetch(row))
            ++read;
        benchmark::DoNotOptimize(row);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ServerScan)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
