#pragma once
// The report archive: generated pages kept in a file of the engine's own format (the page
// model itself, not pictures), to be opened in the viewer and printed later exactly as they
// were generated. The format is described in ARCHIVE_FORMAT.md.
//
//   writeArchive(*report->newGeneration(), report->layout(), "/home/u/ReportArchive.raf");
//   ArchiveReader reader("/home/u/ReportArchive.raf");             // throws r206::Error
//   writeArchivePdf(reader, "/home/u/ReportArchive.pdf");           // a page at a time

#include "reportengine/generator.h"
#include "reportengine/layout.h"
#include "reportengine/pagemodel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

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
int writeArchive(Generator& generator, const Layout& layout, const QString& path, const QString& title = {});

/// Reads an archive a page at a time, so that no more of it is held than the page being
/// read: the header when opened, each page record when asked for it, and at the end record
/// the checks of the whole file (the page count, nothing after it). Every failure throws
/// r206::Error with a message for the user that names the file: it cannot be read, is not
/// an archive, is damaged or was written by a newer version.
///
///   ArchiveReader reader("/home/u/ReportArchive.raf");
///   while (std::optional<Page> page = reader.next())
///       device.addPage(*page);
class ArchiveReader {
public:
    /// Opens the file and reads the header.
    explicit ArchiveReader(const QString& path);
    /// Reads from `device` (open for reading); `name` stands for it in messages.
    ArchiveReader(QIODevice& device, const QString& name);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const std::string& documentName() const;
    /// The size before compression of the next page record (what reading it holds at
    /// most, with the page it makes); none when the end record follows, and then the file
    /// has been checked to its end.
    std::optional<std::uint32_t> nextPageSize();
    /// The next page; none after the last one (the file checked to its end).
    std::optional<Page> next();
    int pagesRead() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Pages kept in a file of the archive format and read back by number, a page at a time: the
/// page file a viewer spills its generation into (a private temporary file, removed with the
/// object) or an archive opened for viewing. The pages written or read last stay in memory
/// (`cachedPages` of them); any other page is read from the file when it is asked for, so
/// what is held does not grow with the report.
///
///   PageFile pages("Relatório");                  // a new page file in the temporary folder
///   pages.append(std::move(page));
///   std::shared_ptr<const Page> p = pages.page(1); // from memory or read back
///   auto archive = PageFile::open("/home/u/ReportArchive.raf");
class PageFile {
public:
    static constexpr int kCachedPages = 8;

    /// A new, empty page file in the temporary folder, readable by the user alone; throws
    /// r206::Error when it cannot be made.
    explicit PageFile(const std::string& documentName = {}, int cachedPages = kCachedPages);
    /// An archive file: its header is read and its page records are located at once (their
    /// headers only, to the end record, with the checks ArchiveReader makes of the file's
    /// structure); a page's bytes are read and checked when the page is asked for. Throws
    /// r206::Error as ArchiveReader does.
    static std::unique_ptr<PageFile> open(const QString& path, int cachedPages = kCachedPages);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::string& documentName() const;
    /// Adds a page after the last one (a page file made by the first constructor only);
    /// throws r206::Error when the file cannot be written.
    void append(Page page);
    int count() const;
    /// Page `number` (1-based); null outside 1..count(). Throws r206::Error, with a message
    /// that names the file, when the page's record is damaged.
    std::shared_ptr<const Page> page(int number);
    /// Pages read back from the file so far (a page taken from memory is not counted).
    int reads() const;
    /// The pages held in memory (at most cachedPages).
    int cached() const;
    /// The file's path (a page file's temporary name).
    QString path() const;

private:
    struct Reading {};
    explicit PageFile(Reading);
    struct State;
    std::unique_ptr<State> state_;
};

/// Reads a whole archive; throws as ArchiveReader does.
Archive readArchive(const QString& path);

/// Writes an archive's pages as a PDF file, as the PDF device writes a report (temporary
/// name, renamed when complete), reading each page only when the device takes it, PDF/A and
/// signed as `settings` say; returns the page count; throws r206::Error (a damaged page leaves
/// no PDF file).
int writeArchivePdf(ArchiveReader& archive, const QString& path, const PdfSettings& settings = {});

/// One page as the archive stores it (before compression), and back; decodePage throws
/// r206::Error on bytes the format refuses, and what it accepts encodes back to the same
/// bytes. For tests and tools.
std::string encodePage(const Page& page);
Page decodePage(std::string_view bytes);

/// An archive or output file name of a layout with "($MyDocuments)" replaced by the user's
/// documents folder and '\' by '/' ("($MyDocuments)\ReportArchive.raf" →
/// "/home/u/Documents/ReportArchive.raf").
QString resolveDocumentsPath(const std::string& name);

} // namespace r206::report
