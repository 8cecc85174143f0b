// Report engine throughput and latency on a two-group report shaped like the shipping
// report (A4, twelve bordered cells per row, a product bar per product):
//  - the whole report to PDF: pages per second, peak memory, and the PDF run's time as a
//    ratio of generating the same pages without drawing them (measured in the same run);
//  - the time until the viewer shows the first page, for 1 000 and 10 000 rows, and the
//    ratio between them (flat when generation is lazy);
//  - drawing pages on images at 150 dpi (what `r206 report --png` draws) and on the screen
//    at 100 %: the painter at device scale against the painter scaled to micrometres with
//    fonts of thousands of pixels (the way pages were drawn before, kept here only as the
//    baseline), both on the same pages in the same run.

#include "reportengine/archive.h"
#include "reportengine/memorydatasource.h"
#include "reportengine/render.h"
#include "reportengine/report.h"
#include "reportengine/viewer.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <ctime>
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
        source->addRow({Variant(1), Variant(product), Variant("PRODUTO " + std::to_string(product)),
                        Variant("SIF 1234"), Variant(DateTime(day - 3)), Variant(DateTime(day - 10)),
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
            rep->label("productLabel")
                .setCaption("Produto " + std::to_string(++n) + ": "
                            + source->fieldValue("DESCRICAO_PRODUTO").toString());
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

double statusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}

/// Runs `step` and returns how far the resident set grew above where it was, in MB: what
/// earlier steps freed is given back first, and the peak is reset (Linux: 5 written to
/// /proc/self/clear_refs).
template <class Step> double residentGrowthMb(Step step)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = statusMb("VmRSS:");
    step();
    return statusMb("VmHWM:") - before;
}

// An archive of the 10 000-row report written as PDF (`r206 view --pdf`) against the report
// written as PDF directly: each page is read as the PDF device takes it, so the archive's
// side should hold no more than generation does. Then an archive of pages whose records are
// far above any generated page (lines only, the smallest item: the most items a record can
// hold): one such page is held at a time, so the growth is about one page's, not the file's.
void BM_ArchivePdfMemory(benchmark::State& state)
{
    auto source = rows(10000);
    auto r = report(source.get());
    r->layout().output.allowArchive = true;
    QTemporaryDir dir;
    const QString raf = dir.filePath("bench.raf");
    const int pages = r->writeArchive(raf);
    const QString crafted = dir.filePath("large.raf");
    constexpr int kLargePages = 6, kLines = 600000; // 15.6 MB records
    {
        ArchiveWriter writer(crafted, "large");
        Page page;
        page.width = 210000;
        page.height = 297000;
        for (int i = 0; i < kLines; ++i)
            page.items.emplace_back(PageLine{i % 200000, 1000, i % 200000, 2000, Pen{}});
        for (int i = 1; i <= kLargePages; ++i) {
            page.number = i;
            writer.addPage(page);
        }
        writer.finish();
    }
    double report = 0, archive = 0, large = 0;
    for (auto _ : state) {
        report = residentGrowthMb([&] { r->writePdf(dir.filePath("report.pdf")); });
        archive = residentGrowthMb([&] {
            ArchiveReader reader(raf);
            writeArchivePdf(reader, dir.filePath("archive.pdf"));
        });
        large = residentGrowthMb([&] {
            ArchiveReader reader(crafted);
            writeArchivePdf(reader, dir.filePath("large.pdf"));
        });
    }
    state.counters["pages"] = pages;
    state.counters["report_pdf_rss_growth_MB"] = report;
    state.counters["archive_pdf_rss_growth_MB"] = archive;
    state.counters["large_pages_rss_growth_MB"] = large;
    state.counters["large_record_MB"] = kLines * 26 / 1e6;
}
BENCHMARK(BM_ArchivePdfMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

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

/// The baseline: the page drawn by a painter whose unit is one micrometre, each text laid
/// out and drawn by Qt in its box with a font whose pixel size is its size in micrometres.
void micrometrePainter(QPainter& painter, const Page& page)
{
    auto color = [](std::uint32_t c) {
        return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                      static_cast<int>(c & 0xFF));
    };
    auto pen = [&](const Pen& p) {
        if (!p.visible)
            return QPen(Qt::NoPen);
        QPen q(color(p.color));
        q.setWidthF(p.width);
        q.setJoinStyle(Qt::MiterJoin);
        q.setCapStyle(Qt::SquareCap);
        return q;
    };
    std::vector<std::pair<FontSpec, QFont>> fonts;
    auto fontFor = [&](const FontSpec& spec) -> const QFont& {
        for (const auto& [s, f] : fonts)
            if (s == spec)
                return f;
        return fonts.emplace_back(spec, toQFont(spec)).second;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem& item : page.items) {
        if (const auto* r = std::get_if<PageRect>(&item)) {
            painter.setPen(pen(r->pen));
            painter.setBrush(r->fill ? QBrush(color(*r->fill)) : QBrush(Qt::NoBrush));
            painter.drawRect(QRectF(r->x, r->y, r->width, r->height));
        } else if (const auto* l = std::get_if<PageLine>(&item)) {
            painter.setPen(pen(l->pen));
            painter.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
        } else if (const auto* t = std::get_if<PageText>(&item)) {
            painter.setFont(fontFor(t->font));
            painter.setPen(color(t->font.color));
            const Qt::Alignment align = t->alignment == HAlign::Center  ? Qt::AlignHCenter
                                        : t->alignment == HAlign::Right ? Qt::AlignRight
                                                                        : Qt::AlignLeft;
            const int flags = static_cast<int>(align) | Qt::AlignTop | Qt::TextSingleLine
                              | (t->clip ? 0 : Qt::TextDontClip);
            painter.drawText(QRectF(t->x, t->y, t->width, t->height), flags, t->text);
        }
    }
    painter.restore();
}

QImage blankImage(const Page& page, double dpi)
{
    const double scale = dpi / kUmPerInch;
    QImage image(static_cast<int>(std::lround(page.width * scale)), static_cast<int>(std::lround(page.height * scale)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    return image;
}

/// CPU seconds of this thread: the machine is shared, so its wall clock says as much about
/// the neighbours as about the code.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Draws every page once the old way and once the new, alternating page by page so both
/// see the same machine; returns the CPU seconds of each.
std::pair<double, double> drawBothWays(const std::vector<Page>& pages, double dpi)
{
    double micrometres = 0, device = 0;
    const double scale = dpi / kUmPerInch;
    for (const Page& page : pages) {
        QImage a = blankImage(page, dpi);
        const double t0 = threadSeconds();
        {
            QPainter painter(&a);
            painter.scale(scale, scale);
            micrometrePainter(painter, page);
        }
        const double t1 = threadSeconds();
        QImage b = blankImage(page, dpi);
        const double t2 = threadSeconds();
        {
            QPainter painter(&b);
            renderPage(painter, page, scale);
        }
        const double t3 = threadSeconds();
        benchmark::DoNotOptimize(a.constBits());
        benchmark::DoNotOptimize(b.constBits());
        micrometres += t1 - t0;
        device += t3 - t2;
    }
    return {micrometres, device};
}

// Pages of the shipping-report shape at 150 dpi (PNG) and 96 dpi (the screen at 100 %):
// whole pages, and their texts alone (what the two ways differ in).
void BM_DrawPagesDeviceScaleVsMicrometres(benchmark::State& state)
{
    const double dpi = static_cast<double>(state.range(0));
    auto source = rows(2000);
    auto r = report(source.get());
    const std::vector<Page> pages = r->generatePages();
    std::vector<Page> texts = pages;
    for (Page& page : texts)
        std::erase_if(page.items, [](const PageItem& item) { return !std::holds_alternative<PageText>(item); });
    double micrometres = 0, device = 0, textMicrometres = 0, textDevice = 0;
    drawBothWays(pages, dpi); // warm both: fonts loaded, glyph caches filled
    for (auto _ : state) {
        const auto [a, b] = drawBothWays(pages, dpi);
        const auto [c, d] = drawBothWays(texts, dpi);
        micrometres += a;
        device += b;
        textMicrometres += c;
        textDevice += d;
    }
    const double n = static_cast<double>(state.iterations() * pages.size());
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["ms_per_page_micrometres"] = micrometres / n * 1000.0;
    state.counters["ms_per_page_device_scale"] = device / n * 1000.0;
    state.counters["speedup"] = micrometres / device;
    state.counters["texts_speedup"] = textMicrometres / textDevice;
}
BENCHMARK(BM_DrawPagesDeviceScaleVsMicrometres)->Arg(150)->Arg(96)->Unit(benchmark::kMillisecond)->Iterations(5);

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
