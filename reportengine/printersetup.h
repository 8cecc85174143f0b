#pragma once
// A printer the user sets up through the print dialog and that later prints use: what a
// report window's printer-setup button keeps. The engine owns every printing class, so
// windows hold this and never a printer of their own.

#include <memory>

class QPrinter;
class QWidget;

namespace r206::report {

class PrinterSetup {
public:
    PrinterSetup();
    ~PrinterSetup();
    PrinterSetup(const PrinterSetup&) = delete;
    PrinterSetup& operator=(const PrinterSetup&) = delete;

    /// The print dialog (object name "PrintDialog1", page numbers selectable) over the kept
    /// printer; false when the user cancels.
    bool showDialog(QWidget* parent);

    /// The kept printer, created on first use.
    QPrinter& printer();

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace r206::report
