/*
 * Shows the pages of a report, an archive or a page file one at a time, with zoom, highlights and
 * printing. Whatever the source, pages come through cache_; current_ and shown_ hold the page on
 * screen, and gotoPage() is what changes it to another. For a report, regenerate() makes the first
 * page at once and a timer makes the rest in short slices, while navigation or printing can force
 * generation ahead. Failures in those later steps pass through generating() to reportFailure(),
 * and the pages already made stay usable.
 */
#include "viewer.h"

#include "common/errors.h"
#include "reportengine/printersetup.h"
#include "reportengine/render.h"
#include "reportengine/report.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace r206::report {

class PageWidget : public QWidget {
public:
    explicit PageWidget(ReportViewer* viewer) : QWidget(nullptr), viewer_(viewer) {}

protected:
    void paintEvent(QPaintEvent*) override { viewer_->paintPage(this); }

private:
    ReportViewer* viewer_;
};

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pageWidget_ = new PageWidget(this);
    pageWidget_->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the page widget; its own resizing is off because
    // layoutPage() sets the size from page and zoom.
    scroll_->setWidget(pageWidget_);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->installEventFilter(this);
    box->addWidget(scroll_);
    // Each timeout runs one slice and generateMore() starts the timer again, so the event loop
    // handles input and painting between slices.
    background_.setSingleShot(true);
    background_.setInterval(0);
    connect(&background_, &QTimer::timeout, this, [this] { generateMore(); });
    layoutPage();
}

ReportViewer::~ReportViewer()
{
    if (report_)
        report_->detachViewer(this);
}

// Attaching a report generates nothing; regenerate() does that. The cache and current_ are cleared
// before dropPages() emits pagesReset, so a listener asking for the page count then gets 0.
// Setting the same report again keeps its pages.
void ReportViewer::setReport(Report* report)
{
    if (report_ == report)
        return;
    background_.stop();
    if (report_)
        report_->detachViewer(this);
    report_ = report;
    cache_.reset();
    shown_.reset();
    archiveName_.clear();
    current_ = 0;
    dropPages();
    if (report_)
        report_->attachViewer(this);
    layoutPage();
    setStatus(QString());
}

// Starts over with a new generation; without a report the viewer is left empty.
void ReportViewer::regenerate()
{
    background_.stop();
    cache_.reset();
    shown_.reset();
    current_ = 0;
    dropPages();
    if (!report_)
        return;
    cache_ = std::make_unique<PageCache>(report_->newGeneration(), report_->title().toStdString());
    // An error on the first page goes to the caller that asked for the report.
    try {
        cache_->page(1);
    } catch (...) {
        // The caller receives this exception, so the error handler is not told as well.
        reportFailure(std::current_exception(), false);
        throw;
    }
    gotoPage(1);
    if (!cache_->complete())
        background_.start();
}

void ReportViewer::setArchive(Archive archive)
{
    // Detaches a report first, so its generation does not run on beside the archive. With no
    // report set, setReport() returns at once, which is why the resets below are needed.
    setReport(nullptr);
    archiveName_ = archive.documentName;
    cache_ = std::make_unique<PageCache>(std::move(archive.pages));
    shown_.reset();
    current_ = 0;
    dropPages();
    gotoPage(1);
}

void ReportViewer::setPageFile(std::unique_ptr<PageFile> pages)
{
    setReport(nullptr);
    archiveName_ = pages->documentName();
    cache_ = std::make_unique<PageCache>(std::move(pages));
    shown_.reset();
    current_ = 0;
    dropPages();
    gotoPage(1);
}

// Turns an exception from a generation step into a status text and a call to the error handler, so
// timer and navigation code can go on with the pages already there. A caller that must know the
// outcome checks failed() afterwards.
template <class Step> void ReportViewer::generating(Step step)
{
    try {
        step();
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

void ReportViewer::reportFailure(std::exception_ptr error, bool notify)
{
    // The generator is dropped: what it generated stays to be read and printed.
    background_.stop();
    QString text = QStringLiteral("Erro ao gerar o relatório");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    failure_ = text;
    updateStatus();
    if (notify && errorHandler_)
        errorHandler_(error);
}

void ReportViewer::generateMore()
{
    if (!cache_ || cache_->failed())
        return;
    QElapsedTimer slice;
    slice.start();
    generating([&] {
        // Time is checked between pages, so one slow page can overrun the 25 ms slice.
        while (slice.elapsed() < 25 && cache_->generateOne()) {}
    });
    if (cache_->failed())
        return;
    updateStatus();
    if (!cache_->complete())
        background_.start();
}

// Blocks until the last page is made or an error occurs; the error goes to the handler, not to the
// caller.
void ReportViewer::finishGeneration()
{
    background_.stop();
    if (cache_ && !cache_->failed()) {
        generating([&] { cache_->generateAll(); });
        updateStatus();
    }
}

int ReportViewer::pageCount() const
{
    return cache_ ? cache_->available() : 0;
}

bool ReportViewer::generationComplete() const
{
    return cache_ && cache_->complete();
}

QString ReportViewer::pageFilePath() const
{
    return cache_ ? cache_->file().path() : QString();
}

std::shared_ptr<const Page> ReportViewer::heldPage(int pageNo) const
{
    return cache_ ? cache_->held(pageNo) : nullptr;
}

void ReportViewer::setHighlighter(std::function<std::vector<Highlight>(const Page&)> highlighter)
{
    highlighter_ = std::move(highlighter);
    refresh();
}

void ReportViewer::refresh()
{
    pageWidget_->update();
}

// With a dead space of 10 and 0.004 pixels per unit, x = 50000 lands at 210. Offset and scale must
// stay those paintPage() passes to renderPage(), or highlights would slip off their text.
QRectF ReportViewer::pageToWidget(const QRectF& um) const
{
    const double s = pixelsPerUm();
    return QRectF(deadSpace_ + um.x() * s, deadSpace_ + um.y() * s, um.width() * s, um.height() * s);
}

void ReportViewer::showRect(const QRectF& um)
{
    const QRectF r = pageToWidget(um);
    // ensureVisible() works on a point, so the margins add half the rectangle around its centre:
    // for one of 100 by 20 pixels they are 60 and 50.
    const int xMargin = std::max(10, static_cast<int>(r.width() / 2) + 10);
    const int yMargin = std::max(10, static_cast<int>(r.height() / 2) + 40);
    scroll_->ensureVisible(static_cast<int>(r.center().x()), static_cast<int>(r.center().y()), xMargin, yMargin);
}

void ReportViewer::firstPage()
{
    gotoPage(1);
}

void ReportViewer::priorPage()
{
    gotoPage(std::max(1, current_ - 1));
}

void ReportViewer::nextPage()
{
    gotoPage(current_ + 1);
}

void ReportViewer::lastPage()
{
    if (!cache_)
        return;
    finishGeneration();
    gotoPage(cache_->available());
}

// Asking for page 7 of a report that has 5 generates until generateOne() returns false and then
// shows page 5. pageChanged is emitted even when the page stays the same.
void ReportViewer::gotoPage(int pageNo)
{
    if (!cache_)
        return;
    int target = std::max(1, pageNo);
    // Generation up to the page (an error stops it and is reported); reading the page back
    // from the page file throws to the caller.
    generating([&] {
        while (cache_->available() < target && cache_->generateOne()) {}
    });
    target = std::min(target, cache_->available()); // past the end: the last page
    std::shared_ptr<const Page> found = target == current_ && shown_ ? shown_ : cache_->held(target);
    const bool changed = target != current_;
    current_ = found ? target : 0;
    shown_ = std::move(found);
    if (changed)
        layoutPage();
    pageWidget_->update();
    updateStatus();
    emit pageChanged();
}

void ReportViewer::setStatus(const QString& text)
{
    if (text == status_)
        return;
    status_ = text;
    emit statusChanged();
}

void ReportViewer::dropPages()
{
    announced_ = 0;
    emit pagesReset();
}

void ReportViewer::updateStatus()
{
    if (!cache_)
        return;
    // announced_ remembers the last count signalled, so pagesAdded is emitted when pages were
    // added and not for other status changes.
    if (cache_->available() > announced_) {
        announced_ = cache_->available();
        emit pagesAdded();
    }
    if (cache_->failed())
        setStatus(QStringLiteral("Página %1 de %2 - geração interrompida: %3")
                      .arg(current_)
                      .arg(cache_->available())
                      .arg(failure_));
    else if (cache_->complete())
        setStatus(QStringLiteral("Página %1 de %2").arg(current_).arg(cache_->available()));
    else
        setStatus(QStringLiteral("Página %1 - gerando página %2...").arg(current_).arg(cache_->available() + 1));
}

void ReportViewer::setZoomSetting(ZoomSetting setting)
{
    zoom_ = setting;
    if (setting == zs100Percent)
        percent_ = 100;
    layoutPage();
}

void ReportViewer::setZoomPercentage(int percent)
{
    percent_ = std::clamp(percent, 1, 1000);
    zoom_ = zsPercentage;
    layoutPage();
}

// Worked back from the scale in use, so the fitted zooms give their actual percentage too.
int ReportViewer::zoomPercentage() const
{
    const double real = logicalDpiX() / kUmPerInch;
    return static_cast<int>(std::lround(pixelsPerUm() / real * 100.0));
}

void ReportViewer::setDeadSpace(int pixels)
{
    deadSpace_ = std::max(0, pixels);
    layoutPage();
}

// The fitted zooms divide the viewport, less the dead space on both sides, by the page size. For a
// 210000 by 297000 page in an 800 by 600 view with a dead space of 10, the width allows 780 /
// 210000 = 0.0037 pixels per unit and the height 580 / 297000 = 0.0020, so the whole page takes
// the smaller. The floor of 1 keeps the scale above zero in a tiny view.
double ReportViewer::pixelsPerUm() const
{
    const double real = logicalDpiX() / kUmPerInch;
    const Page* page = currentPage();
    const double w = page ? page->width : (report_ ? report_->layout().paper.pageWidth() : 210000);
    const double h = page ? page->height : (report_ ? report_->layout().paper.pageHeight() : 297000);
    const QSize view = scroll_->viewport()->size();
    const double availW = std::max(1, view.width() - 2 * deadSpace_);
    const double availH = std::max(1, view.height() - 2 * deadSpace_);
    switch (zoom_) {
    case zsPageWidth:
        return availW / w;
    case zsWholePage:
        return std::min(availW / w, availH / h);
    case zs100Percent:
        return real;
    case zsPercentage:
        return real * percent_ / 100.0;
    }
    return real;
}

// At 96 dpi and 100%, a 210000 by 297000 page is 794 by 1123 pixels, and a dead space of 10 makes
// the widget 814 by 1143.
void ReportViewer::layoutPage()
{
    if (!scroll_ || !pageWidget_)
        return;
    const Page* page = currentPage();
    const double w = page ? page->width : (report_ ? report_->layout().paper.pageWidth() : 210000);
    const double h = page ? page->height : (report_ ? report_->layout().paper.pageHeight() : 297000);
    const double s = pixelsPerUm();
    pageWidget_->resize(static_cast<int>(std::lround(w * s)) + 2 * deadSpace_,
                        static_cast<int>(std::lround(h * s)) + 2 * deadSpace_);
    pageWidget_->update();
}

bool ReportViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Just the two fitted zooms depend on the viewport's size; the event is still passed on.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize
        && (zoom_ == zsPageWidth || zoom_ == zsWholePage))
        layoutPage();
    return QWidget::eventFilter(watched, event);
}

void ReportViewer::paintPage(QWidget* target)
{
    QPainter painter(target);
    painter.fillRect(target->rect(), palette().color(QPalette::Dark));
    const Page* page = currentPage();
    if (!page)
        return;
    const double s = pixelsPerUm();
    const QRectF sheet(deadSpace_, deadSpace_, page->width * s, page->height * s);
    // Painted back to front: the sheet covers all but a 3 pixel edge of the shadow, and the
    // highlights come last in translucent colours so the text shows through.
    painter.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
    painter.fillRect(sheet, palette().color(QPalette::Base));
    renderPage(painter, *page, s, QPointF(deadSpace_, deadSpace_));
    if (!highlighter_)
        return;
    for (const Highlight& mark : highlighter_(*page))
        painter.fillRect(pageToWidget(mark.rect), mark.current ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
}

bool ReportViewer::print()
{
    // Handing over the finished page file spares the report a second generation. If finishing
    // fails, control falls through to the code below, which prints the pages made so far.
    if (report_ && !generationFailed()) {
        finishGeneration();
        if (!generationFailed())
            return report_->printWithDialog(this, cache_ ? &cache_->file() : nullptr);
    }
    if (!cache_ || cache_->available() == 0)
        return false;
    // The pages held, on paper of their own size.
    const std::shared_ptr<const Page> firstPage = cache_->held(1);
    const Page& first = *firstPage;
    Layout paper;
    paper.documentName = report_ ? report_->layout().documentName : archiveName_;
    paper.paper.width = first.width;
    paper.paper.height = first.height;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, paper);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, report_ ? report_->allowPrintToFile() : true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    offerPageRange(dialog, static_cast<int>(cache_->available()));
    localizePrintDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both stay 0, meaning no bound, unless the user chose a page range.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    printHeldPages(printer, from, to);
    return true;
}

// Without a report there is no layout to take PDF settings from, so default ones are used.
int ReportViewer::printHeldPages(QPrinter& printer, int fromPage, int toPage)
{
    if (!cache_)
        return 0;
    // Each page read back as the printer takes it.
    return printPages(cache_->file(), printer, fromPage, toPage, report_ ? report_->layout().pdf : PdfSettings{});
}

} // namespace r206::report
