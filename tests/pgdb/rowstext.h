#pragma once
// Rows as text, for comparing what the embedded demo and the server's demo answer: numbers
// exactly, dates to the second, NULL as "∅".

#include "common/variant.h"
#include "dbaccess/driver.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace r206::testsupport {

/// A value as both engines must agree on it: numbers exactly, dates to the second.
inline std::string render(const Variant& v)
{
    char buf[64];
    switch (v.type()) {
    case Variant::Type::Null:
        return "∅";
    case Variant::Type::Integer:
        return std::to_string(*v.integer());
    case Variant::Type::Double: {
        const double d = *v.real();
        if (d == static_cast<double>(static_cast<std::int64_t>(d)))
            return std::to_string(static_cast<std::int64_t>(d));
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }
    case Variant::Type::Text:
        return *v.text();
    case Variant::Type::DateTime: {
        const DateParts p = v.dateTime()->parts();
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
        return buf;
    }
    }
    return "?";
}

/// Column names, then every row, values separated by "|".
inline std::string rowsText(db::Connection& c, const std::string& sql, const db::Bindings& bindings = {})
{
    auto cursor = c.open(sql, bindings);
    std::string out;
    for (const auto& column : cursor->columns())
        out += column.name + "|";
    out += "\n";
    std::vector<Variant> row;
    while (cursor->fetch(row)) {
        for (const auto& v : row)
            out += render(v) + "|";
        out += "\n";
    }
    return out;
}

} // namespace r206::testsupport
