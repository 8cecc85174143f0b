/*
 * Serves a viewer's pages as a list model of small pictures. Two viewer signals keep the row count
 * in step, and pictures are drawn only when a view asks for them, then kept by page number until
 * the viewer resets its pages.
 */
#include "reportengine/pagethumbnails.h"

#include "reportengine/render.h"
#include "reportengine/units.h"
#include "reportengine/viewer.h"

#include <QPainter>

namespace r206::report {

PageThumbnails::PageThumbnails(ReportViewer* viewer, int width, QObject* parent)
    : QAbstractListModel(parent), viewer_(viewer), width_(width)
{
    rows_ = viewer_->pageCount();
    connect(viewer_, &ReportViewer::pagesAdded, this, [this] { pagesAdded(); });
    connect(viewer_, &ReportViewer::pagesReset, this, [this] { pagesReset(); });
}

int PageThumbnails::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

QVariant PageThumbnails::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const int pageNo = pageOf(index);
    if (role == Qt::DisplayRole)
        return QString::number(pageNo);
    if (role != Qt::DecorationRole)
        return {};
    if (const QPixmap* kept = drawn_.object(pageNo))
        return *kept;
    // A page not held now gives no picture; nothing is stored, so a later request tries again.
    const std::shared_ptr<const Page> page = viewer_->heldPage(pageNo);
    if (!page || page->width <= 0)
        return {};
    // Scales the page to width_ pixels: 210000 wide is 8.27 inches, so 210 pixels need 25.4 dpi.
    const double dpi = width_ / (page->width / kUmPerInch);
    QImage image = renderPageToImage(*page, dpi);
    QPainter frame(&image);
    frame.setPen(QColor(128, 128, 128));
    frame.drawRect(image.rect().adjusted(0, 0, -1, -1));
    frame.end();
    ++renders_;
    const QPixmap picture = QPixmap::fromImage(image);
    drawn_.insert(pageNo, new QPixmap(picture));
    return picture;
}

void PageThumbnails::pagesAdded()
{
    const int now = viewer_->pageCount();
    if (now <= rows_)
        return;
    // Must be called before rows_ changes, as Qt's model rules require.
    beginInsertRows({}, rows_, now - 1);
    rows_ = now;
    endInsertRows();
}

void PageThumbnails::pagesReset()
{
    beginResetModel();
    rows_ = viewer_->pageCount();
    // Page numbers may now mean other pages.
    drawn_.clear();
    endResetModel();
}

} // namespace r206::report
