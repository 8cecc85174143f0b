/*
 * Writes a PDF as a stream while pages arrive, handing finished bytes to a sink and never going
 * back to them. Each object number is reserved first and its file offset is noted when the object
 * is written, so objects can refer to ones that come later. addPage draws a page at once and
 * records the glyphs it used; finish() then writes the font subsets, page tree, catalog, document
 * information and cross-reference table, which need every page to be known. When a signer is
 * given, a second revision holding the signature is appended after the complete file. After
 * finish() no page can be added, and a second finish() does nothing.
 */
#include "pdfwriter.h"

#include "common/errors.h"
#include "reportengine/layout.h"
#include "reportengine/pdfsign.h"

#include <hb-subset.h>
#include <hb.h>
#include <libdeflate.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

/// The sRGB ICC profile of the output intent, compiled in from the build's profile.
extern "C" const unsigned char r206_srgb_icc[];
extern "C" const std::size_t r206_srgb_icc_size;

namespace r206::report {

namespace {

constexpr double kPointsPerUm = 72.0 / kUmPerInch;

void appendInt(std::string& out, std::int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

/// A number with up to `decimals` decimals, trailing zeros dropped.
void appendReal(std::string& out, double v, int decimals = 3)
{
    // to_chars ignores the locale, so the decimal separator is a point, as PDF syntax needs.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    // Zeros are stripped only behind a decimal point. Without this test a value printed as "100"
    // would shrink to "1".
    if (s.find('.') != std::string_view::npos) {
        while (s.back() == '0')
            s.remove_suffix(1);
        if (s.back() == '.')
            s.remove_suffix(1);
    }
    // A small negative such as -0.0004 prints as "-0.000" and is stripped to "-0".
    if (s == "-0")
        s = "0";
    out.append(s);
}

// Takes the colour as 0xRRGGBB and ends with the operator given, "rg" for fills or "RG" for
// strokes. 0xFF8000 with "rg" becomes "1 0.502 0 rg".
void appendColor(std::string& out, std::uint32_t c, const char* op)
{
    appendReal(out, ((c >> 16) & 0xFF) / 255.0, 4);
    out += ' ';
    appendReal(out, ((c >> 8) & 0xFF) / 255.0, 4);
    out += ' ';
    appendReal(out, (c & 0xFF) / 255.0, 4);
    out += ' ';
    out += op;
    out += '\n';
}

/// A PDF text string (document information): UTF-16BE with its byte-order mark, in hex.
std::string textString(const std::string& utf8)
{
    // QString holds UTF-16 already, so a character outside the basic plane simply gives its two
    // surrogates. "é" becomes <FEFF00E9>.
    const QString s = QString::fromStdString(utf8);
    std::string out = "<FEFF";
    char buf[8];
    for (const QChar c : s) {
        std::snprintf(buf, sizeof buf, "%04X", c.unicode());
        out += buf;
    }
    return out + ">";
}

void appendHex4(std::string& out, unsigned v)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += digits[(v >> 12) & 0xF];
    out += digits[(v >> 8) & 0xF];
    out += digits[(v >> 4) & 0xF];
    out += digits[v & 0xF];
}

/// A glyph id as the two bytes of a literal string, escaped where the string's syntax needs it.
void appendGlyphCode(std::string& out, unsigned id)
{
    // Glyph 40 is the bytes 00 28, and 28 is "(", so a backslash goes in before it. A raw carriage
    // return would be read back as a line feed and change the glyph, hence its written escape.
    for (const unsigned byte : {(id >> 8) & 0xFF, id & 0xFF}) {
        const char b = static_cast<char>(byte);
        if (b == '(' || b == ')' || b == '\\')
            out += '\\';
        if (b == '\r')
            out += "\\r";
        else
            out += b;
    }
}

/// A time as a PDF date and as an XMP date, the same instant with the local time zone.
struct Stamp {
    std::string pdf, xmp;
};

Stamp stampOf(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    long offset = tm.tm_gmtoff;
    // The sign is taken apart before dividing, because an offset of -1800 seconds has zero whole
    // hours and would lose it. An offset of -10800 gives -03'00' for PDF and -03:00 for XMP.
    const char sign = offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    const int hours = static_cast<int>(offset / 3600), minutes = static_cast<int>(offset % 3600 / 60);
    char pdf[96], xmp[96];
    std::snprintf(pdf, sizeof pdf, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, hours, minutes);
    std::snprintf(xmp, sizeof xmp, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, hours, minutes);
    return {pdf, xmp};
}

/// Text for XML character data: the five special characters escaped, control characters
/// (which XML cannot hold) dropped.
std::string xmlText(const std::string& utf8)
{
    std::string out;
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // The cast keeps the bytes of multi-byte UTF-8 characters, which would be negative and
            // fail the test where char is signed.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n')
                out += c;
        }
    }
    return out;
}

/// The document's title as both the information dictionary and the metadata hold it:
/// control characters dropped (XML has no place for them).
std::string cleanTitle(const std::string& utf8)
{
    // Applies the same filter as the default case of xmlText, so the title in the information
    // dictionary equals the one in the metadata.
    std::string out;
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n')
            out += c;
    return out;
}

std::string hexOf(const unsigned char* data, std::size_t size)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xF];
    }
    return out;
}

std::string md5Hex(std::string_view data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(data.data(), data.size(), md, &n, EVP_md5(), nullptr))
        throw Error("Falha ao calcular o identificador do PDF");
    return hexOf(md, n);
}

// Font tables store numbers with the high byte first: the bytes 01 2C give 300.
unsigned be16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) << 8 | p[1];
}

} // namespace

// Running SHA-256 of the file for the signature. flush() feeds it the same bytes the sink gets,
// and writeSignature adds its own part and finishes it.
struct PdfWriter::Digest {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Digest()
    {
        if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1)
            throw Error("Falha ao iniciar o resumo do PDF para a assinatura");
    }
    ~Digest() { EVP_MD_CTX_free(ctx); }
    void update(std::string_view bytes) { EVP_DigestUpdate(ctx, bytes.data(), bytes.size()); }
};

// Compresses into one buffer that is used again for each stream. The returned view is valid only
// until the next compress() call, so it must be written before another stream is compressed.
struct PdfWriter::Compressor {
    // Level 1 is libdeflate's fastest real compression, traded for somewhat larger streams.
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    std::string out;
    ~Compressor() { libdeflate_free_compressor(c); }
    std::string_view compress(std::string_view data)
    {
        out.resize(libdeflate_zlib_compress_bound(c, data.size()));
        const std::size_t n = libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size());
        if (n == 0)
            throw Error("Falha ao comprimir o PDF");
        return std::string_view(out.data(), n);
    }
};

// One font face as the document uses it. Pages only add glyphs to it; the font's objects are
// written in finish(), when the set of glyphs is complete.
struct PdfWriter::UsedFont {
    const FontFace* face;
    std::string name;                                    ///< resource name, "F1"
    int type0 = 0;                                       ///< object number of the font dictionary
    // The order by glyph id matters: it sorts the width array and the character map, and gives the
    // same subset tag for the same glyphs.
    std::map<std::uint16_t, char32_t> used;              ///< glyph id -> the character it shows
    std::vector<bool> seen = std::vector<bool>(1 << 16); ///< glyph ids in `used`: one test per glyph drawn

    /// Records the character a glyph shows, the first time the glyph is drawn.
    void use(std::uint16_t id, char32_t ch)
    {
        // The first character wins when several share a glyph, and it is the one that copied or
        // searched text will show.
        if (!seen[id]) {
            seen[id] = true;
            used.emplace(id, ch);
        }
    }
};

PdfWriter::PdfWriter(Sink sink, std::string title, std::string creator, PdfOptions options)
    : sink_(std::move(sink)),
      title_(std::move(title)),
      creator_(std::move(creator)),
      compressor_(std::make_unique<Compressor>()),
      options_(std::move(options))
{
    if (!compressor_->c)
        throw Error("Falha ao iniciar a compressão do PDF");
    // Read once and kept, so that the information dictionary, the metadata and the signature all
    // carry the same instant.
    time_ = options_.time ? *options_.time : std::time(nullptr);
    if (options_.pdfa)
        title_ = cleanTitle(title_);
    // Must exist before the first write, as the signature covers the file from byte 0.
    if (options_.signer)
        digest_ = std::make_unique<Digest>();
    // Objects 1 to 4: catalog, page tree, shared resources, document information.
    for (int i = 0; i < 4; ++i)
        newObject();
    // The second line is a comment with bytes above 0x7F, which tells transfer programs that the
    // file is binary.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

PdfWriter::~PdfWriter() = default;

// Reserves the next object number, counting from 1. Its offset stays 0 until beginObject, so each
// reserved number must be written before finish() emits the cross-reference table.
int PdfWriter::newObject()
{
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfWriter::write(std::string_view bytes)
{
    buffer_.append(bytes);
    // Counts the bytes still in the buffer too, so offset_ is the position in the finished file
    // whether or not a flush has happened.
    offset_ += bytes.size();
    if (buffer_.size() >= (1u << 20))
        flush();
}

void PdfWriter::flush()
{
    // Digest and sink see the same bytes in the same order. writeSignature drops the digest before
    // its own write, so the last flush skips this step.
    if (digest_)
        digest_->update(buffer_);
    sink_(buffer_);
    buffer_.clear();
}

void PdfWriter::beginObject(int number)
{
    // Object 1 is at index 0. The offset must be noted before the header is written, since it has
    // to point at the object number.
    offsets_[static_cast<std::size_t>(number - 1)] = offset_;
    std::string head;
    appendInt(head, number);
    head += " 0 obj\n";
    write(head);
}

// Writes a complete stream object. A negative length1 leaves /Length1 out; font files pass their
// uncompressed size there.
void PdfWriter::writeStream(int number, const std::string& dictionary, std::string_view data, bool compress,
                            std::int64_t length1)
{
    // Compressing comes first because /Length stands before the data in the file.
    const std::string_view body = compress ? compressor_->compress(data) : data;
    beginObject(number);
    std::string head = "<<" + dictionary + "/Length ";
    appendInt(head, static_cast<std::int64_t>(body.size()));
    if (compress)
        head += "/Filter/FlateDecode";
    if (length1 >= 0) {
        head += "/Length1 ";
        appendInt(head, length1);
    }
    head += ">>\nstream\n";
    write(head);
    write(body);
    // The newline before "endstream" is not counted in /Length.
    write("\nendstream\nendobj\n");
}

// Looks first among the specs already seen and then among the faces, because different specs can
// resolve to the same face and should share one embedded font. Size and colour are not compared,
// as they belong to the page content. A new font only reserves its dictionary's object number
// here.
PdfWriter::UsedFont& PdfWriter::fontFor(const FontSpec& spec)
{
    for (const auto& [known, used] : specs_)
        if (known.bold == spec.bold && known.italic == spec.italic && known.family == spec.family)
            return *used;
    const FontFace& face = FontFace::of(spec);
    for (auto& f : fonts_)
        if (f->face == &face) {
            specs_.emplace_back(spec, f.get());
            return *f;
        }
    auto f = std::make_unique<UsedFont>();
    f->face = &face;
    f->name = "F" + std::to_string(fonts_.size() + 1);
    f->type0 = newObject();
    // Glyph 0, drawn for characters the font lacks, goes into every subset. It has no character,
    // and the character map leaves it out.
    f->use(0, 0);
    fonts_.push_back(std::move(f));
    // The pointer stays valid as fonts_ grows, because the vector moves the owning pointers and
    // not the fonts themselves.
    specs_.emplace_back(spec, fonts_.back().get());
    return *fonts_.back();
}

// Builds the page's content in memory and then writes its content stream and page object. The
// variables below mirror the graphics state a PDF reader will have at each point, so an operator
// is written only when a value changes. Any code that adds operators here must keep these copies
// in step.
void PdfWriter::addPage(const Page& page, const Sheet* sheet)
{
    if (finished_)
        throw Error("O PDF já foi concluído");
    std::string& c = content_;
    // Clearing keeps the capacity, so later pages reuse the memory.
    c.clear();
    // The sheet in whole points, as printers and viewers size pages; user space in
    // thousandths of a millimetre from its top left corner, y downwards.
    const double widthPt = sheet ? sheet->width : std::round(page.width * kPointsPerUm);
    // An A4 height of 297000 units is 841.89 points and becomes 842.
    const double heightPt = sheet ? sheet->height : std::round(page.height * kPointsPerUm);
    if (sheet) {
        appendReal(c, kPointsPerUm * sheet->scale, 12);
        c += " 0 0 ";
        appendReal(c, -kPointsPerUm * sheet->scale, 12);
        c += ' ';
        appendReal(c, sheet->offsetX, 4);
        c += ' ';
        appendReal(c, heightPt - sheet->offsetY, 4);
        c += " cm\n0 w\n2 J\n0 j\n";
    } else {
        // Twelve decimals are needed because the factor is about 0.0028346. With three it would be
        // 0.003, and an A4 page would come out nearly 6 % too large.
        appendReal(c, kPointsPerUm, 12);
        c += " 0 0 ";
        // The negative vertical scale together with the page height as the shift puts y = 0 at the
        // top edge and lets y grow downwards.
        appendReal(c, -kPointsPerUm, 12);
        c += " 0 ";
        appendReal(c, heightPt, 4);
        c += " cm\n0 w\n2 J\n0 j\n";
    }

    bool inText = false;
    const UsedFont* currentFont = nullptr;
    // No real size is negative, so the first text sets its font.
    double currentSize = -1;
    // Zero is black, the colour a PDF page starts with for fills and strokes, and the width
    // matches the "0 w" written above. That is why black items need no colour operator at first.
    std::uint32_t fill = 0, stroke = 0;
    Um lineWidth = 0;
    auto setFill = [&](std::uint32_t color) {
        if (color != fill) {
            appendColor(c, color, "rg");
            fill = color;
        }
    };
    // Paths, clipping and q/Q are not allowed between BT and ET, so each of these closes an open
    // text object first. Consecutive texts share one.
    auto endText = [&] {
        if (inText) {
            c += "ET\n";
            inText = false;
        }
    };
    auto setPen = [&](const Pen& pen) {
        if (pen.color != stroke) {
            appendColor(c, pen.color, "RG");
            stroke = pen.color;
        }
        if (pen.width != lineWidth) {
            appendInt(c, pen.width);
            c += " w\n";
            lineWidth = pen.width;
        }
    };
    auto rect = [&](Um x, Um y, Um w, Um h) {
        appendInt(c, x);
        c += ' ';
        appendInt(c, y);
        c += ' ';
        appendInt(c, w);
        c += ' ';
        appendInt(c, h);
        c += " re ";
    };

    for (const PageItem& item : page.items) {
        if (const auto* r = std::get_if<PageRect>(&item)) {
            if (!r->pen.visible && !r->fill)
                continue;
            endText();
            if (r->fill)
                setFill(*r->fill);
            if (r->pen.visible)
                setPen(r->pen);
            rect(r->x, r->y, r->width, r->height);
            // "B" fills and strokes, "f" only fills and "S" only strokes. The case with neither
            // was skipped above.
            c += r->fill ? (r->pen.visible ? "B\n" : "f\n") : "S\n";
        } else if (const auto* l = std::get_if<PageLine>(&item)) {
            if (!l->pen.visible)
                continue;
            endText();
            setPen(l->pen);
            appendInt(c, l->x1);
            c += ' ';
            appendInt(c, l->y1);
            c += " m ";
            appendInt(c, l->x2);
            c += ' ';
            appendInt(c, l->y2);
            c += " l S\n";
        } else if (const auto* t = std::get_if<PageText>(&item)) {
            if (t->text.isEmpty())
                continue;
            UsedFont& font = fontFor(t->font);
            const FontFace& face = *font.face;
            const double em = emSize(t->font);
            // A negative advance or ascent means the layout gave none, and it is worked out from
            // the font's own metrics.
            const Um advance = t->advance >= 0 ? t->advance : static_cast<Um>(std::lround(face.advance(t->text, em)));
            const Um ascent = t->ascent >= 0 ? t->ascent
                                             : static_cast<Um>(std::lround(face.ascender() * em / face.unitsPerEm()));
            Um x = t->x;
            // A text 30000 wide centred in a 50000 box moves 10000 to the right. When the text is
            // wider than the box the shift turns negative, and it overhangs evenly on both sides.
            if (t->alignment == HAlign::Center)
                x += (t->width - advance) / 2;
            else if (t->alignment == HAlign::Right)
                x += t->width - advance;
            const Um baseline = t->y + ascent;
            // Kept because the Q that ends the clip below brings back the values in force at this
            // point, whatever the clipped text sets in between.
            std::uint32_t savedFill = fill, savedStroke = stroke;
            Um savedWidth = lineWidth;
            if (t->clip) {
                endText();
                c += "q ";
                rect(t->x, t->y, t->width, t->height);
                c += "W n\n";
            }
            if (!inText) {
                c += "BT\n";
                inText = true;
            }
            setFill(t->font.color);
            if (&font != currentFont || em != currentSize) {
                c += '/';
                c += font.name;
                c += ' ';
                appendReal(c, em, 2);
                c += " Tf\n";
                currentFont = &font;
                currentSize = em;
            }
            // The page matrix mirrors y, which would turn letters upside down; the -1 here mirrors
            // them back.
            c += "1 0 0 -1 ";
            appendInt(c, x);
            c += ' ';
            appendInt(c, baseline);
            c += " Tm (";
            const QChar* p = t->text.constData();
            const QChar* end = p + t->text.size();
            while (p < end) {
                char32_t ch = p->unicode();
                // A surrogate pair makes one character and one glyph. A lone surrogate is passed
                // on as it is.
                if (p->isHighSurrogate() && p + 1 < end && (p + 1)->isLowSurrogate()) {
                    ch = QChar::surrogateToUcs4(*p, *(p + 1));
                    ++p;
                }
                ++p;
                const FontFace::Glyph g = face.glyph(ch);
                // Glyph 0 is still drawn, but no character is recorded for it, since many
                // different missing characters end up there.
                if (g.id != 0)
                    font.use(g.id, ch);
                appendGlyphCode(c, g.id);
            }
            c += ") Tj\n";
            if (t->font.underline) {
                endText();
                setFill(t->font.color);
                // Rounding may give 0 for small text, so the line is at least one unit thick. Half
                // the thickness is taken off below to centre the line on the underline position.
                const Um thick = std::max<Um>(
                    1, static_cast<Um>(std::lround(face.underlineThickness() * em / face.unitsPerEm())));
                const Um below = static_cast<Um>(std::lround(face.underlinePosition() * em / face.unitsPerEm()));
                rect(x, baseline + below - thick / 2, advance, thick);
                c += "f\n";
            }
            if (t->clip) {
                endText();
                c += "Q\n";
                // Q also brings back the font in force before q, which is not saved here. The null
                // makes the next text write its own Tf.
                currentFont = nullptr; // colours and width return to those before q
                fill = savedFill;
                stroke = savedStroke;
                lineWidth = savedWidth;
            }
        }
    }
    endText();

    // The page's number is reserved before that of its contents, but the contents are written
    // first.
    const int pageObject = newObject();
    const int contents = newObject();
    writeStream(contents, "", c, true);
    beginObject(pageObject);
    std::string dict = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 ";
    appendReal(dict, widthPt, 4);
    dict += ' ';
    appendReal(dict, heightPt, 4);
    dict += "]/Resources 3 0 R/Contents ";
    appendInt(dict, contents);
    dict += " 0 R>>\nendobj\n";
    write(dict);
    // A signature later rewrites this page with an annotation added. The ten characters cut off
    // are its closing part, so that more entries can be appended.
    if (pages_.empty() && options_.signer)
        firstPage_ = dict.substr(0, dict.size() - 10); // without ">>\nendobj\n"
    pages_.push_back(pageObject);
}

// Writes one font as a chain of objects: the Type0 dictionary, the CID font with its widths, the
// descriptor, the subset font file, the optional CIDSet, and the map from glyphs back to
// characters. It must run after the last page, or glyphs would be missing from the subset.
void PdfWriter::writeFont(UsedFont& font)
{
    const FontFace& face = *font.face;
    // The subset keeps the glyph ids, so the ids written in the pages stay valid.
    hb_blob_t* blob = hb_blob_create(face.data().data(), static_cast<unsigned>(face.data().size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hbFace = hb_face_create(blob, 0);
    // The face holds its own reference to the blob, so this one can go at once. The same pattern
    // releases the input and the source face after subsetting.
    hb_blob_destroy(blob);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) {
        hb_face_destroy(hbFace);
        throw Error("Falha ao preparar a fonte " + face.postscriptName() + " para o PDF");
    }
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (const auto& [gid, ch] : font.used)
        hb_set_add(glyphs, gid);
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* subset = hb_subset_or_fail(hbFace, input);
    hb_subset_input_destroy(input);
    hb_face_destroy(hbFace);
    if (!subset)
        throw Error("Falha ao gerar o subconjunto da fonte " + face.postscriptName());
    // The glyphs the subset's program holds (an outline, or drawn on a page): its CIDSet.
    std::string cidSet;
    // The subset can hold more glyphs than were drawn, for example the parts of a composite
    // letter. The CIDSet must name those too, so they are found in the subset's own tables.
    if (options_.pdfa) {
        std::vector<bool> present(font.seen.size());
        for (const auto& [gid, ch] : font.used)
            present[gid] = true;
        hb_blob_t* head = hb_face_reference_table(subset, HB_TAG('h', 'e', 'a', 'd'));
        hb_blob_t* loca = hb_face_reference_table(subset, HB_TAG('l', 'o', 'c', 'a'));
        unsigned headSize = 0, locaSize = 0;
        const auto* h = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &headSize));
        const auto* l = reinterpret_cast<const unsigned char*>(hb_blob_get_data(loca, &locaSize));
        // The 16 bits at byte 50 of "head" tell whether "loca" has 4-byte or 2-byte entries. The
        // length test keeps the read inside the table.
        const bool longOffsets = headSize >= 52 && be16(h + 50) == 1;
        const unsigned entry = longOffsets ? 4 : 2;
        const auto offsetAt = [&](unsigned i) -> std::uint32_t {
            // Short entries hold half the offset, so 0x0010 means byte 32.
            return longOffsets ? (static_cast<std::uint32_t>(be16(l + 4 * i)) << 16 | be16(l + 4 * i + 2))
                               : 2u * be16(l + 2 * i);
        };
        const unsigned glyphCount = std::min<unsigned>(hb_face_get_glyph_count(subset), 1u << 16);
        // A glyph has an outline when the next offset is larger than its own. The size test makes
        // sure that entry g + 1 is still inside the table, and an empty table gives no turns at
        // all.
        for (unsigned g = 0; g < glyphCount && (g + 2) * entry <= locaSize; ++g)
            if (offsetAt(g + 1) > offsetAt(g))
                present[g] = true;
        hb_blob_destroy(head);
        hb_blob_destroy(loca);
        present[0] = true;
        std::size_t last = 0;
        for (std::size_t g = 0; g < present.size(); ++g)
            if (present[g])
                last = g;
        // One bit per glyph, highest bit first, ending with the last glyph present. If that is
        // glyph 9 there are two bytes, and glyph 9 is bit 0x40 of the second.
        cidSet.assign(last / 8 + 1, '\0');
        for (std::size_t g = 0; g <= last; ++g)
            if (present[g])
                cidSet[g / 8] = static_cast<char>(cidSet[g / 8] | (0x80 >> (g % 8)));
    }
    hb_blob_t* subsetBlob = hb_face_reference_blob(subset);
    unsigned subsetSize = 0;
    const char* subsetData = hb_blob_get_data(subsetBlob, &subsetSize);
    // Copied because the blob's memory goes with the two releases that follow.
    const std::string fontFile(subsetData ? subsetData : "", subsetData ? subsetSize : 0);
    hb_blob_destroy(subsetBlob);
    hb_face_destroy(subset);

    // The subset's tag: six capitals drawn from the glyphs it holds.
    std::uint32_t hash = 2166136261u;
    // The map is sorted, so the same set of glyphs gives the same tag in whatever order it was
    // drawn.
    for (const auto& [gid, ch] : font.used)
        hash = (hash ^ gid) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    const std::string baseFont = tag + "+" + face.postscriptName();
    // PDF gives glyph metrics in thousandths of the em: 1024 units of a 2048-unit font become 500.
    const auto scaled = [&](double units) {
        return static_cast<std::int64_t>(std::lround(units * 1000.0 / face.unitsPerEm()));
    };

    // All numbers are reserved before the first object is written, because the dictionaries refer
    // to objects that follow them.
    const int cidFont = newObject();
    const int descriptor = newObject();
    const int fontFileObject = newObject();
    const int toUnicode = newObject();
    // 0 is no valid object number and marks that no CIDSet is written.
    const int cidSetObject = options_.pdfa ? newObject() : 0;

    std::string d = "<</Type/Font/Subtype/Type0/BaseFont/" + baseFont + "/Encoding/Identity-H/DescendantFonts[";
    appendInt(d, cidFont);
    d += " 0 R]/ToUnicode ";
    appendInt(d, toUnicode);
    d += " 0 R>>\nendobj\n";
    beginObject(font.type0);
    write(d);

    d = "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + baseFont
        + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    appendInt(d, descriptor);
    d += " 0 R/CIDToGIDMap/Identity/DW ";
    // The default width is that of glyph 0. Each used glyph then gets its own entry in /W, such as
    // "36[667]".
    appendInt(d, scaled(face.glyphAdvance(0)));
    d += "/W[";
    for (const auto& [gid, ch] : font.used) {
        appendInt(d, gid);
        d += '[';
        appendInt(d, scaled(face.glyphAdvance(gid)));
        d += "]";
    }
    d += "]>>\nendobj\n";
    beginObject(cidFont);
    write(d);

    d = "<</Type/FontDescriptor/FontName/" + baseFont + "/Flags ";
    // The descriptor's flag bits: 32 for a nonsymbolic font, 64 for italic, 262144 for forced
    // bold.
    appendInt(d, 32 + (face.italic() ? 64 : 0) + (face.bold() ? 262144 : 0));
    d += "/FontBBox[";
    for (int i = 0; i < 4; ++i) {
        if (i)
            d += ' ';
        appendInt(d, scaled(face.bbox()[i]));
    }
    d += "]/ItalicAngle ";
    appendInt(d, face.italicAngle());
    d += "/Ascent ";
    appendInt(d, scaled(face.ascender()));
    d += "/Descent ";
    // PDF counts the descent as negative below the baseline, so the sign is turned here.
    appendInt(d, -scaled(face.descender()));
    d += "/CapHeight ";
    appendInt(d, scaled(face.capHeight()));
    // The stem width is a fixed figure for each weight and is not measured from the font.
    d += face.bold() ? "/StemV 120" : "/StemV 80";
    d += "/FontFile2 ";
    appendInt(d, fontFileObject);
    d += " 0 R";
    if (cidSetObject) {
        d += "/CIDSet ";
        appendInt(d, cidSetObject);
        d += " 0 R";
    }
    d += ">>\nendobj\n";
    beginObject(descriptor);
    write(d);

    writeStream(fontFileObject, "", fontFile, true, static_cast<std::int64_t>(fontFile.size()));
    if (cidSetObject)
        writeStream(cidSetObject, "", cidSet, true);

    std::string cmap =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/"
        "Supplement 0>>def\n/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000><FFFF>\n"
        "endcodespacerange\n";
    std::vector<std::pair<std::uint16_t, char32_t>> pairs;
    for (const auto& [gid, ch] : font.used)
        if (gid != 0)
            pairs.emplace_back(gid, ch);
    // A CMap section may hold at most 100 entries, so 250 glyphs are written as sections of 100,
    // 100 and 50.
    for (std::size_t i = 0; i < pairs.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, pairs.size() - i);
        appendInt(cmap, static_cast<std::int64_t>(n));
        cmap += " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            cmap += '<';
            appendHex4(cmap, pairs[k].first);
            cmap += "><";
            const char32_t ch = pairs[k].second;
            if (ch > 0xFFFF) {
                // Characters above U+FFFF are written as a surrogate pair. U+1F600 gives v =
                // 0xF600 and so D83D DE00.
                const char32_t v = ch - 0x10000;
                appendHex4(cmap, 0xD800 + static_cast<unsigned>(v >> 10));
                appendHex4(cmap, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
            } else {
                appendHex4(cmap, static_cast<unsigned>(ch));
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    writeStream(toUnicode, "", cmap, true);
}

// Runs `next` on the calling thread and addPage on a second one, joined by a short queue, so a
// page can be generated while the one before is being written. Returns the number of pages handed
// over. An exception from either side stops both and reaches the caller, once the writer thread
// has ended.
int PdfWriter::addPages(const std::function<std::optional<Page>()>& next)
{
    constexpr std::size_t kWaiting = 2; // enough to keep both threads busy
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Page> waiting;
    bool noMore = false; // the last page has been handed over
    bool stop = false;   // a failure on either side: give up
    std::exception_ptr writeError;
    std::thread writer([&] {
        for (;;) {
            Page page;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !waiting.empty() || noMore || stop; });
                // After noMore the queue is still emptied before the thread ends, whereas stop
                // gives up the pages that are waiting.
                if (stop || waiting.empty())
                    return;
                page = std::move(waiting.front());
                waiting.pop_front();
            }
            // Notified without the lock, as a place in the queue is free. Drawing also happens
            // outside the lock, so the producer can queue pages meanwhile.
            changed.notify_all();
            try {
                addPage(page);
            } catch (...) {
                {
                    const std::lock_guard lock(mutex);
                    // An exception leaving a thread's function would end the program, so it is
                    // kept and thrown again on the calling thread.
                    writeError = std::current_exception();
                    stop = true;
                }
                changed.notify_all();
                return;
            }
        }
    });
    // Every way out must pass here: the thread uses this function's local variables, and
    // destroying a std::thread that was not joined terminates the program.
    const auto end = [&](bool abandon) {
        {
            const std::lock_guard lock(mutex);
            noMore = true;
            // A stop set by the writer's failure must survive a normal end, so it is only ever
            // added to.
            stop = stop || abandon;
        }
        changed.notify_all();
        writer.join();
    };
    int handed = 0;
    try {
        // `next` is called without holding the lock, so the writer can take pages while a new one
        // is generated.
        while (auto page = next()) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return waiting.size() < kWaiting || stop; });
            if (stop)
                break;
            waiting.push_back(std::move(*page));
            ++handed;
            lock.unlock();
            changed.notify_all();
        }
    } catch (...) {
        // Pages still waiting are dropped and the exception from `next` is passed on, even if the
        // writer has failed as well.
        end(true);
        throw;
    }
    end(false);
    // Read without the lock, which the join in end() allows.
    if (writeError)
        std::rethrow_exception(writeError);
    return handed;
}

// Writes everything that depends on the whole document and closes the file. The page size given is
// used only when no page was added.
void PdfWriter::finish(Um emptyWidth, Um emptyHeight)
{
    if (finished_)
        return;
    // A document without pages gets a blank one, and writeSignature can count on a first page.
    if (pages_.empty()) {
        Page empty;
        empty.width = emptyWidth;
        empty.height = emptyHeight;
        addPage(empty);
    }
    // Comes before the resources object only in the file; that object refers to the numbers the
    // fonts reserved when they were first used.
    for (auto& font : fonts_)
        writeFont(*font);

    std::string d = "<</ProcSet[/PDF/Text]/Font<<";
    for (const auto& font : fonts_) {
        d += '/' + font->name + ' ';
        appendInt(d, font->type0);
        d += " 0 R";
    }
    d += ">>>>\nendobj\n";
    beginObject(3);
    write(d);

    beginObject(2);
    d = "<</Type/Pages/Count ";
    appendInt(d, static_cast<std::int64_t>(pages_.size()));
    d += "/Kids[";
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        // A line break after every 16 entries keeps the lines of a long page list short.
        if (i)
            d += i % 16 ? " " : "\n";
        appendInt(d, pages_[i]);
        d += " 0 R";
    }
    d += "]>>\nendobj\n";
    write(d);

    std::string catalog = "<</Type/Catalog/Pages 2 0 R";
    // This call writes objects of its own, so it must come before beginObject(1) and not in the
    // middle of the catalog.
    if (options_.pdfa)
        catalog += writePdfaParts();
    beginObject(1);
    // The catalog string stays open, without its closing ">>", because the signature later writes
    // it again with a form entry added.
    write(catalog + ">>\nendobj\n");

    const Stamp stamp = stampOf(time_);
    beginObject(4);
    std::string info = "<</Title" + textString(title_) + "/Creator" + textString(creator_) + "/Producer"
                       + textString("r206");
    if (options_.pdfa)
        info += "/CreationDate(" + stamp.pdf + ")/ModDate(" + stamp.pdf + ")";
    write(info + ">>\nendobj\n");

    // Taken before the table is written, since startxref must point at the word "xref". From here
    // on no new object number may be reserved for this revision.
    const std::uint64_t xref = offset_;
    previousXref_ = xref;
    std::string x = "xref\n0 ";
    // Size counts object 0, the head of the free list, in addition to the real ones.
    appendInt(x, static_cast<std::int64_t>(offsets_.size() + 1));
    x += "\n0000000000 65535 f \n";
    char entry[24];
    for (const std::uint64_t o : offsets_) {
        // Each entry must be exactly 20 bytes, because readers find an entry by multiplying. The
        // space before the newline is part of that.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(o));
        x += entry;
        if (x.size() > (1u << 16)) {
            write(x);
            x.clear();
        }
    }
    x += "trailer\n<</Size ";
    appendInt(x, static_cast<std::int64_t>(offsets_.size() + 1));
    x += "/Root 1 0 R/Info 4 0 R";
    // The file identifier: a digest of what makes this file this one (title, time, layout of
    // its objects), written once.
    std::string id;
    if (options_.pdfa || options_.signer) {
        std::string seed = title_ + '\n' + stamp.pdf + '\n';
        // The offsets bring the sizes of all objects into the identifier, so files of the same
        // title and second usually differ when their contents do.
        seed.append(reinterpret_cast<const char*>(offsets_.data()), offsets_.size() * sizeof(offsets_[0]));
        id = md5Hex(seed);
        x += "/ID[<" + id + "><" + id + ">]";
    }
    x += ">>\nstartxref\n";
    appendInt(x, static_cast<std::int64_t>(xref));
    x += "\n%%EOF\n";
    write(x);
    // The signature is appended to a file that is already complete up to its %%EOF. The flush that
    // follows sends out the appended part.
    if (options_.signer)
        writeSignature(catalog, id);
    flush();
    finished_ = true;
}

// Writes the XMP metadata and the colour profile as objects, and returns the catalog entries that
// point at them. Title, creator and dates come from the same members as the information
// dictionary, since PDF/A expects the two to agree.
std::string PdfWriter::writePdfaParts()
{
    const Stamp stamp = stampOf(time_);
    const int metadata = newObject();
    const int profile = newObject();
    const std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
        "<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n</rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "<dc:format>application/pdf</dc:format>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
        + xmlText(title_)
        + "</rdf:li></rdf:Alt></dc:title>\n"
          "</rdf:Description>\n"
          "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
          "<xmp:CreatorTool>"
        + xmlText(creator_)
        + "</xmp:CreatorTool>\n"
          "<xmp:CreateDate>"
        + stamp.xmp
        + "</xmp:CreateDate>\n"
          "<xmp:ModifyDate>"
        + stamp.xmp
        + "</xmp:ModifyDate>\n"
          "<xmp:MetadataDate>"
        + stamp.xmp
        + "</xmp:MetadataDate>\n"
          "</rdf:Description>\n"
          "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
          "<pdf:Producer>r206</pdf:Producer>\n"
          "</rdf:Description>\n"
          "</rdf:RDF>\n"
          "</x:xmpmeta>\n"
          "<?xpacket end=\"r\"?>";
    // Left uncompressed, so that programs scanning the raw file can find the metadata packet.
    writeStream(metadata, "/Type/Metadata/Subtype/XML", xmp, false);
    // /N 3 states the profile's three colour components.
    writeStream(profile, "/N 3", std::string_view(reinterpret_cast<const char*>(r206_srgb_icc), r206_srgb_icc_size),
                true);
    std::string parts = "/Metadata ";
    appendInt(parts, metadata);
    parts += " 0 R/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB IEC61966-2.1)"
             "/RegistryName(http://www.color.org)/Info(sRGB IEC61966-2.1)/DestOutputProfile ";
    appendInt(parts, profile);
    parts += " 0 R>>]";
    return parts;
}

// Appends a second revision to the finished file: the signature, its form field, and new copies of
// the first page and the catalog that link to them. The whole update is built in `u` with blanks
// for the byte ranges and the signature, because its final length must be known before either can
// be filled in. The order is fixed: lay out, fill in the ranges, digest around the hole, sign,
// insert, write.
void PdfWriter::writeSignature(const std::string& catalog, const std::string& id)
{
    const SigningKey& key = *options_.signer;
    // The update begins where the finished file ends, so a position in `u` plus this is a position
    // in the file.
    const std::uint64_t start = offset_;
    const int field = newObject();
    const int appearance = newObject();
    const int signature = newObject();
    const int firstPage = pages_.front();

    // The signature's size: that of one made now (the digest does not change it), with room
    // for the few bytes an ECDSA value may vary by.
    const unsigned char zeros[32] = {};
    // Costs one extra signing operation. Too little room makes the real signature fail below, and
    // too much only adds padding.
    const std::size_t room = key.sign(zeros).size() + 64;

    std::vector<std::pair<int, std::uint64_t>> at; // object number -> offset, in order
    std::string u;
    const auto object = [&](int number, const std::string& body) {
        // Keeps the update's own offsets. offsets_ belongs to the first cross-reference table,
        // which is already written, and is used from here on only for its count.
        at.emplace_back(number, start + u.size());
        appendInt(u, number);
        u += " 0 obj\n" + body + "\nendobj\n";
    };
    std::string b = "<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/ETSI.CAdES.detached/Name" + textString(key.signerName())
                    + "/M(" + stampOf(time_).pdf + ")";
    if (!options_.signReason.empty())
        b += "/Reason" + textString(options_.signReason);
    if (!options_.signLocation.empty())
        b += "/Location" + textString(options_.signLocation);
    b += "/ByteRange[0 ";
    const std::size_t rangeAt = b.size();
    // Blank room for the three numbers after the 0. Spaces are harmless between PDF numbers, so
    // what the numbers do not use can stay.
    b += std::string(32, ' ') + "]/Contents<";
    // Points at the "<" that opens the hex string, since the hole left out of the digest includes
    // both brackets.
    const std::size_t contentsAt = b.size() - 1;
    // The first ">" closes the hex string and the other two close the dictionary.
    b += std::string(room * 2, '0') + ">>>";
    // The empty rectangle makes the field invisible. The flags 132 are print (4) and locked (128).
    std::string fieldDict = "<</Type/Annot/Subtype/Widget/FT/Sig/T" + textString("Assinatura1")
                            + "/F 132/Rect[0 0 0 0]/P ";
    appendInt(fieldDict, firstPage);
    fieldDict += " 0 R/V ";
    appendInt(fieldDict, signature);
    fieldDict += " 0 R/AP<</N ";
    appendInt(fieldDict, appearance);
    fieldDict += " 0 R>>>>";
    object(field, fieldDict);
    object(appearance, "<</Type/XObject/Subtype/Form/BBox[0 0 0 0]/Length 0>>\nstream\n\nendstream");
    // Written under the first page's old number. The newer cross-reference table makes readers use
    // this copy, while the original bytes stay untouched.
    std::string pageDict = firstPage_ + "/Annots[";
    appendInt(pageDict, field);
    pageDict += " 0 R]>>";
    object(firstPage, pageDict);
    std::string catalogDict = catalog + "/AcroForm<</Fields[";
    appendInt(catalogDict, field);
    // The flags 3 say that a signature exists (1) and that the file may only be appended to (2).
    catalogDict += " 0 R]/SigFlags 3>>>>";
    object(1, catalogDict);
    // Must be computed before object() appends to `u`. The 7 is the length of " 0 obj" and its
    // newline.
    const std::size_t signatureAt = u.size() + std::to_string(signature).size() + 7; // after "N 0 obj\n"
    object(signature, b);

    // Cross-reference sections go in ascending order, but the objects were written in another one.
    std::sort(at.begin(), at.end());
    const std::uint64_t xref = start + u.size();
    u += "xref\n0 1\n0000000000 65535 f \n";
    char entry[24];
    // Groups consecutive numbers into one section each. The objects 1, 5, 40, 41 and 42 give the
    // headers "1 1", "5 1" and "40 3".
    for (std::size_t i = 0; i < at.size();) {
        std::size_t j = i + 1;
        while (j < at.size() && at[j].first == at[j - 1].first + 1)
            ++j;
        appendInt(u, at[i].first);
        u += ' ';
        appendInt(u, static_cast<std::int64_t>(j - i));
        u += '\n';
        for (; i < j; ++i) {
            std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(at[i].second));
            u += entry;
        }
    }
    u += "trailer\n<</Size ";
    appendInt(u, static_cast<std::int64_t>(offsets_.size() + 1));
    u += "/Root 1 0 R/Info 4 0 R/Prev ";
    // (the original section's cross-reference offset is the last startxref written)
    u += std::to_string(previousXref_);
    // The first half of the identifier stays as it was and marks the same document; the second
    // half changes with this revision.
    u += "/ID[<" + id + "><" + md5Hex(id + stampOf(time_).pdf + key.signerName()) + ">]>>\nstartxref\n";
    appendInt(u, static_cast<std::int64_t>(xref));
    u += "\n%%EOF\n";

    // The byte ranges: everything but the signature's hex string, its brackets included.
    const std::uint64_t holeStart = start + signatureAt + contentsAt;
    // Two hex digits for each reserved byte, plus the two brackets.
    const std::uint64_t holeEnd = holeStart + room * 2 + 2;
    const std::uint64_t total = start + u.size();
    std::string range = std::to_string(holeStart) + ' ' + std::to_string(holeEnd) + ' '
                        + std::to_string(total - holeEnd);
    // Padded to the width reserved, so that nothing behind it moves. Three numbers of ten digits
    // and two spaces are exactly 32 characters.
    range.resize(32, ' ');
    // Has to happen before the digest, because the ranges themselves lie in the signed part.
    u.replace(signatureAt + rangeAt, 32, range);

    // The digest of the ranges: the finished file so far, then the update around the hole.
    flush();
    const std::size_t holeInU = signatureAt + contentsAt;
    // The flush has just fed the digest all of the original file, so these two pieces continue it
    // without a gap except for the hole.
    digest_->update(std::string_view(u).substr(0, holeInU));
    digest_->update(std::string_view(u).substr(holeInU + room * 2 + 2));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdSize = 0;
    if (EVP_DigestFinal_ex(digest_->ctx, md, &mdSize) != 1 || mdSize != 32)
        throw Error("Falha ao calcular o resumo do PDF para a assinatura");
    const std::string cms = key.sign(md);
    if (cms.size() > room)
        throw Error("A assinatura não coube no espaço reservado no PDF");
    const std::string hex = hexOf(reinterpret_cast<const unsigned char*>(cms.data()), cms.size());
    // Starts after the "<". A signature shorter than the room leaves zeros behind it, which lie
    // after the end of its DER data.
    u.replace(holeInU + 1, hex.size(), hex);
    // The update is written after the digest: leave it out of it.
    digest_.reset();
    write(u);
}

// Turns the user's settings into the writer's options. This is where the key is loaded, so the
// call may ask for a password and throws when the key cannot be used. The time is left unset, and
// the writer then takes the current one.
PdfOptions pdfOptions(const PdfSettings& settings)
{
    PdfOptions options;
    options.pdfa = settings.pdfa;
    options.signer = signingKeyFor(settings);
    options.signReason = settings.signing.reason;
    options.signLocation = settings.signing.location;
    return options;
}

} // namespace r206::report
