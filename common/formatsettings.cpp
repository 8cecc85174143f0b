/*
 * Converts numbers and date-times to and from the text a user reads, by the separators and time
 * format in a FormatSettings. Settings come from the built-in defaults or from the user's locale,
 * whose strftime time format is first translated into the module's own h/n/s notation; formatTime
 * later interprets that notation, so the translator and the formatter must agree on its letters.
 * Number conversion goes through the locale-independent to_chars and from_chars and swaps the
 * decimal separator itself. The parsers return nullopt instead of throwing on text they do not
 * accept.
 */
#include "formatsettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace r206 {

FormatSettings& FormatSettings::current()
{
    // Built on the first call and handed out by reference, so a change made through it reaches
    // each later call that relies on the default settings argument. It starts with the Brazilian
    // values; fromLocale returns a separate object and leaves this one alone.
    static FormatSettings settings = brazilian();
    return settings;
}

FormatSettings FormatSettings::brazilian()
{
    // The default member initializers in the struct are the Brazilian settings, so changing one
    // there changes this result and the fallbacks in fromLocale.
    return FormatSettings{};
}

namespace {

// The user's locale of one category, read from the environment (LC_ALL, LC_xxx, LANG) into a
// locale object of our own: the process locale, which belongs to the host, is never switched.
class UserLocale {
public:
    // The empty name makes newlocale read the environment. It returns null when the system lacks
    // that locale, which the bool conversion reports; test it before calling item().
    explicit UserLocale(int mask) : locale_(::newlocale(mask, "", static_cast<locale_t>(nullptr))) {}
    ~UserLocale()
    {
        if (locale_)
            ::freelocale(locale_);
    }
    // The destructor frees the handle, so a copy would free it a second time.
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    explicit operator bool() const { return locale_ != static_cast<locale_t>(nullptr); }
    // Returns a copy, because the C library's text need not outlive the locale object.
    std::string item(nl_item what) const
    {
        const char* text = ::nl_langinfo_l(what, locale_);
        return text ? text : "";
    }

private:
    locale_t locale_;
};

// Translates a strftime format piece by piece onto the end of `out`. When it returns false, `out`
// may already hold a partial translation, which the caller must discard.
bool appendTimeFormat(std::string& out, std::string_view f, std::string_view ampmFormat, int depth)
{
    if (depth > 2)
        return false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (c != '%') {
            // Quoting keeps formatTime from reading the letter as a field: "%Hh%M" becomes
            // hh"h"nn, which shows 14:05 as 14h05.
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '"' || c == '\'')
                out += std::string("\"") + c + "\""; // a letter of the locale's own, kept as text
            else
                out += c;
            continue;
        }
        if (++i >= f.size())
            return false;
        char d = f[i];
        // "%OH" is read as "%H". A modifier with nothing after it stays in `d` and is rejected by
        // the default case.
        if ((d == 'E' || d == 'O') && i + 1 < f.size()) // alternative digits or era: the plain form
            d = f[++i];
        switch (d) {
        case 'H':
            out += "hh";
            break;
        case 'k':
            out += "h";
            break;
        // The 12-hour clock is not marked here; formatTime switches to it when it finds an AM/PM
        // marker anywhere in the format.
        case 'I':
            out += "hh";
            break;
        case 'l':
            out += "h";
            break;
        // "nn" and not "mm", because formatTime takes "m" as minutes only after an hour field.
        case 'M':
            out += "nn";
            break;
        case 'S':
            out += "ss";
            break;
        case 'p':
        case 'P':
            out += "ampm";
            break;
        case 'T':
            out += "hh:nn:ss";
            break;
        case 'R':
            out += "hh:nn";
            break;
        case 'r':
            // The nested call gets an empty AM/PM format, so a "%r" inside that format fails
            // instead of expanding itself without end.
            if (ampmFormat.empty() || !appendTimeFormat(out, ampmFormat, {}, depth + 1))
                return false;
            break;
        case 'n':
        case 't':
            out += ' ';
            break;
        case '%':
            out += '%';
            break;
        default:
            return false; // a date, a time zone…: not a time of day this module shows
        }
    }
    return true;
}

} // namespace

std::optional<std::string> longTimeFormatFromStrftime(std::string_view format, std::string_view ampmFormat)
{
    std::string out;
    if (format.empty() || !appendTimeFormat(out, format, ampmFormat, 0))
        return std::nullopt;
    // A format such as "%M:%S" translates without error but shows no hour, so it is refused.
    if (out.find_first_of("hH") == std::string::npos)
        return std::nullopt;
    return out;
}

// Each setting falls back on its own: a locale that gives no usable time format still supplies its
// separators.
FormatSettings FormatSettings::fromLocale()
{
    FormatSettings fs;
    if (const UserLocale numeric(LC_NUMERIC_MASK); numeric) {
        const std::string decimal = numeric.item(RADIXCHAR);
        const std::string thousands = numeric.item(THOUSEP);
        // The field is a single char, so a longer separator leaves the default comma in place.
        if (decimal.size() == 1)
            fs.decimalSeparator = decimal[0];
        // A locale without digit grouping gets whichever of "." and "," is not the decimal
        // separator, so that the two never coincide in this case.
        fs.thousandSeparator = !thousands.empty() ? thousands : std::string(1, fs.decimalSeparator == ',' ? '.' : ',');
    }
    if (const UserLocale time(LC_TIME_MASK); time)
        if (auto format = longTimeFormatFromStrftime(time.item(T_FMT), time.item(T_FMT_AMPM)))
            fs.longTimeFormat = std::move(*format);
    return fs;
}

std::string floatToText(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    // Zero would otherwise fall under the 1e-5 limit below and come out in exponent form; negative
    // zero also loses its sign here.
    if (value == 0.0)
        return "0";
    // std::to_chars formats as printf would in the "C" locale, whatever the process's locale.
    char buf[64];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e15 || magnitude < 1e-5) {
        // One digit before the point and 14 after it make 15 significant digits, the same
        // precision as the general form below.
        const auto printed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
        // Trim the mantissa's trailing zeros: 1,00000000000000E+020 -> 1E+20.
        std::string s(buf, printed.ptr);
        const auto e = s.find('e');
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        while (!mant.empty() && mant.back() == '0')
            mant.pop_back();
        if (!mant.empty() && mant.back() == '.')
            mant.pop_back();
        const char sign = exp[0];
        std::string digits = exp.substr(1);
        // The exponent is printed with at least two digits, so 1e-7 arrives as "07" and ends as
        // "1E-7". One digit is always kept.
        while (digits.size() > 1 && digits[0] == '0')
            digits.erase(0, 1);
        for (char& c : mant)
            if (c == '.')
                c = fs.decimalSeparator;
        return mant + "E" + (sign == '-' ? "-" : "+") + digits;
    }
    // The general form drops trailing zeros itself, and 15 digits hide binary noise: 0.1 + 0.2
    // reads "0,3" with a decimal comma.
    const auto printed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, printed.ptr);
    for (char& c : s)
        if (c == '.')
            c = fs.decimalSeparator;
    return s;
}

// Checks the text against the grammar while copying it into `normal` with a point as the decimal
// separator, then lets from_chars compute the value. Thousands separators are not accepted: with
// Brazilian settings "1.234,5" stops at the point and gives nullopt.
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
    // Set by a digit on either side of the separator, so ",5" and "5," are numbers but "," alone
    // is not.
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
        // An exponent mark needs at least one digit after it, so "1E" and "1E+" are refused.
        if (!expDigits)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double result = 0;
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over. A value too
    // large for a double, such as "1E400", comes back as an error and gives nullopt.
    const auto [ptr, ec] = std::from_chars(normal.data() + (normal[0] == '+' ? 1 : 0), normal.data() + normal.size(),
                                           result);
    if (ec != std::errc() || ptr != normal.data() + normal.size())
        return std::nullopt;
    return result;
}

namespace {

// The layout is fixed here and does not follow shortDateFormat.
std::string formatDate(const DateParts& p)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
    return buf;
}

// `width` is a minimum: 7 at width 3 gives "007", while 123 at width 1 stays "123".
std::string pad2(int value, std::size_t width)
{
    std::string s = std::to_string(value);
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

// `word` must be in lower case, since only `s` is folded, and `at` must not exceed the size of
// `s`, or the unsigned subtraction wraps.
bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word)
{
    if (s.size() - at < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[at + k])) != word[k])
            return false;
    return true;
}

// The time of day in a long time format: h/hh hour, n/nn (or m/mm after the hour) minute,
// s/ss second, z/zzz millisecond, "ampm", "am/pm" and "a/p" (12-hour clock), quoted text.
std::string formatTime(const DateParts& p, std::string_view f)
{
    // The whole format is searched first, because the marker usually stands after the hour that
    // depends on it.
    bool twelve = false;
    for (std::size_t k = 0; k < f.size() && !twelve; ++k)
        twelve = startsWithNoCase(f, k, "ampm") || startsWithNoCase(f, k, "am/pm") || startsWithNoCase(f, k, "a/p");
    std::string out;
    bool afterHour = false;
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '"' || c == '\'') {
            const auto end = f.find(c, i + 1);
            // An unclosed quote takes the rest of the format as text.
            const auto stop = end == std::string_view::npos ? f.size() : end;
            out.append(f.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // The markers must be tried before the runs of letters, or their "a" would be copied as
        // text and their "m" could be read as minutes.
        if (startsWithNoCase(f, i, "ampm")) {
            out += p.hour < 12 ? "AM" : "PM";
            i += 4;
            continue;
        }
        if (startsWithNoCase(f, i, "am/pm")) {
            out += p.hour < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        if (startsWithNoCase(f, i, "a/p")) {
            out += p.hour < 12 ? "a" : "p";
            i += 3;
            continue;
        }
        std::size_t run = 1;
        while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == lc)
            ++run;
        switch (lc) {
        case 'h': {
            int h = p.hour;
            // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
            if (twelve && (h %= 12) == 0)
                h = 12;
            run = std::min<std::size_t>(run, 2);
            out += pad2(h, run);
            afterHour = true;
            break;
        }
        case 'm':
            // Separators leave afterHour set, so "hh:mm" reads as minutes. A minute or second
            // field clears it, and an "m" after that is copied as it stands.
            if (!afterHour) {
                out.append(f.substr(i, run));
                break;
            }
            [[fallthrough]];
        case 'n':
            run = std::min<std::size_t>(run, 2);
            out += pad2(p.minute, run);
            afterHour = false;
            break;
        case 's':
            run = std::min<std::size_t>(run, 2);
            out += pad2(p.second, run);
            afterHour = false;
            break;
        case 'z':
            // Three or more letters give three digits, fewer give the bare number: 7 ms is "007"
            // with "zzz" and "7" with "z".
            run = run >= 3 ? 3 : 1;
            out += pad2(p.millisecond, run);
            break;
        default:
            out.append(f.substr(i, run));
            break;
        }
        i += run;
    }
    return out;
}

// Reads up to maxDigits digits from `pos` and leaves `pos` on the first character not taken. The
// callers' limits of 2 and 4 keep `out` far from overflow, and `count` lets them tell "25" from
// "0025".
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

std::string dateTimeToText(DateTime value, const FormatSettings& fs)
{
    const DateParts p = value.parts();
    // Milliseconds are not looked at, so half a second past midnight still shows the date alone,
    // although hasTime() is true for it.
    if (p.hour == 0 && p.minute == 0 && p.second == 0)
        return formatDate(p);
    return formatDate(p) + " " + formatTime(p, fs.longTimeFormat);
}

std::optional<DateTime> textToDateTime(std::string_view text, const FormatSettings&)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    int day = 0, month = 0, year = 0, n = 0;
    // The bounds test must come before text[pos++], which both checks the separator and steps over
    // it.
    if (!readNumber(text, pos, 2, day, n) || pos >= text.size() || text[pos++] != '/')
        return std::nullopt;
    if (!readNumber(text, pos, 2, month, n) || pos >= text.size() || text[pos++] != '/')
        return std::nullopt;
    if (!readNumber(text, pos, 4, year, n))
        return std::nullopt;
    // Decided by the digits typed, not by the value: "0025" stays year 25 and a three-digit year
    // is taken as written.
    if (n <= 2) {
        // Two-digit years fall in the fifty years either side of the current year.
        const int thisYear = DateTime::now().parts().year;
        // The window runs from thisYear - 49 to thisYear + 50, so each two-digit year has one
        // reading. With 2025 as the current year, 75 gives 2075 and 76 gives 1976; with 2060, 05
        // gives 2105.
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
        // Seconds may be left out and then stay 0, but a second colon must be followed by a digit.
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
    // Only the shape was checked so far; fromParts refuses values such as 31/02 or 25:00.
    return DateTime::fromParts(p);
}

std::optional<DateTime> textToShortDate(std::string_view text)
{
    // The length test comes first, since the fixed positions below rely on ten characters being
    // there.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 2 && i != 5 && (text[i] < '0' || text[i] > '9'))
            return std::nullopt;
    const int day = (text[0] - '0') * 10 + (text[1] - '0');
    const int month = (text[3] - '0') * 10 + (text[4] - '0');
    // The four characters are known to be digits by now, so stoi cannot throw.
    const int year = std::stoi(std::string(text.substr(6, 4)));
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return DateTime::fromDate(year, month, day);
}

} // namespace r206
