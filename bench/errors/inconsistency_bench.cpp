// The accounting inconsistency report on the demo database, company 12 (1234 pending
// documents). Three figures, each measured in the same run:
//
//   BM_OrdinaryTable   baseline: the rows recorded into an ordinary table of the same columns
//                      and index, read back with the report's statement, and deleted;
//   BM_SessionTable    the same work on the session-private table through the accounting
//                      package's record and clear routines; `ratio` = its time / the baseline's;
//   BM_PrintedList     the printed list's pages generated from the open rows (what the print
//                      button does before drawing); `ratio` = its time / BM_SessionTable's.

#include "common/formatsettings.h"
#include "dbaccess/database.h"
#include "dbaccess/query.h"
#include "demohost/demodb.h"
#include "demohost/routines.h"
#include "demohost/samples.h"
#include "errors/inconsistencyrows.h"
#include "oradb/engine.h"
#include "reportengine/report.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace r206;

// The static local is filled by its lambda on the first call, so each later caller gets the same
// directory. The random suffix keeps separate runs of the program apart, and main removes the
// directory at the end.
fs::path scratchDir()
{
    static const fs::path dir = [] {
        std::random_device rd;
        auto d = fs::temp_directory_path() / ("r206-inconsistency-bench-" + std::to_string(rd()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Builds the demo database once and returns the path of its file. The first Session pays for the
// build in its constructor, ahead of the timed loops. The library may call a benchmark function
// several times while it looks for an iteration count, and the static keeps those calls from
// rebuilding the file. The local connection is closed before the path is handed out.
std::string database()
{
    static const std::string path = [] {
        demohost::registerHostRoutines();
        const auto file = (scratchDir() / "host.db").string();
        demohost::DemoOptions options;
        options.seed = 1;
        options.today = *DateTime::fromDate(2025, 3, 5);
        options.rolePassword = "bench";
        demohost::createDemoDatabase(file, options);
        auto c = oradb::openEngine(file);
        c->execute("CREATE TABLE NORDA_FIS.INCONSISTENCIA_COMUM (CODIGO_EMPRESA NUMBER(4), DATA DATE, "
                   "CHAVE NUMBER(10), ESPECIE VARCHAR2(40), DOCUMENTO VARCHAR2(40), DESCRICAO_ERRO VARCHAR2(4000))",
                   {});
        c->execute("CREATE INDEX NORDA_FIS.IX_INCONSISTENCIA_COMUM ON NORDA_FIS.INCONSISTENCIA_COMUM (DATA, ESPECIE)",
                   {});
        return file;
    }();
    return path;
}

// Mean seconds per iteration, under "ordinary" and "session", passed from one benchmark to a later
// one that divides by it. A repeated call of a benchmark overwrites its entry, so the last call's
// figure stands.
std::map<std::string, double>& averages()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Joins the report's lines into one text and puts the given table in place of the session table,
// so both benchmarks read with the same statement apart from that name.
std::string statement(const std::string& table)
{
    std::string sql;
    for (std::string line : errors::inconsistenciaLines()) {
        // The search is case-sensitive and replaces only the first occurrence in a line. A line
        // without the name passes through unchanged.
        if (const auto at = line.find("norda_fis.inconsistencia_contabilizacao"); at != std::string::npos)
            line.replace(at, std::string("norda_fis.inconsistencia_contabilizacao").size(), table);
        sql += line + "\n";
    }
    return sql;
}

/// A session of company 12, as the host's login leaves it, behind the alias "Data_Base".
struct Session {
    // Declared before the component so that it is destroyed after it: the component is given a
    // bare pointer to this connection, which the unique_ptr here goes on owning.
    std::unique_ptr<oradb::EngineConnection> connection = oradb::openEngine(database());
    db::Database component;
    Session()
    {
        connection->execute("BEGIN NORDA.SET_NLS_PARAMETERS; END;", {});
        // The same company number that BM_OrdinaryTable writes into its WHERE clause. Change both
        // together, or the two benchmarks no longer do the same work.
        connection->execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(12); END;", {});
        component.setDatabaseName("Data_Base");
        component.setHandle(connection.get());
    }
};

// Reads the cursor to its end, so the timings include fetching each row and not just opening the
// statement. One row vector is reused for all fetches.
std::size_t fetchAll(db::Connection& c, const std::string& sql)
{
    auto cursor = c.open(sql, {});
    std::size_t rows = 0;
    for (std::vector<Variant> row; cursor->fetch(row);)
        ++rows;
    return rows;
}

void BM_OrdinaryTable(benchmark::State& state)
{
    Session s;
    const std::string select = statement("norda_fis.inconsistencia_comum");
    std::size_t rows = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.connection->execute(
            "INSERT INTO NORDA_FIS.INCONSISTENCIA_COMUM SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, "
            "DOCUMENTO, DESCRICAO_ERRO FROM NORDA_FIS.CONTABILIZACAO_PENDENTE WHERE CODIGO_EMPRESA = 12",
            {});
        rows = fetchAll(*s.connection, select);
        // Empties the table inside the timed part, as the session benchmark does. Without it the
        // second iteration would find 1234 rows already there and read from 2468.
        s.connection->execute("DELETE NORDA_FIS.INCONSISTENCIA_COMUM", {});
        const double t = seconds(start);
        state.SetIterationTime(t);
        total += t;
    }
    averages()["ordinary"] = total / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_SessionTable(benchmark::State& state)
{
    Session s;
    const std::string select = statement("norda_fis.inconsistencia_contabilizacao");
    std::size_t rows = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Recording, reading and clearing must all go through this one connection, because the
        // table's rows are private to the session.
        s.connection->execute("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;", {});
        rows = fetchAll(*s.connection, select);
        s.connection->execute("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                              "NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
                              {});
        const double t = seconds(start);
        state.SetIterationTime(t);
        total += t;
    }
    averages()["session"] = total / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    // Without the baseline, for instance when a filter selects this benchmark alone, the ratio is
    // left out. Indexing the map directly would insert a zero and divide by it.
    if (averages().count("ordinary"))
        state.counters["ratio"] = averages()["session"] / averages()["ordinary"];
}

// Rows are recorded and the query opened once, before the loop, so the time covers page generation
// alone. Each iteration generates the pages again from the same open query. The session comes
// first among the locals because the query and the pipeline depend on it and must be destroyed
// before it.
void BM_PrintedList(benchmark::State& state)
{
    Session s;
    s.connection->execute("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;", {});
    // The alias is the one the Session gave its component, which is how the query reaches that
    // connection.
    db::Query query("Data_Base");
    for (const auto& line : errors::inconsistenciaLines())
        query.SQL().add(line);
    query.Open();
    errors::QueryPipeline pipeline(query);
    auto report = report::Report::load(QStringLiteral(":/errors/layouts/relatorio_inconsistencia.json"));
    report->setDataSource(&pipeline);
    report->label("pplbEmpresa").setCaption("TRES RIOS ALIMENTOS LTDA");
    report->label("pplbPeriodo").setCaption("05/03/2025 a 05/03/2025");
    std::size_t pages = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pages = report->generatePages().size();
        const double t = seconds(start);
        state.SetIterationTime(t);
        total += t;
    }
    const double average = total / static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(pages);
    if (averages().count("session"))
        state.counters["ratio"] = average / averages()["session"];
}

// The order of these three lines matters: benchmarks run as registered, the second divides by the
// first's average and the third by the second's.
BENCHMARK(BM_OrdinaryTable)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionTable)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintedList)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform when constructed. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    r206::FormatSettings::current() = r206::FormatSettings::brazilian();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so leftover files do not
    // change the exit status. If no benchmark ran, this call creates the directory and then
    // removes it.
    fs::remove_all(scratchDir(), ec);
    return 0;
}
