// The report window's preview on the demo database's scale manifest (company 1, manifest
// 900000), 100 000 and 1 000 000 boxes, on the offscreen platform: the data set opened as the
// report window opens it (forward-only, rows read ahead on a second thread), the preview
// shown modally over the SIF layout, then its last page asked for (the Last page button).
// Per scale, one line:
//
//   first_row_s         from the click to the data set's first row (the query's sort);
//   first_page_s        from the first row to page 1 on screen (goal: at most 1.5 s);
//   last_page_s         from the first row to the last page on screen (every page generated
//                       and spilled to the page file);
//   read_back_ms        a page from the middle of the report shown again (read back from
//                       the page file);
//   peak_MB             the process's peak resident size over the run, reset before each
//                       scale (goal: under 150 MB at 1 000 000 boxes);
//   page_file_MB        the size of the page file the pages were spilled to;
//   print_s             every page printed from the preview to a PDF printer (the print
//                       dialog's path after its OK), each read back from the page file;
//   print_pages_held    the most pages alive at once while printing, beyond those the
//                       viewer held before (the report's pages are never gathered).
//
// R206_PREVIEW_PRINT=0 leaves printing out.
//
// The databases are made once per scale in a temporary folder, or taken from
// R206_BENCH_DB_DIR (files scale-100000.db, scale-1000000.db made by `r206 demo-db
// --scale N --today 05/03/2025`) when it is set. Arguments: the scales to run (default
// 100000 1000000). With R206_PREVIEW_COMPARE_ARCHIVE set to the archive `r206 report
// --archive` wrote of the same manifest, every page the preview holds is compared with it
// (read back from the page file), for one scale at a time.

#include "appframework/application.h"
#include "common/formatsettings.h"
#include "dbaccess/database.h"
#include "dbapi/embedded.h"
#include "demohost/demodb.h"
#include "demohost/samples.h"
#include "reportengine/archive.h"
#include "reportengine/generator.h"
#include "reportengine/pagemodel.h"
#include "reportengine/render.h"
#include "reportengine/viewer.h"
#include "reportframework/preview.h"
#include "reports/r206/reportset.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace r206;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

/// Starts the peak resident size again from the current size (Linux 4.0 and later).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// The peak resident size since the last reset, MB.
double peakMB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

fs::path scratchDir()
{
    static const fs::path dir = [] {
        std::random_device rd;
        auto d = fs::temp_directory_path() / ("r206-preview-bench-" + std::to_string(rd()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string database(std::int64_t scale)
{
    if (const char* dir = std::getenv("R206_BENCH_DB_DIR")) {
        const auto path = fs::path(dir) / ("scale-" + std::to_string(scale) + ".db");
        if (fs::exists(path))
            return path.string();
    }
    const auto path = scratchDir() / ("scale-" + std::to_string(scale) + ".db");
    demohost::DemoOptions options;
    options.scale = scale;
    options.seed = 1;
    options.today = *DateTime::fromDate(2025, 3, 5);
    options.rolePassword = "bench";
    demohost::createDemoDatabase(path.string(), options);
    return path.string();
}

struct Figures {
    double firstRow = 0, firstPage = -1, lastPage = -1, readBackMs = -1, peak = 0, pageFileMB = 0;
    int pages = 0;
    int compared = 0, differing = 0; ///< pages checked against an archive of the same report
    double printS = -1;
    int printed = 0;
    long printHeld = -1; ///< pages alive at once while printing, beyond those held before
};

bool printing()
{
    const char* print = std::getenv("R206_PREVIEW_PRINT");
    return !print || std::string(print) != "0";
}

Figures run(std::int64_t scale)
{
    const std::string path = database(scale);
    std::unique_ptr<db::Connection> connection = dbapi::openUri("sqlite:" + path);
    db::Database database;
    database.setDatabaseName("Data_Base");
    database.setHandle(connection.get());
    Figures f;
    {
        reports::TRelatorioEmbarqueRastreabilidade r;
        r.definirTitulos("1/2025", "05/03/2025", "BENCH");
        resetPeak();
        // As the report window does on a view click.
        r.Q_RelatorioEmbarque.UniDirectional = true;
        r.Q_RelatorioEmbarque.ReadAhead = true;
        const auto click = Clock::now();
        if (!r.abrir(1, static_cast<double>(demohost::kScaleManifest)))
            throw std::runtime_error("the scale manifest has no rows");
        f.firstRow = since(click);
        const auto firstRow = Clock::now();
        report::Report& layout = *r.RB_Relatorio;
        layout.setDeviceType(report::DeviceType::Screen);

        reportframework::TF_Preview preview;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (f.firstPage < 0) {
                if (preview.ppViewer1->currentPage())
                    f.firstPage = since(firstRow);
                return;
            }
            tick.stop();
            preview.SpeedButton6Click(preview.SpeedButton6);
            if (preview.ppViewer1->currentPage())
                f.lastPage = since(firstRow);
            f.pages = preview.ppViewer1->pageCount();
            const auto back = Clock::now();
            preview.ppViewer1->gotoPage(f.pages / 2);
            if (preview.ppViewer1->currentPage())
                f.readBackMs = since(back) * 1000.0;
            f.pageFileMB = static_cast<double>(QFileInfo(preview.ppViewer1->pageFilePath()).size()) / (1024.0 * 1024.0);
            // Every page read back against the archive `r206 report --archive` wrote.
            if (const char* archive = std::getenv("R206_PREVIEW_COMPARE_ARCHIVE"); archive && *archive) {
                report::ArchiveReader reader(QString::fromLocal8Bit(archive));
                while (const std::optional<report::Page> page = reader.next()) {
                    ++f.compared;
                    const std::shared_ptr<const report::Page> held = preview.ppViewer1->heldPage(f.compared);
                    if (!held || !(*held == *page)) {
                        if (f.differing++ == 0 && held) {
                            const auto a = held->texts(), b = page->texts();
                            for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
                                if (a[i] != b[i])
                                    std::fprintf(stderr, "page %d: '%s' / '%s'\n", f.compared, qPrintable(a[i]),
                                                 qPrintable(b[i]));
                            if (held->items.size() != page->items.size())
                                std::fprintf(stderr, "page %d: %zu / %zu items\n", f.compared, held->items.size(),
                                             page->items.size());
                        }
                    }
                }
            }
            // Printed as the print dialog's OK prints: every page, read back from the page file.
            if (printing()) {
                QPrinter printer(QPrinter::HighResolution);
                report::setUpPrinter(printer, layout.layout());
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QString::fromStdString((scratchDir() / "impresso.pdf").string()));
                report::PageTally::resetPeak();
                const long before = report::PageTally::live();
                const auto start = Clock::now();
                f.printed = preview.ppViewer1->printHeldPages(printer);
                f.printS = since(start);
                f.printHeld = report::PageTally::peak() - before;
                fs::remove(scratchDir() / "impresso.pdf");
            }
            preview.B_SairClick(preview.B_Sair);
        });
        tick.start();
        preview.Execute(&layout);
        f.peak = peakMB();
        r.Q_RelatorioEmbarque.Close();
    }
    database.close();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dbapi::initialize();
    // Numbers and dates in the user's locale, as the plug-in and `r206 report` take them.
    FormatSettings::current() = FormatSettings::fromLocale();
    std::vector<std::int64_t> scales;
    for (int i = 1; i < argc; ++i)
        scales.push_back(std::atoll(argv[i]));
    if (scales.empty())
        scales = {100000, 1000000};
    int status = 0;
    for (const std::int64_t scale : scales) {
        try {
            const Figures f = run(scale);
            std::printf(
                "preview %lld boxes: pages %d  first_row_s %.2f  first_page_s %.3f (goal <= 1.5, ratio %.2f)  "
                "last_page_s %.2f  read_back_ms %.1f  peak_MB %.1f (goal < 150, ratio %.2f)  page_file_MB %.1f\n",
                static_cast<long long>(scale), f.pages, f.firstRow, f.firstPage, f.firstPage / 1.5, f.lastPage,
                f.readBackMs, f.peak, f.peak / 150.0, f.pageFileMB);
            if (f.printS >= 0)
                std::printf("preview %lld boxes: print_s %.2f  sheets %d  print_pages_held %ld\n",
                            static_cast<long long>(scale), f.printS, f.printed, f.printHeld);
            if (f.compared > 0)
                std::printf("preview %lld boxes: %d pages compared with the archive, %d differ\n",
                            static_cast<long long>(scale), f.compared, f.differing);
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "preview %lld boxes: %s\n", static_cast<long long>(scale), e.what());
            status = 1;
        }
    }
    app::shutdownApplication();
    std::error_code ec;
    fs::remove_all(scratchDir(), ec);
    return status;
}
