#pragma once
// The pages a report viewer holds as a list of small pictures, for a list view beside the
// page. A page is drawn at thumbnail size the first time the view asks for its picture
// (only items scrolled into view are asked when the view has uniform item sizes) and kept;
// rows appear as the viewer generates pages.

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>

namespace r206::report {

class ReportViewer;

class PageThumbnails : public QAbstractListModel {
public:
    /// Thumbnails `width` pixels wide of the viewer's pages.
    explicit PageThumbnails(ReportViewer* viewer, int width = 120, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    /// DisplayRole: the page number; DecorationRole: the page drawn small; SizeHintRole is
    /// left to the view.
    QVariant data(const QModelIndex& index, int role) const override;

    /// The page (1-based) of a row.
    static int pageOf(const QModelIndex& index) { return index.row() + 1; }
    int thumbnailWidth() const { return width_; }
    /// Pages drawn so far (each page is drawn once while it is held).
    int renders() const { return renders_; }

private:
    void pagesAdded();
    void pagesReset();

    ReportViewer* viewer_;
    int width_;
    int rows_ = 0;
    mutable QHash<int, QPixmap> drawn_;
    mutable int renders_ = 0;
};

} // namespace r206::report
