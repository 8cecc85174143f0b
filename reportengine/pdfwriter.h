#pragma once
// The PDF device: writes the page model straight into a PDF file, a page at a time. One
// content stream per page (deflated), one text command per text line, rectangles as `re`;
// texts are set in the fonts' own glyph ids (Identity-H) with the advances the layout
// measured, and each font is embedded at the end as a subset of the glyphs the pages used,
// with the map back to Unicode that text extraction needs. Nothing of a page is kept once it
// is written but the glyphs it used and the object offsets.
//
// By default the file is PDF/A-2b: XMP metadata agreeing with the document information, the
// sRGB output intent (its ICC profile compiled in), the file identifier, and each font
// subset's character set (CIDSet) besides its widths and its map back to Unicode; these are
// written once, when the file is finished. A signing key adds a signature as an incremental
// update after the finished file (an invisible signature field; CAdES detached over the
// whole file but the signature itself).

#include "reportengine/fontface.h"
#include "reportengine/pagemodel.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace r206::report {

class SigningKey;
struct PdfSettings;

struct PdfOptions {
    bool pdfa = true;                         ///< PDF/A-2b; false: a plain PDF
    std::optional<std::time_t> time;          ///< creation (and signing) time; now when empty
    std::shared_ptr<const SigningKey> signer; ///< signs the finished file when set
    std::string signReason;
    std::string signLocation;
};

class PdfWriter {
public:
    /// Bytes go to `sink` in order (a file, a buffer); the sink reports a failure by throwing.
    using Sink = std::function<void(std::string_view bytes)>;

    PdfWriter(Sink sink, std::string title, std::string creator, PdfOptions options = {});
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    /// A sheet other than the page's own: its size in points, and the page scaled by `scale`
    /// with its top left corner at (`offsetX`, `offsetY`) points from the sheet's top left.
    struct Sheet {
        double width = 0, height = 0;
        double scale = 1, offsetX = 0, offsetY = 0;
    };
    /// Writes one page (on its own size, or placed on `sheet`); pages appear in the order
    /// they are added.
    void addPage(const Page& page, const Sheet* sheet = nullptr);
    /// Writes every page `next` gives until it gives none and returns how many. Each page is
    /// encoded, deflated and written on a second thread while `next` lays out the following
    /// one (at most two wait in between), so a long report uses two cores; the file is the
    /// same as with addPage. When `next` or the writing throws, both stop and the exception
    /// is rethrown here.
    int addPages(const std::function<std::optional<Page>()>& next);
    /// Writes the fonts, the page tree, the document information and the cross-reference
    /// table (with PDF/A, the metadata and the output intent too; with a signing key, then
    /// the signature); a document without pages gets one empty page of `emptyWidth` ×
    /// `emptyHeight`.
    void finish(Um emptyWidth = 210000, Um emptyHeight = 297000);

    int pageCount() const { return static_cast<int>(pages_.size()); }

private:
    struct UsedFont;

    int newObject();
    void beginObject(int number);
    void write(std::string_view bytes);
    void writeStream(int number, const std::string& dictionary, std::string_view data, bool compress,
                     std::int64_t length1 = -1);
    UsedFont& fontFor(const FontSpec& spec);
    void writeFont(UsedFont& font);
    void flush();
    std::string writePdfaParts();
    void writeSignature(const std::string& catalog, const std::string& id);

    Sink sink_;
    std::string title_, creator_;
    std::string buffer_;
    std::uint64_t offset_ = 0;
    std::vector<std::uint64_t> offsets_; ///< by object number - 1
    std::vector<int> pages_;             ///< page object numbers
    std::vector<std::unique_ptr<UsedFont>> fonts_;
    std::vector<std::pair<FontSpec, UsedFont*>> specs_; ///< the font of each spec met so far
    std::string content_;                               ///< the page being written
    struct Compressor;
    std::unique_ptr<Compressor> compressor_;
    bool finished_ = false;
    PdfOptions options_;
    std::time_t time_ = 0;
    std::uint64_t previousXref_ = 0; ///< the finished file's cross-reference table
    std::string firstPage_;          ///< the first page's dictionary (kept for a signature)
    struct Digest;
    std::unique_ptr<Digest> digest_; ///< of every byte written (for a signature)
};

/// The writer's options for PDF settings: PDF/A or not, and the signing key they name
/// (loaded, its password asked for, before anything is written). Throws r206::Error.
PdfOptions pdfOptions(const PdfSettings& settings);

} // namespace r206::report
