// The PDF device's writer and the fonts' width tables, without a report: the file's
// structure (every cross-reference entry points at its object), what it draws, and the
// widths the layout measures texts with.

#include "common/errors.h"
#include "reportengine/fontface.h"
#include "reportengine/pdfwriter.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <regex>

using namespace r206::report;
using r206::Error;

namespace {

FontSpec arial(double size, bool bold = false)
{
    FontSpec f;
    f.size = size;
    f.bold = bold;
    return f;
}

/// The options of the tests' files: PDF/A (or not) made at one fixed time.
PdfOptions fixedTime(bool pdfa = true)
{
    PdfOptions options;
    options.pdfa = pdfa;
    options.time = 1741176000; // 05/03/2025
    return options;
}

std::string writeDocument(const std::vector<Page>& pages, bool pdfa = true)
{
    std::string out;
    PdfWriter writer([&](std::string_view bytes) { out.append(bytes); }, "Relatório", "r206", fixedTime(pdfa));
    for (const Page& p : pages)
        writer.addPage(p);
    writer.finish();
    EXPECT_EQ(writer.pageCount(), std::max<int>(1, static_cast<int>(pages.size())));
    return out;
}

Page samplePage(int number, const QString& text)
{
    Page p;
    p.number = number;
    p.width = 100000;
    p.height = 80000;
    p.items.emplace_back(PageRect{5000, 5000, 90000, 10000, Pen{}, 0xD4D4D4});
    PageText t;
    t.x = 5000;
    t.y = 6000;
    t.width = 90000;
    t.height = 3000;
    t.text = text;
    t.font = arial(9, number % 2 == 0);
    t.alignment = HAlign::Center;
    p.items.emplace_back(t);
    p.items.emplace_back(PageLine{5000, 20000, 95000, 20000, Pen{0xFF0000, 200, true}});
    return p;
}

QString pdfToText(const std::string& bytes)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.pdf").toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    QProcess p;
    p.start("pdftotext", {"-raw", "-enc", "UTF-8", QString::fromStdString(path), "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PdfWriter, CrossReferencePointsAtEveryObject)
{
    const std::string pdf = writeDocument({samplePage(1, "Produto 1: CARNE"), samplePage(2, "Página 2 (x) \\ fim")});
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    ASSERT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    const std::size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    std::istringstream table(pdf.substr(xref + 5));
    int first = -1, count = 0;
    table >> first >> count;
    ASSERT_EQ(first, 0);
    ASSERT_GT(count, 8);
    std::string offset, generation, kind;
    table >> offset >> generation >> kind; // the free head of the list
    EXPECT_EQ(kind, "f");
    for (int n = 1; n < count; ++n) {
        table >> offset >> generation >> kind;
        ASSERT_EQ(kind, "n") << n;
        const std::string head = std::to_string(n) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(std::stoul(offset), head.size(), head), 0) << "object " << n;
    }
}

TEST(PdfWriter, TextsReadBackPageByPage)
{
    // Parentheses and backslashes in glyph codes, accents, two fonts.
    const QString text = pdfToText(
        writeDocument({samplePage(1, "Código Rastreabilidade"), samplePage(2, "Peso Líquido (Kg) \\ Nº Peças")}));
    EXPECT_EQ(text, QString("Código Rastreabilidade\n\fPeso Líquido (Kg) \\ Nº Peças\n\f"));
}

TEST(PdfWriter, GlyphCodesThatNeedEscapesReadBackExactly)
{
    // In Liberation Sans (regular and bold) "F" is glyph 0x29 and "E" 0x28 (here unbalanced:
    // ")" before "(" twice), "y" is 0x5C (a backslash), "*" is 0x0D (a carriage return, which
    // a reader takes for a line end unless escaped), "'" is 0x0A, "ŧ" is 0x0129.
    const QString first = QString::fromUtf8("FRETE y* d'Água ŧ (Kg)");
    const QString second = QString::fromUtf8("Empresa: Ferrovia y\\ *E");
    const std::string pdf = writeDocument({samplePage(1, first), samplePage(2, second)});
    EXPECT_EQ(pdfToText(pdf), first + "\n\f" + second + "\n\f");

    QTemporaryDir dir;
    const QString path = dir.filePath("escapes.pdf");
    std::ofstream(path.toStdString(), std::ios::binary) << pdf;
    QProcess qpdf;
    qpdf.start("qpdf", {"--check", path});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    const QString report = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    EXPECT_EQ(qpdf.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.contains("No syntax or stream encoding errors found")) << report.toStdString();

    // A raw carriage return in a string is read as a line feed by a conforming reader (poppler
    // keeps it, so the text above cannot show it): the page contents, uncompressed by qpdf
    // and left as written, hold none.
    QProcess qdf;
    qdf.start("qpdf", {"--qdf", "--normalize-content=n", "--object-streams=disable", path, "-"});
    ASSERT_TRUE(qdf.waitForFinished(30000));
    const std::string expanded = qdf.readAllStandardOutput().toStdString();
    int pages = 0;
    for (std::size_t at = expanded.find("%% Contents for page"); at != std::string::npos;
         at = expanded.find("%% Contents for page", at + 1)) {
        const std::size_t begin = expanded.find("stream\n", at), end = expanded.find("endstream", begin);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(expanded.substr(begin, end - begin).find('\r'), std::string::npos) << "page " << pages + 1;
        ++pages;
    }
    EXPECT_EQ(pages, 2);
}

TEST(PdfWriter, PagesWrittenOnASecondThreadMakeTheSameFile)
{
    // The second thread takes the pages in batches: counts below, at and past a batch's size
    // and the queue's bound.
    for (const int count : {1, 7, 8, 9, 16, 17, 33}) {
        SCOPED_TRACE(count);
        std::vector<Page> pages;
        for (int i = 1; i <= count; ++i)
            pages.push_back(samplePage(i, QStringLiteral("Página %1 ção").arg(i)));
        const std::string oneByOne = writeDocument(pages);

        std::string out;
        PdfWriter writer([&](std::string_view bytes) { out.append(bytes); }, "Relatório", "r206", fixedTime());
        std::size_t at = 0;
        EXPECT_EQ(writer.addPages([&]() -> std::optional<Page> {
            if (at == pages.size())
                return std::nullopt;
            return pages[at++];
        }),
                  count);
        writer.finish();
        EXPECT_EQ(out, oneByOne);
    }
}

TEST(PdfWriter, AFailureOnEitherSideOfTheSecondThreadStopsBoth)
{
    // Pages of 300 different numbers: the file's first megabyte is full after some hundred.
    const auto bigPage = [](int number) {
        Page p = samplePage(number, QStringLiteral("x"));
        auto text = std::get<PageText>(p.items[1]);
        for (int i = 0; i < 300; ++i) {
            text.y = 1000 + i * 200;
            text.text = QString::number(number * 1000 + i);
            p.items.emplace_back(text);
        }
        return p;
    };
    constexpr int kPages = 3000;
    const struct {
        const char* name;
        int layoutFailsAt; // page whose layout throws (0: never)
        bool fileFails;    // the file takes nothing
        const char* error;
    } cases[] = {
        {"layout", 5, false, "layout failed"},
        {"file", 0, true, "disk full"},
    };
    for (const auto& c : cases) {
        int asked = 0;
        PdfWriter writer(
            [&](std::string_view) {
                if (c.fileFails)
                    throw Error("disk full");
            },
            "Relatório", "r206");
        try {
            writer.addPages([&]() -> std::optional<Page> {
                if (++asked == c.layoutFailsAt)
                    throw Error("layout failed");
                return asked <= kPages ? std::optional<Page>(bigPage(asked)) : std::nullopt;
            });
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.name;
        }
        // The layout stops soon after the failure instead of laying out every page.
        EXPECT_LT(asked, c.layoutFailsAt ? c.layoutFailsAt + 1 : kPages) << c.name;
    }
}

TEST(PdfWriter, PlainFilesHaveNoneOfThePdfAParts)
{
    const std::vector<Page> pages = {samplePage(1, "Produto 1: CARNE"), samplePage(2, "Peças")};
    const std::string pdfa = writeDocument(pages), plain = writeDocument(pages, false);
    for (const char* part : {"/Metadata", "/OutputIntents", "/CIDSet", "/ID[", "/CreationDate"}) {
        EXPECT_NE(pdfa.find(part), std::string::npos) << part;
        EXPECT_EQ(plain.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(pdfToText(pdfa), pdfToText(plain));
}

TEST(PdfWriter, NoPagesGiveOneEmptyPage)
{
    const std::string pdf = writeDocument({});
    EXPECT_NE(pdf.find("/Type/Pages/Count 1/"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox[0 0 595 842]"), std::string::npos) << "A4 in whole points";
}

TEST(FontWidths, AgreeWithQtWhereNoPairIsKerned)
{
    // Digits, dates and codes have no kerning pairs: the table's sum is the shaped width.
    for (const auto& spec : {arial(6), arial(6, true), arial(12, true), arial(5)}) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(static_cast<int>(emSize(spec)));
        font.setBold(spec.bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF qt(font);
        const FontFace& face = FontFace::of(spec);
        for (const QString& text : {QStringLiteral("23/02/2025"), QStringLiteral("01.1234.25054"),
                                    QStringLiteral("1.234.567,890"), QStringLiteral("Estabelecimento Produtor")}) {
            EXPECT_NEAR(face.advance(text, emSize(spec)), qt.horizontalAdvance(text), 0.5)
                << text.toStdString() << " at " << spec.size << (spec.bold ? " bold" : "");
        }
        EXPECT_NEAR((face.ascender() + face.descender()) * emSize(spec) / face.unitsPerEm(), qt.height(), 0.5);
    }
}

TEST(FontWidths, ArialIsDrawnWithLiberationSansAndUnknownCharactersWithNotdef)
{
    const FontFace& regular = FontFace::of(arial(6));
    const FontFace& bold = FontFace::of(arial(9, true));
    EXPECT_EQ(regular.postscriptName(), "LiberationSans");
    EXPECT_EQ(bold.postscriptName(), "LiberationSans-Bold");
    EXPECT_EQ(&regular, &FontFace::of(arial(12))); // one face for every size
    EXPECT_NE(regular.glyph(U'ç').id, 0);
    EXPECT_EQ(regular.glyph(U'\U0001F600').id, 0);
    EXPECT_EQ(regular.glyph(U'\U0001F600').advance, regular.glyphAdvance(0));
    EXPECT_EQ(emSize(arial(6)), 2117.0); // 6 pt in µm, whole
}
