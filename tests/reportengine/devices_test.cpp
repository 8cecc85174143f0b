#include "fixtures.h"

#include "common/errors.h"
#include "reportengine/render.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace r206;
using namespace r206::report;
using namespace r206::report::test;

namespace {

// The text of every page model appears, in drawing order, in the text pdftotext reads
// back from the file's page.
void expectPdfMatches(const QString& pdf, const std::vector<Page>& pages)
{
    const QString all = run("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"});
    ASSERT_FALSE(all.isEmpty()) << "pdftotext could not read " << pdf.toStdString();
    QStringList pdfPages = all.split(QChar('\f'));
    if (!pdfPages.isEmpty() && pdfPages.back().trimmed().isEmpty())
        pdfPages.removeLast();
    ASSERT_EQ(pdfPages.size(), static_cast<qsizetype>(pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QString text = pdfPages[static_cast<qsizetype>(i)];
        qsizetype at = 0;
        for (const QString& t : pages[i].texts()) {
            const qsizetype found = text.indexOf(t, at);
            ASSERT_GE(found, 0) << "page " << i + 1 << ": \"" << t.toStdString() << "\" not found in order in\n"
                                << text.toStdString();
            at = found + t.size();
        }
    }
}

TEST(PdfDevice, WritesEveryPageWithTheModelsText)
{
    auto source = makeRows(2, 2, 6);
    auto report = twoGroupReport(source.get());
    QTemporaryDir dir;
    const QString path = dir.filePath("relatorio.pdf");
    report->setDeviceType("PDFFile");
    report->setTextFileName(path);
    report->setShowPrintDialog(false);
    ASSERT_TRUE(report->print());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"relatorio.pdf"}); // no temporary left

    const auto pages = report->generatePages();
    ASSERT_GT(pages.size(), 1u);
    expectPdfMatches(path, pages);

    // Arial is drawn as Liberation Sans and embedded; only the glyphs in use go in, so the
    // whole file is smaller than the font alone.
    const QString fonts = run("pdffonts", {path});
    bool liberation = false;
    for (const QString& line : fonts.split('\n'))
        if (line.contains("LiberationSans")) {
            liberation = true;
            EXPECT_TRUE(line.contains(QRegularExpression("Identity-H\\s+yes\\b"))) << line.toStdString();
        }
    EXPECT_TRUE(liberation) << fonts.toStdString();
    EXPECT_LT(QFileInfo(path).size(),
              QFileInfo("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf").size());
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Encrypted:\\s+no"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+283 x 227 pts"))) << info.toStdString();
}

TEST(PdfDevice, FailureLeavesNothingAndSaysWhere)
{
    auto source = makeRows(1, 1, 3);
    auto report = twoGroupReport(source.get());
    QTemporaryDir dir;
    const QString path = dir.filePath("nao/existe/r.pdf");
    try {
        report->writePdf(path);
        FAIL() << "wrote into a missing folder";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
    }
    EXPECT_THROW(report->writePdf(QString()), Error);

    // A generation that fails half-way keeps an existing file as it was.
    const QString existing = dir.filePath("r.pdf");
    ASSERT_EQ(report->writePdf(existing), 1);
    const auto size = QFileInfo(existing).size();
    source->setOpen(false);
    EXPECT_THROW(report->writePdf(existing), Error);
    EXPECT_EQ(QFileInfo(existing).size(), size);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"r.pdf"});
}

TEST(PrinterDevice, PrintsTheChosenPageRange)
{
    auto source = makeRows(2, 2, 10);
    auto report = twoGroupReport(source.get());
    const auto all = report->generatePages();
    ASSERT_GE(all.size(), 4u);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report->layout());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("impressora.pdf"));
    EXPECT_EQ(report->printToPrinter(printer, 2, 3), 2);
    const QString text = run("pdftotext", {"-raw", dir.filePath("impressora.pdf"), "-"});
    const QStringList pages = text.split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Página 2")) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains("Página 3")) << pages[1].toStdString();

    // A file cannot make copies: every copy is drawn, the range after the range.
    printer.setOutputFileName(dir.filePath("copias.pdf"));
    printer.setCopyCount(2);
    EXPECT_EQ(report->printToPrinter(printer, 1, 2), 4);
    const QStringList copies =
        run("pdftotext", {"-raw", dir.filePath("copias.pdf"), "-"}).split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(copies.size(), 4);
    EXPECT_TRUE(copies[2].contains("Página 1"));
    EXPECT_TRUE(copies[3].contains("Página 2"));

    // The file is the engine's PDF device's: PDF/A, unless the layout's settings say not.
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(bytesOf(dir.filePath("copias.pdf")).contains("<pdfaid:part>2</pdfaid:part>"));
    report->layout().pdf.pdfa = false;
    printer.setOutputFileName(dir.filePath("simples.pdf"));
    EXPECT_EQ(report->printToPrinter(printer, 1, 1), 2);
    const QByteArray plain = bytesOf(dir.filePath("simples.pdf"));
    EXPECT_TRUE(plain.startsWith("%PDF-1.4\n")) << plain.left(20).toStdString();
    EXPECT_FALSE(plain.contains("pdfaid"));
}

TEST(ImageDevice, RendersAPageToPng)
{
    auto source = makeRows(1, 1, 3);
    auto report = twoGroupReport(source.get());
    const auto pages = report->generatePages();
    const QImage image = renderPageToImage(pages[0], 254.0); // 10 dots per mm
    EXPECT_EQ(image.width(), 1000);
    EXPECT_EQ(image.height(), 800);
    // The region bar is filled grey: 13 to 19 mm from the top, under the page header.
    EXPECT_EQ(image.pixelColor(800, 160), QColor(212, 212, 212));
    EXPECT_EQ(image.pixelColor(800, 200), QColor(Qt::white));
    // A margin stays white; the title is drawn in black somewhere on its line.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
    bool ink = false;
    for (int x = 300; x < 700 && !ink; ++x)
        for (int y = 60; y < 110 && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(ink);

    QTemporaryDir dir;
    const QString png = dir.filePath("p1.png");
    savePagePng(pages[0], png, 96.0);
    QImage back(png);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.width(), 378);
    EXPECT_THROW(savePagePng(pages[0], dir.filePath("x/y.png")), Error);
}

// Copies of a report printed straight from its generation (no page file to read again): the
// range is spilled to a page file as it is drawn and read back for each further copy.
TEST(PrinterDevice, CopiesOfALongReportAreReadBackNotHeld)
{
    auto source = makeRows(2, 2, 110);
    auto report = twoGroupReport(source.get());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("cópias 牛肉.pdf");
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report->layout());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setCopyCount(2);
    PageTally::resetPeak();
    const long before = PageTally::live();
    const int sheets = report->printToPrinter(printer);
    EXPECT_LE(PageTally::peak() - before, 8) << "of " << sheets / 2 << " pages";
    ASSERT_EQ(sheets % 2, 0);
    const int pages = sheets / 2;
    ASSERT_GT(pages, 40);
    const QStringList printed = run("pdftotext", {"-raw", pdf, "-"}).split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(printed.size(), sheets);
    for (int sheet = 0; sheet < sheets; ++sheet)
        EXPECT_TRUE(printed[sheet].contains(QRegularExpression(QStringLiteral("Página %1\\b").arg(sheet % pages + 1))))
            << "sheet " << sheet + 1;
}

} // namespace
