// The painter devices (screen, printer, PNG) draw the page model at device scale. These
// tests pin that a page still looks as it did when the painter was scaled to micrometres
// (a reference image drawn that way is kept beside the tests), and that every text lands
// where the page model put it: at its kept start and baseline, at any resolution.

#include "fixtures.h"

#include "reportengine/fontface.h"
#include "reportengine/render.h"
#include "reportengine/viewer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainterPath>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <optional>
#include <utility>

using namespace r206;
using namespace r206::report;

namespace {

FontSpec font(double size, bool bold = false, bool italic = false, bool underline = false, std::uint32_t color = 0)
{
    FontSpec f;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    f.color = color;
    return f;
}

/// A text item as generation makes it: advance and ascent measured from the font's tables.
PageText text(Um x, Um y, Um width, const QString& s, const FontSpec& f, HAlign align = HAlign::Left)
{
    const FontFace& face = FontFace::of(f);
    const double em = emSize(f);
    const double unit = em / face.unitsPerEm();
    PageText t;
    t.x = x;
    t.y = y;
    t.width = width;
    t.height = static_cast<Um>(std::ceil((face.ascender() + face.descender()) * unit));
    t.text = s;
    t.font = f;
    t.alignment = align;
    t.advance = static_cast<Um>(std::lround(face.advance(s, em)));
    t.ascent = static_cast<Um>(std::lround(face.ascender() * unit));
    t.clip = t.advance > width + 1;
    return t;
}

/// A small page with every kind of item: filled and bordered rectangles, thin and thick
/// lines, texts of three alignments, bold, italic, underlined, coloured, clipped, and one
/// whose widths were never measured.
Page samplePage()
{
    Page page;
    page.number = 1;
    page.width = 60000;
    page.height = 40000;
    auto& items = page.items;
    items.emplace_back(PageRect{2000, 2000, 56000, 7000, Pen{0x000000, 300, true}, 0xD4D4D4});
    items.emplace_back(
        text(2000, 3500, 56000, QStringLiteral("ANEXO V - Rastreabilidade"), font(12, true), HAlign::Center));
    items.emplace_back(PageRect{2000, 11000, 28000, 6000, Pen{0x000000, 0, true}, std::nullopt});
    items.emplace_back(text(2500, 12000, 27000, QStringLiteral("Código do Lote"), font(8)));
    items.emplace_back(PageRect{30000, 11000, 28000, 6000, Pen{0x000000, 100, true}, 0xFFFFFF});
    items.emplace_back(text(30500, 12000, 27000, QStringLiteral("1.234.567,890"), font(9, true), HAlign::Right));
    items.emplace_back(PageRect{2000, 19000, 20000, 5000, Pen{0, 0, false}, 0x3366CC});
    items.emplace_back(
        text(2500, 19800, 19000, QStringLiteral("Peso Líquido (Kg)"), font(6, false, false, false, 0xFFFFFF)));
    items.emplace_back(text(24000, 19800, 12000, QStringLiteral("Estabelecimento Produtor Exportador"), font(7)));
    items.emplace_back(
        text(38000, 19800, 20000, QStringLiteral("Validade 05/03/2026"), font(7, false, true), HAlign::Right));
    items.emplace_back(
        text(2000, 26000, 56000, QStringLiteral("Nº Peças sublinhado"), font(10, false, false, true), HAlign::Center));
    PageText unmeasured = text(2000, 31000, 30000, QStringLiteral("Sem medida 0123"), font(8));
    unmeasured.advance = -1;
    unmeasured.ascent = -1;
    items.emplace_back(unmeasured);
    items.emplace_back(PageLine{2000, 36000, 58000, 36000, Pen{0x000000, 0, true}});
    items.emplace_back(PageLine{2000, 38000, 58000, 38000, Pen{0xCC0000, 500, true}});
    items.emplace_back(PageLine{40000, 29000, 40000, 35000, Pen{0x000000, 265, true}});
    return page;
}

/// A page holding one item, for finding where its ink lands.
Page pageWith(PageItem item, Um width = 60000, Um height = 20000)
{
    Page page;
    page.number = 1;
    page.width = width;
    page.height = height;
    page.items.push_back(std::move(item));
    return page;
}

/// The smallest rectangle holding every pixel darker than mid-grey (null when none is).
QRect inkBounds(const QImage& image, QRect within = {})
{
    if (within.isNull())
        within = image.rect();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

/// How far two images of the same size are apart: the largest difference of mean grey over
/// square blocks (a glyph edge a fraction of a pixel away changes single pixels, not the
/// blocks), and the mean difference per pixel. Both 0..255.
struct Difference {
    double worstBlock = 0;
    double mean = 0;
};

Difference difference(const QImage& a, const QImage& b, int block = 4)
{
    Difference d;
    double total = 0;
    for (int by = 0; by < a.height(); by += block)
        for (int bx = 0; bx < a.width(); bx += block) {
            double sumA = 0, sumB = 0;
            int n = 0;
            for (int y = by; y < std::min(a.height(), by + block); ++y)
                for (int x = bx; x < std::min(a.width(), bx + block); ++x, ++n) {
                    const int ga = qGray(a.pixel(x, y)), gb = qGray(b.pixel(x, y));
                    sumA += ga;
                    sumB += gb;
                    total += std::abs(ga - gb);
                }
            d.worstBlock = std::max(d.worstBlock, std::abs(sumA - sumB) / n);
        }
    d.mean = total / (static_cast<double>(a.width()) * a.height());
    return d;
}

QString reference(const char* name)
{
    return QStringLiteral(R206_PAINTER_REFERENCES "/") + QLatin1String(name);
}

} // namespace

// The reference was drawn by the painter scaled to micrometres with fonts of thousands of
// pixels. Drawing at device scale moves glyph edges by fractions of a pixel and draws the
// underline as the PDF does, nothing more. (Kerned pairs, which Qt's own text drawing
// closed up, now keep the page model's widths: see TextPlacement.)
TEST(PagePainter, LooksAsWhenDrawnInMicrometres)
{
    const QImage expected(reference("sample_page_150dpi.png"));
    ASSERT_FALSE(expected.isNull());
    const QImage drawn = renderPageToImage(samplePage(), 150.0);
    ASSERT_EQ(drawn.size(), expected.size());
    const Difference d = difference(drawn, expected);
    EXPECT_LT(d.worstBlock, 24.0);
    EXPECT_LT(d.mean, 1.5);

    // The tolerance tells a moved item: the same page with one label half a millimetre
    // lower is out of it.
    Page moved = samplePage();
    std::get<PageText>(moved.items[3]).y += 500;
    EXPECT_GT(difference(renderPageToImage(moved, 150.0), expected).worstBlock, 24.0);
}

struct Placement {
    const char* name;
    QString text;
    FontSpec font;
    HAlign alignment;
    Um extraAdvance; ///< kept advance minus the font's: a page measured elsewhere
    double dpi;
};

void PrintTo(const Placement& c, std::ostream* out)
{
    *out << c.name;
}

class TextPlacement : public ::testing::TestWithParam<Placement> {};

// Each glyph's ink, from the font at the device size, placed one kept advance after
// another from the kept start and on the kept baseline: the text's ink must be there.
TEST_P(TextPlacement, InkLandsAtTheKeptStartAndBaseline)
{
    const Placement& c = GetParam();
    PageText t = text(5000, 5000, 50000, c.text, c.font, c.alignment);
    t.advance += c.extraAdvance;
    const QImage image = renderPageToImage(pageWith(t), c.dpi);
    const double s = c.dpi / kUmPerInch;

    const FontFace& face = FontFace::of(c.font);
    const double em = emSize(c.font);
    const QRawFont raw(QByteArray(face.data().data(), static_cast<qsizetype>(face.data().size())), em * s,
                       QFont::PreferNoHinting);
    double start = t.x;
    if (c.alignment == HAlign::Center)
        start += (t.width - t.advance) / 2.0;
    else if (c.alignment == HAlign::Right)
        start += t.width - t.advance;
    double pen = start * s;
    QRectF ink;
    for (const QChar ch : c.text) {
        const FontFace::Glyph g = face.glyph(ch.unicode());
        ink |= raw.pathForGlyph(g.id).boundingRect().translated(pen, (t.y + t.ascent) * s);
        pen += g.advance * em * s / face.unitsPerEm();
    }
    const QRect found = inkBounds(image);
    ASSERT_FALSE(found.isNull());
    EXPECT_NEAR(found.left(), ink.left(), 1.0);
    EXPECT_NEAR(found.right() + 1, ink.right(), 1.0);
    EXPECT_NEAR(found.top(), ink.top(), 1.0);
    EXPECT_NEAR(found.bottom() + 1, ink.bottom(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextPlacement,
    ::testing::Values(
        Placement{"LeftScreen", QStringLiteral("Código do Lote"), font(8), HAlign::Left, 0, 96.0},
        Placement{"LeftPrinter", QStringLiteral("Código do Lote"), font(8), HAlign::Left, 0, 600.0},
        Placement{"RightBold", QStringLiteral("1.234.567,890"), font(9, true), HAlign::Right, 0, 150.0},
        Placement{"CenterLarge", QStringLiteral("ANEXO V"), font(12, true), HAlign::Center, 0, 254.0},
        Placement{"RightKernedPairs", QStringLiteral("AVATAR Tabela"), font(10), HAlign::Right, 0, 150.0},
        Placement{"RightWiderThanMeasured", QStringLiteral("AVATAR"), font(10), HAlign::Right, 2000, 254.0},
        Placement{"ItalicZoomed", QStringLiteral("Validade 05/03/2026"), font(7, false, true), HAlign::Left, 0, 144.0}),
    [](const auto& param) { return std::string(param.param.name); });

// A text wider than its box, marked to be clipped, draws nothing outside the box whichever
// side it overflows.
TEST(PagePainter, ClippedTextStaysInItsBox)
{
    for (const HAlign alignment : {HAlign::Left, HAlign::Right, HAlign::Center}) {
        PageText t = text(20000, 5000, 15000, QStringLiteral("Estabelecimento Produtor Exportador"), font(9),
                          alignment);
        ASSERT_TRUE(t.clip);
        const QImage image = renderPageToImage(pageWith(t), 254.0); // 10 dots per mm
        const QRect ink = inkBounds(image);
        ASSERT_FALSE(ink.isNull());
        EXPECT_GE(ink.left(), 200) << static_cast<int>(alignment);
        EXPECT_LT(ink.right(), 350) << static_cast<int>(alignment);
        EXPECT_GT(ink.width(), 140) << "the box is filled with text";
    }
}

// A character the font lacks hands the text to Qt's own drawing (with its fallback fonts):
// the text is still drawn, from its kept start and on its baseline.
TEST(PagePainter, TextWithACharacterTheFontLacksIsStillDrawn)
{
    PageText t = text(5000, 5000, 50000, QStringLiteral("HOJE \u2713"), font(10));
    ASSERT_EQ(FontFace::of(t.font).glyph(U'\u2713').id, 0);
    const QImage image = renderPageToImage(pageWith(t), 254.0);
    const QRect ink = inkBounds(image);
    ASSERT_FALSE(ink.isNull());
    const FontFace& face = FontFace::of(t.font);
    const QRawFont raw(QByteArray(face.data().data(), static_cast<qsizetype>(face.data().size())),
                       emSize(t.font) / 100.0, QFont::PreferNoHinting);
    const QRectF h = raw.pathForGlyph(face.glyph(U'H').id).boundingRect();
    EXPECT_NEAR(ink.left(), 50 + h.left(), 1.0);
    EXPECT_NEAR(ink.bottom() + 1, (t.y + t.ascent) / 100.0, 1.0); // no descender in "HOJE"
}

// The printer draws through the same conversion: on paper of the page's size, each word
// of the printed file starts (left-aligned) or ends (right-aligned) where the page model
// put its text, as pdftotext reads the glyph positions back.
TEST(PagePainter, PrinterPlacesTextsWhereThePageModelSays)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("pagina.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(60, 40), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
    std::optional<Page> page = samplePage();
    ASSERT_EQ(printPages([&] { return std::exchange(page, std::nullopt); }, printer), 1);

    const QString words = test::run("pdftotext", {"-bbox", pdf, "-"});
    auto word = [&](const QString& w) {
        const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>")
                                    + QRegularExpression::escape(w) + "</word>");
        const QRegularExpressionMatch m = re.match(words);
        return m.hasMatch() ? std::pair(m.captured(1).toDouble(), m.captured(2).toDouble()) : std::pair(-1.0, -1.0);
    };
    const double pt = 72.0 / kUmPerInch;
    EXPECT_NEAR(word(QStringLiteral("Código")).first, 2500 * pt, 0.2) << words.toStdString();
    EXPECT_NEAR(word(QStringLiteral("1.234.567,890")).second, 57500 * pt, 0.2);
    EXPECT_NEAR(word(QStringLiteral("05/03/2026")).second, 58000 * pt, 0.2); // clipped on its left
    EXPECT_NEAR((word(QStringLiteral("ANEXO")).first + word(QStringLiteral("Rastreabilidade")).second) / 2, 30000 * pt,
                0.2);
}

// The viewer at 100 % on a screen of 96 dots per inch shows the very pixels of the image
// device at 96 dpi, and at 10 % and 150 % those at 9.6 and 144 dpi: one conversion for
// every device.
TEST(PagePainter, ViewerDrawsAsTheImageDeviceAtTheSameScale)
{
    ReportViewer viewer;
    viewer.resize(700, 500);
    viewer.setDeadSpace(10);
    viewer.setArchive(Archive{"Teste", {samplePage()}});
    viewer.show();
    QCoreApplication::processEvents();
    for (const int percent : {10, 100, 150}) {
        viewer.setZoomPercentage(percent);
        QWidget* sheet = viewer.scrollBox()->widget();
        const QImage shown = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage image = renderPageToImage(samplePage(), viewer.logicalDpiX() * percent / 100.0);
        const QImage page = shown.copy(QRect(QPoint(10, 10), image.size()));
        const Difference d = difference(page, image, 1);
        EXPECT_LE(d.worstBlock, 2.0) << percent << "%";
    }
}
