#pragma once
// The pages a report viewer holds as a list of small pictures, for a list view beside the
// page. A page is drawn at thumbnail size the first time the view asks for its picture
// (only items scrolled into view are asked when the view has uniform item sizes) and kept,
// the most recently drawn `kKeptPictures` of them (a long report is not kept whole in
// pictures); rows appear as the viewer generates pages.

#include <QAbstractListModel>
#include <QCache>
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
    /// Pages drawn so far (a page is drawn again only after its picture was dropped).
    int renders() const { return renders_; }
    /// Pictures kept at most.
    static constexpr int kKeptPictures = 256;

private:
    void pagesAdded();
    void pagesReset();

    ReportViewer* viewer_;
    int width_;
    int rows_ = 0;
    mutable QCache<int, QPixmap> drawn_{kKeptPictures};
    mutable int renders_ = 0;
};

} // namespace r206::report
