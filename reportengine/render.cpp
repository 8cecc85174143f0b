#include "render.h"

#include "common/atomicfile.h"
#include "common/errors.h"
#include "reportengine/archive.h"
#include "reportengine/fontface.h"
#include "reportengine/paper.h"
#include "reportengine/pdfwriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace r206::report {

namespace {

QColor rgb(std::uint32_t c)
{
    return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
}

QPen toQPen(const Pen& pen)
{
    if (!pen.visible)
        return QPen(Qt::NoPen);
    QPen p(rgb(pen.color));
    p.setWidthF(pen.width); // 0: the device's thinnest line
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(Qt::SquareCap);
    return p;
}

[[noreturn]] void failWrite(const QString& path, const QString& reason)
{
    throw Error("Não foi possível gravar o arquivo \"" + path.toStdString() + "\": " + reason.toStdString());
}

/// Writes a file through an AtomicFile (temporary name and rename for a regular file, a
/// symbolic link's target, a FIFO or device directly) with a QFile over its descriptor.
template <class Write> void writeAtomically(const QString& path, Write&& write)
{
    try {
        AtomicFile out(path.toStdString());
        {
            QFile device;
            if (!device.open(out.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                failWrite(path, device.errorString());
            write(device);
            if (!device.flush() || device.error() != QFileDevice::NoError)
                failWrite(path, device.errorString());
        }
        out.commit();
    } catch (const FileWriteError& e) {
        failWrite(path, QString::fromStdString(e.reason()));
    }
}

/// Qt's font for `spec` with an em of `pixels` units of `device`: a point size on the
/// device's resolution, fractions kept.
QFont sizedFont(const FontSpec& spec, double pixels, const QPaintDevice& device)
{
    QFont font(toQFont(spec), &device);
    font.setPointSizeF(pixels * 72.0 / std::max(1, device.logicalDpiY()));
    return font;
}

/// Qt's fonts at device sizes, shared by every page a thread draws so that Qt's glyph
/// cache (kept per font and size) lasts from page to page. Bounded: zoom levels and
/// resolutions come and go.
class RawFontCache {
public:
    /// The application thread's cache, kept for the process (cleared when the application
    /// ends); `local` for any other thread, whose fonts Qt does not share across threads.
    static RawFontCache& forThisThread(RawFontCache& local)
    {
        const QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return local;
        return shared();
    }

    /// The font of `spec` (family, weight, slant) with an em of `pixelSize` device units.
    QRawFont font(const FontSpec& spec, double pixelSize, const QPaintDevice& device)
    {
        for (Entry& e : entries_)
            if (e.pixelSize == pixelSize && e.family == spec.family && e.bold == spec.bold && e.italic == spec.italic) {
                e.used = ++clock_;
                return e.font;
            }
        if (this == &shared() && !clearsWithApplication_) {
            qAddPostRoutine(&RawFontCache::clearShared);
            clearsWithApplication_ = true;
        }
        if (entries_.size() >= kMaxFonts)
            entries_.erase(std::min_element(entries_.begin(), entries_.end(),
                                            [](const Entry& a, const Entry& b) { return a.used < b.used; }));
        // Qt's fonts come in whole pixels; the raw font takes the exact size.
        QRawFont font = QRawFont::fromFont(sizedFont(spec, pixelSize, device));
        font.setPixelSize(pixelSize);
        entries_.push_back(Entry{spec.family, spec.bold, spec.italic, pixelSize, font, ++clock_});
        return font;
    }

private:
    static RawFontCache& shared()
    {
        static RawFontCache* cache = new RawFontCache;
        return *cache;
    }

    // The fonts go with the QApplication they were made in; a later one starts empty.
    static void clearShared()
    {
        shared().entries_.clear();
        shared().clearsWithApplication_ = false;
    }

    static constexpr std::size_t kMaxFonts = 24;
    struct Entry {
        std::string family;
        bool bold, italic;
        double pixelSize;
        QRawFont font;
        std::uint64_t used;
    };
    std::vector<Entry> entries_;
    std::uint64_t clock_ = 0;
    bool clearsWithApplication_ = false;
};

/// A font of the page at the device's scale: Qt's font for the glyphs, the engine's width
/// tables (those the page model was measured with) for where each glyph goes. `face` is
/// null when the engine has no font file for it (a page from another machine's archive).
struct DeviceFont {
    const FontFace* face = nullptr;
    QRawFont raw;
    double em = 0;            ///< µm, as the page model measured
    double pixels = 0;        ///< the em in device units
    double pixelsPerUnit = 0; ///< device units per font unit

    static DeviceFont make(RawFontCache& cache, const FontSpec& spec, double dotsPerUm, const QPaintDevice& device)
    {
        DeviceFont d;
        d.em = emSize(spec);
        d.pixels = d.em * dotsPerUm;
        d.raw = cache.font(spec, d.pixels, device);
        try {
            d.face = &FontFace::of(spec);
            d.pixelsPerUnit = d.pixels / d.face->unitsPerEm();
        } catch (const Error&) {
            d.face = nullptr;
        }
        return d;
    }
};

/// The glyphs of a text and their positions from the text's start, one advance after
/// another from the engine's width tables; false when either font lacks a character
/// (Qt's text drawing, with its fallback fonts, draws that text).
bool glyphRun(const DeviceFont& font, const QString& text, std::vector<quint32>& glyphs,
              std::vector<QPointF>& positions)
{
    if (!font.face || !font.raw.isValid())
        return false;
    int count = static_cast<int>(text.size());
    glyphs.resize(static_cast<std::size_t>(count));
    if (!font.raw.glyphIndexesForChars(text.constData(), count, glyphs.data(), &count))
        return false;
    glyphs.resize(static_cast<std::size_t>(count));
    positions.clear();
    std::int64_t pen = 0;
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    for (std::size_t i = 0; p < end; ++i) {
        char32_t c = p->unicode();
        if (p->isHighSurrogate() && p + 1 < end && (p + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*p, *(p + 1));
            ++p;
        }
        ++p;
        const FontFace::Glyph g = font.face->glyph(c);
        if (g.id == 0 || i >= glyphs.size() || glyphs[i] == 0)
            return false;
        positions.emplace_back(static_cast<double>(pen) * font.pixelsPerUnit, 0.0);
        pen += g.advance;
    }
    return positions.size() == glyphs.size();
}

} // namespace

void renderPage(QPainter& painter, const Page& page, double dotsPerUm, QPointF origin)
{
    const double s = dotsPerUm;
    auto dx = [&](double um) { return origin.x() + um * s; };
    auto dy = [&](double um) { return origin.y() + um * s; };
    auto box = [&](Um x, Um y, Um w, Um h) { return QRectF(dx(x), dy(y), w * s, h * s); };
    auto devicePen = [&](const Pen& pen) {
        QPen p = toQPen(pen);
        if (pen.visible)
            p.setWidthF(pen.width * s); // 0 stays the device's thinnest line
        return p;
    };

    RawFontCache local;
    RawFontCache& cache = RawFontCache::forThisThread(local);
    std::vector<std::pair<FontSpec, DeviceFont>> fonts;
    auto fontFor = [&](const FontSpec& spec) -> const DeviceFont& {
        for (const auto& [f, d] : fonts)
            if (f == spec)
                return d;
        return fonts.emplace_back(spec, DeviceFont::make(cache, spec, s, *painter.device())).second;
    };
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem& item : page.items) {
        if (const auto* r = std::get_if<PageRect>(&item)) {
            painter.setPen(devicePen(r->pen));
            painter.setBrush(r->fill ? QBrush(rgb(*r->fill)) : QBrush(Qt::NoBrush));
            painter.drawRect(box(r->x, r->y, r->width, r->height));
        } else if (const auto* l = std::get_if<PageLine>(&item)) {
            painter.setPen(devicePen(l->pen));
            painter.drawLine(QPointF(dx(l->x1), dy(l->y1)), QPointF(dx(l->x2), dy(l->y2)));
        } else if (const auto* t = std::get_if<PageText>(&item)) {
            if (t->text.isEmpty())
                continue;
            const DeviceFont& font = fontFor(t->font);
            const bool asGlyphs = glyphRun(font, t->text, glyphs, positions);
            const QFont fallback = asGlyphs ? QFont() : sizedFont(t->font, font.pixels, *painter.device());
            double advance = t->advance, ascent = t->ascent;
            if (advance < 0)
                advance = font.face ? font.face->advance(t->text, font.em)
                                    : QFontMetricsF(fallback, painter.device()).horizontalAdvance(t->text) / s;
            if (ascent < 0)
                ascent = font.face ? font.face->ascender() * font.em / font.face->unitsPerEm()
                                   : QFontMetricsF(fallback, painter.device()).ascent() / s;
            double x = t->x;
            if (t->alignment == HAlign::Center)
                x += (t->width - advance) / 2.0;
            else if (t->alignment == HAlign::Right)
                x += t->width - advance;
            const QPointF start(dx(x), dy(t->y + ascent));
            if (t->clip) {
                painter.save();
                painter.setClipRect(box(t->x, t->y, t->width, t->height), Qt::IntersectClip);
            }
            painter.setPen(rgb(t->font.color));
            if (asGlyphs) {
                QGlyphRun run;
                run.setRawFont(font.raw);
                run.setRawData(glyphs.data(), positions.data(), static_cast<int>(glyphs.size()));
                painter.drawGlyphRun(start, run);
                if (t->font.underline) {
                    // As the PDF draws it: the font's own line under the kept width.
                    const double unit = font.em / font.face->unitsPerEm();
                    const double thick = std::max(1.0, std::round(font.face->underlineThickness() * unit));
                    const double below = std::round(font.face->underlinePosition() * unit);
                    painter.fillRect(QRectF(start.x(), dy(t->y + ascent + below - thick / 2), advance * s, thick * s),
                                     rgb(t->font.color));
                }
            } else {
                painter.setFont(fallback);
                painter.drawText(start, t->text);
            }
            if (t->clip)
                painter.restore();
        }
    }
    painter.restore();
}

QImage renderPageToImage(const Page& page, double dpi)
{
    const double scale = dpi / kUmPerInch;
    QImage image(std::max(1, static_cast<int>(std::lround(page.width * scale))),
                 std::max(1, static_cast<int>(std::lround(page.height * scale))), QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page, scale);
    painter.end();
    return image;
}

void savePagePng(const Page& page, const QString& path, double dpi)
{
    const QImage image = renderPageToImage(page, dpi);
    // Quality 80 is zlib's fastest level for Qt's PNG writer: a page of text on white comes
    // out no larger than at the default level, in about two thirds of the time.
    writeAtomically(path, [&](QFile& file) {
        if (!image.save(&file, "PNG", 80))
            failWrite(path, file.error() != QFileDevice::NoError ? file.errorString()
                                                                 : QStringLiteral("falha ao gerar a imagem"));
    });
}

namespace {

using PageSource = std::function<std::optional<Page>()>;
/// A new pass over the same pages, from the first one of the range; empty when the source
/// cannot give its pages again.
using PageRestart = std::function<PageSource()>;

/// Draws the pages from `fromPage` to `toPage` (0: no bound) as they come, then each further
/// copy of them after the other: taken again from the source when it can give them again,
/// otherwise from a page file the range is spilled into as it is drawn. One page is held at
/// a time besides the page file's few.
void drawRange(const PageSource& nextPage, int fromPage, int toPage, int copies,
               const std::function<void(const Page&)>& draw, const PageRestart& again = {})
{
    auto inRange = [&](const Page& page) { return fromPage <= 0 || page.number >= fromPage; };
    auto pastRange = [&](const Page& page) { return toPage > 0 && page.number > toPage; };
    std::unique_ptr<PageFile> kept;
    while (auto page = nextPage()) {
        if (!inRange(*page))
            continue;
        if (pastRange(*page))
            break;
        draw(*page);
        if (copies > 1 && !again) {
            if (!kept)
                kept = std::make_unique<PageFile>(std::string(), 2);
            kept->append(std::move(*page));
        }
    }
    for (int copy = 1; copy < copies; ++copy) {
        if (again) {
            const PageSource source = again();
            while (auto page = source()) {
                if (!inRange(*page))
                    continue;
                if (pastRange(*page))
                    break;
                draw(*page);
            }
        } else if (kept) {
            for (int n = 1; n <= kept->count(); ++n)
                draw(*kept->page(n));
        }
    }
}

/// The pages fromPage..toPage (0: no bound) of a page file, each read when it is asked for.
PageSource pagesOf(PageFile& pages, int fromPage, int toPage)
{
    const int last = toPage > 0 ? std::min(toPage, pages.count()) : pages.count();
    return [&pages, next = std::max(1, fromPage), last]() mutable -> std::optional<Page> {
        if (next > last)
            return std::nullopt;
        return *pages.page(next++);
    };
}

/// The print dialog's PDF file, written by the engine's PDF device: the range, each copy
/// after the other, each page fitted on the printer's paper.
int printPdfFile(const PageSource& nextPage, QPrinter& printer, int fromPage, int toPage, const PdfSettings& pdf,
                 const QRectF& full, const QRectF& printable, int copies, const PageRestart& again)
{
    const QString path = printer.outputFileName();
    try {
        PdfOptions options = pdfOptions(pdf);
        AtomicFile file(path.toStdString());
        PdfWriter writer([&](std::string_view bytes) { file.write(bytes); }, printer.docName().toStdString(), "r206",
                         std::move(options));
        constexpr double kPointsPerMm = 72.0 / 25.4;
        auto draw = [&](const Page& page) {
            const PageFit fit = fitPage(QSizeF(page.width / 1000.0, page.height / 1000.0), full.size(), printable);
            PdfWriter::Sheet sheet;
            sheet.width = full.width() * kPointsPerMm;
            sheet.height = full.height() * kPointsPerMm;
            sheet.scale = fit.scale;
            sheet.offsetX = fit.offsetMm.x() * kPointsPerMm;
            sheet.offsetY = fit.offsetMm.y() * kPointsPerMm;
            writer.addPage(page, &sheet);
        };
        drawRange(nextPage, fromPage, toPage, copies, draw, again);
        if (writer.pageCount() == 0)
            return 0; // nothing in the range: no file, as on paper
        writer.finish();
        file.commit();
        return writer.pageCount();
    } catch (const FileWriteError& e) {
        failWrite(path, QString::fromStdString(e.reason()));
    }
}

} // namespace

int writePdf(Generator& generator, const Layout& layout, const QString& path, const QString& title)
{
    if (path.isEmpty())
        throw Error("O nome do arquivo PDF não foi informado");
    try {
        // The signing key is read (and its password asked for) before the file is begun.
        PdfOptions options = pdfOptions(layout.pdf);
        AtomicFile file(path.toStdString());
        PdfWriter writer([&](std::string_view bytes) { file.write(bytes); },
                         title.isEmpty() ? layout.documentName : title.toStdString(), "r206", std::move(options));
        writer.addPages([&generator] { return generator.nextPage(); });
        writer.finish(layout.paper.pageWidth(), layout.paper.pageHeight());
        file.commit();
        return writer.pageCount();
    } catch (const FileWriteError& e) {
        failWrite(path, QString::fromStdString(e.reason()));
    }
}

void setUpPrinter(QPrinter& printer, const Layout& layout)
{
    printer.setFullPage(true);
    const QPageSize paper = standardPageSize(
        QSizeF(layout.paper.pageWidth() / 1000.0, layout.paper.pageHeight() / 1000.0));
    printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(QString::fromStdString(layout.documentName));
    printer.setDuplex(layout.paper.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
}

int printPages(Generator& generator, const Layout& layout, QPrinter& printer, int fromPage, int toPage)
{
    return printPages([&generator] { return generator.nextPage(); }, printer, fromPage, toPage, layout.pdf);
}

namespace {

int printRange(const PageSource& nextPage, QPrinter& printer, int fromPage, int toPage, const PdfSettings& pdf,
               const PageRestart& again)
{
    // Paper other than the page's (picked in the print dialog): the page shrinks into the
    // printable area.
    QPageLayout paper = printer.pageLayout();
    paper.setUnits(QPageLayout::Millimeter);
    const QRectF full = paper.fullRect(QPageLayout::Millimeter);
    const QRectF printable = full.marginsRemoved(paper.minimumMargins());
    // A printer that cannot make copies itself (a file, for one) gets every copy drawn.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return printPdfFile(nextPage, printer, fromPage, toPage, pdf, full, printable, copies, again);
    QPainter painter;
    int printed = 0;
    auto draw = [&](const Page& page) {
        if (printed == 0) {
            if (!painter.begin(&printer))
                throw Error("Não foi possível iniciar a impressão na impressora \""
                            + printer.printerName().toStdString() + "\"");
        } else if (!printer.newPage()) {
            throw Error("Falha ao avançar a página na impressora");
        }
        const PageFit fit = fitPage(QSizeF(page.width / 1000.0, page.height / 1000.0), full.size(), printable);
        const double dotsPerMm = printer.resolution() / 25.4;
        renderPage(painter, page, fit.scale * printer.resolution() / kUmPerInch, fit.offsetMm * dotsPerMm);
        ++printed;
    };
    drawRange(nextPage, fromPage, toPage, copies, draw, again);
    if (printed > 0)
        painter.end();
    return printed;
}

} // namespace

int printPages(const std::function<std::optional<Page>()>& nextPage, QPrinter& printer, int fromPage, int toPage,
               const PdfSettings& pdf)
{
    return printRange(nextPage, printer, fromPage, toPage, pdf, {});
}

int printPages(PageFile& pages, QPrinter& printer, int fromPage, int toPage, const PdfSettings& pdf)
{
    return printRange(pagesOf(pages, fromPage, toPage), printer, fromPage, toPage, pdf,
                      [&pages, fromPage, toPage] { return pagesOf(pages, fromPage, toPage); });
}

} // namespace r206::report
