// Report engine throughput and latency on a two-group report shaped like the shipping
// report (A4, twelve bordered cells per row, a product bar per product):
//  - the whole report to PDF: pages per second, peak memory, and the PDF run's time as a
//    ratio of generating the same pages without drawing them (measured in the same run);
//  - the time until the viewer shows the first page, for 1 000 and 10 000 rows, and the
//    ratio between them (flat when generation is lazy).

#include "reportengine/memorydatasource.h"
#include "reportengine/report.h"
#include "reportengine/viewer.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

using namespace r206;
using namespace r206::report;

namespace {

std::unique_ptr<MemoryDataSource> rows(int count)
{
    auto source = std::make_unique<MemoryDataSource>(std::vector<std::string>{
        "SEQUENCIAL_ROMANEIO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "ESTABELECIMENTO", "LOTE", "DATA_ABATE",
        "RASTREABILIDADE", "DATA_DESOSSA", "DATA_PRODUCAO", "DATA_CONGELAMENTO", "DATA_VALIDADE", "NUMERO_PECAS",
        "QUANTIDADE_CAIXA", "PESO_BRUTO", "PESO"});
    const double day = DateTime::fromDate(2025, 3, 5)->days();
    for (int i = 0; i < count; ++i) {
        const int product = 1000 + i / 20;
        source->addRow({Variant(1), Variant(product), Variant("PRODUTO " + std::to_string(product)), Variant("SIF 1234"),
                        Variant(DateTime(day - 3)), Variant(DateTime(day - 10)),
                        Variant("BR" + std::to_string(100000 + i)), Variant("05/03/2025"), Variant(DateTime(day - 2)),
                        Variant(DateTime(day - 1)), Variant(DateTime(day + 365)), Variant("NA"), Variant(i % 30 + 1),
                        Variant(20.5 + i % 7), Variant(19.75 + i % 7)});
    }
    return source;
}

std::unique_ptr<Report> report(MemoryDataSource* source)
{
    auto r = Report::load(QStringLiteral(":/bench/two_groups_a4.json"));
    r->setDataSource(source);
    int counter = 0;
    Band& bar = r->band("productBar");
    r->setBeforePrint([counter]() mutable { counter = 0; });
    bar.beforePrint = [rep = r.get(), source, &bar, n = 0]() mutable {
        if (!bar.reprinting())
            rep->label("productLabel").setCaption("Produto " + std::to_string(++n) + ": " +
                                                  source->fieldValue("DESCRICAO_PRODUTO").toString());
    };
    return r;
}

double peakRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_Pdf10000RowsTwoGroups(benchmark::State& state)
{
    auto source = rows(10000);
    auto r = report(source.get());
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.pdf");
    int pages = 0;
    double pdfTime = 0, generationTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pages = r->writePdf(path);
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        auto generator = r->newGeneration();
        int generated = 0;
        while (generator->nextPage())
            ++generated;
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(generated);
        state.ResumeTiming();
        pdfTime += seconds(t1 - t0);
        generationTime += seconds(t2 - t1);
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(pages * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["pdf_over_generation"] = pdfTime / generationTime;
}
BENCHMARK(BM_Pdf10000RowsTwoGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

double firstPageSeconds(ReportViewer& viewer, Report& r)
{
    const auto t0 = std::chrono::steady_clock::now();
    r.printToDevices();
    const bool shown = viewer.currentPage() != nullptr;
    const auto t1 = std::chrono::steady_clock::now();
    if (!shown)
        throw std::runtime_error("the viewer shows no page");
    return seconds(t1 - t0);
}

void BM_ViewerFirstPage(benchmark::State& state)
{
    auto source = rows(static_cast<int>(state.range(0)));
    auto r = report(source.get());
    r->setDeviceType(DeviceType::Screen);
    ReportViewer viewer;
    viewer.resize(1000, 800);
    viewer.setReport(r.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(firstPageSeconds(viewer, *r));
}
BENCHMARK(BM_ViewerFirstPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Both lengths in one run, so the ratio compares like with like.
void BM_ViewerFirstPageRatio(benchmark::State& state)
{
    auto shortSource = rows(1000);
    auto longSource = rows(10000);
    auto shortReport = report(shortSource.get());
    auto longReport = report(longSource.get());
    ReportViewer shortViewer, longViewer;
    shortViewer.setReport(shortReport.get());
    longViewer.setReport(longReport.get());
    double shortTime = 0, longTime = 0;
    for (auto _ : state) {
        shortTime += firstPageSeconds(shortViewer, *shortReport);
        longTime += firstPageSeconds(longViewer, *longReport);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_page_ms_1000"] = shortTime / n * 1000.0;
    state.counters["first_page_ms_10000"] = longTime / n * 1000.0;
    state.counters["ratio_10000_to_1000"] = longTime / shortTime;
}
BENCHMARK(BM_ViewerFirstPageRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
