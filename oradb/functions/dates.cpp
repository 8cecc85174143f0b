// Oracle dates: date format models (TO_CHAR, TO_DATE), TRUNC, ROUND and month arithmetic.

#include "common/oraerrors.h"
#include "oradb/functions/oracle_functions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace r206::oradb::fn {

enum class DateFormat::Kind : std::uint8_t {
    Literal,
    Quoted,
    AD,
    ADDots,
    AM,
    AMDots,
    CC,
    SCC,
    D,
    Day,
    DD,
    DDD,
    DY,
    HH,
    HH24,
    IW,
    IYYY,
    IYY,
    IY,
    I,
    J,
    MI,
    MM,
    Mon,
    Month,
    Q,
    RM,
    RR,
    RRRR,
    SS,
    SSSSS,
    SYYYY,
    W,
    WW,
    Y,
    YY,
    YYY,
    YYYY,
    YCommaYYY,
    Year,
    SYear
};

namespace {

using Kind = DateFormat::Kind;

constexpr const char* kMonths[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                     "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr const char* kDays[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
constexpr const char* kRoman[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

// Julian day number of 30/12/1899.
constexpr std::int64_t kJulianDay0 = 2415019;

char up(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char low(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAlnum(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

struct Token {
    const char* text;
    Kind kind;
};

// Longest first where one element's name begins another's.
constexpr Token kTokens[] = {
    {"YEAR", Kind::Year},   {"SYEAR", Kind::SYear}, {"A.D.", Kind::ADDots}, {"A.M.", Kind::AMDots},
    {"B.C.", Kind::ADDots}, {"P.M.", Kind::AMDots}, {"AD", Kind::AD},       {"AM", Kind::AM},
    {"BC", Kind::AD},       {"PM", Kind::AM},       {"CC", Kind::CC},       {"SCC", Kind::SCC},
    {"DAY", Kind::Day},     {"DDD", Kind::DDD},     {"DD", Kind::DD},       {"DY", Kind::DY},
    {"D", Kind::D},         {"HH24", Kind::HH24},   {"HH12", Kind::HH},     {"HH", Kind::HH},
    {"IYYY", Kind::IYYY},   {"IYY", Kind::IYY},     {"IW", Kind::IW},       {"IY", Kind::IY},
    {"I", Kind::I},         {"J", Kind::J},         {"MI", Kind::MI},       {"MM", Kind::MM},
    {"MONTH", Kind::Month}, {"MON", Kind::Mon},     {"Q", Kind::Q},         {"RM", Kind::RM},
    {"RRRR", Kind::RRRR},   {"RR", Kind::RR},       {"SSSSS", Kind::SSSSS}, {"SS", Kind::SS},
    {"SYYYY", Kind::SYYYY}, {"WW", Kind::WW},       {"W", Kind::W},         {"Y,YYY", Kind::YCommaYYY},
    {"YYYY", Kind::YYYY},   {"YYY", Kind::YYY},     {"YY", Kind::YY},       {"Y", Kind::Y},
};

bool matchesAt(std::string_view s, std::size_t i, const char* word)
{
    const std::size_t n = std::strlen(word);
    if (i + n > s.size())
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (up(s[i + k]) != word[k])
            return false;
    return true;
}

// Letter case of a name element: from its first two letters, as Oracle reads them.
std::uint8_t caseOf(std::string_view text)
{
    if (text.empty() || (text[0] >= 'a' && text[0] <= 'z'))
        return 2;
    std::size_t k = 1;
    while (k < text.size() && !(text[k] >= 'a' && text[k] <= 'z') && !(text[k] >= 'A' && text[k] <= 'Z'))
        ++k;
    if (k < text.size() && text[k] >= 'a' && text[k] <= 'z')
        return 1;
    return 0;
}

void appendName(std::string& out, std::string_view name, std::uint8_t letterCase, std::size_t padTo)
{
    for (std::size_t k = 0; k < name.size(); ++k) {
        const char c = name[k];
        out.push_back(letterCase == 0 || (letterCase == 1 && k == 0) ? c : low(c));
    }
    if (name.size() < padTo)
        out.append(padTo - name.size(), ' ');
}

void appendNumber(std::string& out, std::int64_t value, int width, bool fm)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    const int len = static_cast<int>(res.ptr - buf);
    if (value < 0)
        out.push_back('-');
    if (!fm && len < width)
        out.append(static_cast<std::size_t>(width - len), '0');
    out.append(buf, res.ptr);
}

std::int64_t dayNumber(DateTime d)
{
    const DateParts p = d.parts();
    return static_cast<std::int64_t>(std::llround(DateTime::fromDate(p.year, p.month, p.day)->days()));
}

DateTime fromDayNumber(std::int64_t day)
{
    return DateTime(static_cast<double>(day));
}

int dayOfYear(const DateParts& p)
{
    return static_cast<int>(std::llround(DateTime::fromDate(p.year, p.month, p.day)->days()
                                         - DateTime::fromDate(p.year, 1, 1)->days()))
           + 1;
}

// 1 = Monday … 7 = Sunday.
int isoWeekday(std::int64_t day)
{
    // Day 0 (30/12/1899) was a Saturday.
    return static_cast<int>(((day % 7) + 7 + 5) % 7) + 1;
}

std::int64_t isoYearStart(int year)
{
    const std::int64_t jan4 = dayNumber(*DateTime::fromDate(year, 1, 4));
    return jan4 - (isoWeekday(jan4) - 1);
}

void isoWeek(std::int64_t day, int year, int& isoYear, int& week)
{
    isoYear = year;
    if (year < 9999 && day >= isoYearStart(year + 1))
        isoYear = year + 1;
    else if (year > 1 && day < isoYearStart(year))
        isoYear = year - 1;
    week = static_cast<int>((day - isoYearStart(isoYear)) / 7) + 1;
}

/// Dates outside years 1 to 9999 (or not numbers at all) are not dates.
void requireValid(DateTime d)
{
    static const double kFirst = DateTime::fromDate(1, 1, 1)->days();
    static const double kEnd = DateTime::fromDate(9999, 12, 31)->days() + 1.0;
    const double v = d.days();
    if (!std::isfinite(v) || v <= kFirst - 1.0 || v >= kEnd)
        ora::raise<1841>();
}

// Elements that print a number, and so take the TH and SP suffixes.
bool printsNumber(Kind k)
{
    switch (k) {
    case Kind::CC:
    case Kind::SCC:
    case Kind::D:
    case Kind::DD:
    case Kind::DDD:
    case Kind::HH:
    case Kind::HH24:
    case Kind::IW:
    case Kind::IYYY:
    case Kind::IYY:
    case Kind::IY:
    case Kind::I:
    case Kind::J:
    case Kind::MI:
    case Kind::MM:
    case Kind::Q:
    case Kind::RR:
    case Kind::RRRR:
    case Kind::SS:
    case Kind::SSSSS:
    case Kind::SYYYY:
    case Kind::W:
    case Kind::WW:
    case Kind::Y:
    case Kind::YY:
    case Kind::YYY:
    case Kind::YYYY:
    case Kind::YCommaYYY:
        return true;
    default:
        return false;
    }
}

constexpr const char* kOnes[20] = {"ZERO",     "ONE",     "TWO",     "THREE",     "FOUR",     "FIVE",    "SIX",
                                   "SEVEN",    "EIGHT",   "NINE",    "TEN",       "ELEVEN",   "TWELVE",  "THIRTEEN",
                                   "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
constexpr const char* kTens[10] = {"",      "",      "TWENTY",  "THIRTY", "FORTY",
                                   "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};

// A whole number in English words, in capitals: 21 → "TWENTY-ONE", 2024 → "TWO THOUSAND
// TWENTY-FOUR".
void spell(std::int64_t n, std::string& out)
{
    if (n < 0) {
        out += "MINUS ";
        n = -n;
    }
    struct Scale {
        std::int64_t value;
        const char* name;
    };
    static constexpr Scale kScales[] = {
        {1000000000, " BILLION"}, {1000000, " MILLION"}, {1000, " THOUSAND"}, {100, " HUNDRED"}};
    for (const Scale& s : kScales) {
        if (n >= s.value) {
            spell(n / s.value, out);
            out += s.name;
            n %= s.value;
            if (n == 0)
                return;
            out.push_back(' ');
        }
    }
    if (n < 20) {
        out += kOnes[n];
        return;
    }
    out += kTens[n / 10];
    if (n % 10 != 0) {
        out.push_back('-');
        out += kOnes[n % 10];
    }
}

// The spelled number's last word made ordinal: FOUR → FOURTH, TWENTY → TWENTIETH.
void makeOrdinal(std::string& words, std::size_t start)
{
    std::size_t last = words.find_last_of(" -");
    last = last == std::string::npos || last < start ? start : last + 1;
    const std::string_view word(words.data() + last, words.size() - last);
    struct Irregular {
        const char* cardinal;
        const char* ordinal;
    };
    static constexpr Irregular kIrregular[] = {{"ZERO", "ZEROETH"}, {"ONE", "FIRST"},     {"TWO", "SECOND"},
                                               {"THREE", "THIRD"},  {"FIVE", "FIFTH"},    {"EIGHT", "EIGHTH"},
                                               {"NINE", "NINTH"},   {"TWELVE", "TWELFTH"}};
    for (const Irregular& w : kIrregular) {
        if (word == w.cardinal) {
            words.replace(last, std::string::npos, w.ordinal);
            return;
        }
    }
    if (word.back() == 'Y') {
        words.pop_back();
        words += "IETH";
    } else {
        words += "TH";
    }
}

// The year in words as it is said: 1998 → "NINETEEN NINETY-EIGHT", 2024 → "TWENTY
// TWENTY-FOUR", 1900 → "NINETEEN HUNDRED", 2000 to 2009 → "TWO THOUSAND [n]".
void spellYear(int year, std::string& out)
{
    const int high = year / 100;
    const int low = year % 100;
    if (high == 0) {
        spell(low, out);
    } else if (high % 10 == 0 && low < 10) {
        spell(year / 1000, out);
        out += " THOUSAND";
        if (low != 0) {
            out.push_back(' ');
            spell(low, out);
        }
    } else {
        spell(high, out);
        out.push_back(' ');
        if (low == 0)
            out += "HUNDRED";
        else
            spell(low, out);
    }
}

// Words in capitals (from `start` on) in the element's letter case: 1 capitalises each word,
// also after a hyphen ("Twenty-Four"); 2 lower case.
void applyCase(std::string& out, std::size_t start, std::uint8_t letterCase)
{
    if (letterCase == 0)
        return;
    bool wordStart = true;
    for (std::size_t k = start; k < out.size(); ++k) {
        const char c = out[k];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letter && !(letterCase == 1 && wordStart))
            out[k] = low(c);
        wordStart = !letter;
    }
}

// Rewrites the number just printed from `start` (digits, maybe a blank or a sign before
// them and group commas) as its suffix asks.
void applySuffix(std::string& out, std::size_t start, std::uint8_t suffix, std::uint8_t letterCase)
{
    std::int64_t value = 0;
    bool negative = false;
    for (std::size_t k = start; k < out.size(); ++k) {
        if (out[k] == '-')
            negative = true;
        else if (isDigit(out[k]))
            value = value * 10 + (out[k] - '0');
    }
    if (negative)
        value = -value;
    if (suffix == DateFormat::kOrdinal) {
        const std::int64_t v = value < 0 ? -value : value;
        const char* ending = v % 100 >= 11 && v % 100 <= 13 ? "TH"
                             : v % 10 == 1                  ? "ST"
                             : v % 10 == 2                  ? "ND"
                             : v % 10 == 3                  ? "RD"
                                                            : "TH";
        const std::size_t at = out.size();
        out += ending;
        applyCase(out, at, letterCase == 0 ? 0 : 2);
        return;
    }
    out.resize(start);
    spell(value, out);
    if (suffix == DateFormat::kSpelledOrdinal)
        makeOrdinal(out, start);
    applyCase(out, start, letterCase);
}

[[noreturn]] void formatNotRecognized()
{
    ora::raise<1821>();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Parsing the model

DateFormat::DateFormat(std::string_view model)
{
    bool fm = false;
    bool fx = false;
    std::size_t i = 0;
    while (i < model.size()) {
        const char c = model[i];
        if (c == '"') {
            const std::size_t end = model.find('"', i + 1);
            if (end == std::string_view::npos)
                formatNotRecognized();
            elements_.push_back({Kind::Quoted, 0, fm, fx, std::string(model.substr(i + 1, end - i - 1)), kNoSuffix});
            i = end + 1;
            continue;
        }
        if (!isAlnum(c)) {
            if (!elements_.empty() && elements_.back().kind == Kind::Literal)
                elements_.back().literal.push_back(c);
            else
                elements_.push_back({Kind::Literal, 0, fm, fx, std::string(1, c), kNoSuffix});
            ++i;
            continue;
        }
        if (matchesAt(model, i, "FM")) {
            fm = !fm;
            i += 2;
            continue;
        }
        if (matchesAt(model, i, "FX")) {
            fx = !fx;
            i += 2;
            continue;
        }
        const Token* found = nullptr;
        for (const Token& t : kTokens) {
            if (matchesAt(model, i, t.text)) {
                found = &t;
                break;
            }
        }
        if (!found)
            formatNotRecognized();
        const std::size_t len = std::strlen(found->text);
        // TH (ordinal), SP (spelled), SPTH or THSP (spelled ordinal) after a number element.
        std::uint8_t suffix = kNoSuffix;
        std::size_t suffixLen = 0;
        if (printsNumber(found->kind)) {
            if (matchesAt(model, i + len, "SPTH") || matchesAt(model, i + len, "THSP")) {
                suffix = kSpelledOrdinal;
                suffixLen = 4;
            } else if (matchesAt(model, i + len, "SP")) {
                suffix = kSpelled;
                suffixLen = 2;
            } else if (matchesAt(model, i + len, "TH")) {
                suffix = kOrdinal;
                suffixLen = 2;
            }
        }
        // The letter case of the output follows the element's first two letters, the
        // suffix's included ('Ddth' capitalises, 'DDth' does not).
        Element e{found->kind, caseOf(model.substr(i, len + suffixLen)), fm, fx, {}, suffix};
        elements_.push_back(std::move(e));
        i += len + suffixLen;
    }
}

// ---------------------------------------------------------------------------------------
// TO_CHAR(date, fmt)

void DateFormat::format(DateTime d, std::string& out) const
{
    requireValid(d);
    const DateParts p = d.parts();
    std::optional<std::int64_t> day;
    auto dayNo = [&] {
        if (!day)
            day = dayNumber(d);
        return *day;
    };
    for (const Element& e : elements_) {
        const bool fm = e.fm;
        const std::size_t start = out.size();
        switch (e.kind) {
        case Kind::Literal:
        case Kind::Quoted:
            out += e.literal;
            break;
        case Kind::Year:
        case Kind::SYear:
            spellYear(p.year, out);
            applyCase(out, start, e.letterCase);
            break;
        case Kind::AD:
            appendName(out, "AD", e.letterCase, 0);
            break;
        case Kind::ADDots:
            appendName(out, "A.D.", e.letterCase, 0);
            break;
        case Kind::AM:
            appendName(out, p.hour < 12 ? "AM" : "PM", e.letterCase, 0);
            break;
        case Kind::AMDots:
            appendName(out, p.hour < 12 ? "A.M." : "P.M.", e.letterCase, 0);
            break;
        case Kind::CC:
            appendNumber(out, (p.year + 99) / 100, 2, fm);
            break;
        case Kind::SCC:
            if (!fm)
                out.push_back(' ');
            appendNumber(out, (p.year + 99) / 100, 2, fm);
            break;
        case Kind::D:
            appendNumber(out, d.dayOfWeek(), 1, fm);
            break;
        case Kind::Day:
            appendName(out, kDays[d.dayOfWeek() - 1], e.letterCase, fm ? 0 : 9);
            break;
        case Kind::DY:
            appendName(out, std::string_view(kDays[d.dayOfWeek() - 1], 3), e.letterCase, 0);
            break;
        case Kind::DD:
            appendNumber(out, p.day, 2, fm);
            break;
        case Kind::DDD:
            appendNumber(out, dayOfYear(p), 3, fm);
            break;
        case Kind::HH:
            appendNumber(out, p.hour % 12 == 0 ? 12 : p.hour % 12, 2, fm);
            break;
        case Kind::HH24:
            appendNumber(out, p.hour, 2, fm);
            break;
        case Kind::MI:
            appendNumber(out, p.minute, 2, fm);
            break;
        case Kind::SS:
            appendNumber(out, p.second, 2, fm);
            break;
        case Kind::SSSSS:
            appendNumber(out, (p.hour * 60 + p.minute) * 60 + p.second, 5, fm);
            break;
        case Kind::IW:
        case Kind::IYYY:
        case Kind::IYY:
        case Kind::IY:
        case Kind::I: {
            int isoYear = 0;
            int week = 0;
            isoWeek(dayNo(), p.year, isoYear, week);
            if (e.kind == Kind::IW)
                appendNumber(out, week, 2, fm);
            else if (e.kind == Kind::IYYY)
                appendNumber(out, isoYear, 4, fm);
            else if (e.kind == Kind::IYY)
                appendNumber(out, isoYear % 1000, 3, fm);
            else if (e.kind == Kind::IY)
                appendNumber(out, isoYear % 100, 2, fm);
            else
                appendNumber(out, isoYear % 10, 1, fm);
            break;
        }
        case Kind::J:
            appendNumber(out, dayNo() + kJulianDay0, 7, fm);
            break;
        case Kind::MM:
            appendNumber(out, p.month, 2, fm);
            break;
        case Kind::Mon:
            appendName(out, std::string_view(kMonths[p.month - 1], 3), e.letterCase, 0);
            break;
        case Kind::Month:
            appendName(out, kMonths[p.month - 1], e.letterCase, fm ? 0 : 9);
            break;
        case Kind::Q:
            appendNumber(out, (p.month + 2) / 3, 1, fm);
            break;
        case Kind::RM:
            appendName(out, kRoman[p.month - 1], e.letterCase, fm ? 0 : 4);
            break;
        case Kind::RR:
        case Kind::YY:
            appendNumber(out, p.year % 100, 2, fm);
            break;
        case Kind::RRRR:
        case Kind::YYYY:
            appendNumber(out, p.year, 4, fm);
            break;
        case Kind::SYYYY:
            if (!fm)
                out.push_back(' ');
            appendNumber(out, p.year, 4, fm);
            break;
        case Kind::YCommaYYY:
            appendNumber(out, p.year / 1000, 1, fm);
            out.push_back(',');
            appendNumber(out, p.year % 1000, 3, false);
            break;
        case Kind::YYY:
            appendNumber(out, p.year % 1000, 3, fm);
            break;
        case Kind::Y:
            appendNumber(out, p.year % 10, 1, fm);
            break;
        case Kind::W:
            appendNumber(out, (p.day - 1) / 7 + 1, 1, fm);
            break;
        case Kind::WW:
            appendNumber(out, (dayOfYear(p) - 1) / 7 + 1, 2, fm);
            break;
        }
        if (e.suffix != kNoSuffix)
            applySuffix(out, start, e.suffix, e.letterCase);
    }
}

// ---------------------------------------------------------------------------------------
// TO_DATE(text, fmt)

namespace {

struct Reader {
    std::string_view s;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    void skipBlanks()
    {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
            ++pos;
    }
    // Up to maxDigits digits; -1 when none. `count` receives how many were read.
    std::int64_t number(int maxDigits, int& count)
    {
        std::int64_t v = 0;
        count = 0;
        while (pos < s.size() && count < maxDigits && isDigit(s[pos])) {
            v = v * 10 + (s[pos] - '0');
            ++pos;
            ++count;
        }
        return count == 0 ? -1 : v;
    }
    // Index of the longest name (case-insensitive) at the position, or -1.
    int name(const char* const* names, int n, std::size_t prefix)
    {
        int best = -1;
        std::size_t bestLen = 0;
        for (int k = 0; k < n; ++k) {
            const std::size_t len = prefix ? prefix : std::strlen(names[k]);
            if (len > bestLen && pos + len <= s.size()) {
                bool ok = true;
                for (std::size_t m = 0; m < len && ok; ++m)
                    ok = up(s[pos + m]) == names[k][m];
                if (ok) {
                    best = k;
                    bestLen = len;
                }
            }
        }
        if (best >= 0)
            pos += bestLen;
        return best;
    }
};

bool isTimeKind(Kind k)
{
    return k == Kind::HH || k == Kind::HH24 || k == Kind::MI || k == Kind::SS || k == Kind::SSSSS || k == Kind::AM
           || k == Kind::AMDots;
}

bool isNumericKind(Kind k)
{
    switch (k) {
    case Kind::DD:
    case Kind::DDD:
    case Kind::HH:
    case Kind::HH24:
    case Kind::J:
    case Kind::MI:
    case Kind::MM:
    case Kind::RR:
    case Kind::RRRR:
    case Kind::SS:
    case Kind::SSSSS:
    case Kind::SYYYY:
    case Kind::Y:
    case Kind::YY:
    case Kind::YYY:
    case Kind::YYYY:
    case Kind::YCommaYYY:
    case Kind::D:
        return true;
    default:
        return false;
    }
}

int widthOf(Kind k)
{
    switch (k) {
    case Kind::D:
    case Kind::Y:
        return 1;
    case Kind::DDD:
    case Kind::YYY:
        return 3;
    case Kind::YYYY:
    case Kind::RRRR:
    case Kind::SYYYY:
    case Kind::YY:
    case Kind::RR:
        return 4;
    case Kind::SSSSS:
        return 5;
    case Kind::J:
        return 7;
    default:
        return 2;
    }
}

} // namespace

DateTime DateFormat::parse(std::string_view text, const SessionState& session) const
{
    Reader in{text};
    int year = -1, month = -1, dayOfMonth = -1, hour = -1, minute = -1, second = -1;
    int hour12 = -1, dayOfYearValue = -1;
    int meridian = -1; // 0 AM, 1 PM
    std::int64_t julian = -1;
    bool lastNumericFull = false;

    int nowYear = -1;
    int nowMonth = -1;
    auto now = [&] {
        if (nowYear < 0) {
            const DateParts p = session.clock().parts();
            nowYear = p.year;
            nowMonth = p.month;
        }
    };
    auto setOnce = [](int& field, int value) {
        if (field >= 0)
            ora::raise<1810>();
        field = value;
    };

    for (std::size_t idx = 0; idx < elements_.size(); ++idx) {
        const Element& e = elements_[idx];
        if (e.suffix != kNoSuffix)
            ora::raise<1820>();
        if (!e.fx && e.kind != Kind::Literal && e.kind != Kind::Quoted)
            in.skipBlanks();
        if (in.atEnd()) {
            // Input ended: only time fields and punctuation may be left out.
            for (std::size_t rest = idx; rest < elements_.size(); ++rest) {
                const Kind k = elements_[rest].kind;
                if (k != Kind::Literal && k != Kind::Quoted && !isTimeKind(k))
                    ora::raise<1840>();
            }
            break;
        }
        switch (e.kind) {
        case Kind::Literal: {
            if (e.fx) {
                if (text.substr(in.pos, e.literal.size()) != e.literal)
                    ora::raise<1861>();
                in.pos += e.literal.size();
                break;
            }
            // Any run of punctuation or blanks matches; none at all only between two
            // numbers whose first was written in full.
            const std::size_t start = in.pos;
            while (!in.atEnd() && !isAlnum(text[in.pos]))
                ++in.pos;
            if (in.pos == start) {
                const bool nextNumeric = idx + 1 < elements_.size() && isNumericKind(elements_[idx + 1].kind);
                if (!(lastNumericFull && nextNumeric && isDigit(text[in.pos])))
                    ora::raise<1861>();
            }
            break;
        }
        case Kind::Quoted: {
            const std::size_t n = e.literal.size();
            bool ok = in.pos + n <= text.size();
            for (std::size_t k = 0; ok && k < n; ++k)
                ok = up(text[in.pos + k]) == up(e.literal[k]);
            if (!ok)
                ora::raise<1861>();
            in.pos += n;
            break;
        }
        case Kind::AD:
        case Kind::ADDots: {
            static constexpr const char* kEras[] = {"AD", "A.D.", "BC", "B.C."};
            const int k = in.name(kEras, 4, 0);
            if (k < 0)
                ora::raise<1856>();
            if (k >= 2)
                ora::raise<1841>();
            break;
        }
        case Kind::AM:
        case Kind::AMDots: {
            static constexpr const char* kMeridians[] = {"AM", "A.M.", "PM", "P.M."};
            const int k = in.name(kMeridians, 4, 0);
            if (k < 0)
                ora::raise<1855>();
            if (meridian >= 0)
                ora::raise<1810>();
            meridian = k >= 2 ? 1 : 0;
            break;
        }
        case Kind::Mon:
        case Kind::Month:
        case Kind::MM:
        case Kind::RM: {
            int value = -1;
            if (e.kind == Kind::MM && isDigit(text[in.pos])) {
                int count = 0;
                value = static_cast<int>(in.number(2, count));
                lastNumericFull = count == 2;
                if (value < 1 || value > 12)
                    ora::raise<1843>();
            } else if (e.kind == Kind::RM) {
                // Longest roman numeral first (VIII before VII before VI before V).
                const int k = in.name(kRoman, 12, 0);
                if (k < 0)
                    ora::raise<1843>();
                value = k + 1;
            } else {
                int k = in.name(kMonths, 12, 0);
                if (k < 0)
                    k = in.name(kMonths, 12, 3);
                if (k < 0)
                    ora::raise<1843>();
                value = k + 1;
                lastNumericFull = false;
            }
            setOnce(month, value);
            break;
        }
        case Kind::Day:
        case Kind::DY: {
            int k = in.name(kDays, 7, 0);
            if (k < 0)
                k = in.name(kDays, 7, 3);
            if (k < 0)
                ora::raise<1846>();
            lastNumericFull = false;
            break;
        }
        case Kind::CC:
        case Kind::SCC:
        case Kind::IW:
        case Kind::IYYY:
        case Kind::IYY:
        case Kind::IY:
        case Kind::I:
        case Kind::Q:
        case Kind::W:
        case Kind::WW:
        case Kind::Year:
        case Kind::SYear:
            ora::raise<1820>();
        default: {
            // Numeric elements.
            bool negative = false;
            if (e.kind == Kind::SYYYY && (text[in.pos] == '-' || text[in.pos] == '+')) {
                negative = text[in.pos] == '-';
                ++in.pos;
            }
            const int width = widthOf(e.kind);
            int count = 0;
            std::int64_t v = 0;
            if (e.kind == Kind::YCommaYYY) {
                std::int64_t thousands = in.number(1, count);
                if (thousands >= 0 && !in.atEnd() && text[in.pos] == ',') {
                    ++in.pos;
                    const std::int64_t rest = in.number(3, count);
                    v = rest < 0 ? -1 : thousands * 1000 + rest;
                    count = 4;
                } else {
                    v = thousands;
                }
            } else {
                v = in.number(width, count);
            }
            if (v < 0)
                ora::raise<1858>();
            if (e.fx && !e.fm && count != width && e.kind != Kind::YY && e.kind != Kind::RR)
                ora::raise<1862>();
            lastNumericFull = count == width || ((e.kind == Kind::YY || e.kind == Kind::RR) && count == 2);
            const int value = static_cast<int>(v);
            switch (e.kind) {
            case Kind::DD:
                if (value < 1 || value > 31)
                    ora::raise<1847>();
                setOnce(dayOfMonth, value);
                break;
            case Kind::DDD:
                if (value < 1 || value > 366)
                    ora::raise<1848>();
                setOnce(dayOfYearValue, value);
                break;
            case Kind::D:
                if (value < 1 || value > 7)
                    ora::raise<1846>();
                break;
            case Kind::HH:
                if (value < 1 || value > 12)
                    ora::raise<1849>();
                setOnce(hour12, value);
                break;
            case Kind::HH24:
                if (value > 23)
                    ora::raise<1850>();
                setOnce(hour, value);
                break;
            case Kind::MI:
                if (value > 59)
                    ora::raise<1851>();
                setOnce(minute, value);
                break;
            case Kind::SS:
                if (value > 59)
                    ora::raise<1852>();
                setOnce(second, value);
                break;
            case Kind::SSSSS:
                if (value > 86399)
                    ora::raise<1853>();
                setOnce(hour, value / 3600);
                setOnce(minute, value / 60 % 60);
                setOnce(second, value % 60);
                break;
            case Kind::J:
                if (v < 1 || v > 5373484)
                    ora::raise<1854>();
                if (julian >= 0)
                    ora::raise<1810>();
                julian = v;
                break;
            case Kind::YYYY:
            case Kind::SYYYY:
            case Kind::YCommaYYY:
                if (negative || value == 0)
                    ora::raise<1841>();
                setOnce(year, value);
                break;
            case Kind::YYY:
            case Kind::Y:
                now();
                setOnce(year, e.kind == Kind::Y ? nowYear / 10 * 10 + value : nowYear / 1000 * 1000 + value);
                break;
            case Kind::YY:
            case Kind::RR:
            case Kind::RRRR: {
                int full = value;
                if (count <= 2) {
                    now();
                    const int century = nowYear / 100 * 100;
                    if (e.kind == Kind::YY) {
                        full = century + value;
                    } else {
                        const bool nowLow = nowYear % 100 < 50;
                        if (value < 50)
                            full = nowLow ? century + value : century + 100 + value;
                        else
                            full = nowLow ? century - 100 + value : century + value;
                    }
                }
                if (full == 0)
                    ora::raise<1841>();
                setOnce(year, full);
                break;
            }
            default:
                break;
            }
            break;
        }
        }
    }
    in.skipBlanks();
    if (!in.atEnd())
        ora::raise<1830>();

    // Hour from the 12-hour clock and the meridian.
    if (hour12 >= 0) {
        if (hour >= 0)
            ora::raise<1810>();
        hour = hour12 % 12 + (meridian == 1 ? 12 : 0);
        if (meridian < 0)
            hour = hour12;
    } else if (meridian >= 0 && hour >= 0) {
        ora::raise<1818>();
    }
    const double fraction = ((std::max(hour, 0) * 60.0 + std::max(minute, 0)) * 60.0 + std::max(second, 0)) / 86400.0;

    if (julian >= 0) {
        if (year >= 0 || month >= 0 || dayOfMonth >= 0 || dayOfYearValue >= 0)
            ora::raise<1833>();
        const double day = static_cast<double>(julian - kJulianDay0);
        const DateTime d(day);
        const DateParts p = d.parts();
        return *DateTime::fromParts(
            {p.year, p.month, p.day, std::max(hour, 0), std::max(minute, 0), std::max(second, 0), 0});
    }
    if (year < 0 || month < 0)
        now();
    if (year < 0)
        year = nowYear;
    if (dayOfYearValue >= 0) {
        if (month >= 0 || dayOfMonth >= 0)
            ora::raise<1811>();
        if (dayOfYearValue > (isLeapYear(year) ? 366 : 365))
            ora::raise<1848>();
        const double day = DateTime::fromDate(year, 1, 1)->days() + dayOfYearValue - 1;
        return DateTime(day + fraction);
    }
    if (month < 0)
        month = nowMonth;
    if (dayOfMonth < 0)
        dayOfMonth = 1;
    if (dayOfMonth > daysInMonth(year, month))
        ora::raise<1839>();
    const auto result = DateTime::fromParts(
        {year, month, dayOfMonth, std::max(hour, 0), std::max(minute, 0), std::max(second, 0), 0});
    if (!result)
        ora::raise<1841>();
    return *result;
}

void dateToText(DateTime d, std::string_view model, std::string& out)
{
    DateFormat(model).format(d, out);
}

std::string dateToText(DateTime d, std::string_view model)
{
    std::string out;
    dateToText(d, model, out);
    return out;
}

DateTime textToDate(std::string_view text, std::string_view model, const SessionState& session)
{
    return DateFormat(model).parse(text, session);
}

// ---------------------------------------------------------------------------------------
// TRUNC / ROUND

namespace {

enum class Unit { Century, Year, IsoYear, Quarter, Month, Week, IsoWeek, MonthWeek, Day, StartOfWeek, Hour, Minute };

Unit unitOf(std::string_view text)
{
    char buf[8];
    std::size_t n = 0;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (n == sizeof buf)
            formatNotRecognized();
        buf[n++] = up(c);
    }
    const std::string_view u(buf, n);
    struct Name {
        std::string_view name;
        Unit unit;
    };
    static constexpr Name kUnits[] = {
        {"CC", Unit::Century},      {"SCC", Unit::Century},    {"SYYYY", Unit::Year},    {"YYYY", Unit::Year},
        {"YEAR", Unit::Year},       {"SYEAR", Unit::Year},     {"YYY", Unit::Year},      {"YY", Unit::Year},
        {"Y", Unit::Year},          {"IYYY", Unit::IsoYear},   {"IYY", Unit::IsoYear},   {"IY", Unit::IsoYear},
        {"I", Unit::IsoYear},       {"Q", Unit::Quarter},      {"MONTH", Unit::Month},   {"MON", Unit::Month},
        {"MM", Unit::Month},        {"RM", Unit::Month},       {"WW", Unit::Week},       {"IW", Unit::IsoWeek},
        {"W", Unit::MonthWeek},     {"DDD", Unit::Day},        {"DD", Unit::Day},        {"J", Unit::Day},
        {"DAY", Unit::StartOfWeek}, {"DY", Unit::StartOfWeek}, {"D", Unit::StartOfWeek}, {"HH", Unit::Hour},
        {"HH12", Unit::Hour},       {"HH24", Unit::Hour},      {"MI", Unit::Minute},
    };
    for (const Name& name : kUnits)
        if (name.name == u)
            return name.unit;
    formatNotRecognized();
}

DateTime truncTo(DateTime d, Unit unit)
{
    const DateParts p = d.parts();
    switch (unit) {
    case Unit::Century:
        return *DateTime::fromDate((p.year - 1) / 100 * 100 + 1, 1, 1);
    case Unit::Year:
        return *DateTime::fromDate(p.year, 1, 1);
    case Unit::IsoYear: {
        int isoYear = 0;
        int week = 0;
        isoWeek(dayNumber(d), p.year, isoYear, week);
        return fromDayNumber(isoYearStart(isoYear));
    }
    case Unit::Quarter:
        return *DateTime::fromDate(p.year, (p.month - 1) / 3 * 3 + 1, 1);
    case Unit::Month:
        return *DateTime::fromDate(p.year, p.month, 1);
    case Unit::Week: {
        const std::int64_t day = dayNumber(d);
        const std::int64_t jan1 = dayNumber(*DateTime::fromDate(p.year, 1, 1));
        return fromDayNumber(jan1 + (day - jan1) / 7 * 7);
    }
    case Unit::IsoWeek: {
        const std::int64_t day = dayNumber(d);
        return fromDayNumber(day - (isoWeekday(day) - 1));
    }
    case Unit::MonthWeek: {
        const std::int64_t day = dayNumber(d);
        const std::int64_t first = dayNumber(*DateTime::fromDate(p.year, p.month, 1));
        return fromDayNumber(first + (day - first) / 7 * 7);
    }
    case Unit::Day:
        return *DateTime::fromDate(p.year, p.month, p.day);
    case Unit::StartOfWeek: {
        // Weeks start on Sunday (territory AMERICA).
        const std::int64_t day = dayNumber(d);
        return fromDayNumber(day - (isoWeekday(day) % 7));
    }
    case Unit::Hour:
        return *DateTime::fromParts({p.year, p.month, p.day, p.hour, 0, 0, 0});
    case Unit::Minute:
        return *DateTime::fromParts({p.year, p.month, p.day, p.hour, p.minute, 0, 0});
    }
    return d;
}

DateTime nextOf(DateTime start, Unit unit)
{
    const DateParts p = start.parts();
    switch (unit) {
    case Unit::Century:
        return p.year + 100 > 9999 ? start : *DateTime::fromDate(p.year + 100, 1, 1);
    case Unit::Year:
        return p.year >= 9999 ? start : *DateTime::fromDate(p.year + 1, 1, 1);
    case Unit::IsoYear:
        return p.year >= 9998 ? start : fromDayNumber(isoYearStart(p.year + (p.month == 12 ? 2 : 1)));
    case Unit::Quarter:
        return addMonths(start, 3);
    case Unit::Month:
        return addMonths(start, 1);
    case Unit::Week:
    case Unit::IsoWeek:
    case Unit::MonthWeek:
    case Unit::StartOfWeek:
        return DateTime(start.days() + 7);
    case Unit::Day:
        return DateTime(start.days() + 1);
    case Unit::Hour:
        return DateTime(start.days() + 1.0 / 24);
    case Unit::Minute:
        return DateTime(start.days() + 1.0 / 1440);
    }
    return start;
}

} // namespace

DateTime truncDate(DateTime d, std::string_view unit)
{
    requireValid(d);
    return truncTo(d, unitOf(unit));
}

DateTime roundDate(DateTime d, std::string_view unitText)
{
    requireValid(d);
    const Unit unit = unitOf(unitText);
    const DateTime start = truncTo(d, unit);
    const DateParts p = d.parts();
    bool up = false;
    switch (unit) {
    case Unit::Century:
        up = (p.year - 1) % 100 + 1 >= 51;
        break;
    case Unit::Year:
        up = p.month >= 7;
        break;
    case Unit::Quarter:
        up = (p.month - 1) % 3 > 1 || ((p.month - 1) % 3 == 1 && p.day >= 16);
        break;
    case Unit::Month:
        up = p.day >= 16;
        break;
    case Unit::Hour:
        up = p.minute >= 30;
        break;
    case Unit::Minute:
        up = p.second >= 30;
        break;
    default: {
        // Days and weeks: past the middle of the period.
        const DateTime next = nextOf(start, unit);
        up = d.days() - start.days() >= (next.days() - start.days()) / 2;
        break;
    }
    }
    if (!up)
        return start;
    const DateTime next = nextOf(start, unit);
    return unit == Unit::Hour || unit == Unit::Minute ? truncTo(DateTime(next.days() + 1e-7), unit) : next;
}

DateTime addMonths(DateTime d, std::int64_t months)
{
    requireValid(d);
    const DateParts p = d.parts();
    const std::int64_t total = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1) + months;
    const std::int64_t year = total / 12;
    const int month = static_cast<int>(total % 12) + 1;
    if (year < 1 || year > 9999)
        ora::raise<1841>();
    const int y = static_cast<int>(year);
    int day = p.day;
    if (day == daysInMonth(p.year, p.month) || day > daysInMonth(y, month))
        day = daysInMonth(y, month);
    return *DateTime::fromParts({y, month, day, p.hour, p.minute, p.second, 0});
}

double monthsBetween(DateTime a, DateTime b)
{
    requireValid(a);
    requireValid(b);
    const DateParts pa = a.parts();
    const DateParts pb = b.parts();
    const double months = (pa.year - pb.year) * 12.0 + (pa.month - pb.month);
    const bool lastA = pa.day == daysInMonth(pa.year, pa.month);
    const bool lastB = pb.day == daysInMonth(pb.year, pb.month);
    if (pa.day == pb.day || (lastA && lastB))
        return months;
    const double secondsA = (pa.hour * 60.0 + pa.minute) * 60.0 + pa.second;
    const double secondsB = (pb.hour * 60.0 + pb.minute) * 60.0 + pb.second;
    return months + ((pa.day - pb.day) + (secondsA - secondsB) / 86400.0) / 31.0;
}

DateTime lastDay(DateTime d)
{
    requireValid(d);
    const DateParts p = d.parts();
    return *DateTime::fromParts({p.year, p.month, daysInMonth(p.year, p.month), p.hour, p.minute, p.second, 0});
}

DateTime sysdate(const SessionState& session)
{
    const DateParts p = session.clock().parts();
    return *DateTime::fromParts({p.year, p.month, p.day, p.hour, p.minute, p.second, 0});
}

} // namespace r206::oradb::fn
