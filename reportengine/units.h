#pragma once
// Lengths of the layout and the page model: thousandths of a millimetre.

#include <cstdint>

namespace r206::report {

using Um = std::int32_t;

inline constexpr double kUmPerInch = 25400.0;
inline constexpr double kUmPerPoint = kUmPerInch / 72.0;

constexpr Um mm(double millimetres)
{
    return static_cast<Um>(millimetres * 1000.0 + (millimetres >= 0 ? 0.5 : -0.5));
}

} // namespace r206::report
