/*
 * Converts the held value by switching on its type, with ConversionError for text or numbers that
 * do not fit. The getters return a pointer to the active alternative, so each case may dereference
 * its own; this needs Type to keep the order of the alternatives in value_.
 */
#include "variant.h"

#include "errors.h"
#include "formatsettings.h"

#include <cmath>
#include <limits>

namespace r206 {

std::string Variant::toString() const
{
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Integer:
        return std::to_string(*integer());
    case Type::Double:
        return floatToText(*real());
    case Type::Text:
        return *text();
    case Type::DateTime:
        return dateTimeToText(*dateTime());
    }
    return {};
}

double Variant::toDouble() const
{
    switch (type()) {
    case Type::Null:
        return 0.0;
    case Type::Integer:
        return static_cast<double>(*integer());
    case Type::Double:
        return *real();
    case Type::DateTime:
        return dateTime()->days();
    case Type::Text:
        if (const auto v = textToFloat(*text()))
            return *v;
        throw ConversionError("'" + *text() + "' is not a valid floating point value");
    }
    return 0.0;
}

std::int64_t Variant::toInt() const
{
    if (const auto* i = integer())
        return *i;
    if (const auto* s = text()) {
        // Integer text must be an integer, as the framework's StrToInt asks.
        std::size_t pos = 0;
        const std::string& t = *s;
        std::size_t start = 0, end = t.size();
        while (start < end && t[start] == ' ')
            ++start;
        while (end > start && t[end - 1] == ' ')
            --end;
        std::string trimmed = t.substr(start, end - start);
        try {
            const long long v = std::stoll(trimmed, &pos, 10);
            // stoll stops at the first foreign character: "12abc" gives pos 2 of 5 and is refused.
            // Its own exceptions, for no digits or overflow, end in the same ConversionError.
            if (pos == trimmed.size() && !trimmed.empty())
                return v;
        } catch (const std::exception&) {
        }
        throw ConversionError("'" + t + "' is not a valid integer value");
    }
    const double v = toDouble();
    const double r = std::round(v);
    // The negated test also catches NaN. The largest int64 becomes 2^63 as a double, one too many,
    // hence the strict upper bound; the lower bound is exact.
    if (!(r >= static_cast<double>(std::numeric_limits<std::int64_t>::min())
          && r < static_cast<double>(std::numeric_limits<std::int64_t>::max())))
        throw ConversionError("Value " + floatToText(v) + " is out of the integer range");
    return static_cast<std::int64_t>(r);
}

DateTime Variant::toDateTime() const
{
    switch (type()) {
    case Type::Null:
        return DateTime{};
    case Type::Integer:
        return DateTime(static_cast<double>(*integer()));
    case Type::Double:
        return DateTime(*real());
    case Type::DateTime:
        return *dateTime();
    case Type::Text:
        if (const auto v = textToDateTime(*text()))
            return *v;
        throw ConversionError("'" + *text() + "' is not a valid date");
    }
    return DateTime{};
}

} // namespace r206
