/*
 * Turns numbers and date-times into display text by following a format string. A number format is
 * split at its semicolons, and each section is parsed into tokens and digit counts that the Memo
 * keeps. formatFloat then picks a section by the sign and the rounded value, and applySection lays
 * the decimal digits from roundDecimal over its tokens. A date format is walked letter by letter
 * instead, with some codes expanding into further formats by recursion, and here the Memo keeps
 * the finished text. The format method chooses between the two paths by the type the Variant
 * holds.
 */
#include "displayformat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace r206::report {

namespace {

// ---- numbers -------------------------------------------------------------------------

std::vector<std::string_view> splitSections(std::string_view format)
{
    // Cuts at semicolons outside quotes; a quote is closed only by the character that opened it.
    // The views point into format and must not outlive it. Empty sections are kept because
    // position gives them their meaning: "0;;z" yields "0", "" and "z", and an empty format yields
    // one empty section.
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

// One piece of a section, in printing order. A comma leaves no token, since it can only set the
// thousands flag of the Section.
struct Token {
    enum Kind { Zero, Hash, Point, Literal, Exponent } kind;
    std::string text; // literal text; for Exponent the sign form ("+" or "-")
    int exponentDigits = 0;
};

// The min counts are digits printed even when they are zeros; intPlaceholders and maxFrac count
// all the places on offer. "#,##0.00#" gives intPlaceholders 4, minInt 1, minFrac 2, maxFrac 3 and
// thousands set.
struct Section {
    std::vector<Token> tokens;
    bool thousands = false;
    int intPlaceholders = 0;
    int minInt = 0;
    int maxFrac = 0;
    int minFrac = 0;
    bool scientific = false;
};

Section parseSection(std::string_view s)
{
    Section sec;
    bool afterPoint = false;
    bool seenZeroInInt = false;
    int fracIndex = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            const auto end = s.find(c, i + 1);
            // A quote that is never closed takes the rest of the section as its literal.
            const auto stop = end == std::string_view::npos ? s.size() : end;
            sec.tokens.push_back({Token::Literal, std::string(s.substr(i + 1, stop - i - 1))});
            i = stop;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++fracIndex;
                ++sec.maxFrac;
                // Ends as the position of the last '0', so a '#' before it becomes mandatory too:
                // ".#0#" gives minFrac 2 and maxFrac 3.
                if (c == '0')
                    sec.minFrac = fracIndex;
            } else {
                ++sec.intPlaceholders;
                if (c == '0')
                    seenZeroInInt = true;
                // Every place from the first '0' up to the point must be filled: "#0##" gives
                // minInt 3.
                if (seenZeroInInt)
                    ++sec.minInt;
            }
            sec.tokens.push_back({c == '0' ? Token::Zero : Token::Hash, {}});
        } else if (c == '.' && !afterPoint && !sec.scientific) {
            // Only the first point counts. A later one, or one after an exponent, falls through to
            // the literal branch.
            afterPoint = true;
            sec.tokens.push_back({Token::Point, {}});
        } else if (c == ',') {
            if (!afterPoint)
                sec.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            // The zeros after the sign set the least width of the exponent, so "E+00" gives 2. An
            // 'e' with no sign after it is ordinary text.
            Token t{Token::Exponent, std::string(1, s[i + 1])};
            i += 2;
            while (i < s.size() && s[i] == '0') {
                ++t.exponentDigits;
                ++i;
            }
            // Steps back onto the last character consumed, because the for loop advances once
            // more.
            --i;
            sec.scientific = true;
            sec.tokens.push_back(t);
        } else {
            // Neighbouring plain characters join into one literal token.
            if (!sec.tokens.empty() && sec.tokens.back().kind == Token::Literal)
                sec.tokens.back().text += c;
            else
                sec.tokens.push_back({Token::Literal, std::string(1, c)});
        }
    }
    return sec;
}

// The magnitude as fifteen significant decimal digits, rounded half away from zero at
// `decimals` places: integer digits and fraction digits (exactly `decimals` of them).
void roundDecimal(double magnitude, int decimals, std::string& intDigits, std::string& fracDigits)
{
    // Rounding works on the printed digits, not on the binary value. 2.675 is stored slightly
    // below that number but prints as 2.67500000000000e+00, so at two decimals the first dropped
    // digit is 5 and the result is 2.68. One byte is held back for the terminator that strchr and
    // atoi need.
    char buf[64];
    const auto printed = std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific, 14);
    *printed.ptr = '\0';
    // buf: d.dddddddddddddde±XX (as printf's "%.14e", without its cost)
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 14);
    const int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
    // value = 0.digits × 10^(exp10+1)
    int pointPos = exp10 + 1; // digits before the decimal point
    // The first significant digit lies past the one that decides the rounding, so the result is
    // zero: 0.00004 at two decimals has pointPos -4, below -3. Leaving here also spares very small
    // values a long run of padding zeros.
    if (pointPos < -decimals - 1) {
        intDigits.clear();
        fracDigits.assign(static_cast<std::size_t>(decimals), '0');
        return;
    }
    // Build a full digit string with the point at `pointPos`, padded as needed.
    std::string all = digits;
    // Leading zeros make index 0 the first decimal place: 0.05 has pointPos -1 and becomes "05"
    // followed by its other digits.
    if (pointPos < 0) {
        all.insert(0, static_cast<std::size_t>(-pointPos), '0');
        pointPos = 0;
    }
    // The number of digits that survive. The one at index keep decides the rounding, so the string
    // is padded until that index exists.
    const std::size_t keep = static_cast<std::size_t>(pointPos + decimals);
    if (all.size() < keep + 1)
        all.append(keep + 1 - all.size(), '0');
    const bool roundUp = all[keep] >= '5';
    all.resize(keep);
    if (roundUp) {
        // Carries leftwards, turning nines into zeros until a digit can take the extra one.
        int i = static_cast<int>(keep) - 1;
        while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') {
            all[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++all[static_cast<std::size_t>(i)];
        } else {
            // Every kept digit was a nine, or none was kept, so the number grows by a place. 9.99
            // at one decimal goes from "99" to "00" to "100", and the point moves from 1 to 2,
            // giving 10.0.
            all.insert(0, 1, '1');
            ++pointPos;
        }
    }
    intDigits = all.substr(0, static_cast<std::size_t>(pointPos));
    fracDigits = all.substr(static_cast<std::size_t>(pointPos));
    // Leading zeros go, so a value below one returns no integer digits at all; applySection puts
    // back as many as minInt asks for.
    const auto nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? std::string() : intDigits.substr(nz);
}

// Empty strings count as zero, which matters because roundDecimal returns no integer digits for
// values below one.
bool allZero(const std::string& a, const std::string& b)
{
    return a.find_first_not_of('0') == std::string::npos && b.find_first_not_of('0') == std::string::npos;
}

// Rounds first, then trims or pads the digits to the section's limits, and last walks the tokens.
// The magnitude must be finite and not negative; its sign travels in minus.
std::string applySection(const Section& sec, double magnitude, bool minus, const FormatSettings& fs)
{
    const bool hasPlaceholder = sec.intPlaceholders + sec.maxFrac > 0;
    std::string intDigits, fracDigits;
    int exponent = 0;
    // Zero has no logarithm, so it takes the plain branch and keeps exponent 0.
    if (sec.scientific && magnitude != 0.0) {
        // Keep as many integer digits as there are integer placeholders (at least one).
        const int lead = std::max(1, sec.intPlaceholders);
        // 12345 under "00.0E+0" has lead 2 and exponent 4 - 1 = 3, so it is scaled to 12.345 and
        // prints as "12.3E+3".
        exponent = static_cast<int>(std::floor(std::log10(magnitude))) - (lead - 1);
        double scaled = magnitude / std::pow(10.0, exponent);
        roundDecimal(scaled, sec.maxFrac, intDigits, fracDigits);
        // Rounding can add an integer digit. 9.999 under "0.00E+0" first gives 10.00, so the
        // exponent rises to 1 and the value is scaled again from the original magnitude, giving
        // "1.00E+1".
        if (static_cast<int>(intDigits.size()) > lead) {
            ++exponent;
            roundDecimal(magnitude / std::pow(10.0, exponent), sec.maxFrac, intDigits, fracDigits);
        }
    } else {
        roundDecimal(magnitude, sec.maxFrac, intDigits, fracDigits);
    }
    // A negative value that rounds to zero loses its sign: -0.001 under "0.00" prints "0.00".
    if (allZero(intDigits, fracDigits))
        minus = false;
    // Drops the trailing zeros that only a '#' would hold: 1.5 under "0.0##" arrives as "500" and
    // leaves as "5".
    while (static_cast<int>(fracDigits.size()) > sec.minFrac && !fracDigits.empty() && fracDigits.back() == '0')
        fracDigits.pop_back();
    // Pads on the left to the mandatory places, so 7 under "000" becomes "007".
    if (static_cast<int>(intDigits.size()) < sec.minInt)
        intDigits.insert(0, static_cast<std::size_t>(sec.minInt - static_cast<int>(intDigits.size())), '0');

    std::string out;
    // The sign comes before any leading literal, and a section with no digit placeholders prints
    // none.
    if (minus && hasPlaceholder)
        out += '-';
    const int L = static_cast<int>(intDigits.size());
    const int P = sec.intPlaceholders;
    int placeholder = 0; // integer placeholders seen
    int fracIndex = 0;
    bool afterPoint = false;
    // Puts a separator after a digit when a multiple of three digits still follows it. Zeros added
    // by the padding are grouped as well.
    auto emitDigit = [&](int index) {
        out += intDigits[static_cast<std::size_t>(index)];
        const int right = L - 1 - index;
        if (sec.thousands && right > 0 && right % 3 == 0)
            out += fs.thousandSeparator;
    };
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Point:
            afterPoint = true;
            // With the fraction trimmed away the separator goes too: 2 under "0.##" prints "2".
            if (!fracDigits.empty())
                out += fs.decimalSeparator;
            break;
        case Token::Zero:
        case Token::Hash:
            if (afterPoint) {
                // Places whose zeros were trimmed print nothing, but still advance the index.
                if (fracIndex < static_cast<int>(fracDigits.size()))
                    out += fracDigits[static_cast<std::size_t>(fracIndex)];
                ++fracIndex;
            } else {
                // Aligns digits and placeholders on the right. 1234567 under "#,##0" has L 7 and P
                // 4, so the first placeholder holds index 3 and must first print indexes 0 to 2,
                // which no placeholder covers. With fewer digits than placeholders, pos starts
                // negative and those places stay blank.
                const int pos = L - P + placeholder; // the digit this placeholder holds
                if (placeholder == 0)
                    for (int k = 0; k < pos && k < L; ++k)
                        emitDigit(k);
                if (pos >= 0 && pos < L)
                    emitDigit(pos);
                ++placeholder;
            }
            break;
        case Token::Exponent: {
            std::string e = std::to_string(std::abs(exponent));
            // Pads the exponent without its sign, so 4 under "E+00" prints "E+04".
            if (static_cast<int>(e.size()) < t.exponentDigits)
                e.insert(0, static_cast<std::size_t>(t.exponentDigits - static_cast<int>(e.size())), '0');
            out += 'E';
            // A negative exponent shows its sign under either form; only "E+" marks the others
            // with a plus.
            if (exponent < 0)
                out += '-';
            else if (t.text == "+")
                out += '+';
            out += e;
            break;
        }
        }
    }
    return out;
}

// ---- dates ---------------------------------------------------------------------------

constexpr std::array<const char*, 12> kShortMonths = {"jan", "fev", "mar", "abr", "mai", "jun",
                                                      "jul", "ago", "set", "out", "nov", "dez"};
// Both month tables are indexed by month - 1, so they must stay in calendar order.
constexpr std::array<const char*, 12> kLongMonths = {"janeiro",  "fevereiro", "março",    "abril",
                                                     "maio",     "junho",     "julho",    "agosto",
                                                     "setembro", "outubro",   "novembro", "dezembro"};
// The week starts on Sunday here, matching dayOfWeek() - 1 as the index; reordering either day
// table would shift every name.
constexpr std::array<const char*, 7> kShortDays = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
constexpr std::array<const char*, 7> kLongDays = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                                  "quinta-feira", "sexta-feira",   "sábado"};

// Widens with zeros but never cuts: 7 at width 2 gives "07", and 123 at width 2 stays "123".
std::string pad(int value, int width)
{
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width - static_cast<int>(s.size())), '0');
    return s;
}

// The word must be given in lower case, since only s is folded. The position may not exceed
// s.size(), because the subtraction is unsigned.
bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word)
{
    if (s.size() - at < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[at + k])) != word[k])
            return false;
    return true;
}

// Asked before the walk begins, because the mark usually follows the hour whose printing it
// changes.
bool hasAmPm(std::string_view f)
{
    if (f.find_first_of("aA") == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "a/p") || startsWithNoCase(f, i, "ampm"))
            return true;
    return false;
}

// Appends to out, so nested formats write straight into the same text. Each level decides on the
// twelve-hour clock from its own format. depth ends the recursion when a format from the settings
// contains a code that expands to itself: codes at depth 2 expand to nothing.
void formatDate(std::string& out, std::string_view f, const DateParts& p, const DateTime& dt, const FormatSettings& fs,
                int depth)
{
    const bool twelve = hasAmPm(f);
    // True after an hour code until another date or time code appears. Quoted text and am/pm marks
    // skip the update at the end of the loop, so they leave it unchanged.
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Counts the same letter in either case, so "Dd" is one code. The cases below shorten run
        // when they use fewer letters, and the rest is read as a new code.
        std::size_t run = 1;
        while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == lc)
            ++run;
        if (c == '\'' || c == '"') {
            const auto end = f.find(c, i + 1);
            const auto stop = end == std::string_view::npos ? f.size() : end;
            out.append(f.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // These marks are tested before the switch because they mix letters, which a run of one
        // letter cannot match.
        if (lc == 'a' && startsWithNoCase(f, i, "am/pm")) {
            out += p.hour < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        if (lc == 'a' && startsWithNoCase(f, i, "a/p")) {
            out += p.hour < 12 ? "a" : "p";
            i += 3;
            continue;
        }
        if (lc == 'a' && startsWithNoCase(f, i, "ampm")) {
            out += p.hour < 12 ? "AM" : "PM";
            i += 4;
            continue;
        }
        bool hour = false;
        switch (lc) {
        case 'c':
            if (depth < 2) {
                formatDate(out, fs.shortDateFormat, p, dt, fs, depth + 1);
                if (dt.hasTime()) {
                    out += ' ';
                    formatDate(out, fs.longTimeFormat, p, dt, fs, depth + 1);
                }
            }
            // Each 'c' expands by itself, so only one is consumed.
            run = 1;
            break;
        case 'd':
            if (run == 1 || run == 2)
                out += pad(p.day, static_cast<int>(run));
            else if (run == 3)
                out += kShortDays[static_cast<std::size_t>(dt.dayOfWeek() - 1)];
            else if (run == 4)
                out += kLongDays[static_cast<std::size_t>(dt.dayOfWeek() - 1)];
            else if (depth < 2) {
                formatDate(out,
                           run == 5 ? std::string_view(fs.shortDateFormat)
                                    : std::string_view("dddd, d 'de' mmmm 'de' yyyy"),
                           p, dt, fs, depth + 1);
                // Seven letters are read as the long date followed by a single 'd'.
                run = std::min<std::size_t>(run, 6);
            }
            break;
        case 'm':
            // In "dd/mm/yyyy hh:mm" the first "mm" is the month and the second, coming after an
            // hour, the minutes. Three or more letters name the month even there.
            if (lastWasHour && run <= 2)
                out += pad(p.minute, static_cast<int>(run));
            else if (run <= 2)
                out += pad(p.month, static_cast<int>(run));
            else if (run == 3)
                out += kShortMonths[static_cast<std::size_t>(p.month - 1)];
            else {
                out += kLongMonths[static_cast<std::size_t>(p.month - 1)];
                run = 4;
            }
            break;
        case 'y':
            // One or two letters give the last two digits, so 2005 prints "05"; a longer run gives
            // four digits and is consumed whole.
            if (run <= 2)
                out += pad(p.year % 100, 2);
            else
                out += pad(p.year, 4);
            break;
        case 'h': {
            int h = p.hour;
            // Hour 0 becomes 12 and 13 becomes 1, while 12 stays 12.
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            run = std::min<std::size_t>(run, 2);
            out += pad(h, static_cast<int>(run));
            hour = true;
            break;
        }
        case 'n':
            run = std::min<std::size_t>(run, 2);
            out += pad(p.minute, static_cast<int>(run));
            break;
        case 's':
            run = std::min<std::size_t>(run, 2);
            out += pad(p.second, static_cast<int>(run));
            break;
        case 'z':
            // Two letters count as two single codes. 7 milliseconds print "7" for "z" and "007"
            // for "zzz".
            run = run >= 3 ? 3 : 1;
            out += pad(p.millisecond, static_cast<int>(run));
            break;
        case 't':
            if (depth < 2)
                formatDate(out, run >= 2 ? std::string_view(fs.longTimeFormat) : std::string_view("hh:nn"), p, dt, fs,
                           depth + 1);
            run = std::min<std::size_t>(run, 2);
            break;
        default:
            // Copied from f rather than lc, so the text keeps its case.
            out.append(f.substr(i, run));
            break;
        }
        // A literal between hour and minute ("hh:mm") keeps "m" meaning minutes.
        if (hour)
            lastWasHour = true;
        else if (lc == 'd' || lc == 'y' || lc == 'n' || lc == 's' || lc == 'm' || lc == 'c' || lc == 't' || lc == 'z')
            lastWasHour = false;
        i += run;
    }
}

} // namespace

/// A number format read once: its sections (positive; negative; zero), each parsed; and the
/// last dates written, which consecutive rows of a report often print again.
struct DisplayFormatter::Memo {
    // One finished text with the format and day value that produced it. used tells a filled slot
    // from a fresh one, whose empty format and zero days could otherwise match a real request.
    struct WrittenDate {
        std::string format;
        double days = 0;
        std::string text;
        bool used = false;
    };
    std::array<WrittenDate, 8> dates;
    // The slot to overwrite next. It wraps round, so the oldest entry is replaced first.
    std::size_t nextDate = 0;

    // texts and sections run in parallel; formatFloat needs the text to tell an empty section from
    // a present one.
    struct Parsed {
        std::string format;
        std::vector<std::string> texts; ///< the sections' own text ("" for an empty one)
        std::vector<Section> sections;
    };
    std::vector<Parsed> known;

    // Returns the parsed format, reading it on first sight. The reference points into known, so a
    // later call that adds a format can invalidate it; use it before calling again.
    const Parsed& of(std::string_view format)
    {
        for (const Parsed& p : known)
            if (p.format == format)
                return p;
        Parsed p{std::string(format), {}, {}};
        for (std::string_view section : splitSections(format)) {
            p.texts.emplace_back(section);
            p.sections.push_back(parseSection(section));
        }
        known.push_back(std::move(p));
        return known.back();
    }
};

DisplayFormatter::~DisplayFormatter() = default;

// Creates the Memo on first need. The const methods fill it through the mutable pointer, with no
// lock.
DisplayFormatter::Memo& DisplayFormatter::memo() const
{
    if (!memo_)
        memo_ = std::make_shared<Memo>();
    return *memo_;
}

DisplayFormatter& DisplayFormatter::operator=(const DisplayFormatter& other)
{
    fs_ = other.fs_;
    // Written dates depend on the settings just replaced, so they must go. Copying the pointer
    // instead would make two formatters share one Memo.
    memo_.reset();
    return *this;
}

std::string DisplayFormatter::formatFloat(std::string_view format, double value) const
{
    // NaN and infinity have no decimal digits or exponent for roundDecimal to read, so they must
    // leave here.
    if (format.empty() || std::isnan(value) || std::isinf(value))
        return floatToText(value, fs_);
    const Memo::Parsed& parsed = memo().of(format);
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    std::size_t chosen = 0;
    bool minus = negative;
    // A negative section supplies its own marks, so the sign is dropped: -5 under "0.00;(0.00)"
    // prints "(5.00)". When that section is empty, the first one serves and keeps the minus.
    if (negative && parsed.texts.size() >= 2 && !parsed.texts[1].empty()) {
        chosen = 1;
        minus = false;
    }
    const Section& sec = parsed.sections[chosen];
    if (parsed.texts.size() >= 3 && !parsed.texts[2].empty()) {
        // The zero section applies when the value shows as zero in its own section.
        std::string i, f;
        roundDecimal(magnitude, sec.maxFrac, i, f);
        // -0.001 under "0.00;(0.00);zero" rounds to 0.00 in the second section and so prints
        // "zero". A scientific section scales small values up instead of losing them, so there
        // only an exact zero counts.
        if (magnitude == 0.0 || (!sec.scientific && allZero(i, f)))
            return applySection(parsed.sections[2], 0.0, false, fs_);
    }
    return applySection(sec, magnitude, minus, fs_);
}

std::string DisplayFormatter::formatDateTime(std::string_view format, DateTime value) const
{
    Memo& m = memo();
    // A hit needs the exact same day value and format text; the settings need no check, because
    // assignment clears the Memo.
    for (const auto& d : m.dates)
        if (d.used && d.days == value.days() && d.format == format)
            return d.text;
    auto& d = m.dates[m.nextDate];
    m.nextDate = (m.nextDate + 1) % m.dates.size();
    d.text.clear();
    // Starts at depth 0. The slot is stored under the format as given, so an empty one is found
    // again as empty, not as "c".
    formatDate(d.text, format.empty() ? std::string_view("c") : format, value.parts(), value, fs_, 0);
    d.format.assign(format);
    d.days = value.days();
    d.used = true;
    return d.text;
}

// Null is settled first, then the held type decides. A format applies only to numbers and
// date-times; other values ignore it and fall through to their own text.
std::string DisplayFormatter::format(const Variant& value, std::string_view fmt) const
{
    if (value.isNull())
        return {};
    if (!fmt.empty()) {
        // An integer with a format goes through a double and fifteen significant digits; without
        // one it prints exactly, further down.
        if (const auto* i = value.integer())
            return formatFloat(fmt, static_cast<double>(*i));
        if (const auto* d = value.real())
            return formatFloat(fmt, *d);
        if (const auto* dt = value.dateTime())
            return formatDateTime(fmt, *dt);
    }
    if (const auto* dt = value.dateTime())
        return dateTimeToText(*dt, fs_);
    if (const auto* d = value.real())
        return floatToText(*d, fs_);
    if (const auto* i = value.integer())
        return std::to_string(*i);
    return value.toString();
}

} // namespace r206::report
