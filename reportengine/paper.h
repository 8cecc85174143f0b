#pragma once
// Paper for the printer: the standard size a layout's paper stands for, how a page fits on
// the paper the user picked, and where the layout's output files go by default.

#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <string>

namespace r206::report {

/// The standard paper within a millimetre of `sizeMm` in both directions (either
/// orientation), A4 for the layouts' 210.079 × 297.127; a custom size only when none is that
/// close. Printers take a standard size as it is; a custom one may stop them for media.
QPageSize standardPageSize(QSizeF sizeMm);

/// How a page of `pageMm` is drawn on the printer's paper: as it is when the paper is the
/// page's own (within a millimetre), otherwise shrunk to fit the printable area and centred
/// in it (never enlarged). Offsets in millimetres from the paper's top left corner.
struct PageFit {
    double scale = 1.0;
    QPointF offsetMm;
};
PageFit fitPage(QSizeF pageMm, QSizeF paperMm, QRectF printableMm);

/// A layout's default output name as a local path: "($MyDocuments)" is the user's documents
/// folder, backslashes become slashes ("($MyDocuments)\Report.pdf" → "/home/ana/Documents/Report.pdf").
QString layoutOutputPath(const std::string& name);

/// The file the print dialog proposes when the user prints to a file: named after the report
/// (`reportName`, with the characters a file name cannot hold made "_"; the default file's own
/// name when it is empty), with the default file's extension (".pdf" when it has none), in
/// a folder that exists: the default file's folder, else the user's documents folder, else
/// the home folder, else the temporary folder ("/home/ana/R206 - Relatório….pdf" when
/// ~/Documents is missing).
QString proposedPrintFile(const std::string& defaultFileName, const QString& reportName);

} // namespace r206::report
