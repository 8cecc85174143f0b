#pragma once
// Fonts of the layouts. Layouts name the fonts of the original forms ("Arial"); the engine
// draws them with metric-compatible free fonts. The substitutions are registered here and
// nowhere else.

#include "reportengine/units.h"

#include <QFont>
#include <cstdint>
#include <string>

namespace r206::report {

struct FontSpec {
    std::string family = "Arial";
    double size = 10.0; ///< points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::uint32_t color = 0x000000; ///< 0xRRGGBB

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

/// The family that draws a layout's family ("Arial" → "Liberation Sans"); itself when none.
std::string substituteFamily(const std::string& family);

/// Registers the font substitutions ("Arial" → "Liberation Sans", …) once per process.
void registerFontSubstitutions();

/// The font as the engine draws and measures it: its pixel size is the point size in
/// thousandths of a millimetre, so that a painter whose unit is 1 µm draws it at its size.
QFont toQFont(const FontSpec& spec);

} // namespace r206::report
