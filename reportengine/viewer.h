#pragma once
// The report viewer: the Screen device. It shows one page at a time in a scroll box, at a
// zoom that follows the window (page width, whole page) or a fixed percentage. Pages are
// generated as the viewer asks for them: the first page shows at once and the rest follow
// in the background while the status text says how far generation has got. Generated pages
// go into a page file (PageCache) and are read back when shown again, so a long report
// holds a few pages in memory, not all of them.

#include "reportengine/archive.h"
#include "reportengine/generator.h"

#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QScrollArea;

namespace r206::report {

class Report;

class ReportViewer : public QWidget {
    Q_OBJECT
public:
    enum ZoomSetting { zsWholePage, zsPageWidth, zs100Percent, zsPercentage };

    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    /// The report shown; the viewer fills when the report prints to the Screen device
    /// (Report::printToDevices) or when regenerate() is called.
    void setReport(Report* report);
    Report* report() const { return report_; }

    /// Shows pages generated before (an archive) instead of a report; the viewer holds them
    /// and prints them as they are.
    void setArchive(Archive archive);
    /// Shows the pages of a page file (an archive opened with PageFile::open), each read
    /// when it is shown.
    void setPageFile(std::unique_ptr<PageFile> pages);
    /// Starts a new generation of the report and shows its first page.
    void regenerate();
    /// Generates every remaining page now.
    void finishGeneration();

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    /// Shows an absolute page; numbers beyond the report show the last page and numbers
    /// below 1 the first. Always reports a page change.
    void gotoPage(int pageNo);
    int absolutePageNo() const { return current_; }
    /// Pages generated so far; the page count once generationComplete().
    int pageCount() const;
    bool generationComplete() const;
    /// The page shown (valid until another page is shown); null when none is.
    const Page* currentPage() const { return shown_.get(); }
    /// Page `pageNo` (1-based) if it has been generated, without generating it (read back
    /// from the page file when it is not in memory); else null. Throws r206::Error when the
    /// page cannot be read back.
    std::shared_ptr<const Page> heldPage(int pageNo) const;

    /// Marks drawn over the page shown (found text): rectangles in thousandths of a
    /// millimetre, translucent; the current one stands out.
    struct Highlight {
        QRectF rect;
        bool current = false;
    };
    /// Gives the marks of a page; called whenever a page is drawn (none by default).
    void setHighlighter(std::function<std::vector<Highlight>(const Page&)> highlighter);
    /// Draws the page shown again (after the marks changed).
    void refresh();
    /// A rectangle of the page shown (thousandths of a millimetre) in the coordinates of the
    /// widget the scroll box moves (pageWidget()).
    QRectF pageToWidget(const QRectF& um) const;
    /// Scrolls so that a rectangle of the page shown is in view.
    void showRect(const QRectF& um);
    QWidget* pageWidget() const { return pageWidget_; }

    /// The file the pages are kept in (a generation's temporary page file, or the archive
    /// shown); empty when there are no pages.
    QString pageFilePath() const;

    QString status() const { return status_; }

    ZoomSetting zoomSetting() const { return zoom_; }
    void setZoomSetting(ZoomSetting setting);
    /// The zoom in percent of the page's real size (also under page width / whole page).
    int zoomPercentage() const;
    void setZoomPercentage(int percent);

    /// Empty space around the page, in pixels.
    int deadSpace() const { return deadSpace_; }
    void setDeadSpace(int pixels);

    /// Generates the remaining pages, then the print dialog, then the pages the viewer holds,
    /// each read back from its page file as the printer takes it (the data set is not read
    /// again); the viewer keeps its page. When generation stopped on an error, or the viewer
    /// shows an archive, the pages held are printed as they are.
    bool print();
    /// True when generation stopped on an error (the pages before it stay viewable).
    bool generationFailed() const { return cache_ && cache_->failed(); }
    /// Prints the pages the viewer holds on a printer already set up; returns the sheets.
    int printHeldPages(QPrinter& printer, int fromPage = 0, int toPage = 0);

    /// The scroll box that holds the page (its scroll bars move over the page).
    QScrollArea* scrollBox() const { return scroll_; }

    /// Receives an error raised while pages generate in the background (the default shows
    /// it in the status text).
    void setErrorHandler(std::function<void(std::exception_ptr)> handler) { errorHandler_ = std::move(handler); }

signals:
    void pageChanged();
    void statusChanged();
    /// More pages have been generated (pageCount() grew).
    void pagesAdded();
    /// The pages held were dropped (a new generation, another report or an archive).
    void pagesReset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PageWidget;
    void generateMore();
    /// Runs a step that may generate pages; an error stops generation and is reported.
    template <class Step> void generating(Step step);
    /// Ends generation after an error and says so in the status; `notify` hands the error
    /// to the error handler too.
    void reportFailure(std::exception_ptr error, bool notify = true);
    void setStatus(const QString& text);
    /// Announces that the pages held were dropped (when any had been announced).
    void dropPages();
    void updateStatus();
    void layoutPage();
    double pixelsPerUm() const;
    void paintPage(QWidget* target);

    Report* report_ = nullptr;
    std::unique_ptr<PageCache> cache_;
    std::shared_ptr<const Page> shown_; ///< page current_, held while it is shown
    int current_ = 0;
    QString status_;
    ZoomSetting zoom_ = zsPageWidth;
    int percent_ = 100;
    int deadSpace_ = 30;
    QScrollArea* scroll_ = nullptr;
    QWidget* pageWidget_ = nullptr;
    QTimer background_;
    std::string archiveName_; ///< the document name of the pages setArchive() showed
    QString failure_;         ///< the error that stopped generation
    std::function<void(std::exception_ptr)> errorHandler_;
    std::function<std::vector<Highlight>(const Page&)> highlighter_;
    int announced_ = 0; ///< pages announced by pagesAdded()
};

} // namespace r206::report
