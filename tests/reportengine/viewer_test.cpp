/*
 * Runs report viewers in real windows and checks the pages they hold, their status text and their
 * signals. Printing a report whose device type is Screen hands the run to the attached viewer,
 * which builds the first page within the call and the others from the event loop. A test must
 * therefore let events run, or ask for the last page, before it relies on the page count. Pages
 * already built are kept, so moving among them reads no more rows. The last tests cover a report
 * destroyed before its viewer and a data source that fails halfway.
 */
#include "fixtures.h"

#include "common/errors.h"
#include "reportengine/render.h"
#include "reportengine/viewer.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace r206;
using namespace r206::report;
using namespace r206::report::test;

namespace {

// Member order matters: destruction runs backwards, so the viewer goes before the report it was
// given as a raw pointer, and the report before its source.
struct ViewerFixture : ::testing::Test {
    std::unique_ptr<MemoryDataSource> source = makeRows(4, 10, 25); // 1000 rows
    std::unique_ptr<Report> report = twoGroupReport(source.get());
    ReportViewer viewer;
    int generations = 0;

    void SetUp() override
    {
        // Counts runs, which lets the tests tell a new generation from a move among kept pages.
        report->setBeforePrint([this] { ++generations; });
        viewer.resize(800, 600);
        viewer.show();
        // Lets the show and resize events take effect before the viewer gets its report.
        QCoreApplication::processEvents();
        viewer.setReport(report.get());
        report->setDeviceType("Screen");
    }
};

TEST_F(ViewerFixture, FirstPageShowsAtOnceAndTheRestFollows)
{
    // The spies are attached before printing, so the signal for the first page is counted too.
    QSignalSpy pages(&viewer, &ReportViewer::pageChanged);
    QSignalSpy status(&viewer, &ReportViewer::statusChanged);
    report->printToDevices();
    EXPECT_EQ(generations, 1);
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    ASSERT_NE(viewer.currentPage(), nullptr);
    EXPECT_FALSE(viewer.generationComplete());
    // Fewer than 50 of the 1000 rows have been read, which shows that the call returned without
    // generating the whole report.
    EXPECT_LT(source->position(), 50u);
    EXPECT_EQ(pages.count(), 1);
    EXPECT_TRUE(viewer.status().contains("gerando")) << viewer.status().toStdString();
    // The event loop generates the rest in the background.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.generationComplete(), 30000);
    EXPECT_EQ(viewer.status(), QString("Página 1 de %1").arg(viewer.pageCount()));
    EXPECT_GT(status.count(), 1);
    EXPECT_EQ(generations, 1);
}

TEST_F(ViewerFixture, NavigatesAndReportsEveryPageChange)
{
    report->printToDevices();
    // Attached after printing, so the first page's own signal stays out of the count of nine
    // below.
    QSignalSpy pages(&viewer, &ReportViewer::pageChanged);
    viewer.nextPage();
    EXPECT_EQ(viewer.absolutePageNo(), 2);
    viewer.priorPage();
    viewer.priorPage(); // stays on the first page
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    // Has to generate all remaining pages before it returns; no events are processed between this
    // call and the check.
    viewer.lastPage();
    EXPECT_TRUE(viewer.generationComplete());
    const int last = viewer.pageCount();
    EXPECT_EQ(viewer.absolutePageNo(), last);
    viewer.nextPage();
    EXPECT_EQ(viewer.absolutePageNo(), last);
    viewer.gotoPage(5);
    EXPECT_EQ(viewer.absolutePageNo(), 5);
    EXPECT_EQ(viewer.currentPage()->number, 5);
    // Numbers out of range are clamped: 100000 goes to the last page and 0 to the first.
    viewer.gotoPage(100000);
    EXPECT_EQ(viewer.absolutePageNo(), last);
    viewer.gotoPage(0);
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    viewer.firstPage();
    EXPECT_EQ(pages.count(), 9); // one per call, a page that does not change included
    EXPECT_EQ(generations, 1);   // pages are kept: going back generates nothing
}

TEST_F(ViewerFixture, ZoomSettings)
{
    report->printToDevices();
    viewer.setDeadSpace(30);
    viewer.setZoomSetting(ReportViewer::zsPageWidth);
    QWidget* page = viewer.scrollBox()->widget();
    const int viewport = viewer.scrollBox()->viewport()->width();
    // The page widget includes the dead space, so sheet and margins together fill the viewport.
    EXPECT_NEAR(page->width(), viewport, 2);
    viewer.setZoomSetting(ReportViewer::zsWholePage);
    EXPECT_LE(page->height(), viewer.scrollBox()->viewport()->height() + 1);
    viewer.setZoomPercentage(100);
    EXPECT_EQ(viewer.zoomSetting(), ReportViewer::zsPercentage);
    EXPECT_EQ(viewer.zoomPercentage(), 100);
    const int at100 = page->width();
    viewer.setZoomPercentage(150);
    EXPECT_EQ(viewer.zoomPercentage(), 150);
    // The dead space, 30 pixels on each side, does not scale, so 60 is taken off before comparing.
    // A widget 860 wide at 100 % holds a sheet of 800; at 150 % the sheet is 1200 and the widget
    // 1260.
    EXPECT_NEAR(page->width() - 60, (at100 - 60) * 1.5, 2);
    viewer.setZoomSetting(ReportViewer::zs100Percent);
    EXPECT_EQ(page->width(), at100);
    // At 400 % the page is larger than the window: the scroll box scrolls over it.
    viewer.setZoomPercentage(400);
    // The scroll bars get their new ranges when pending events are handled.
    QCoreApplication::processEvents();
    EXPECT_GT(viewer.scrollBox()->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(viewer.scrollBox()->verticalScrollBar()->maximum(), 0);
}

TEST_F(ViewerFixture, DrawsThePageOnItsBackground)
{
    report->printToDevices();
    viewer.setZoomSetting(ReportViewer::zsWholePage);
    QCoreApplication::processEvents();
    QWidget* page = viewer.scrollBox()->widget();
    const QImage shot = page->grab().toImage();
    const QColor background = viewer.palette().color(QPalette::Dark);
    EXPECT_EQ(shot.pixel(5, 5), background.rgb()); // the dead space around the page
    // Inside the sheet: the page colour and, in the region bar (13 to 19 mm down), grey.
    const double s = (page->height() - 60) / 80.0; // pixels per millimetre
    EXPECT_EQ(shot.pixel(30 + static_cast<int>(2 * s), 30 + static_cast<int>(2 * s)),
              viewer.palette().color(QPalette::Base).rgb());
    EXPECT_EQ(shot.pixel(30 + static_cast<int>(80 * s), 30 + static_cast<int>(16 * s)), qRgb(212, 212, 212));
}

TEST_F(ViewerFixture, RegeneratingRunsTheReportAgain)
{
    report->printToDevices();
    // Starts over while the first run is still unfinished, and counts as a second run.
    report->printToDevices();
    EXPECT_EQ(generations, 2);
    // Printing elsewhere while the viewer still generates lets it finish first, so both
    // walk the rows from the start.
    const auto pages = report->generatePages();
    EXPECT_TRUE(viewer.generationComplete());
    EXPECT_EQ(static_cast<int>(pages.size()), viewer.pageCount());
    EXPECT_EQ(generations, 3);
}

TEST(Viewer, OutlivesOrLosesItsReport)
{
    auto source = makeRows(1, 1, 3);
    ReportViewer viewer;
    {
        auto report = twoGroupReport(source.get());
        viewer.setReport(report.get());
        report->printToDevices();
        EXPECT_EQ(viewer.absolutePageNo(), 1);
    }
    // The inner scope has destroyed the report. The viewer must have dropped its pointer and its
    // pages by now, or the calls below would reach freed memory.
    EXPECT_EQ(viewer.report(), nullptr);
    EXPECT_EQ(viewer.currentPage(), nullptr);
    viewer.nextPage(); // nothing to show, nothing to fail
}

} // namespace

namespace {

/// Rows whose reading fails once, at one row (a transient fault of the data source).
class FailingSource : public MemoryDataSource {
public:
    FailingSource(const MemoryDataSource& rows, std::size_t failAt) : MemoryDataSource(rows), failAt_(failAt) {}
    void next() override
    {
        ++moves;
        // With failAt 400 this throws when the position is 399, before the base class moves, so
        // the position stays where it was. The flag is set first, so a second attempt would
        // succeed; a viewer that retried would show up in the move count.
        if (position() + 1 == failAt_ && !failed_) {
            failed_ = true;
            throw Error("Falha de leitura na linha " + std::to_string(failAt_));
        }
        MemoryDataSource::next();
    }
    int moves = 0;

private:
    std::size_t failAt_;
    bool failed_ = false;
};

TEST(ViewerFailure, GenerationStopsKeepsItsPagesAndPrintsThem)
{
    const auto rows = makeRows(4, 10, 25);
    FailingSource source(*rows, 400);
    auto report = twoGroupReport(&source);
    report->setDeviceType("Screen");
    ReportViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    std::vector<std::string> errors;
    // The handler receives an exception_ptr, which has to be rethrown to read its message.
    viewer.setErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            errors.emplace_back(x.what());
        }
    });
    viewer.setReport(report.get());
    report->printToDevices();
    // The failure happens in background generation, so the test runs the event loop until the
    // viewer reports it.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.generationFailed(), 30000);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Falha de leitura na linha 400");
    const int pages = viewer.pageCount();
    ASSERT_GT(pages, 1);
    EXPECT_FALSE(viewer.status().contains(QStringLiteral("gerando"))) << viewer.status().toStdString();
    EXPECT_TRUE(viewer.status().contains(QStringLiteral("interrompida"))) << viewer.status().toStdString();

    // Navigating never drives the broken generator again.
    const int moves = source.moves;
    viewer.lastPage();
    // A page past the end stays on the last page held instead of asking the generator for more.
    viewer.gotoPage(pages + 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(source.moves, moves);
    EXPECT_EQ(viewer.pageCount(), pages);
    EXPECT_EQ(viewer.absolutePageNo(), pages);
    // arg() replaces both %1 markers with the same number, as in "Página 7 de 7", since the viewer
    // stands on the last page it holds.
    EXPECT_EQ(viewer.status(),
              QStringLiteral("Página %1 de %1 - geração interrompida: Falha de leitura na linha 400").arg(pages));
    EXPECT_EQ(errors.size(), 1u);

    // What was generated prints as it is.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report->layout());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("partial.pdf"));
    // Returns the number of pages printed. The unchanged move count after it shows that printing
    // reads no rows.
    EXPECT_EQ(viewer.printHeldPages(printer), pages);
    EXPECT_EQ(source.moves, moves);
}

} // namespace
