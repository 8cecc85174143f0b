#pragma once
// What each contract unit registers, as the catalogue publishes it (type classes, element
// classes, array types with StreamBody among them, enumerations) with the operations of its
// interfaces. The catalogue's tests check every count against this table, unit by unit, and
// derive their totals from it.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace r206::contracts::table {

struct UnitRow {
    const char* unit;
    std::size_t interfaces, typeClasses, elementClasses, arrays, enumerations, operations;
    bool platform;               ///< a unit of the cargo-management platform, which share types
    const char* sameContractsAs; ///< a unit that registers the same classes again, or nullptr
};

inline constexpr UnitRow kUnitTable[] = {
    {"WSIntegracaoRavex", 3, 31, 4, 16, 0, 49, false, nullptr},
    {"WS_CEP", 1, 1, 0, 1, 0, 9, false, nullptr},
    {"WSCargas", 1, 234, 234, 89, 91, 101, true, nullptr},
    {"WSNFe", 1, 87, 87, 30, 50, 34, true, nullptr},
    {"WSCTe", 1, 119, 119, 49, 62, 42, true, nullptr},
    {"WSMDFe", 1, 47, 47, 17, 32, 11, true, nullptr},
    {"WS_MDE", 1, 1, 0, 1, 0, 9, false, nullptr},
    {"ApisulLogProd", 1, 44, 44, 19, 0, 12, false, nullptr},
    {"WS_PamCard", 1, 2, 0, 1, 0, 1, false, nullptr},
    {"ApisulLog", 1, 44, 44, 19, 0, 12, false, "ApisulLogProd"},
};

// Over the platform units, a type several of them register counted once; every platform
// type class has its element class.
inline constexpr std::size_t kDistinctPlatformTypeClasses = 295;
inline constexpr std::size_t kDistinctPlatformArrays = 118;
inline constexpr std::size_t kDistinctPlatformEnumerations = 106;

inline const UnitRow& rowOf(std::string_view unit)
{
    for (const auto& row : kUnitTable)
        if (row.unit == unit)
            return row;
    throw std::out_of_range("no row for the unit " + std::string(unit));
}

/// The contract classes of the whole catalogue, each C++ class once: the platform's distinct
/// types with their element classes, and every other unit's classes unless it repeats another.
inline std::size_t distinctClasses()
{
    std::size_t n = 2 * kDistinctPlatformTypeClasses;
    for (const auto& row : kUnitTable)
        if (!row.platform && !row.sameContractsAs)
            n += row.typeClasses + row.elementClasses;
    return n;
}

} // namespace r206::contracts::table
