#pragma once
// Drawing the page model on a QPainter, and the file and printer devices built on it.
// Every device draws a page the same way: positions converted from thousandths of a
// millimetre to device units once, fonts at their size on the device.

#include "reportengine/generator.h"
#include "reportengine/layout.h"
#include "reportengine/pagemodel.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QPrinter;

namespace r206::report {

class PageFile;

/// Draws a page at device scale: `dotsPerUm` painter units per thousandth of a millimetre
/// (dots per inch / 25 400), the page's top left corner at `origin` (painter units). Each
/// text is drawn in the font file the page was measured with, at its size on the device,
/// from the start and on the baseline the page model kept, glyph by glyph at the kept
/// widths; a text with characters its font lacks falls back to Qt's font matching.
void renderPage(QPainter& painter, const Page& page, double dotsPerUm, QPointF origin = {});

/// The page as an image at `dpi` dots per inch, on white.
QImage renderPageToImage(const Page& page, double dpi = 96.0);
/// Writes the page as a PNG file (temporary name, then renamed); throws r206::Error.
void savePagePng(const Page& page, const QString& path, double dpi = 96.0);

/// Generates the whole report into a PDF file (font subsets embedded, no encryption). The
/// file is written under a temporary name and renamed when complete, so a failure leaves
/// no partial file behind. Returns the number of pages; throws r206::Error.
int writePdf(Generator& generator, const Layout& layout, const QString& path, const QString& title = {});

/// Generates the report and prints the pages `fromPage`..`toPage` (1-based; 0 for no
/// bound) on a printer that is set up already (copies, output file). A printer that
/// cannot make copies itself gets the range drawn once per copy. A PDF output file (the
/// print dialog's file output) is written by the engine's own PDF device, PDF/A and signed
/// as the layout's PDF settings say, each page placed on the printer's paper as on a
/// printer. Returns the number of sheets drawn; throws r206::Error when the printer cannot
/// start.
int printPages(Generator& generator, const Layout& layout, QPrinter& printer, int fromPage = 0, int toPage = 0);
/// The same for pages from any source (pages kept by the viewer, an archive): `nextPage`
/// hands out the pages in order and nullopt after the last; `pdf` are the settings of a PDF
/// output file.
int printPages(const std::function<std::optional<Page>()>& nextPage, QPrinter& printer, int fromPage = 0,
               int toPage = 0, const PdfSettings& pdf = {});
/// The same for the pages of a page file (a viewer's, an archive opened for viewing): only
/// the pages of the range are read, each when the printer takes it, and read again for each
/// further copy, so one page is held at a time besides the file's few.
int printPages(PageFile& pages, QPrinter& printer, int fromPage = 0, int toPage = 0, const PdfSettings& pdf = {});

/// Sets a printer's paper to the layout's page (full page: the layout places its margins).
void setUpPrinter(QPrinter& printer, const Layout& layout);

} // namespace r206::report
