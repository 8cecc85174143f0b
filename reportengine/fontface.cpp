/*
 * Finds the file of a font through fontconfig and reads it with FreeType into plain tables, from
 * which texts are then measured. FontFace::of is the usual way in: under a lock it looks for a
 * loaded face, and failing that substitutes the family, asks fontFilePath for a file and
 * constructs the face. The constructor closes FreeType before it returns, leaving just the file's
 * bytes, the metrics and the advances. Loaded faces are never removed, so the references handed
 * out stay valid until the process ends.
 */
#include "fontface.h"

#include "common/errors.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <tuple>

namespace r206::report {

namespace {

// Reads in binary so the bytes stay exactly those of the file. An empty file gives an empty
// string, which FreeType then refuses.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("Não foi possível ler a fonte \"" + path + "\"");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Builds a new fontconfig configuration on each call and destroys it before returning, one caller
// at a time. Matching looks for the closest font, so a family that is not installed can still
// yield the path of another one. Empty means no configuration or no match.
std::string fontFilePath(const std::string& family, bool bold, bool italic)
{
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must precede the match: they apply the configuration's rules and fill in
    // the properties left unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    // The string belongs to match, so it is copied into path before match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path;
}

FontFace::FontFace(const std::string& path) : path_(path), data_(readAll(path))
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library))
        throw Error("Não foi possível iniciar o leitor de fontes");
    // Declared before the face's guard so that it is destroyed after it; a face must be closed
    // while its library is still open. It also releases a face that is refused below for not being
    // scalable.
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryGuard(library, &FT_Done_FreeType);
    FT_Face face = nullptr;
    // FreeType reads from data_ without copying it, so the bytes must stay in place while the face
    // is open.
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data_.data()), static_cast<FT_Long>(data_.size()),
                           0, &face)
        || !FT_IS_SCALABLE(face))
        throw Error("A fonte \"" + path + "\" não pode ser usada");
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceGuard(face, &FT_Done_Face);

    // advance() divides by this value, so zero is replaced.
    unitsPerEm_ = face->units_per_EM ? face->units_per_EM : 1000;
    ascender_ = face->ascender;
    // FreeType gives distances below the baseline as negative numbers; here and for the underline
    // position the sign is turned.
    descender_ = -face->descender;
    underlinePosition_ = -face->underline_position;
    underlineThickness_ = face->underline_thickness;
    bbox_[0] = static_cast<int>(face->bbox.xMin);
    bbox_[1] = static_cast<int>(face->bbox.yMin);
    bbox_[2] = static_cast<int>(face->bbox.xMax);
    bbox_[3] = static_cast<int>(face->bbox.yMax);
    glyphCount_ = static_cast<int>(face->num_glyphs);
    bold_ = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    italic_ = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    if (const char* name = FT_Get_Postscript_Name(face))
        postscriptName_ = name;
    else
        postscriptName_ = "Font";
    // The capital height exists in this table only from version 2 on; without it the ascender
    // stands in.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version >= 2)
        capHeight_ = os2->sCapHeight;
    else
        capHeight_ = ascender_;
    // The angle is 16.16 fixed point, and the shift keeps its whole degrees.
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
        italicAngle_ = static_cast<int>(post->italicAngle >> 16);

    advances_.resize(static_cast<std::size_t>(glyphCount_));
    // Filled before the character map is read, because notdef_ and the map entries below copy
    // their advances from here. FT_LOAD_NO_SCALE gives font units, so no size has to be set.
    for (FT_UInt g = 0; g < static_cast<FT_UInt>(glyphCount_); ++g) {
        FT_Fixed advance = 0;
        FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance);
        advances_[g] = static_cast<std::int32_t>(advance);
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // Entries start with id 0, which glyph() takes as missing and answers with notdef_.
    bmp_.assign(0x10000, Glyph{});
    notdef_ = Glyph{0, advances_.empty() ? 0 : advances_[0]};
    FT_UInt index = 0;
    // Index 0 marks the end of the map. Characters below 0x10000 go to the flat table, the others
    // to the hash map.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        const Glyph g{static_cast<std::uint16_t>(index), advances_[index]};
        if (c < bmp_.size())
            bmp_[c] = g;
        else
            astral_.emplace(static_cast<char32_t>(c), g);
    }
}

std::int64_t FontFace::advanceUnits(const QString& text) const
{
    std::int64_t width = 0;
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    while (p < end) {
        char32_t c = p->unicode();
        // A surrogate pair is one character and adds one advance, so both halves are consumed. A
        // half without its partner is looked up by its own value.
        if (p->isHighSurrogate() && p + 1 < end && (p + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*p, *(p + 1));
            ++p;
        }
        ++p;
        width += glyph(c).advance;
    }
    return width;
}

const FontFace& FontFace::of(const FontSpec& spec)
{
    static std::mutex mutex;
    // Keyed by the family as asked for, before substitution. Size and underline are left out
    // because the tables are in font units. The lock is held while loading, so a second caller
    // waits and finds the face; a failed load stores nothing and is tried again next time.
    static std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<FontFace>> faces;
    const std::lock_guard lock(mutex);
    auto key = std::make_tuple(spec.family, spec.bold, spec.italic);
    auto it = faces.find(key);
    if (it != faces.end())
        return *it->second;
    const std::string family = substituteFamily(spec.family);
    const std::string path = fontFilePath(family, spec.bold, spec.italic);
    if (path.empty())
        throw Error("A fonte \"" + family + "\" não está instalada");
    auto face = std::make_unique<FontFace>(path);
    return *faces.emplace(std::move(key), std::move(face)).first->second;
}

} // namespace r206::report
