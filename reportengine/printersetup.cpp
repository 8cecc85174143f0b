/*
 * Keeps one QPrinter alive between uses of the print dialog and adjusts a QPrintDialog before it
 * runs. showDialog opens its dialog over the printer that printer() hands out, so the settings the
 * user accepts are there for later prints. The free functions work on a dialog the caller has
 * built and still has to execute.
 */
#include "reportengine/printersetup.h"

#include "common/packtexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace r206::report {

PrinterSetup::PrinterSetup() = default;
PrinterSetup::~PrinterSetup() = default;

QPrinter& PrinterSetup::printer()
{
    // Created late, so constructing a PrinterSetup does not touch the print system; later calls
    // return the same object with its settings.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool PrinterSetup::showDialog(QWidget* parent)
{
    QPrintDialog PrintDialog1(&printer(), parent);
    PrintDialog1.setObjectName(QStringLiteral("PrintDialog1"));
    PrintDialog1.setOption(QAbstractPrintDialog::PrintPageRange, true);
    localizePrintDialog(PrintDialog1);
    return PrintDialog1.exec() == QDialog::Accepted;
}

void localizePrintDialog(QPrintDialog& dialog)
{
    auto localized = [](PackText id, const QString& shown) {
        return QString::fromStdString(packText(id, shown.toStdString()));
    };
    dialog.setWindowTitle(localized(PackText::PrintDialogCaption, dialog.windowTitle()));
    // A dialog without a Qt button box, or a box without one of these buttons, is no error: only
    // the texts that are found change.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* print = buttons->button(QDialogButtonBox::Ok))
            print->setText(localized(PackText::PrintDialogPrint, print->text()));
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
            cancel->setText(localized(PackText::PrintDialogCancel, cancel->text()));
    }
}

void offerPageRange(QPrintDialog& dialog, int pages)
{
    // The lower bound of 1 keeps the range from being inverted: 0 pages give 1 to 1, not 1 to 0.
    const int last = std::max(pages, 1);
    dialog.setMinMax(1, last);
    dialog.setFromTo(1, last);
}

QCheckBox* addArchiveChoice(QPrintDialog& dialog, const QString& path)
{
    auto* page = new QWidget;
    // The window title serves as the tab's label.
    page->setWindowTitle(QStringLiteral("Arquivo de relatórios"));
    auto* box = new QVBoxLayout(page);
    auto* choice = new QCheckBox(QStringLiteral("Imprimir no arquivo de relatórios"), page);
    choice->setObjectName(QStringLiteral("archiveChoice"));
    auto* where = new QLabel(QDir::toNativeSeparators(path), page);
    where->setObjectName(QStringLiteral("archivePath"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->addWidget(choice);
    box->addWidget(where);
    box->addStretch(1);
    dialog.setOptionTabs({page});
    return choice;
}

} // namespace r206::report
