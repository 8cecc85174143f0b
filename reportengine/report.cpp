/*
 * Produces one report on a screen viewer, a printer, a PDF file or an archive, and lets callers
 * change the layout's parts by name beforehand. print() picks the route from device_. Each output
 * run builds a new Generator over the shared layout_, source_ and beforePrint_, after
 * finishViewers() has let attached viewers finish with the rows. A dialog print differs in that it
 * first collects the pages in a PageFile, or takes the caller's, so that the page count is known
 * before the user chooses a range.
 */
#include "report.h"

#include "common/errors.h"
#include "reportengine/archive.h"
#include "reportengine/layoutjson.h"
#include "reportengine/paper.h"
#include "reportengine/printersetup.h"
#include "reportengine/render.h"
#include "reportengine/viewer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace r206::report {

Report::Report(Layout layout) : layout_(std::move(layout))
{
    // Works on the member, since the parameter has been moved from.
    validate(layout_);
    allowPrintToFile_ = layout_.output.allowPrintToFile;
    // With no archive name in the layout, archiveFileName_ is not set here, and while it is empty
    // printWithDialog leaves out the archive choice.
    if (!layout_.output.archiveFileName.empty())
        archiveFileName_ = resolveDocumentsPath(layout_.output.archiveFileName);
    registerFontSubstitutions();
}

Report::~Report()
{
    // Walks a copy of the list, so a viewer that responds by calling detachViewer does not erase
    // from the vector being iterated.
    for (ReportViewer* v : std::vector<ReportViewer*>(viewers_))
        v->setReport(nullptr);
}

std::unique_ptr<Report> Report::load(const QString& path)
{
    return std::make_unique<Report>(loadLayout(path));
}

// Searches the bands in order and returns the first element with this exact name. The reference
// points into layout_, so a change made through it applies to generations started afterwards.
Element& Report::element(std::string_view name)
{
    for (Band* b : layout_.bands())
        for (Element& e : b->elements)
            if (e.name == name)
                return e;
    throw Error("Relatório \"" + layout_.name + "\": componente \"" + std::string(name) + "\" não existe");
}

// An unknown name already throws in element(); the check here adds a separate message for an
// element of another kind.
Element& Report::label(std::string_view name)
{
    Element& e = element(name);
    if (e.kind != ElementKind::Label)
        throw Error("Relatório \"" + layout_.name + "\": \"" + std::string(name) + "\" não é um rótulo");
    return e;
}

Band& Report::band(std::string_view name)
{
    for (Band* b : layout_.bands())
        if (b->name == name)
            return *b;
    throw Error("Relatório \"" + layout_.name + "\": banda \"" + std::string(name) + "\" não existe");
}

Group& Report::group(std::string_view name)
{
    for (Group& g : layout_.groups)
        if (g.name == name)
            return g;
    throw Error("Relatório \"" + layout_.name + "\": grupo \"" + std::string(name) + "\" não existe");
}

// Names match exactly, case included: "Printer" is accepted, "printer" throws. On a throw device_
// keeps its earlier value.
void Report::setDeviceType(std::string_view name)
{
    if (name == "Screen")
        device_ = DeviceType::Screen;
    else if (name == "Printer")
        device_ = DeviceType::Printer;
    else if (name == "PDFFile")
        device_ = DeviceType::PDFFile;
    else if (name == "ArchiveFile")
        device_ = DeviceType::ArchiveFile;
    else
        throw Error("Dispositivo de impressão desconhecido: \"" + std::string(name) + "\"");
}

// Does not wait for the viewers itself; the methods here that go on to read rows call
// finishViewers() first.
std::unique_ptr<Generator> Report::newGeneration()
{
    return std::make_unique<Generator>(layout_, source_, beforePrint_);
}

// Holds the whole report in memory at once, whereas writePdf and printToPrinter take one page
// after another from the generator.
std::vector<Page> Report::generatePages()
{
    finishViewers();
    return newGeneration()->generateAll();
}

int Report::writePdf(const QString& path)
{
    finishViewers();
    auto generator = newGeneration();
    // The qualified name is needed: inside the class, the member writePdf hides the free function.
    return r206::report::writePdf(*generator, layout_, path, title());
}

int Report::writeArchive(const QString& path)
{
    // Checked first, so a refused archive neither waits for viewers nor starts a generation.
    if (!layout_.output.allowArchive)
        throw Error("O relatório \"" + layout_.name + "\" não permite arquivar as páginas");
    finishViewers();
    auto generator = newGeneration();
    return r206::report::writeArchive(*generator, layout_, path, title());
}

int Report::printToPrinter(QPrinter& printer, int fromPage, int toPage)
{
    finishViewers();
    auto generator = newGeneration();
    return printPages(*generator, layout_, printer, fromPage, toPage);
}

// Returns false only when the user cancels; printing and archiving both return true, and errors
// leave as exceptions.
bool Report::printWithDialog(QWidget* parent, PageFile* pages)
{
    // The dialog offers the real page range: the pages the caller holds, or a generation
    // made now into a page file of its own, whose pages are then the ones printed.
    std::unique_ptr<PageFile> generated;
    if (!pages) {
        finishViewers();
        generated = std::make_unique<PageFile>(title().toStdString());
        auto generator = newGeneration();
        while (auto page = generator->nextPage())
            generated->append(std::move(*page));
        // From here both cases use the same pointer; generated owns the pages until the function
        // returns, which covers the printing below.
        pages = generated.get();
    }
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, layout_);
    // Must follow setUpPrinter, which sets the job name to the layout's documentName and would
    // overwrite the title.
    printer.setDocName(title()); // the job's name, and the title of a file printed to
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, allowPrintToFile_);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    offerPageRange(dialog, pages->count());
    // Print to file proposes a file named after the report in a folder that exists (the
    // dialog's own file field; the printer stays the destination until the user picks it).
    if (allowPrintToFile_)
        if (auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            fileName->setText(proposedPrintFile(layout_.output.defaultFileName, title()));
    // A layout that allows the archive offers it instead of the printer.
    QCheckBox* toArchive = layout_.output.allowArchive && !archiveFileName_.isEmpty()
                               ? addArchiveChoice(dialog, archiveFileName_)
                               : nullptr;
    localizePrintDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (toArchive && toArchive->isChecked()) {
        // Starts a generation of its own, so neither the pages held here nor the range chosen in
        // the dialog has any effect on the archive.
        writeArchive(archiveFileName_); // every page: the archive keeps the whole report
        return true;
    }
    // Zero means no bound. With 12 pages, a chosen range of 3 to 5 reads pages 3, 4 and 5, while 0
    // and 0 read 1 to 12.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    // Each page read back from the file as the printer takes it, whatever the range.
    printPages(*pages, printer, from, to, layout_.pdf);
    return true;
}

// The result matters for the dialog route, where false means cancelled. For Screen it is true even
// when no viewer is attached and nothing is regenerated.
bool Report::print(QWidget* dialogParent)
{
    switch (device_) {
    case DeviceType::Printer:
        if (showPrintDialog_)
            return printWithDialog(dialogParent);
        printToDevices();
        return true;
    case DeviceType::PDFFile:
        writePdf(textFileName_);
        return true;
    case DeviceType::ArchiveFile:
        writeArchive(archiveFileName_);
        return true;
    case DeviceType::Screen:
        printToDevices();
        return true;
    }
    // Each case above returns, so only a device_ value without a case gets here.
    return false;
}

// Sends the report to the current device without asking anything, even when showPrintDialog_ is
// set; the printer is a local one set up from the layout.
void Report::printToDevices()
{
    switch (device_) {
    case DeviceType::Screen:
        // Iterates viewers_ itself, so regenerate() must not attach or detach a viewer.
        for (ReportViewer* v : viewers_)
            v->regenerate();
        break;
    case DeviceType::Printer: {
        QPrinter printer(QPrinter::HighResolution);
        setUpPrinter(printer, layout_);
        printer.setDocName(title());
        printToPrinter(printer);
        break;
    }
    case DeviceType::PDFFile:
        writePdf(textFileName_);
        break;
    case DeviceType::ArchiveFile:
        writeArchive(archiveFileName_);
        break;
    }
}

// Attaching a viewer twice keeps one entry, so it regenerates once per print. The list does not
// own its viewers: each must be detached before it is destroyed.
void Report::attachViewer(ReportViewer* viewer)
{
    if (std::find(viewers_.begin(), viewers_.end(), viewer) == viewers_.end())
        viewers_.push_back(viewer);
}

// Does nothing when the viewer is not in the list.
void Report::detachViewer(ReportViewer* viewer)
{
    viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), viewer), viewers_.end());
}

void Report::finishViewers()
{
    // A viewer still generating reads the same rows: let it finish before the rows are
    // walked again.
    for (ReportViewer* v : viewers_)
        v->finishGeneration();
}

} // namespace r206::report
