// The spreadsheet export of a query's rows (100 000 rows × 12 columns: 4 texts, 5 numbers,
// 3 dates) against the baseline of writing the same rows as a CSV file, in the same run:
//
//   BM_Csv             baseline: header and rows as CSV (display texts, texts quoted);
//   BM_Xlsx/constant:1 the data workbook as the export writes it (rows flushed as written);
//   BM_Xlsx/constant:0 the same with every cell held in memory until the file is written.
//
// Each case runs in a child process, so `peak_MB` is that case's own peak resident size
// (the rows the query fetched included: the query keeps them for First()). `time_ratio` and
// `memory_ratio` divide by the CSV baseline's figures; `file_MB` is the size written.

#include "common/formatsettings.h"
#include "dbaccess/database.h"
#include "dbaccess/query.h"
#include "reportengine/displayformat.h"
#include "reportframework/exportdata.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace r206;

constexpr std::int64_t kRows = 100000;

// Rows made as they are fetched: a stand-in for a database that costs nothing to read.
class GeneratedCursor : public db::Cursor {
public:
    explicit GeneratedCursor(std::int64_t rows) : rows_(rows)
    {
        using db::ColumnType;
        const char* names[] = {"PRODUTO",      "LOTE",        "CODIGO", "REGIAO",     "CAIXAS",        "PESO_BRUTO",
                               "PESO_LIQUIDO", "TEMPERATURA", "SIF",    "DATA_ABATE", "DATA_PRODUCAO", "DATA_VALIDADE"};
        for (int i = 0; i < 12; ++i)
            columns_.push_back({names[i], i < 4 ? ColumnType::Text : i < 9 ? ColumnType::Number : ColumnType::Date});
    }
    const std::vector<db::Column>& columns() const override { return columns_; }
    bool fetch(std::vector<Variant>& row) override
    {
        if (next_ >= rows_)
            return false;
        const std::int64_t i = next_++;
        row.assign({Variant("Picanha bovina resfriada " + std::to_string(i % 97)),
                    Variant("L" + std::to_string(20250300 + i)), Variant("00" + std::to_string(i % 1000)),
                    Variant(i % 5 ? "Sudeste" : "Nordeste"), Variant(std::int64_t{i % 40 + 1}),
                    Variant(18.25 * static_cast<double>(i % 7 + 1)), Variant(17.5 * static_cast<double>(i % 7 + 1)),
                    Variant(-18.0 - static_cast<double>(i % 4)), Variant(std::int64_t{1234}),
                    Variant(DateTime(45000.0 + static_cast<double>(i % 30))),
                    i % 11 ? Variant(DateTime(45001.0 + static_cast<double>(i % 30))) : Variant(),
                    Variant(DateTime(45365.5 + static_cast<double>(i % 30)))});
        return true;
    }

private:
    std::int64_t rows_;
    std::int64_t next_ = 0;
    std::vector<db::Column> columns_;
};

class GeneratedConnection : public db::Connection {
public:
    std::unique_ptr<db::Cursor> open(std::string_view, const db::Bindings&) override
    {
        return std::make_unique<GeneratedCursor>(kRows);
    }
    std::int64_t execute(std::string_view, const db::Bindings&) override { return 0; }
};

fs::path scratch()
{
    static const fs::path dir = [] {
        std::random_device rd;
        auto d = fs::temp_directory_path() / ("r206-export-bench-" + std::to_string(rd()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

/// The baseline: the same rows, from the first, as CSV text.
void writeCsv(db::Query& query, const std::string& path)
{
    const report::DisplayFormatter formatter;
    std::ofstream out(path, std::ios::binary);
    query.First();
    for (std::size_t c = 0; c < query.FieldCount(); ++c)
        out << (c ? "," : "") << csvField(query.Fields(c).FieldName());
    out << "\r\n";
    for (; !query.Eof(); query.Next()) {
        for (std::size_t c = 0; c < query.FieldCount(); ++c)
            out << (c ? "," : "") << csvField(formatter.format(query.Fields(c).AsVariant(), {}));
        out << "\r\n";
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

struct Figures {
    double seconds = 0;
    double peakMB = 0;
    double fileMB = 0;
};

/// Runs `write` on a freshly opened query in a child process: its time (query included) and
/// its own peak resident size.
Figures measure(const std::function<void(db::Query&, const std::string&)>& write, const std::string& path)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        double seconds = -1;
        try {
            GeneratedConnection connection;
            db::Database database;
            database.setDatabaseName("Data_Base");
            database.setHandle(&connection);
            const auto start = std::chrono::steady_clock::now();
            db::Query query("Data_Base");
            query.SQL().add("select * from boxes");
            query.Open();
            write(query, path);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            query.Close();
            database.close();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        const ssize_t written = ::write(channel[1], &seconds, sizeof seconds);
        ::_exit(written == sizeof seconds && seconds >= 0 ? 0 : 1);
    }
    ::close(channel[1]);
    Figures f;
    const ssize_t got = ::read(channel[0], &f.seconds, sizeof f.seconds);
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (got != sizeof f.seconds || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the measured child failed");
    f.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    f.fileMB = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
    return f;
}

Figures csvFigures()
{
    static const Figures f = measure(writeCsv, (scratch() / "rows.csv").string());
    return f;
}

void report(benchmark::State& state, const Figures& f, const Figures& baseline)
{
    state.SetIterationTime(f.seconds);
    state.counters["rows"] = static_cast<double>(kRows);
    state.counters["peak_MB"] = f.peakMB;
    state.counters["file_MB"] = f.fileMB;
    state.counters["time_ratio"] = f.seconds / baseline.seconds;
    state.counters["memory_ratio"] = f.peakMB / baseline.peakMB;
}

void BM_Csv(benchmark::State& state)
{
    Figures f;
    for (auto _ : state)
        f = csvFigures();
    report(state, f, f);
}

void BM_Xlsx(benchmark::State& state)
{
    const bool constantMemory = state.range(0) != 0;
    const std::string path = (scratch() / (constantMemory ? "rows-constant.xlsx" : "rows-memory.xlsx")).string();
    Figures f;
    for (auto _ : state)
        f = measure(
            [constantMemory](db::Query& q, const std::string& p) {
                reportframework::writeDataWorkbook(q, p, {reportframework::kDataSheetName}, {},
                                                   FormatSettings::current(), {constantMemory});
            },
            path);
    report(state, f, csvFigures());
}

BENCHMARK(BM_Csv)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xlsx)->ArgName("constant")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    return 0;
}
