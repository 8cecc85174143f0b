// Paper for the printer: the standard size a layout stands for, how a page fits other paper,
// the default output file a layout proposes, and what the print dialog offers.

#include "fixtures.h"

#include "reportengine/archive.h"
#include "reportengine/paper.h"
#include "reportengine/render.h"
#include "reportengine/report.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace r206::report;
using namespace r206::report::test;

namespace {

struct SizeCase {
    // Millimetres, in either orientation.
    double width, height;
    // Custom when no standard size is near enough.
    QPageSize::PageSizeId expected;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of SizeCase;
// without it a failing case is printed as raw bytes.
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
    // A custom size keeps its measures but is turned upright: 100 x 80 comes back as 80 wide and
    // 100 high.
    if (c.expected == QPageSize::Custom) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        EXPECT_NEAR(mm.width(), std::min(c.width, c.height), 0.01);
        EXPECT_NEAR(mm.height(), std::max(c.width, c.height), 0.01);
    }
}

// The limit applies to each side: 210.9 x 296.2 is 0.9 and 0.8 mm off A4's 210 x 297 and still
// counts as A4, while 211.5 is 1.5 mm off in width alone and becomes Custom.
INSTANTIATE_TEST_SUITE_P(Cases, StandardPaper,
                         ::testing::Values(SizeCase{210.079, 297.127, QPageSize::A4}, // the report layouts
                                           SizeCase{297.127, 210.079, QPageSize::A4}, // landscape
                                           SizeCase{210.9, 296.2, QPageSize::A4},
                                           SizeCase{215.9, 279.4, QPageSize::Letter},
                                           SizeCase{211.5, 297.0, QPageSize::Custom}, // 1.5 mm off
                                           SizeCase{100.0, 80.0, QPageSize::Custom}));

TEST(PageFit, OwnPaperPrintsAsIs)
{
    // The page is 0.079 and 0.127 mm larger than the paper and does not fit the 200 x 287
    // printable area, yet it is neither scaled nor moved: the layout's own paper is recognised
    // before the printable area counts.
    const PageFit fit = fitPage(QSizeF(210.079, 297.127), QSizeF(210.0, 297.0), QRectF(5, 5, 200, 287));
    EXPECT_EQ(fit.scale, 1.0);
    EXPECT_EQ(fit.offsetMm, QPointF(0, 0));
}

TEST(PageFit, OtherPaperShrinksIntoThePrintableAreaCentred)
{
    // A4 on US Letter with 5 mm unprintable edges: the height limits.
    const QRectF printable(5, 5, 205.9, 269.4);
    // The width would allow 205.9 / 210.079 = 0.980 and the height 269.4 / 297.127 = 0.907; the
    // smaller ratio is used so that both sides fit. The height then fills the printable area from
    // its top edge at 5 mm, and the width of about 190.5 mm leaves some 12.7 mm on either side.
    const PageFit fit = fitPage(QSizeF(210.079, 297.127), QSizeF(215.9, 279.4), printable);
    EXPECT_NEAR(fit.scale, 269.4 / 297.127, 1e-9);
    EXPECT_NEAR(fit.offsetMm.y(), 5.0, 1e-9);
    EXPECT_NEAR(fit.offsetMm.x() * 2 + 210.079 * fit.scale, 215.9, 1e-9) << "centred across";
}

TEST(PageFit, LargerPaperIsNotEnlarged)
{
    const PageFit fit = fitPage(QSizeF(210.079, 297.127), QSizeF(297.0, 420.0), QRectF(0, 0, 297, 420));
    // A3 would allow a scale of about 1.41, but it stops at 1. The spare room is shared equally,
    // about 43.5 mm on the left and right and 61.4 mm above and below.
    EXPECT_EQ(fit.scale, 1.0);
    EXPECT_NEAR(fit.offsetMm.x(), (297 - 210.079) / 2, 1e-9);
    EXPECT_NEAR(fit.offsetMm.y(), (420 - 297.127) / 2, 1e-9);
}

TEST(LayoutOutputPath, DocumentsFolderAndSlashes)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = layoutOutputPath("($MyDocuments)\\Report.pdf");
    // The home folder stands in when Qt knows no documents folder.
    EXPECT_EQ(path, QDir::cleanPath((documents.isEmpty() ? QDir::homePath() : documents) + "/Report.pdf"));
    // Backslashes become slashes even where the path has no placeholder.
    EXPECT_EQ(layoutOutputPath("/tmp\\sub\\x.raf"), QStringLiteral("/tmp/sub/x.raf"));
}

TEST(PrinterPaper, TheLayoutsPaperGoesToThePrinterAsA4)
{
    Layout layout;
    // Layout measures are micrometres: 210079 is the 210.079 mm that the size cases above match to
    // A4.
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
    // Set after setUpPrinter(), which puts the layout's own paper on the printer and would undo
    // this choice if it came later.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    EXPECT_EQ(report->printToPrinter(printer), 1);
    const QString info = run("pdfinfo", {dir.filePath("letter.pdf")});
    // US Letter in points: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 792"))) << info.toStdString();
    EXPECT_TRUE(run("pdftotext", {"-raw", dir.filePath("letter.pdf"), "-"}).contains(QStringLiteral("Página 1")));
}

/// Points HOME (and so the documents folder) at a folder of the test's for its lifetime.
class Home {
public:
    // The old values are read in the initialiser list, before the body overwrites them. The
    // environment belongs to the whole process, so code run during this object's lifetime sees the
    // changed folders.
    Home() : saved_(qgetenv("HOME")), savedConfig_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", dir_.path().toUtf8());
        // Qt looks in the configuration folder for the user's own choice of documents folder; left
        // alone, this variable could lead the test out of the temporary home.
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/.config").toUtf8());
    }
    ~Home()
    {
        qputenv("HOME", saved_);
        // qgetenv() gives an empty array for a variable that was not set, so an empty value is put
        // back by removing the variable.
        savedConfig_.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedConfig_);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray saved_, savedConfig_;
};

const QString kTitle = QStringLiteral("R206 - Relatório de Embarque Rastreabilidade");

TEST(PrintDialog, TheProposedFileIsNamedAfterTheReportInAFolderThatExists)
{
    const Home home;
    ASSERT_FALSE(QFileInfo::exists(home.path() + "/Documents"));
    QTemporaryDir other;
    struct Case {
        std::string defaultFile;
        QString title;
        QString expected;
    };
    // The folder comes from the layout's file if it exists, otherwise it is the home folder, as
    // with "falta" or an empty name. The file name comes from the title, or from the layout's file
    // when the title is empty. Outer spaces are dropped, and each character unfit for a file name,
    // or a leading dot, becomes an underscore. The layout's extension is kept as written (".PS"),
    // and ".pdf" is added when it has none.
    const Case withoutDocuments[] = {
        {"($MyDocuments)\\Report.pdf", kTitle, home.path() + "/" + kTitle + ".pdf"},
        {"($MyDocuments)\\Report.pdf", QString(), home.path() + "/Report.pdf"},
        {"($MyDocuments)\\Report.pdf", QStringLiteral("  a/b:c*d?e\"f<g>h|i\\j  "),
         home.path() + "/a_b_c_d_e_f_g_h_i_j.pdf"},
        {"($MyDocuments)\\Report.pdf", QStringLiteral(".oculto"), home.path() + "/_oculto.pdf"},
        {"($MyDocuments)\\Relatorio", kTitle, home.path() + "/" + kTitle + ".pdf"},
        {"($MyDocuments)\\Report.PS", kTitle, home.path() + "/" + kTitle + ".PS"},
        {other.path().toStdString() + "/saida.pdf", kTitle, other.path() + "/" + kTitle + ".pdf"},
        {other.path().toStdString() + "/falta/saida.pdf", kTitle, home.path() + "/" + kTitle + ".pdf"},
        {"", kTitle, home.path() + "/" + kTitle + ".pdf"},
    };
    for (const Case& c : withoutDocuments)
        EXPECT_EQ(proposedPrintFile(c.defaultFile, c.title), c.expected) << c.defaultFile;

    // The same call now gives the documents folder: its existence is looked up at each call, not
    // remembered.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(proposedPrintFile("($MyDocuments)\\Report.pdf", kTitle), home.path() + "/Documents/" + kTitle + ".pdf");
}

TEST(PrintDialog, ItOffersTheReportsPagesAndAFileInAFolderThatExists)
{
    const Home home;
    auto source = makeRows(3, 4, 30);
    auto report = twoGroupReport(source.get());
    const int pages = static_cast<int>(report->generatePages().size());
    ASSERT_GT(pages, 1);
    report->layout().output.defaultFileName = "($MyDocuments)\\Report.pdf";
    report->setAllowPrintToFile(true);
    report->setTitle(kTitle);
    QString proposed;
    int minPage = 0, maxPage = 0, fromPage = 0, toPage = 0;
    bool seen = false;
    // printWithDialog() blocks until the dialog closes, so the test acts from a timer that fires
    // in the dialog's own event loop and tries again every 10 ms until the dialog is the active
    // modal widget. The lambda refers to itself and to the locals above, which must outlive the
    // call.
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, poll);
            return;
        }
        seen = true;
        // The field is found by its object name inside Qt's dialog; if it is not there, proposed
        // stays empty and the comparison below fails.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            proposed = name->text();
        minPage = dialog->minPage();
        maxPage = dialog->maxPage();
        fromPage = dialog->fromPage();
        toPage = dialog->toPage();
        // Cancelling makes printWithDialog() return false.
        dialog->reject();
    };
    // Armed before the blocking call; after it, nothing would be left to close the dialog.
    QTimer::singleShot(0, poll);
    EXPECT_FALSE(report->printWithDialog(nullptr));
    // A false result alone could also mean that no dialog ever opened.
    ASSERT_TRUE(seen);
    EXPECT_EQ(proposed, home.path() + "/" + kTitle + ".pdf");
    EXPECT_TRUE(QFileInfo(QFileInfo(proposed).path()).isDir());
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, pages);
    EXPECT_EQ(fromPage, 1);
    EXPECT_EQ(toPage, pages);
}

TEST(PrintDialog, ThePagesTheDialogMadeAreTheOnesPrinted)
{
    // Long enough that holding every page would show: the pages go into a page file of the
    // dialog's own and come back one at a time as the printer takes them.
    auto source = makeRows(2, 2, 110);
    auto report = twoGroupReport(source.get());
    const int pages = static_cast<int>(report->generatePages().size());
    ASSERT_GT(pages, 40);
    int generations = 0;
    // Set after the pages were counted above, so that generation is not included.
    report->setBeforePrint([&] { ++generations; });
    report->setAllowPrintToFile(true);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("impresso ção.pdf");
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, poll);
            return;
        }
        // Print to a PDF file: the dialog's own file field.
        if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(pdf);
        // The printer gets the path directly too, so the output does not depend on the field
        // having been found.
        dialog->printer()->setOutputFileName(pdf);
        dialog->accept();
    };
    QTimer::singleShot(0, poll);
    // By now the pages generated for counting are gone, so the peak less the live count taken next
    // covers only what printing holds.
    PageTally::resetPeak();
    const long before = PageTally::live();
    EXPECT_TRUE(report->printWithDialog(nullptr));
    // The page file's few and the pages in hand, not the report.
    EXPECT_LE(PageTally::peak() - before, 2 * PageFile::kCachedPages) << "of " << pages << " pages";
    EXPECT_EQ(generations, 1) << "one generation: the pages the dialog offered are printed";
    const QString info = run("pdfinfo", {pdf});
    // The word boundary keeps a count of 41 from matching 410.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages)))) << info.toStdString();
    // pdftotext ends each page with a form feed, so the split leaves an empty last part to skip. A
    // page printed without text would be skipped as well and make the count fall short.
    const QStringList printed = run("pdftotext", {"-raw", pdf, "-"}).split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(printed.size(), pages);
    // Checks the order as well as the number of pages; the boundary keeps "Página 1" from matching
    // "Página 10".
    for (int n = 0; n < pages; ++n)
        EXPECT_TRUE(printed[n].contains(QRegularExpression(QStringLiteral("Página %1\\b").arg(n + 1))))
            << printed[n].left(120).toStdString();
}

} // namespace
