// Report R206 on the demo database's scale manifest (company 1, manifest 900000) with 100 000
// and 1 000 000 boxes. Every figure that compares two things measures both in the same run,
// in turn, kRounds times, and quotes medians (of the times, and of the ratios pair by pair):
//
//   BM_DataSetQuery Q_RelatorioEmbarque through the access layer and the Oracle-dialect
//                   engine, every row fetched (`query_s`), against
//                   - the bare scan (`scan_s`): bare SQLite reading every box of the manifest
//                     with its entry lot (the rows the data set starts from), no grouping, no
//                     functions; `vs_scan` = query / scan, `vs_scan_goal` beside it;
//                   - the floor (`floor_s`): what SQLite alone needs for the same rows: the
//                     statement as the Oracle-dialect translator hands it to SQLite, every call
//                     of the engine's functions replaced by SQLite's built-in expression that
//                     tells the same rows apart (its grouping key kept), on a bare connection;
//                     the benchmark fails when the floor's rows are not the query's;
//                     `vs_floor` = query / floor, `vs_floor_goal` beside it; `cpu_vs_floor`
//                     the same in processor time;
//                   `first_row` = the time until the query's first row exists / its whole time;
//   BM_BranchesFloor the floor of the union of the statement's two branches alone, before
//                   grouping and order; `vs_scan` = it / the bare scan;
//   BM_FirstPage    what the preview (and `r206 report --png` of page 1) waits for: the data
//                   set opened, page 1 generated and drawn at 150 dpi; `ratio` = its time /
//                   the whole data set query's (compare `first_row`: the first page follows
//                   the first rows at once, the sort before them is the query's);
//   BM_ReportPdf    what `r206 report --pdf` does: the data set opened forward-only and the
//                   SIF layout written to a PDF file as the rows come; `ratio` = its time /
//                   the data set query's; `pages`, `peak_MB` (`goal_MB` beside it:
//                   under 150 at 1 000 000 boxes).
//
// Google Benchmark as Debian ships it (libbenchmark1debian) prints "Library was built as
// DEBUG": the library itself is compiled without NDEBUG (CMake build type "None"); it changes
// nothing here, where every figure is timed by hand (UseManualTime) around code this project
// builds with -O3 -DNDEBUG.
//
// The whole-process comparison with the ReportLab peer is bench/r206/peer_benchmark.sh.
//
// `peak_MB` is the process's peak resident size after the benchmark (it never goes down, so
// run one benchmark at a time with --benchmark_filter for the figure of each).
// The databases are created once per scale in a temporary folder, or taken from
// R206_BENCH_DB_DIR (files scale-100000.db, scale-1000000.db made by `r206 demo-db
// --scale N --today 05/03/2025`) when it is set.

#include "common/formatsettings.h"
#include "dbaccess/database.h"
#include "dbapi/embedded.h"
#include "demohost/demodb.h"
#include "demohost/samples.h"
#include "oradb/functions/sqlite_functions.h"
#include "oradb/parser.h"
#include "oradb/translator.h"
#include "reportengine/render.h"
#include "reports/r206/reportset.h"
#include "reports/r206/statements.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace r206;

double peakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

fs::path scratchDir()
{
    static const fs::path dir = [] {
        std::random_device rd;
        auto d = fs::temp_directory_path() / ("r206-report-bench-" + std::to_string(rd()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

/// The demo database with `scale` boxes on the scale manifest.
std::string database(std::int64_t scale)
{
    static std::map<std::int64_t, std::string> made;
    if (auto it = made.find(scale); it != made.end())
        return it->second;
    if (const char* dir = std::getenv("R206_BENCH_DB_DIR")) {
        const auto path = fs::path(dir) / ("scale-" + std::to_string(scale) + ".db");
        if (fs::exists(path))
            return made[scale] = path.string();
    }
    const auto path = scratchDir() / ("scale-" + std::to_string(scale) + ".db");
    demohost::DemoOptions options;
    options.scale = scale;
    options.seed = 1;
    options.today = *DateTime::fromDate(2025, 3, 5);
    options.rolePassword = "bench";
    demohost::createDemoDatabase(path.string(), options);
    return made[scale] = path.string();
}

/// The access layer attached to the database, as the host attaches its connection.
class Session {
public:
    explicit Session(const std::string& path) : connection_(dbapi::openUri("sqlite:" + path))
    {
        database_.setDatabaseName("Data_Base");
        database_.setHandle(connection_.get());
    }
    ~Session() { database_.close(); }

private:
    std::unique_ptr<db::Connection> connection_;
    db::Database database_;
};

std::map<std::int64_t, double>& queries()
{
    static std::map<std::int64_t, double> q;
    return q;
}

constexpr int kRounds = 5; ///< rounds of each benchmark that compares: medians of kRounds pairs

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// One timed run: wall and processor seconds, the rows read, when the first row existed.
struct Run {
    double wall = 0, cpu = 0, firstRow = 0;
    std::int64_t rows = 0;
};

/// Steps a statement to its end, reading its second column as the report's consumer would
/// read a weight; returns the rows.
std::int64_t stepAll(sqlite3_stmt* st)
{
    std::int64_t rows = 0;
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_double(st, 1);
        ++rows;
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

Run boxScan(const std::string& path)
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT IL.ID_ITEM_PEDIDO_LOTE, IL.PESO, L.TARA_TOTAL, L.DATA_ABATE, L.ID_RASTREIO_ORIGEM "
        "FROM \"NORDA_VEN.PEDIDO\" P JOIN \"NORDA_VEN.ITEM_PEDIDO\" IP "
        "ON IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO JOIN \"NORDA_VEN.ITEM_PEDIDO_LOTE\" IL "
        "ON IL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO LEFT JOIN \"NORDA_PCP.LOTE_ENTRADA\" L "
        "ON L.ID_ITEM_PEDIDO_LOTE = IL.ID_ITEM_PEDIDO_LOTE WHERE P.SEQUENCIAL_ROMANEIO = 900000",
        -1, &st, nullptr);
    run.rows = stepAll(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    run.cpu = cpuSeconds() - cpuStart;
    run.wall = seconds(start);
    return run;
}

/// The data set's query through the access layer and the engine, every row fetched.
Run dataSetQuery()
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    reports::TRelatorioEmbarqueRastreabilidade r;
    r.abrir(1, static_cast<double>(demohost::kScaleManifest));
    run.firstRow = seconds(start);
    for (db::Query& q = r.Q_RelatorioEmbarque; !q.Eof(); q.Next())
        ++run.rows;
    run.wall = seconds(start);
    run.cpu = cpuSeconds() - cpuStart;
    return run;
}

// A date literal 'DD/MM/YYYY' as the engine stores dates (days since 30/12/1899), or "".
std::string dayNumber(const std::string& literal)
{
    unsigned d = 0, m = 0;
    int y = 0;
    if (literal.size() != 12 || std::sscanf(literal.c_str(), "'%2u/%2u/%4d'", &d, &m, &y) != 3)
        return "";
    using namespace std::chrono;
    const auto days = sys_days(year(y) / month(m) / day(d)) - sys_days(year(1899) / December / day(30));
    return std::to_string(days.count());
}

// SQLite's built-in expression for a call of one of the engine's functions (ora_…, rt_…; not
// the grouping key ora_sort_key), given its arguments already rewritten: one that tells the
// same rows apart, so that the grouping, and the rows, stay the query's. Texts joined with
// ||, a date's day (a date written with a day format, or truncated) as CAST(… AS INTEGER), a
// DECODE's match as CASE, and any other call as its arguments quoted and joined.
std::string builtinCall(const std::string& name, const std::vector<std::string>& args)
{
    std::string out;
    if (name == "ora_concat") {
        for (const auto& a : args)
            out += (out.empty() ? "" : " || ") + ("ifnull(" + a + ", '')");
        return "(" + out + ")";
    }
    if (name == "ora_trunc_date" || name == "ora_date_to_text")
        return "CAST(" + args.front() + " AS INTEGER)";
    if (name == "ora_num_to_char")
        return "(" + args.front() + ")";
    if (name == "ora_decode_match") {
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string day = dayNumber(args[i]);
            const std::string test = args[i] == "NULL" ? " IS NULL" : " = " + (day.empty() ? args[i] : day);
            out += " WHEN " + args.front() + test + " THEN " + std::to_string(i);
        }
        return "(CASE" + out + " END)";
    }
    for (const auto& a : args)
        out += (out.empty() ? "" : " || '|' || ") + ("quote(" + a + ")");
    return "(" + out + ")";
}

// The SQL with every call of the engine's own functions replaced by builtinCall's expression.
std::string withBuiltins(const std::string& sql)
{
    std::string out;
    std::size_t i = 0;
    while (i < sql.size()) {
        std::size_t end = i;
        while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_'))
            ++end;
        const std::string name = sql.substr(i, end - i);
        const bool ours = (name.rfind("ora_", 0) == 0 && name != "ora_sort_key") || name.rfind("rt_", 0) == 0;
        if (end == i || !ours || end >= sql.size() || sql[end] != '(') {
            if (end == i) {
                if (sql[i] == '\'') { // a literal, copied whole
                    std::size_t close = sql.find('\'', i + 1);
                    while (close + 1 < sql.size() && sql[close + 1] == '\'')
                        close = sql.find('\'', close + 2);
                    out += sql.substr(i, close + 1 - i);
                    i = close + 1;
                } else {
                    out += sql[i++];
                }
            } else {
                out += name;
                i = end;
            }
            continue;
        }
        std::vector<std::string> args(1);
        int depth = 1;
        bool quoted = false;
        std::size_t k = end + 1;
        for (; k < sql.size() && depth; ++k) {
            const char c = sql[k];
            if (c == '\'')
                quoted = !quoted;
            if (!quoted && c == '(')
                ++depth;
            if (!quoted && c == ')' && --depth == 0)
                break;
            if (!quoted && c == ',' && depth == 1)
                args.emplace_back();
            else
                args.back() += c;
        }
        for (auto& a : args) {
            a = withBuiltins(a);
            a.erase(0, a.find_first_not_of(' '));
        }
        out += builtinCall(name, args);
        i = k + 1;
    }
    return out;
}

/// Q_RelatorioEmbarque as translated for SQLite, without the engine's functions; `branches`:
/// only the union of its two branches.
std::string floorSql(sqlite3* db, bool branches)
{
    std::string oracle;
    for (const auto& line : reports::Q_RelatorioEmbarqueSQL())
        oracle += line + "\n";
    oradb::Catalog catalog;
    catalog.load(db);
    oradb::TranslateContext context;
    context.catalog = &catalog;
    context.user = "NORDA";
    context.sqlText = &oracle;
    context.bindTypes["CODIGO_EMPRESA"] = context.bindTypes["SEQUENCIAL_ROMANEIO"] = oradb::Ty::Number;
    const auto statement = oradb::parseStatement(oracle);
    const auto translation = oradb::translateQuery(*statement->query, context);
    std::string sql = withBuiltins(translation.sql);
    for (std::size_t p = translation.params.size(); p >= 1; --p) {
        const std::string slot = "?" + std::to_string(p);
        const std::string value = translation.params[p - 1] == "CODIGO_EMPRESA"
                                      ? "1"
                                      : std::to_string(demohost::kScaleManifest);
        for (auto at = sql.find(slot); at != std::string::npos; at = sql.find(slot, at))
            sql.replace(at, slot.size(), value);
    }
    if (std::getenv("R206_BENCH_SHOW_SQL"))
        std::fprintf(stderr, "%s\n%s\n", translation.sql.c_str(), sql.c_str());
    if (branches) {
        const auto from = sql.find(" FROM (");
        const auto end = sql.rfind(") AS s");
        sql = sql.substr(from + 7, end - from - 7);
    }
    return sql;
}

/// A bare SQLite connection to the database, with the engine's functions registered (the
/// floor keeps the grouping key ora_sort_key), and a floor statement prepared on it.
class Floor {
public:
    Floor(const std::string& path, bool branches)
    {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        oradb::registerOracleFunctions(db_, nullptr);
        sql_ = floorSql(db_, branches);
    }
    ~Floor() { sqlite3_close(db_); }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    /// One run; false (with SQLite's message) when the statement does not prepare.
    bool run(Run& out, std::string& error)
    {
        out = {};
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql_.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        out.rows = stepAll(st);
        sqlite3_finalize(st);
        out.wall = seconds(start);
        out.cpu = cpuSeconds() - cpuStart;
        return true;
    }

private:
    sqlite3* db_ = nullptr;
    std::string sql_;
};

void BM_DataSetQuery(benchmark::State& state)
{
    const auto path = database(state.range(0));
    Session session(path);
    Floor floor(path, false);
    std::vector<double> scanS, floorS, queryS, vsScan, vsFloor, cpuVsFloor, firstRow;
    Run scan, bare, query;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            scan = boxScan(path);
            std::string error;
            if (!floor.run(bare, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            query = dataSetQuery();
            scanS.push_back(scan.wall);
            floorS.push_back(bare.wall);
            queryS.push_back(query.wall);
            vsScan.push_back(query.wall / scan.wall);
            vsFloor.push_back(query.wall / bare.wall);
            cpuVsFloor.push_back(query.cpu / bare.cpu);
            firstRow.push_back(query.firstRow / query.wall);
        }
        state.SetIterationTime(median(queryS));
    }
    if (bare.rows != query.rows) {
        const std::string error = "the floor returns " + std::to_string(bare.rows) + " rows, the query "
                                  + std::to_string(query.rows);
        state.SkipWithError(error.c_str());
        return;
    }
    queries()[state.range(0)] = median(queryS);
    state.counters["rows"] = static_cast<double>(query.rows);
    state.counters["scan_s"] = median(scanS);
    state.counters["floor_s"] = median(floorS);
    state.counters["query_s"] = median(queryS);
    state.counters["vs_scan"] = median(vsScan);
    state.counters["vs_scan_goal"] = 5;
    state.counters["vs_floor"] = median(vsFloor);
    state.counters["vs_floor_goal"] = 1.3;
    state.counters["cpu_vs_floor"] = median(cpuVsFloor);
    state.counters["first_row"] = median(firstRow);
    state.counters["peak_MB"] = peakMB();
}

void BM_BranchesFloor(benchmark::State& state)
{
    const auto path = database(state.range(0));
    Floor floor(path, true);
    std::vector<double> branchesS, vsScan;
    Run scan, bare;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            scan = boxScan(path);
            std::string error;
            if (!floor.run(bare, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            branchesS.push_back(bare.wall);
            vsScan.push_back(bare.wall / scan.wall);
        }
        state.SetIterationTime(median(branchesS));
    }
    state.counters["rows"] = static_cast<double>(bare.rows);
    state.counters["vs_scan"] = median(vsScan);
}

void BM_FirstPage(benchmark::State& state)
{
    const auto path = database(state.range(0));
    Session session(path);
    reports::TRelatorioEmbarqueRastreabilidade r;
    r.definirTitulos("1/2025", "05/03/2025", "BENCH");
    double last = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        r.abrir(1, static_cast<double>(demohost::kScaleManifest));
        auto generation = r.RB_Relatorio->newGeneration();
        const auto page = generation->nextPage();
        const QImage image = report::renderPageToImage(*page, 150.0);
        benchmark::DoNotOptimize(image.width());
        last = seconds(start);
        state.SetIterationTime(last);
        r.Q_RelatorioEmbarque.Close();
    }
    if (queries().count(state.range(0)))
        state.counters["ratio"] = last / queries()[state.range(0)];
}

void BM_ReportPdf(benchmark::State& state)
{
    const auto path = database(state.range(0));
    Session session(path);
    reports::TRelatorioEmbarqueRastreabilidade r;
    r.Q_RelatorioEmbarque.UniDirectional = true;
    r.definirTitulos("1/2025", "05/03/2025", "BENCH");
    const QString pdf = QString::fromStdString((scratchDir() / "r.pdf").string());
    int pages = 0;
    double last = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        r.abrir(1, static_cast<double>(demohost::kScaleManifest));
        pages = r.RB_Relatorio->writePdf(pdf);
        last = seconds(start);
        state.SetIterationTime(last);
    }
    state.counters["pages"] = pages;
    if (queries().count(state.range(0)))
        state.counters["ratio"] = last / queries()[state.range(0)];
    state.counters["peak_MB"] = peakMB();
    state.counters["goal_MB"] = 150;
    state.counters["pdf_MB"] = static_cast<double>(fs::file_size(pdf.toStdString())) / (1024.0 * 1024.0);
}

BENCHMARK(BM_DataSetQuery)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BranchesFloor)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FirstPage)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReportPdf)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    r206::dbapi::initialize(); // the engine's SQLite settings, before the bare scan starts SQLite
    r206::FormatSettings::current() = r206::FormatSettings::brazilian();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratchDir(), ec);
    return 0;
}
