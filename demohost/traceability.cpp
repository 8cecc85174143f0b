#include "demohost/routines.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace r206::demohost {

namespace {

std::string padded(std::int64_t value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

} // namespace

std::optional<std::string> formatTraceabilityCode(const Variant& company, const Variant& sif, const Variant& date)
{
    if (date.isNull())
        return std::nullopt;
    const DateTime day = date.toDateTime().date();
    const DateParts p = day.parts();
    const auto jan1 = DateTime::fromDate(p.year, 1, 1);
    const int dayOfYear = static_cast<int>(std::lround(day.days() - (jan1 ? jan1->days() : day.days()))) + 1;
    const std::int64_t companyCode = company.isNull() ? 0 : company.toInt();
    const std::int64_t sifNumber = sif.isNull() ? 0 : sif.toInt();
    return padded(companyCode, 2) + "." + padded(sifNumber, 4) + "." + padded(p.year % 100, 2) + padded(dayOfYear, 3);
}

std::string oraCodeOf(std::string_view text)
{
    for (std::size_t i = 0; i + 9 <= text.size(); ++i) {
        if (text.compare(i, 4, "ORA-") != 0)
            continue;
        bool digits = true;
        for (std::size_t k = i + 4; k < i + 9; ++k)
            digits = digits && std::isdigit(static_cast<unsigned char>(text[k]));
        if (digits)
            return std::string(text.substr(i, 9));
    }
    return {};
}

} // namespace r206::demohost
