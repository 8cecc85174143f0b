#pragma once
// Oracle's scalar functions as plain C++: number and date format models, conversions, date
// arithmetic and text functions with Oracle's rules. The SQLite wrappers of
// sqlite_functions.h call these; they know nothing of SQLite.
//
// Failures throw r206::DatabaseError whose text is Oracle's ("ORA-01722: invalid number").
// Text is UTF-8 and lengths and positions count characters. Oracle's '' is NULL: a function
// whose result would be empty text says so (empty output or nullopt) and the caller returns
// NULL. Functions that build text append to a caller's buffer so that a per-row caller can
// reuse one buffer.

#include "common/datetime.h"
#include "oradb/session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace r206::oradb::fn {

// ---------------------------------------------------------------------------------------
// Numbers

/// An Oracle NUMBER as the engine stores it: a 64-bit integer or a double.
class Number {
public:
    constexpr Number() = default;
    constexpr Number(std::int64_t v) : int_(v) {}
    constexpr Number(int v) : int_(v) {}
    constexpr Number(double v) : real_(v), isInteger_(false) {}

    constexpr bool isInteger() const { return isInteger_; }
    constexpr std::int64_t integer() const { return int_; }
    constexpr double toDouble() const { return isInteger_ ? static_cast<double>(int_) : real_; }
    bool isZero() const { return isInteger_ ? int_ == 0 : real_ == 0.0; }
    int sign() const;

    /// The integer form when the value is whole and fits, the double otherwise.
    static Number normalized(double v);

    friend bool operator==(Number a, Number b);

private:
    std::int64_t int_ = 0;
    double real_ = 0.0;
    bool isInteger_ = true;
};

/// TO_CHAR(n): the shortest text that holds the number's significant digits ("3", ".5",
/// "-1.25", "-.001"); scientific notation past 40 characters. Doubles count 15
/// significant digits, which hides binary fractions (0.1 + 0.2 gives ".3").
void numberToText(Number n, std::string& out);
std::string numberToText(Number n);

/// What the number format elements D, G and L stand for: the third argument of TO_CHAR(n)
/// and TO_NUMBER, e.g. "NLS_NUMERIC_CHARACTERS = ',.' NLS_CURRENCY = 'R$'". The defaults
/// are Oracle's for the territory AMERICA.
class NumberSymbols {
public:
    NumberSymbols() = default;
    /// Reads NLS_NUMERIC_CHARACTERS (decimal character, then group separator: two distinct
    /// characters, neither a digit nor + - < >), NLS_CURRENCY and NLS_ISO_CURRENCY; ORA-12702
    /// for anything else.
    explicit NumberSymbols(std::string_view nlsParameters);

    char decimal = '.';
    char group = ',';
    std::string currency = "$";
};

/// A parsed number format model (TO_CHAR(n, fmt) and TO_NUMBER(t, fmt)).
/// Throws ORA-01481 for an invalid model.
class NumberFormat {
public:
    explicit NumberFormat(std::string_view model);

    /// TO_CHAR(n, fmt). '#'s when the number does not fit. D, G and L print the symbols
    /// given; '.' and ',' always print themselves.
    void format(Number n, std::string& out, const NumberSymbols& symbols = {}) const;
    /// TO_NUMBER(t, fmt). ORA-01722 when the text does not match.
    Number parse(std::string_view text, const NumberSymbols& symbols = {}) const;

private:
    friend struct NumberFormatAccess;
    int intDigits_ = 0;     // 9/0 positions before the decimal point
    int fracDigits_ = 0;    // 9/0 positions after it
    int firstZero_ = -1;    // index among the integer digits of the first '0' (-1: none)
    int lastFracZero_ = -1; // index among the fraction digits of the last '0'
    bool hasPoint_ = false;
    bool pointIsD_ = false; // D rather than '.'
    bool anyG_ = false;     // some separator is G
    bool anyComma_ = false; // some separator is ','
    bool fm_ = false;
    bool blankZero_ = false;     // B
    bool dollar_ = false;        // $ or L
    bool local_ = false;         // L: the currency of the symbols
    bool leadingSign_ = false;   // S first
    bool trailingSign_ = false;  // S last
    bool minusTrailing_ = false; // MI
    bool brackets_ = false;      // PR
    bool exponent_ = false;      // EEEE
    bool hex_ = false;           // X
    bool hexUpper_ = true;
    bool textMinimum_ = false; // TM, TM9, TME
    bool tmScientific_ = false;
    int shift_ = 0;              // V: digits after V multiply by 10^shift
    std::vector<int> groups_;    // integer-digit indexes after which a separator is printed
    std::vector<bool> groupIsG_; // per separator: G rather than ','
    int width_ = 0;              // characters of the output without FM
};

/// Decimal text to number as TO_NUMBER reads it (blanks around, sign, digits, '.', E
/// exponent). nullopt when the text is not a number.
std::optional<Number> parseNumber(std::string_view text);
/// As parseNumber, ORA-01722 when the text is not a number.
Number toNumber(std::string_view text);

/// The value a NUMBER(precision, scale) column stores: rounded to `scale` digits after the
/// point (a negative scale rounds before it); ORA-01438 when the rounded value needs more than
/// precision - scale digits before the point.
Number fitNumber(Number n, int precision, int scale);

Number truncNumber(Number n, std::int64_t digits = 0);
Number roundNumber(Number n, std::int64_t digits = 0);
Number ceilNumber(Number n);
Number floorNumber(Number n);
Number absNumber(Number n);
Number signNumber(Number n);
/// a / b, never integer division; ORA-01476 when b is zero.
Number divide(Number a, Number b);
/// MOD(a, b): the remainder with the sign of a; MOD(a, 0) = a.
Number mod(Number a, Number b);
Number power(Number a, Number b);
/// Compare numerically: negative, zero or positive.
int compare(Number a, Number b);

// ---------------------------------------------------------------------------------------
// Dates

/// A parsed date format model (TO_CHAR(d, fmt), TO_DATE(t, fmt)). Throws ORA-01821 for an
/// unknown element and ORA-01810 when an element appears twice where that matters.
class DateFormat {
public:
    explicit DateFormat(std::string_view model);

    /// TO_CHAR(d, fmt), names in English (NLS_DATE_LANGUAGE AMERICAN); YEAR spells the
    /// year, TH, SP and SPTH after a number element make it ordinal, spelled or both.
    void format(DateTime d, std::string& out) const;
    /// TO_DATE(t, fmt); the session's clock gives the year and month a format leaves out
    /// and the century of YY and RR.
    DateTime parse(std::string_view text, const SessionState& session) const;

    enum class Kind : std::uint8_t;
    static constexpr std::uint8_t kNoSuffix = 0, kOrdinal = 1, kSpelled = 2, kSpelledOrdinal = 3;
    struct Element {
        Kind kind;
        std::uint8_t letterCase;         // 0 upper, 1 capitalised, 2 lower
        bool fm;                         // fill mode in force
        bool fx;                         // exact matching in force
        std::string literal;             // punctuation or quoted text
        std::uint8_t suffix = kNoSuffix; // TH, SP, SPTH/THSP after a number element
    };

private:
    std::vector<Element> elements_;
};

/// TO_CHAR(d, fmt) and TO_DATE(t, fmt) with a format given as text.
void dateToText(DateTime d, std::string_view model, std::string& out);
std::string dateToText(DateTime d, std::string_view model);
DateTime textToDate(std::string_view text, std::string_view model, const SessionState& session);

/// TRUNC(d, fmt) and ROUND(d, fmt); fmt 'DD' by default. ORA-01821 for an unknown unit.
DateTime truncDate(DateTime d, std::string_view unit = "DD");
DateTime roundDate(DateTime d, std::string_view unit = "DD");
DateTime addMonths(DateTime d, std::int64_t months);
double monthsBetween(DateTime a, DateTime b);
DateTime lastDay(DateTime d);
/// SYSDATE: the session clock to the whole second.
DateTime sysdate(const SessionState& session);

// ---------------------------------------------------------------------------------------
// Text (UTF-8, character semantics)

void upper(std::string_view text, std::string& out);
void lower(std::string_view text, std::string& out);
void initcap(std::string_view text, std::string& out);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

/// Number of characters.
std::int64_t length(std::string_view text);
/// SUBSTR(t, pos [, len]) as a slice of the text; empty when nothing remains.
std::string_view substr(std::string_view text, std::int64_t pos, std::optional<std::int64_t> len = std::nullopt);
/// INSTR(t, sub, pos, occurrence): character position, 0 when not found or pos is 0;
/// a negative pos searches backwards from that position. ORA-01428 when occurrence < 1.
std::int64_t instr(std::string_view text, std::string_view sub, std::int64_t pos = 1, std::int64_t occurrence = 1);
/// LPAD / RPAD to `width` characters; empty output when width < 1 or pad is empty.
void lpad(std::string_view text, std::int64_t width, std::string_view pad, std::string& out);
void rpad(std::string_view text, std::int64_t width, std::string_view pad, std::string& out);
/// LTRIM / RTRIM / both: removes the characters of `set` (UTF-8) from the chosen ends.
std::string_view trim(std::string_view text, std::string_view set, bool leading, bool trailing);
void replace(std::string_view text, std::string_view search, std::string_view replacement, std::string& out);
void translate(std::string_view text, std::string_view from, std::string_view to, std::string& out);
/// LIKE, case sensitive; `escape` empty for none, else one character (ORA-01425 otherwise);
/// an escape not followed by %, _ or itself gives ORA-01424.
bool like(std::string_view text, std::string_view pattern, std::string_view escape = {});
/// CHR(n) as the character with that code point (ORA-01428 out of range).
void chr(std::int64_t code, std::string& out);
/// ASCII(t): code point of the first character.
std::int64_t ascii(std::string_view text);

} // namespace r206::oradb::fn
