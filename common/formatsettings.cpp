#include "formatsettings.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace r206 {

FormatSettings& FormatSettings::current()
{
    static FormatSettings settings = brazilian();
    return settings;
}

FormatSettings FormatSettings::brazilian()
{
    return FormatSettings{};
}

FormatSettings FormatSettings::fromLocale()
{
    FormatSettings fs;
    // Read the user's numeric conventions without changing the process's C locale for good.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "")) {
        const std::lconv* conv = std::localeconv();
        if (conv->decimal_point && conv->decimal_point[0] && !conv->decimal_point[1])
            fs.decimalSeparator = conv->decimal_point[0];
        fs.thousandSeparator = conv->thousands_sep && conv->thousands_sep[0]
                                   ? std::string(conv->thousands_sep)
                                   : std::string(1, fs.decimalSeparator == ',' ? '.' : ',');
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    return fs;
}

std::string floatToText(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0.0)
        return "0";
    char buf[64];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e15 || magnitude < 1e-5) {
        std::snprintf(buf, sizeof buf, "%.14E", value);
        // Trim the mantissa's trailing zeros: 1,00000000000000E+020 -> 1E+20.
        std::string s = buf;
        const auto e = s.find('E');
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        while (!mant.empty() && mant.back() == '0')
            mant.pop_back();
        if (!mant.empty() && mant.back() == '.')
            mant.pop_back();
        const char sign = exp[0];
        std::string digits = exp.substr(1);
        while (digits.size() > 1 && digits[0] == '0')
            digits.erase(0, 1);
        for (char& c : mant)
            if (c == '.')
                c = fs.decimalSeparator;
        return mant + "E" + (sign == '-' ? "-" : "+") + digits;
    }
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    for (char& c : s)
        if (c == '.')
            c = fs.decimalSeparator;
    return s;
}

std::optional<double> textToFloat(std::string_view text, const FormatSettings& fs)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::string normal;
    normal.reserve(text.size());
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-')
        normal += text[i++];
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        normal += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == fs.decimalSeparator) {
        normal += '.';
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            normal += text[i++];
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            normal += text[i++];
        bool expDigits = false;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            normal += text[i++];
            expDigits = true;
        }
        if (!expDigits)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double result = 0;
    const auto [ptr, ec] = std::from_chars(normal.data() + (normal[0] == '+' ? 1 : 0),
                                           normal.data() + normal.size(), result);
    if (ec != std::errc() || ptr != normal.data() + normal.size())
        return std::nullopt;
    return result;
}

namespace {

std::string formatDate(const DateParts& p)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
    return buf;
}

std::string formatTime(const DateParts& p)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return buf;
}

bool readNumber(std::string_view text, std::size_t& pos, int maxDigits, int& out, int& count)
{
    out = 0;
    count = 0;
    while (pos < text.size() && count < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        out = out * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    return count > 0;
}

} // namespace

std::string dateTimeToText(DateTime value, const FormatSettings&)
{
    const DateParts p = value.parts();
    if (p.hour == 0 && p.minute == 0 && p.second == 0)
        return formatDate(p);
    return formatDate(p) + " " + formatTime(p);
}

std::optional<DateTime> textToDateTime(std::string_view text, const FormatSettings&)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    int day = 0, month = 0, year = 0, n = 0;
    if (!readNumber(text, pos, 2, day, n) || pos >= text.size() || text[pos++] != '/')
        return std::nullopt;
    if (!readNumber(text, pos, 2, month, n) || pos >= text.size() || text[pos++] != '/')
        return std::nullopt;
    if (!readNumber(text, pos, 4, year, n))
        return std::nullopt;
    if (n <= 2) {
        // Two-digit years fall in the fifty years either side of the current year.
        const int thisYear = DateTime::now().parts().year;
        const int century = thisYear / 100 * 100;
        year += century;
        if (year > thisYear + 50)
            year -= 100;
        else if (year <= thisYear - 50)
            year += 100;
    }
    DateParts p{year, month, day, 0, 0, 0, 0};
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos < text.size()) {
        if (!readNumber(text, pos, 2, p.hour, n) || pos >= text.size() || text[pos++] != ':')
            return std::nullopt;
        if (!readNumber(text, pos, 2, p.minute, n))
            return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!readNumber(text, pos, 2, p.second, n))
                return std::nullopt;
        }
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos != text.size())
            return std::nullopt;
    }
    return DateTime::fromParts(p);
}

std::optional<DateTime> textToShortDate(std::string_view text)
{
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 2 && i != 5 && (text[i] < '0' || text[i] > '9'))
            return std::nullopt;
    const int day = (text[0] - '0') * 10 + (text[1] - '0');
    const int month = (text[3] - '0') * 10 + (text[4] - '0');
    const int year = std::stoi(std::string(text.substr(6, 4)));
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return DateTime::fromDate(year, month, day);
}

} // namespace r206
