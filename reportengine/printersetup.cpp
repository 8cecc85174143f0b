#include "reportengine/printersetup.h"

#include <QPrintDialog>
#include <QPrinter>

namespace r206::report {

PrinterSetup::PrinterSetup() = default;
PrinterSetup::~PrinterSetup() = default;

QPrinter& PrinterSetup::printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool PrinterSetup::showDialog(QWidget* parent)
{
    QPrintDialog PrintDialog1(&printer(), parent);
    PrintDialog1.setObjectName(QStringLiteral("PrintDialog1"));
    PrintDialog1.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return PrintDialog1.exec() == QDialog::Accepted;
}

} // namespace r206::report
