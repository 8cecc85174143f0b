#pragma once
// A printer the user sets up through the print dialog and that later prints use: what a
// report window's printer-setup button keeps. The engine owns every printing class, so
// windows hold this and never a printer of their own.

#include <memory>

class QCheckBox;
class QPrintDialog;
class QPrinter;
class QString;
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

/// Gives an engine print dialog the component pack's texts for its caption and its two
/// buttons (those Qt shows where the localizer has none). Every print dialog of the engine
/// goes through it before it is shown.
void localizePrintDialog(QPrintDialog& dialog);

/// Offers pages 1 to `pages` in a print dialog: the range its page fields allow and the one
/// they show ("from 1 to 12"); with no pages known, the page fields allow 1 to 1.
void offerPageRange(QPrintDialog& dialog, int pages);

/// Adds the choice to print to the report archive `path` instead of the printer: an option
/// page "Arquivo de relatórios" with the check box "archiveChoice" (off) and the file's path.
/// Returns the check box, which the dialog owns.
QCheckBox* addArchiveChoice(QPrintDialog& dialog, const QString& path);

} // namespace r206::report
