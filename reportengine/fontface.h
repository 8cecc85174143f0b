#pragma once
// A font file as the engine measures and embeds it: FreeType reads the advance of every
// character of the font's character map once, in font units, with the vertical metrics and
// what a PDF font descriptor needs. Faces are shared and immutable once loaded, so every
// text is measured by adding table entries: no shaping, no glyph loading, and the same
// widths for layout, wrapping and every device.

#include "reportengine/fonts.h"
#include "reportengine/units.h"

#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace r206::report {

class FontFace {
public:
    struct Glyph {
        std::uint16_t id = 0;
        std::int32_t advance = 0; ///< font units
    };

    /// The face that draws `spec` (family after substitution, bold, italic); loaded on first
    /// use and kept for the process. Throws r206::Error when no font file can be found or read.
    static const FontFace& of(const FontSpec& spec);

    /// The glyph of a character; characters the font lacks get glyph 0 (.notdef).
    Glyph glyph(char32_t c) const
    {
        if (c < bmp_.size()) {
            const Glyph& g = bmp_[c];
            return g.id || c == 0 ? g : notdef_;
        }
        const auto it = astral_.find(c);
        return it == astral_.end() ? notdef_ : it->second;
    }
    /// Width of a text in font units (sum of the advances).
    std::int64_t advanceUnits(const QString& text) const;
    /// Width of a text drawn at `pixelSize` (the em in thousandths of a millimetre).
    double advance(const QString& text, double pixelSize) const
    {
        return static_cast<double>(advanceUnits(text)) * pixelSize / unitsPerEm_;
    }

    int unitsPerEm() const { return unitsPerEm_; }
    int ascender() const { return ascender_; }                   ///< above the baseline, font units
    int descender() const { return descender_; }                 ///< below the baseline, positive
    int underlinePosition() const { return underlinePosition_; } ///< below the baseline, positive
    int underlineThickness() const { return underlineThickness_; }
    int capHeight() const { return capHeight_; }
    int italicAngle() const { return italicAngle_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    const int* bbox() const { return bbox_; } ///< xMin, yMin, xMax, yMax
    int glyphCount() const { return glyphCount_; }
    int glyphAdvance(std::uint16_t id) const { return id < advances_.size() ? advances_[id] : 0; }
    /// The PostScript name ("LiberationSans-Bold").
    const std::string& postscriptName() const { return postscriptName_; }
    /// The font file's bytes.
    const std::string& data() const { return data_; }
    const std::string& path() const { return path_; }

    /// Reads a face from a font file; throws r206::Error.
    explicit FontFace(const std::string& path);

private:
    std::string path_;
    std::string data_;
    std::string postscriptName_;
    std::vector<Glyph> bmp_;
    std::unordered_map<char32_t, Glyph> astral_;
    std::vector<std::int32_t> advances_; ///< by glyph id
    Glyph notdef_;
    int unitsPerEm_ = 1000;
    int ascender_ = 0, descender_ = 0;
    int underlinePosition_ = 0, underlineThickness_ = 0;
    int capHeight_ = 0, italicAngle_ = 0;
    int bbox_[4] = {0, 0, 0, 0};
    int glyphCount_ = 0;
    bool bold_ = false, italic_ = false;
};

/// The size of a font's em as the engine draws it: the point size in thousandths of a
/// millimetre, rounded to a whole number (as Qt's pixel size of the screen devices).
inline double emSize(const FontSpec& spec)
{
    const double um = spec.size * kUmPerPoint;
    return um < 1.0 ? 1.0 : static_cast<double>(static_cast<long>(um + 0.5));
}

/// The file of the font that draws a family (after substitution), bold and italic;
/// empty when none is installed.
std::string fontFilePath(const std::string& family, bool bold, bool italic);

} // namespace r206::report
