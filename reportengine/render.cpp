#include "render.h"

#include "common/atomicfile.h"
#include "common/errors.h"
#include "reportengine/paper.h"
#include "reportengine/pdfwriter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QFile>
#include <QPrinter>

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

Qt::Alignment toQt(HAlign a)
{
    switch (a) {
    case HAlign::Left:
        return Qt::AlignLeft;
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

[[noreturn]] void failWrite(const QString& path, const QString& reason)
{
    throw Error("Não foi possível gravar o arquivo \"" + path.toStdString() + "\": " + reason.toStdString());
}

/// Writes a file through an AtomicFile (temporary name and rename for a regular file, a
/// symbolic link's target, a FIFO or device directly) with a QFile over its descriptor.
template <class Write>
void writeAtomically(const QString& path, Write&& write)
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

} // namespace

void renderPage(QPainter& painter, const Page& page)
{
    std::vector<std::pair<FontSpec, QFont>> fonts;
    auto fontFor = [&](const FontSpec& spec) -> const QFont& {
        for (const auto& [s, f] : fonts)
            if (s == spec)
                return f;
        fonts.emplace_back(spec, toQFont(spec));
        return fonts.back().second;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem& item : page.items) {
        if (const auto* r = std::get_if<PageRect>(&item)) {
            painter.setPen(toQPen(r->pen));
            painter.setBrush(r->fill ? QBrush(rgb(*r->fill)) : QBrush(Qt::NoBrush));
            painter.drawRect(QRectF(r->x, r->y, r->width, r->height));
        } else if (const auto* l = std::get_if<PageLine>(&item)) {
            painter.setPen(toQPen(l->pen));
            painter.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
        } else if (const auto* t = std::get_if<PageText>(&item)) {
            painter.setFont(fontFor(t->font));
            painter.setPen(rgb(t->font.color));
            const int flags = static_cast<int>(toQt(t->alignment)) | Qt::AlignTop | Qt::TextSingleLine |
                              (t->clip ? 0 : Qt::TextDontClip);
            painter.drawText(QRectF(t->x, t->y, t->width, t->height), flags, t->text);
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
    painter.scale(scale, scale);
    renderPage(painter, page);
    painter.end();
    return image;
}

void savePagePng(const Page& page, const QString& path, double dpi)
{
    const QImage image = renderPageToImage(page, dpi);
    writeAtomically(path, [&](QFile& file) {
        if (!image.save(&file, "PNG"))
            failWrite(path, file.error() != QFileDevice::NoError ? file.errorString()
                                                                 : QStringLiteral("falha ao gerar a imagem"));
    });
}

int writePdf(Generator& generator, const Layout& layout, const QString& path)
{
    if (path.isEmpty())
        throw Error("O nome do arquivo PDF não foi informado");
    try {
        AtomicFile file(path.toStdString());
        PdfWriter writer([&](std::string_view bytes) { file.write(bytes); }, layout.documentName, "r206");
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
    const QPageSize paper = standardPageSize(QSizeF(layout.paper.pageWidth() / 1000.0, layout.paper.pageHeight() / 1000.0));
    printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(QString::fromStdString(layout.documentName));
    printer.setDuplex(layout.paper.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
}

int printPages(Generator& generator, const Layout& layout, QPrinter& printer, int fromPage, int toPage)
{
    (void)layout;
    return printPages([&generator] { return generator.nextPage(); }, printer, fromPage, toPage);
}

int printPages(const std::function<std::optional<Page>()>& nextPage, QPrinter& printer, int fromPage, int toPage)
{
    // Paper other than the page's (picked in the print dialog): the page shrinks into the
    // printable area.
    QPageLayout paper = printer.pageLayout();
    paper.setUnits(QPageLayout::Millimeter);
    const QRectF full = paper.fullRect(QPageLayout::Millimeter);
    const QRectF printable = full.marginsRemoved(paper.minimumMargins());
    // A printer that cannot make copies itself (a file, for one) gets every copy drawn.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    int printed = 0;
    auto draw = [&](const Page& page) {
        if (printed == 0) {
            if (!painter.begin(&printer))
                throw Error("Não foi possível iniciar a impressão na impressora \"" + printer.printerName().toStdString() +
                            "\"");
        } else if (!printer.newPage()) {
            throw Error("Falha ao avançar a página na impressora");
        }
        const PageFit fit = fitPage(QSizeF(page.width / 1000.0, page.height / 1000.0), full.size(), printable);
        const double dotsPerMm = printer.resolution() / 25.4;
        painter.save();
        painter.translate(fit.offsetMm * dotsPerMm);
        painter.scale(fit.scale * printer.resolution() / kUmPerInch, fit.scale * printer.resolution() / kUmPerInch);
        renderPage(painter, page);
        painter.restore();
        ++printed;
    };
    std::vector<Page> kept; // the pages of the range, when they print more than once
    while (auto page = nextPage()) {
        if (fromPage > 0 && page->number < fromPage)
            continue;
        if (toPage > 0 && page->number > toPage)
            break;
        draw(*page);
        if (copies > 1)
            kept.push_back(std::move(*page));
    }
    for (int copy = 1; copy < copies; ++copy)
        for (const Page& page : kept)
            draw(page);
    if (printed > 0)
        painter.end();
    return printed;
}

} // namespace r206::report
