// The archive device: pages kept in a file and read back exactly, damaged and newer files
// refused, and the viewer printing an opened archive like a direct print.

#include "fixtures.h"

#include "common/errors.h"
#include "reportengine/archive.h"
#include "reportengine/render.h"
#include "reportengine/viewer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

using namespace r206;
using namespace r206::report;
using namespace r206::report::test;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file, so a caller
// that cuts or indexes the result has to know first that it holds something.
std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// Returns void because ASSERT_TRUE leaves the function it stands in, which also means that a
// failed open ends this helper and not the test that called it. The size is passed on, so NUL
// bytes in the content are written like the others.
void writeAll(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

/// The text of each page of a PDF file as pdftotext reads it.
QStringList pdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Failure gives an empty list, and two failed reads would compare equal. The tests therefore
    // check the page count of one list before comparing it with another.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so splitting leaves one blank piece after the
    // last page. It is dropped below so that the list's size is the page count.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.pop_back();
    return pages;
}

// The members depend on their order: the report is built on the data source and is destroyed
// before it, and the folder, declared first, goes last. Each test gets its own fixture, so file
// names such as r.raf can be used again.
struct ArchiveFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<MemoryDataSource> source = makeRows(2, 3, 15);
    std::unique_ptr<Report> report = twoGroupReport(source.get());

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The device test turns this off again to see printing to an archive refused.
        report->layout().output.allowArchive = true;
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST(ArchivePage, EveryFieldOfThePageModelComesBack)
{
    Page page;
    page.number = 7;
    page.width = 297000;
    // Negative on purpose, like the text's first field below, so that a sign lost in the unsigned
    // four-byte fields would show.
    page.height = -210000;
    page.items.emplace_back(PageText{-5, 12345, 20000, 4000, QStringLiteral("Peso Líquido (Kg) “xxx” €"),
                                     FontSpec{"Liberation Serif", 6.5, true, true, true, 0x123456}, HAlign::Right, true,
                                     18123, 3100});
    page.items.emplace_back(PageText{}); // the defaults, "not measured" included
    // The two rectangles differ in having a fill at all: an absent fill must come back absent, not
    // as colour 0.
    page.items.emplace_back(PageRect{1, 2, 3, 4, Pen{0xABCDEF, 265, false}, std::nullopt});
    page.items.emplace_back(PageRect{1, 2, 3, 4, Pen{}, 0xD4D4D4u});
    page.items.emplace_back(PageLine{10, 20, 30, 40, Pen{0x00FF00, 0, true}});
    // The cuts below fall at different depths of this record. At 0 there is nothing, and at 5 the
    // page number is whole but only one byte of the width is left. The last cut lacks just the
    // final byte of the last item.
    const std::string bytes = encodePage(page);
    EXPECT_EQ(decodePage(bytes), page);
    // Any cut short is refused, never read as a smaller page.
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_THROW(decodePage(std::string_view(bytes).substr(0, cut)), Error) << cut;
}

/// A page record written field by field, as the format lays it out.
struct Record {
    // Grows as the calls are chained. The methods return the record itself, so one expression can
    // build it and then take the bytes.
    std::string bytes;
    Record& u8(std::uint8_t v)
    {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    // Lowest byte first, whatever the machine's own order: 0x112233 is written as 33 22 11 00.
    Record& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // The prefix counts bytes, not characters, and no terminator follows: "é" is written as the
    // length 2 and its two UTF-8 bytes.
    Record& str(std::string_view s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes.append(s);
        return *this;
    }
    // The item count is whatever the caller says and is not checked against the items appended
    // later, which lets a case promise three items and write two.
    Record& page(std::uint32_t items) { return u32(3).u32(210000).u32(297000).u32(items); }
    Record& pen() { return u32(0x112233).u32(100).u8(1); }
    // The colour is written even when the flag says there is no fill, so a record can carry a
    // colour that the page model, with its optional fill, has no place for.
    Record& rect(std::uint8_t filled, std::uint32_t fill)
    {
        u8(2).u32(1).u32(2).u32(3).u32(4).pen().u8(filled).u32(fill);
        return *this;
    }
    Record& text(std::string_view text, std::string_view family = "Liberation Sans")
    {
        u8(1).u32(1).u32(2).u32(3).u32(4).str(text);
        // The two four-byte values after the family are one double, low half first:
        // 0x4020000000000000 has the exponent 3 and no fraction, so it is 2^3 = 8.0.
        str(family).u32(0).u32(0x40200000).u8(1).u32(0); // 8.0 points, bold, black
        return u8(2).u8(0).u32(static_cast<std::uint32_t>(-1)).u32(static_cast<std::uint32_t>(-1));
    }
};

TEST(ArchivePage, RecordsAreReadBackExactlyOrRefused)
{
    // The UTF-8 cases sit on both sides of each limit. C2 80 is U+0080, while C1 BF would spell
    // U+007F in two bytes where one is enough. E0 9F BF would likewise spell U+07FF in three, and
    // F4 90 80 80 would be U+110000. The text with a NUL is given with its length, as a plain
    // literal would end at the NUL.
    const struct {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"rect not filled", Record().page(1).rect(0, 0).bytes, true},
        {"rect filled in black", Record().page(1).rect(1, 0).bytes, true},
        {"rect filled", Record().page(1).rect(1, 0xD4D4D4).bytes, true},
        {"rect not filled with a colour", Record().page(1).rect(0, 0xD4D4D4).bytes, false},
        {"rect not filled with colour 1", Record().page(1).rect(0, 1).bytes, false},
        {"accents", Record().page(1).text("Peso Líquido “Kg” €").bytes, true},
        {"byte order mark", Record().page(1).text("\xEF\xBB\xBFx").bytes, true},
        {"U+0080, smallest of two bytes", Record().page(1).text("\xC2\x80").bytes, true},
        {"overlong two bytes", Record().page(1).text("\xC1\xBF").bytes, false},
        {"U+0800, smallest of three bytes", Record().page(1).text("\xE0\xA0\x80").bytes, true},
        {"overlong three bytes", Record().page(1).text("\xE0\x9F\xBF").bytes, false},
        {"U+D7FF, before the surrogates", Record().page(1).text("\xED\x9F\xBF").bytes, true},
        {"surrogate U+D800", Record().page(1).text("\xED\xA0\x80").bytes, false},
        {"U+FFFF", Record().page(1).text("\xEF\xBF\xBF").bytes, true},
        {"U+10FFFF, the last code point", Record().page(1).text("\xF4\x8F\xBF\xBF").bytes, true},
        {"past U+10FFFF", Record().page(1).text("\xF4\x90\x80\x80").bytes, false},
        {"cut short sequence", Record().page(1).text("a\xE2\x82").bytes, false},
        {"stray continuation byte", Record().page(1).text("\x80").bytes, false},
        {"NUL inside", Record().page(1).text(std::string_view("a\0b", 3)).bytes, true},
        {"font family not UTF-8", Record().page(1).text("x", "Arial\xFF").bytes, false},
        {"two items as counted", Record().page(2).rect(0, 0).text("x").bytes, true},
        {"one item more than written", Record().page(3).rect(0, 0).text("x").bytes, false},
    };
    for (const auto& c : cases) {
        if (c.accepted) {
            try {
                // Accepted means more than decoded: encoding the page again must give the same
                // bytes. An unfilled rectangle with a colour could not pass this, since the colour
                // would be lost on the way, so it belongs with the refused ones.
                EXPECT_EQ(encodePage(decodePage(c.bytes)), c.bytes) << c.name;
            } catch (const Error& e) {
                // The error is caught here so that one wrongly refused record is reported by name
                // and the remaining cases still run.
                ADD_FAILURE() << c.name << ": " << e.what();
            }
        } else {
            EXPECT_THROW(decodePage(c.bytes), Error) << c.name;
        }
    }
}

TEST_F(ArchiveFixture, ReaderGivesThePagesOneAtATime)
{
    report->writeArchive(path("r.raf"));
    const std::vector<Page> direct = report->generatePages();
    ArchiveReader reader(path("r.raf"));
    EXPECT_EQ(reader.documentName(), "Teste");
    for (const Page& expected : direct) {
        // Looks ahead without consuming the page: the size is that of the encoded record, known
        // before the page is decoded, and next() must still return that same page.
        const std::optional<std::uint32_t> size = reader.nextPageSize();
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, encodePage(expected).size());
        EXPECT_EQ(reader.nextPageSize(), size) << "asking again reads nothing more";
        const std::optional<Page> page = reader.next();
        ASSERT_TRUE(page);
        EXPECT_EQ(*page, expected);
    }
    EXPECT_EQ(reader.pagesRead(), static_cast<int>(direct.size()));
    // The end of the pages is an empty optional from both calls, not an error.
    EXPECT_FALSE(reader.nextPageSize());
    EXPECT_FALSE(reader.next());
}

TEST_F(ArchiveFixture, ArchiveAsPdfHoldsTheReportsPagesOrNothing)
{
    report->writeArchive(path("r.raf"));
    report->writePdf(path("direct.pdf"));
    {
        ArchiveReader reader(path("r.raf"));
        EXPECT_EQ(writeArchivePdf(reader, path("archive.pdf")), static_cast<int>(report->generatePages().size()));
    }
    const QStringList direct = pdfPages(path("direct.pdf"));
    // Guards the comparison below against two empty lists, and makes sure the report is long
    // enough for pages to be written before a fault at the end of the file is met.
    ASSERT_GT(direct.size(), 2);
    EXPECT_TRUE(direct[0].contains(QStringLiteral("Cabeçalho")));
    EXPECT_EQ(pdfPages(path("archive.pdf")), direct);

    // A fault found after some pages were written leaves no PDF file behind.
    const std::string good = readAll(path("r.raf"));
    // The last five bytes are the end record, and the last four of them the page count, lowest
    // byte first. The first case drops the record whole, the second keeps its first byte and sets
    // the count to 127, and the third adds one byte after it.
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"no end record", good.substr(0, good.size() - 5)},
        {"page count off by one", good.substr(0, good.size() - 4) + std::string("\x7F\0\0\0", 4)},
        {"trailing byte", good + '\0'},
    };
    for (const auto& d : damaged) {
        const QString file = path(d.name);
        writeAll(file, d.bytes);
        const QString pdf = path("damaged.pdf");
        try {
            // Opening is inside the try as well, because the test accepts the error from either
            // step, as long as it speaks of damage and names the archive.
            ArchiveReader reader(file);
            writeArchivePdf(reader, pdf);
            ADD_FAILURE() << d.name << " was written";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("danificado"), std::string::npos) << d.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(file.toStdString()), std::string::npos) << d.name;
        }
        EXPECT_FALSE(QFile::exists(pdf)) << d.name;
        // The pattern also matches names that go on after .pdf, so a leftover temporary file of
        // that form would be counted. The two expected are direct.pdf and archive.pdf.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files).size(), 2) << d.name;
    }
}

TEST_F(ArchiveFixture, ArchiveHoldsTheGeneratedPages)
{
    const int written = report->writeArchive(path("r.raf"));
    const std::vector<Page> direct = report->generatePages();
    // With a single page, an archive that lost or swapped pages could go unnoticed.
    ASSERT_GT(direct.size(), 2u);
    EXPECT_EQ(written, static_cast<int>(direct.size()));
    const Archive archive = readArchive(path("r.raf"));
    EXPECT_EQ(archive.documentName, "Teste");
    EXPECT_EQ(archive.pages, direct);
    // Compact: the page model, far smaller than the PDF of the same pages.
    report->writePdf(path("r.pdf"));
    EXPECT_LT(QFileInfo(path("r.raf")).size() * 2, QFileInfo(path("r.pdf")).size());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

TEST_F(ArchiveFixture, ArchiveDeviceWritesTheLayoutsArchiveFile)
{
    report->setDeviceType("ArchiveFile");
    EXPECT_EQ(report->deviceType(), DeviceType::ArchiveFile);
    report->setArchiveFileName(path("device.raf"));
    EXPECT_TRUE(report->print());
    EXPECT_EQ(readArchive(path("device.raf")).pages.size(), report->generatePages().size());

    // The same report and device are used again, so the setting alone makes the difference. The
    // refusal must come before a file is created.
    report->layout().output.allowArchive = false;
    report->setArchiveFileName(path("refused.raf"));
    EXPECT_THROW(report->print(), Error);
    EXPECT_FALSE(QFile::exists(path("refused.raf")));
}

TEST(ArchivePath, DocumentsFolderIsResolved)
{
    // The folder marker is replaced and the backslash becomes a slash, so the result ends in
    // /ReportArchive.raf. A path without the marker, like the last one here, comes back unchanged.
    const QString resolved = resolveDocumentsPath("($MyDocuments)\\ReportArchive.raf");
    EXPECT_TRUE(resolved.endsWith(QStringLiteral("/ReportArchive.raf"))) << resolved.toStdString();
    EXPECT_FALSE(resolved.contains(QStringLiteral("$MyDocuments")));
    EXPECT_FALSE(resolved.contains(QLatin1Char('\\')));
    EXPECT_EQ(resolveDocumentsPath("/tmp/a.raf"), QStringLiteral("/tmp/a.raf"));
}

TEST_F(ArchiveFixture, DamagedOrNewerFilesAreRefusedWithAMessage)
{
    report->writeArchive(path("good.raf"));
    const std::string good = readAll(path("good.raf"));
    // Stops here if the archive could not be read, since the lines below index into it and cut
    // bytes off its end.
    ASSERT_GT(good.size(), 40u);
    std::string flipped = good;
    // XOR with a value other than zero is sure to change the byte, whatever it held.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5A);
    std::string newer = good;
    newer[8] = 2; // the version follows the 8-byte signature
    std::string extra = good + "x";
    // Three different messages are expected: no signature means not an archive at all, a higher
    // version means a newer file, and the rest is damage. The truncated case ends inside the end
    // record, while the next one lacks it entirely.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "não é um arquivo de relatório arquivado"},
        {"pdf", "%PDF-1.4\n", "não é um arquivo de relatório arquivado"},
        {"truncated", good.substr(0, good.size() - 3), "danificado"},
        {"no end record", good.substr(0, good.size() - 5), "danificado"},
        {"flipped byte", flipped, "danificado"},
        {"trailing bytes", extra, "danificado"},
        {"newer version", newer, "versão mais nova"},
    };
    // Each file is read both ways, whole and page by page, and both must give the same kind of
    // message with the file's name in it.
    for (const auto& c : cases) {
        const QString file = path(c.name);
        writeAll(file, c.bytes);
        try {
            readArchive(file);
            ADD_FAILURE() << c.name << " was read";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(file.toStdString()), std::string::npos) << c.name;
        }
        // Opened page by page: refused when opened, or at the latest when the damaged page is read.
        try {
            const std::unique_ptr<PageFile> pages = PageFile::open(file, 1);
            // Pages are numbered from 1, and every one is asked for because opening alone need not
            // find a damaged page.
            for (int n = 1; n <= pages->count(); ++n)
                pages->page(n);
            ADD_FAILURE() << c.name << " was read page by page";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(file.toStdString()), std::string::npos) << c.name;
        }
    }
    EXPECT_THROW(readArchive(path("missing.raf")), Error);
    EXPECT_THROW(PageFile::open(path("missing.raf")), Error);
}

TEST_F(ArchiveFixture, OpenedArchivePrintsTheSamePagesAsADirectPrint)
{
    report->writeArchive(path("r.raf"));

    QPrinter direct(QPrinter::HighResolution);
    // All three printers are set up from the same layout, so a difference in the printed text can
    // only come from where the pages were taken.
    setUpPrinter(direct, report->layout());
    direct.setOutputFormat(QPrinter::PdfFormat);
    direct.setOutputFileName(path("direct.pdf"));
    const int directSheets = report->printToPrinter(direct);

    ReportViewer viewer;
    viewer.setArchive(readArchive(path("r.raf")));
    // The archive brings all its pages at once, so the viewer has nothing left to generate and
    // knows the page total straight away.
    EXPECT_TRUE(viewer.generationComplete());
    EXPECT_EQ(viewer.pageCount(), directSheets);
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_EQ(viewer.status(), QStringLiteral("Página 1 de %1").arg(directSheets));
    QPrinter fromArchive(QPrinter::HighResolution);
    setUpPrinter(fromArchive, report->layout());
    fromArchive.setOutputFormat(QPrinter::PdfFormat);
    fromArchive.setOutputFileName(path("archive.pdf"));
    EXPECT_EQ(viewer.printHeldPages(fromArchive), directSheets);

    const QStringList a = pdfPages(path("direct.pdf"));
    const QStringList b = pdfPages(path("archive.pdf"));
    // The sheet count is checked first because pdfPages gives an empty list on failure, and two of
    // those would pass as equal.
    ASSERT_EQ(a.size(), directSheets);
    EXPECT_TRUE(a[0].contains(QStringLiteral("Cabeçalho")));
    EXPECT_EQ(a, b);

    // The archive opened page by page prints the same.
    ReportViewer onDemand;
    // Here the viewer gets an open page file in place of a list of pages, and the page count must
    // still be known before anything is printed.
    onDemand.setPageFile(PageFile::open(path("r.raf"), 1));
    EXPECT_EQ(onDemand.pageCount(), directSheets);
    QPrinter fromPageFile(QPrinter::HighResolution);
    setUpPrinter(fromPageFile, report->layout());
    fromPageFile.setOutputFormat(QPrinter::PdfFormat);
    fromPageFile.setOutputFileName(path("pagefile.pdf"));
    EXPECT_EQ(onDemand.printHeldPages(fromPageFile), directSheets);
    EXPECT_EQ(pdfPages(path("pagefile.pdf")), a);
}

} // namespace
