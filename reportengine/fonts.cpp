/*
 * Maps common font families to the Liberation fonts that draw them, and builds Qt fonts from a
 * FontSpec. One table serves both substituteFamily and Qt's own substitution list, so measuring
 * and drawing follow the same mapping.
 */
#include "fonts.h"

#include <cmath>
#include <mutex>

namespace r206::report {

namespace {

struct Substitution {
    const char* family;
    const char* drawnWith;
};

constexpr Substitution kSubstitutions[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

} // namespace

// The match is exact, including case; a family not in the table is returned unchanged.
std::string substituteFamily(const std::string& family)
{
    for (const Substitution& s : kSubstitutions)
        if (family == s.family)
            return s.drawnWith;
    return family;
}

// Runs its work once per process, so toQFont can call it every time without adding duplicates.
void registerFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Substitution& s : kSubstitutions)
            QFont::insertSubstitution(QString::fromLatin1(s.family), QString::fromLatin1(s.drawnWith));
    });
}

QFont toQFont(const FontSpec& spec)
{
    registerFontSubstitutions();
    QFont font(QString::fromStdString(spec.family));
    // One pixel stands for a thousandth of a millimetre, rounded, and at least 1 because Qt needs
    // a positive size.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.size * kUmPerPoint))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace r206::report
