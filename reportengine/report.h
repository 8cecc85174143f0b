#pragma once
// A report: a layout read from its JSON document, the data it prints and the device it
// prints to. Code reaches the layout's components by name (set a label's caption, attach
// BeforePrint handlers to the report and its bands) and starts printing.
//
//   auto report = Report::load(":/layouts/r206_sif.json");
//   report->setDataSource(&pipeline);
//   report->label("ppLabelProduto");                      // Element&
//   report->band("ppGroupHeaderBand2").beforePrint = [&] { … };
//   report->setBeforePrint([&] { counter = 0; });
//   report->setDeviceType("PDFFile");
//   report->setTextFileName("/tmp/r.pdf");
//   report->setShowPrintDialog(false);
//   report->print();

#include "reportengine/datasource.h"
#include "reportengine/generator.h"
#include "reportengine/layout.h"

#include <QString>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QPrinter;
class QWidget;

namespace r206::report {

class PageFile;
class ReportViewer;

enum class DeviceType { Screen, Printer, PDFFile, ArchiveFile };

class Report {
public:
    explicit Report(Layout layout);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    /// Reads the layout from a resource (":/…") or file path; throws r206::Error.
    static std::unique_ptr<Report> load(const QString& path);

    Layout& layout() { return layout_; }
    const Layout& layout() const { return layout_; }

    // Components by name; each throws r206::Error when the name is not in the layout (or
    // is not of the kind asked for).
    Element& element(std::string_view name);
    Element& label(std::string_view name);
    Band& band(std::string_view name);
    Group& group(std::string_view name);

    /// Runs once at the start of every generation, before the first band.
    void setBeforePrint(std::function<void()> handler) { beforePrint_ = std::move(handler); }

    /// The rows the detail band prints; the caller keeps it open and alive while printing,
    /// and while a viewer shows the report (the viewer generates its pages as it goes).
    void setDataSource(DataSource* source) { source_ = source; }
    DataSource* dataSource() const { return source_; }

    DeviceType deviceType() const { return device_; }
    void setDeviceType(DeviceType device) { device_ = device; }
    /// "Screen", "Printer", "PDFFile" or "ArchiveFile"; throws r206::Error for any other name.
    void setDeviceType(std::string_view name);

    QString textFileName() const { return textFileName_; }
    void setTextFileName(const QString& path) { textFileName_ = path; }
    bool showPrintDialog() const { return showPrintDialog_; }
    void setShowPrintDialog(bool show) { showPrintDialog_ = show; }
    bool allowPrintToFile() const { return allowPrintToFile_; }
    /// The name the user knows the report by (the report window's caption); the layout's
    /// document name until one is set. The print dialog names the file it proposes after it.
    QString title() const { return title_.isEmpty() ? QString::fromStdString(layout_.documentName) : title_; }
    void setTitle(const QString& title) { title_ = title; }
    /// The archive file of the ArchiveFile device; starts as the layout's archive file name
    /// with "($MyDocuments)" resolved.
    QString archiveFileName() const { return archiveFileName_; }
    void setArchiveFileName(const QString& path) { archiveFileName_ = path; }
    void setAllowPrintToFile(bool allow) { allowPrintToFile_ = allow; }

    /// Prints to the current device. Printer: the print dialog (printer, pages, copies and,
    /// when allowed, output to a file), then the pages; returns false when the dialog is
    /// cancelled. PDFFile: writes textFileName() without a dialog. ArchiveFile: writes the
    /// pages into archiveFileName() (when the layout allows archiving). Screen: as
    /// printToDevices(). Throws r206::Error on failure.
    bool print(QWidget* dialogParent = nullptr);

    /// Generates to the current device without a dialog: Screen fills the attached viewer
    /// (page by page as it asks), Printer prints on the default printer, PDFFile writes
    /// textFileName().
    void printToDevices();

    /// The print dialog, then printing (what the viewer's Print does); false when cancelled.
    /// The dialog offers the report's pages, 1 to the last: those of `pages` when the caller
    /// holds the whole report in a page file (the viewer), otherwise the report is generated
    /// first into a page file of its own. The pages printed are read back from that file one
    /// at a time as the printer takes them, so printing holds a few pages whatever the
    /// report's length and the range. Print to a file proposes proposedPrintFile().
    bool printWithDialog(QWidget* parent, PageFile* pages = nullptr);
    /// Prints on a printer already set up; pages fromPage..toPage (0 = no bound).
    int printToPrinter(QPrinter& printer, int fromPage = 0, int toPage = 0);
    /// Writes the whole report to a PDF file; returns the page count.
    int writePdf(const QString& path);
    /// Writes the whole report as an archive of its pages; returns the page count.
    int writeArchive(const QString& path);
    /// Every page of a new generation (tests, PNG rendering).
    std::vector<Page> generatePages();

    /// A new generation over the layout and the data source; the report's BeforePrint runs
    /// when the first page is asked for.
    std::unique_ptr<Generator> newGeneration();

private:
    friend class ReportViewer;
    void attachViewer(ReportViewer* viewer);
    void detachViewer(ReportViewer* viewer);
    void finishViewers();

    Layout layout_;
    DataSource* source_ = nullptr;
    std::function<void()> beforePrint_;
    DeviceType device_ = DeviceType::Screen;
    QString textFileName_;
    QString archiveFileName_;
    QString title_;
    bool showPrintDialog_ = true;
    bool allowPrintToFile_ = false;
    std::vector<ReportViewer*> viewers_;
};

} // namespace r206::report
