#pragma once
// The report archive: generated pages kept in a file of the engine's own format (the page
// model itself, not pictures), to be opened in the viewer and printed later exactly as they
// were generated. The format is described in ARCHIVE_FORMAT.md.
//
//   writeArchive(*report->newGeneration(), report->layout(), "/home/u/ReportArchive.raf");
//   Archive archive = readArchive("/home/u/ReportArchive.raf");   // throws r206::Error

#include "reportengine/generator.h"
#include "reportengine/layout.h"
#include "reportengine/pagemodel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace r206::report {

/// The version this build writes; files of a higher version are refused.
inline constexpr std::uint16_t kArchiveVersion = 1;

struct Archive {
    std::string documentName;
    std::vector<Page> pages;
};

/// Writes pages one at a time into an archive file (temporary name, renamed at finish()).
class ArchiveWriter {
public:
    /// Opens the file; throws r206::FileWriteError.
    ArchiveWriter(const QString& path, const std::string& documentName);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void addPage(const Page& page);
    /// Writes the end record and puts the file in place; returns the page count.
    int finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Generates the whole report into an archive file; returns the page count; throws r206::Error.
int writeArchive(Generator& generator, const Layout& layout, const QString& path);

/// Reads an archive; throws r206::Error with a message for the user when the file cannot
/// be read, is not an archive, is damaged or was written by a newer version.
Archive readArchive(const QString& path);

/// Writes an archive's pages as a PDF file, as the PDF device writes a report (temporary
/// name, renamed when complete), PDF/A and signed as `settings` say; returns the page count;
/// throws r206::Error.
int writeArchivePdf(const Archive& archive, const QString& path, const PdfSettings& settings = {});

/// One page as the archive stores it (before compression), and back; decodePage throws
/// r206::Error on malformed bytes. For tests and tools.
std::string encodePage(const Page& page);
Page decodePage(std::string_view bytes);

/// An archive or output file name of a layout with "($MyDocuments)" replaced by the user's
/// documents folder and '\' by '/' ("($MyDocuments)\ReportArchive.raf" →
/// "/home/u/Documents/ReportArchive.raf").
QString resolveDocumentsPath(const std::string& name);

} // namespace r206::report
