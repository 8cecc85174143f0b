// The archive as a device: a generation written into an archive file, and an archive's pages
// written as a PDF file. The format itself (archive.cpp) needs neither generation nor PDF.

#include "reportengine/archive.h"

#include "common/atomicfile.h"
#include "common/errors.h"
#include "reportengine/pdfsign.h"
#include "reportengine/pdfwriter.h"

namespace r206::report {

int writeArchive(Generator& generator, const Layout& layout, const QString& path, const QString& title)
{
    ArchiveWriter writer(path, title.isEmpty() ? layout.documentName : title.toStdString());
    while (auto page = generator.nextPage())
        writer.addPage(*page);
    return writer.finish();
}

int writeArchivePdf(ArchiveReader& archive, const QString& path, const PdfSettings& settings)
{
    if (path.isEmpty())
        throw Error("O nome do arquivo PDF não foi informado");
    PdfOptions options = pdfOptions(settings);
    AtomicFile file(path.toStdString());
    PdfWriter writer([&](std::string_view bytes) { file.write(bytes); }, archive.documentName(), "r206",
                     std::move(options));
    // Pages go to the device as it takes them, read on this thread while the device writes
    // on its own (a few held in between). A page whose record is large (far above any
    // generated page, up to what the format allows) is read only when the pages before it
    // are written, and written alone, so that at most one such page is held at a time.
    constexpr std::uint32_t kLargePage = 4u << 20;
    while (const std::optional<std::uint32_t> size = archive.nextPageSize()) {
        if (*size > kLargePage) {
            writer.addPage(*archive.next());
            continue;
        }
        writer.addPages([&]() -> std::optional<Page> {
            const std::optional<std::uint32_t> following = archive.nextPageSize();
            if (!following || *following > kLargePage)
                return std::nullopt;
            return archive.next();
        });
    }
    writer.finish();
    file.commit();
    return writer.pageCount();
}

} // namespace r206::report
