// Paper for the printer: the standard size a layout stands for, how a page fits other paper,
// the default output file a layout proposes, and what the print dialog offers.

#include "fixtures.h"

#include "reportengine/paper.h"
#include "reportengine/render.h"
#include "reportengine/report.h"

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

using namespace r206::report;
using namespace r206::report::test;

namespace {

struct SizeCase {
    double width, height;
    QPageSize::PageSizeId expected;
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.width << "x" << c.height;
}

class StandardPaper : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StandardPaper, NearestStandardSizeWithinAMillimetre)
{
    const auto& c = GetParam();
    const QPageSize size = standardPageSize(QSizeF(c.width, c.height));
    EXPECT_EQ(size.id(), c.expected) << c.width << " x " << c.height;
    if (c.expected == QPageSize::Custom) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        EXPECT_NEAR(mm.width(), std::min(c.width, c.height), 0.01);
        EXPECT_NEAR(mm.height(), std::max(c.width, c.height), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardPaper,
                         ::testing::Values(SizeCase{210.079, 297.127, QPageSize::A4},   // the report layouts
                                           SizeCase{297.127, 210.079, QPageSize::A4},   // landscape
                                           SizeCase{210.9, 296.2, QPageSize::A4},
                                           SizeCase{215.9, 279.4, QPageSize::Letter},
                                           SizeCase{211.5, 297.0, QPageSize::Custom},   // 1.5 mm off
                                           SizeCase{100.0, 80.0, QPageSize::Custom}));

TEST(PageFit, OwnPaperPrintsAsIs)
{
    const PageFit fit = fitPage(QSizeF(210.079, 297.127), QSizeF(210.0, 297.0), QRectF(5, 5, 200, 287));
    EXPECT_EQ(fit.scale, 1.0);
    EXPECT_EQ(fit.offsetMm, QPointF(0, 0));
}

TEST(PageFit, OtherPaperShrinksIntoThePrintableAreaCentred)
{
    // A4 on US Letter with 5 mm unprintable edges: the height limits.
    const QRectF printable(5, 5, 205.9, 269.4);
    const PageFit fit = fitPage(QSizeF(210.079, 297.127), QSizeF(215.9, 279.4), printable);
    EXPECT_NEAR(fit.scale, 269.4 / 297.127, 1e-9);
    EXPECT_NEAR(fit.offsetMm.y(), 5.0, 1e-9);
    EXPECT_NEAR(fit.offsetMm.x() * 2 + 210.079 * fit.scale, 215.9, 1e-9) << "centred across";
}

TEST(PageFit, LargerPaperIsNotEnlarged)
{
    const PageFit fit = fitPage(QSizeF(210.079, 297.127), QSizeF(297.0, 420.0), QRectF(0, 0, 297, 420));
    EXPECT_EQ(fit.scale, 1.0);
    EXPECT_NEAR(fit.offsetMm.x(), (297 - 210.079) / 2, 1e-9);
    EXPECT_NEAR(fit.offsetMm.y(), (420 - 297.127) / 2, 1e-9);
}

TEST(LayoutOutputPath, DocumentsFolderAndSlashes)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = layoutOutputPath("($MyDocuments)\\Report.pdf");
    EXPECT_EQ(path, QDir::cleanPath((documents.isEmpty() ? QDir::homePath() : documents) + "/Report.pdf"));
    EXPECT_EQ(layoutOutputPath("/tmp\\sub\\x.raf"), QStringLiteral("/tmp/sub/x.raf"));
}

TEST(PrinterPaper, TheLayoutsPaperGoesToThePrinterAsA4)
{
    Layout layout;
    layout.paper.width = 210079;
    layout.paper.height = 297127;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, layout);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

TEST(PrinterPaper, OtherPaperPrintsTheWholePage)
{
    auto source = makeRows(1, 1, 3);
    auto report = twoGroupReport(source.get());
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report->layout());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("letter.pdf"));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    EXPECT_EQ(report->printToPrinter(printer), 1);
    const QString info = run("pdfinfo", {dir.filePath("letter.pdf")});
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 792"))) << info.toStdString();
    EXPECT_TRUE(run("pdftotext", {"-raw", dir.filePath("letter.pdf"), "-"}).contains(QStringLiteral("Página 1")));
}

TEST(PrintDialog, PrintToFileProposesTheLayoutsDefaultFile)
{
    auto source = makeRows(1, 1, 3);
    auto report = twoGroupReport(source.get());
    report->layout().output.defaultFileName = "($MyDocuments)\\Report.pdf";
    report->setAllowPrintToFile(true);
    QString proposed;
    bool seen = false;
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, poll);
            return;
        }
        seen = true;
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            proposed = name->text();
        dialog->reject();
    };
    QTimer::singleShot(0, poll);
    EXPECT_FALSE(report->printWithDialog(nullptr));
    ASSERT_TRUE(seen);
    EXPECT_EQ(proposed, layoutOutputPath("($MyDocuments)\\Report.pdf"));
}

} // namespace
