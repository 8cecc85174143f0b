// Oracle numbers: default text form, number format models, TO_NUMBER and arithmetic.

#include "oradb/functions/decimal.h"
#include "oradb/functions/oracle_functions.h"

#include "common/errors.h"
#include "common/oraerrors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace r206::oradb::fn {

namespace {

// 2^63 is exactly representable as a double, while the largest int64 is not. Range tests therefore
// compare against this value with strict signs before casting.
constexpr double kTwo63 = 9223372036854775808.0;

// Works on ASCII letters alone and ignores the locale, so format models and parameter names read
// the same everywhere. Other bytes pass through unchanged.
char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

// ---------------------------------------------------------------------------------------
// Number

int Number::sign() const
{
    if (isInteger_)
        return int_ > 0 ? 1 : (int_ < 0 ? -1 : 0);
    return real_ > 0 ? 1 : (real_ < 0 ? -1 : 0);
}

// Gives a whole result its integer form, so that 6.0 continues as the exact integer 6. Fractions,
// infinities, NaN and values outside the open range ±2^63 stay doubles; the range test must come
// before the cast, which is undefined for a value that does not fit.
Number Number::normalized(double v)
{
    if (std::isfinite(v) && v == std::trunc(v) && v > -kTwo63 && v < kTwo63)
        return Number(static_cast<std::int64_t>(v));
    return Number(v);
}

// Two integers compare exactly. If either side is a double, both are compared as doubles.
bool operator==(Number a, Number b)
{
    if (a.isInteger_ && b.isInteger_)
        return a.int_ == b.int_;
    return a.toDouble() == b.toDouble();
}

int compare(Number a, Number b)
{
    if (a.isInteger() && b.isInteger())
        return a.integer() < b.integer() ? -1 : (a.integer() > b.integer() ? 1 : 0);
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// Decimal digits

namespace detail {

namespace {

// Restores the Decimal invariant after digits were written or cut: 1500 arrives as "1500" with exp
// 4 and leaves as "15" with exp 4. When no digit is left, sign and exponent are reset too, so zero
// has one form and never carries a minus.
void stripTrailingZeros(Decimal& d)
{
    while (d.count > 0 && d.digits[d.count - 1] == '0')
        --d.count;
    if (d.count == 0) {
        d.negative = false;
        d.exp = 0;
    }
}

// Sets digits, count and exp from a magnitude: 1200 gives "12", count 2, exp 4. A 64-bit value has
// at most 20 digits, which fit the 24-byte array. The sign is left to the caller, except that zero
// clears it.
void fromUnsigned(Decimal& d, std::uint64_t v)
{
    const auto res = std::to_chars(d.digits, d.digits + sizeof d.digits, v);
    const int len = static_cast<int>(res.ptr - d.digits);
    d.count = len;
    d.exp = len;
    stripTrailingZeros(d);
}

} // namespace

Decimal toDecimal(Number n)
{
    Decimal d;
    if (n.isInteger()) {
        const std::int64_t v = n.integer();
        d.negative = v < 0;
        // The magnitude is taken in unsigned arithmetic because negating the smallest int64 as a
        // signed value would overflow.
        const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        fromUnsigned(d, mag);
        if (mag == 0)
            d.negative = false;
        return d;
    }
    const double v = n.toDouble();
    if (!std::isfinite(v))
        ora::raise<1426>();
    if (v == 0.0)
        return d;
    const double mag = std::fabs(v);
    d.negative = v < 0;
    // Whole doubles below this limit are under 2^53 and hence exact, so they take the integer path
    // and keep a 16th digit that the 15-digit form below would round away.
    if (mag < 9.0e15 && mag == std::trunc(mag)) {
        fromUnsigned(d, static_cast<std::uint64_t>(mag));
        d.negative = v < 0;
        return d;
    }
    // d.dddddddddddddde±x with 15 significant digits.
    char buf[40];
    // Fourteen digits after the point plus one before it make 15 significant digits. This hides
    // binary noise: 0.1 + 0.2 prints as 3.00000000000000e-01 and becomes the single digit 3 with
    // exp 0.
    const auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific, 14);
    const char* p = buf;
    int count = 0;
    while (p < res.ptr && *p != 'e') {
        if (*p != '.')
            d.digits[count++] = *p;
        ++p;
    }
    int e = 0;
    if (p < res.ptr) {
        ++p;
        // from_chars accepts a minus but not a plus, so the plus of e+02 has to be skipped by
        // hand.
        if (*p == '+')
            ++p;
        std::from_chars(p, res.ptr, e);
    }
    d.count = count;
    // The printed form has one digit before the point and Decimal has none, so the exponent grows
    // by one: 1.5e+02 becomes 0.15 × 10^3.
    d.exp = e + 1;
    stripTrailingZeros(d);
    return d;
}

void truncDecimal(Decimal& d, int fraction)
{
    if (d.isZero())
        return;
    // The number of leading digits that survive. For 12.345 (exp 2) cut to one fraction digit,
    // keep is 3 and 12.3 remains. At zero or below, every digit lies past the cut and the value
    // becomes zero; at count or above, nothing changes.
    const int keep = d.exp + fraction;
    if (keep <= 0) {
        d = Decimal{};
        return;
    }
    if (keep < d.count) {
        d.count = keep;
        stripTrailingZeros(d);
    }
}

void roundDecimal(Decimal& d, int fraction)
{
    if (d.isZero())
        return;
    const int keep = d.exp + fraction;
    // keep == 0 must not return here: no digit is kept, but the first one may still round up, as
    // 0.6 to 1. With keep below zero the value is under half a unit, as 0.04 rounded to whole
    // numbers, and becomes zero.
    if (keep < 0 || keep >= d.count) {
        if (keep < 0)
            d = Decimal{};
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        // Carries the increment leftwards through nines: 1.996 to two digits keeps 199, turns it
        // into 200 and is stripped to 2. For 9.996 the carry leaves the front, so the digits
        // become 1 and exp goes from 1 to 2, giving 10.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // All nines (or nothing kept): the value becomes 1 followed by zeros.
            d.digits[0] = '1';
            d.count = 1;
            ++d.exp;
        }
    }
    stripTrailingZeros(d);
}

Number fromDecimal(const Decimal& d)
{
    if (d.isZero())
        return Number(std::int64_t{0});
    // exp >= count means that no digit lies after the point.
    if (d.exp >= d.count && d.exp <= 19) {
        // Up to 19 digits fit an unsigned 64-bit magnitude; those within int64 stay exact.
        std::uint64_t v = 0;
        for (int i = 0; i < d.exp; ++i)
            v = v * 10 + static_cast<std::uint64_t>(i < d.count ? d.digits[i] - '0' : 0);
        constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
        if (v <= kMax)
            return Number(d.negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v));
        // The smallest int64 has a magnitude one above the largest, so it cannot be built by
        // negating a positive int64 and gets its own case.
        if (d.negative && v == kMax + 1)
            return Number(std::numeric_limits<std::int64_t>::min());
    }
    // All other values go through text so that from_chars picks the nearest double. 12.3 has
    // digits 123 and exp 2, which is written as 123e-1.
    char buf[48];
    std::memcpy(buf, d.digits, static_cast<std::size_t>(d.count));
    char* p = buf + d.count;
    *p++ = 'e';
    p = std::to_chars(p, buf + sizeof buf, d.exp - d.count).ptr;
    double v = 0;
    std::from_chars(buf, p, v);
    return Number::normalized(d.negative ? -v : v);
}

} // namespace detail

using detail::Decimal;
using detail::roundDecimal;
using detail::toDecimal;
using detail::truncDecimal;

// ---------------------------------------------------------------------------------------
// TO_CHAR(n)

namespace {

// Positions count from the first significant digit, not from the decimal point. Positions past the
// digits held give '0', which restores the zeros that Decimal does not store: 1200 holds "12" and
// prints its last two places from here.
void appendDigits(std::string& out, const Decimal& d, int from, int to)
{
    for (int i = from; i < to; ++i)
        out.push_back(i < d.count ? d.digits[i] : '0');
}

// Writes at least two exponent digits: 5 gives E+05 and -120 gives E-120.
void appendExponent(std::string& out, int e)
{
    out.push_back('E');
    out.push_back(e < 0 ? '-' : '+');
    const int mag = e < 0 ? -e : e;
    if (mag < 10)
        out.push_back('0');
    char buf[8];
    const auto res = std::to_chars(buf, buf + sizeof buf, mag);
    out.append(buf, res.ptr);
}

} // namespace

// Appends to out without clearing it. Integers print directly; other values go through Decimal, in
// fixed notation up to 40 characters and in scientific notation beyond. A value below one has no
// zero before the point: 0.5 gives .5 and -0.5 gives -.5.
void numberToText(Number n, std::string& out)
{
    if (n.isInteger()) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, n.integer());
        out.append(buf, res.ptr);
        return;
    }
    const Decimal d = toDecimal(n);
    if (d.isZero()) {
        out.push_back('0');
        return;
    }
    // Length in fixed notation without the sign. For 0.00123 (count 3, exp -2) it is the point,
    // two zeros and three digits, so 6 characters.
    int fixedLength = 0;
    if (d.exp >= d.count)
        fixedLength = d.exp;
    else if (d.exp <= 0)
        fixedLength = 1 + (-d.exp) + d.count;
    else
        fixedLength = d.count + 1;
    if (d.negative)
        out.push_back('-');
    if (fixedLength <= 40) {
        if (d.exp <= 0) {
            out.push_back('.');
            out.append(static_cast<std::size_t>(-d.exp), '0');
            appendDigits(out, d, 0, d.count);
        } else if (d.exp >= d.count) {
            appendDigits(out, d, 0, d.exp);
        } else {
            appendDigits(out, d, 0, d.exp);
            out.push_back('.');
            appendDigits(out, d, d.exp, d.count);
        }
        return;
    }
    // Scientific, 40 characters without the sign: one digit, the point, the other digits
    // padded with zeros, the exponent.
    const int e = d.exp - 1;
    // Counts the E, the sign and two or three digits. The digit loop below ends at 40 minus this
    // minus 1, so 1E50 as a double prints 1, the point, 34 zeros and E+50, exactly 40 characters.
    const int exponentLength = (e <= -100 || e >= 100) ? 5 : 4;
    out.push_back(d.digits[0]);
    out.push_back('.');
    appendDigits(out, d, 1, 40 - exponentLength - 1);
    appendExponent(out, e);
}

std::string numberToText(Number n)
{
    std::string out;
    numberToText(n, out);
    return out;
}

// ---------------------------------------------------------------------------------------
// Number format models

NumberFormat::NumberFormat(std::string_view model)
{
    std::size_t i = 0;
    const std::size_t n = model.size();
    // Reads the model in capitals and returns a null character past the end, so lookahead such as
    // the test for EEEE needs no bounds check.
    auto at = [&](std::size_t k) { return k < n ? upperAscii(model[k]) : '\0'; };
    auto bad = [] { ora::raise<1481>(); };
    bool inShift = false;
    bool anyDigit = false;
    int elementWidth = 0;

    if (at(0) == 'F' && at(1) == 'M') {
        fm_ = true;
        i = 2;
    }
    // TM must be the whole model after an optional FM, alone or followed by 9 or E. These returns
    // leave the digit counts and the width unset, which is why format and parse test textMinimum_
    // before using them.
    if (at(i) == 'T' && at(i + 1) == 'M') {
        textMinimum_ = true;
        if (at(i + 2) == '9' && i + 3 == n)
            return;
        if (at(i + 2) == 'E' && i + 3 == n) {
            tmScientific_ = true;
            return;
        }
        if (i + 2 == n)
            return;
        bad();
    }
    if (at(i) == 'S') {
        leadingSign_ = true;
        ++i;
        ++elementWidth;
    }
    while (i < n) {
        const char c = at(i);
        if (c == '9' || c == '0') {
            if (exponent_ || hex_)
                bad();
            anyDigit = true;
            // Digits after V count as integer positions and also raise the power of ten. In 99V99
            // there are four integer digits and a shift of 2, so 1.23 is formatted as 123.
            if (inShift) {
                ++intDigits_;
                ++shift_;
            } else if (!hasPoint_) {
                // Remembers the index, from the left, of the first '0' position; a negative value
                // means there is none. From that position on, format prints leading zeros.
                if (c == '0' && firstZero_ < 0)
                    firstZero_ = intDigits_;
                ++intDigits_;
            } else {
                if (c == '0')
                    lastFracZero_ = fracDigits_;
                ++fracDigits_;
            }
            ++elementWidth;
            ++i;
        } else if (c == '.' || c == 'D') {
            if (hasPoint_ || inShift || exponent_)
                bad();
            hasPoint_ = true;
            pointIsD_ = c == 'D';
            ++elementWidth;
            ++i;
        } else if (c == ',' || c == 'G') {
            // A separator needs an integer digit before it. What is stored is the number of
            // integer digits to its left, so 9,999 records 1; groupIsG_ runs parallel and tells
            // which character to print.
            if (hasPoint_ || inShift || intDigits_ == 0)
                bad();
            groups_.push_back(intDigits_);
            groupIsG_.push_back(c == 'G');
            (c == 'G' ? anyG_ : anyComma_) = true;
            ++elementWidth;
            ++i;
        } else if (c == '$' || c == 'L') {
            if (dollar_)
                bad();
            dollar_ = true;
            local_ = c == 'L';
            ++elementWidth;
            ++i;
        } else if (c == 'B') {
            blankZero_ = true;
            ++i;
        } else if (c == 'V') {
            if (hasPoint_ || inShift)
                bad();
            inShift = true;
            ++i;
        } else if (c == 'E' && at(i + 1) == 'E' && at(i + 2) == 'E' && at(i + 3) == 'E') {
            // Digits must come before EEEE, and the digit and point branches reject anything of
            // theirs after it. A trailing sign element may still follow.
            if (exponent_ || !anyDigit)
                bad();
            exponent_ = true;
            elementWidth += 4;
            i += 4;
        } else if (c == 'X') {
            // Digits may precede the first X only when the model starts with '0', which asks for
            // zero padding, as in 0XXX. The case of the last X read chooses the case of the
            // output, so it is taken from the model itself and not from the capitalised c.
            if (hasPoint_ || (anyDigit && firstZero_ != 0 && !hex_))
                bad();
            hex_ = true;
            hexUpper_ = model[i] == 'X';
            ++intDigits_;
            ++elementWidth;
            ++i;
        } else if (c == 'S' && i + 1 == n && !leadingSign_) {
            // S, MI and PR at the end each have to be the last element, so no two of them can be
            // combined, and none is accepted after a leading S.
            trailingSign_ = true;
            ++elementWidth;
            ++i;
        } else if (c == 'M' && at(i + 1) == 'I' && i + 2 == n && !leadingSign_) {
            minusTrailing_ = true;
            ++elementWidth;
            i += 2;
        } else if (c == 'P' && at(i + 1) == 'R' && i + 2 == n && !leadingSign_) {
            brackets_ = true;
            elementWidth += 2;
            i += 2;
        } else {
            bad();
        }
    }
    if (!anyDigit && !hex_ && !hasPoint_)
        bad();
    if (hex_ && (leadingSign_ || trailingSign_ || minusTrailing_ || brackets_ || dollar_ || groups_.size()))
        bad();
    // A blank holds the sign's place unless the model says where the sign goes.
    const bool signPlace = !leadingSign_ && !trailingSign_ && !minusTrailing_ && !brackets_;
    width_ = elementWidth + (signPlace ? 1 : 0);
}

namespace {

void appendHashes(std::string& out, int width)
{
    out.append(static_cast<std::size_t>(width), '#');
}

} // namespace

void NumberFormat::format(Number n, std::string& out, const NumberSymbols& symbols) const
{
    const char point = pointIsD_ ? symbols.decimal : '.';
    auto appendCurrency = [&] {
        if (local_)
            out += symbols.currency;
        else
            out.push_back('$');
    };
    if (textMinimum_) {
        if (!tmScientific_) {
            numberToText(n, out);
            return;
        }
        // Prints just the significant digits, without padding: 1234.5 gives 1.2345E+03. Zero is
        // handled apart because it holds no first digit.
        Decimal d = toDecimal(n);
        if (d.negative)
            out.push_back('-');
        if (d.isZero()) {
            out += "0E+00";
            return;
        }
        out.push_back(d.digits[0]);
        if (d.count > 1) {
            out.push_back('.');
            appendDigits(out, d, 1, d.count);
        }
        appendExponent(out, d.exp - 1);
        return;
    }

    // The caller's string may already hold text. Padding and the removal of blanks work from this
    // offset so that the earlier text stays untouched.
    const std::size_t start = out.size();

    if (hex_) {
        Decimal d = toDecimal(n);
        // Rounding comes before the sign test, so -0.4 becomes an unsigned zero and prints 0.
        // Values still negative, or too large for int64, fill the field with hashes.
        roundDecimal(d, 0);
        const Number whole = detail::fromDecimal(d);
        if (d.negative || !whole.isInteger()) {
            appendHashes(out, width_);
            return;
        }
        auto v = static_cast<std::uint64_t>(whole.integer());
        char buf[20];
        int len = 0;
        // Collects the digits lowest first, and the output loop reads them backwards. The do loop
        // makes zero yield one digit.
        do {
            const int digit = static_cast<int>(v % 16);
            buf[len++] = static_cast<char>(digit < 10 ? '0' + digit : (hexUpper_ ? 'A' : 'a') + digit - 10);
            v /= 16;
        } while (v != 0);
        if (len > intDigits_) {
            appendHashes(out, width_);
            return;
        }
        // With a leading '0' in the model all positions are printed: 255 in 0XXX gives 00FF after
        // one blank for the sign place, while XXXX gives three blanks and FF.
        const int shown = firstZero_ == 0 ? intDigits_ : len;
        if (!fm_)
            out.append(static_cast<std::size_t>(width_ - shown), ' ');
        for (int k = shown - 1; k >= 0; --k)
            out.push_back(k < len ? buf[k] : '0');
        return;
    }

    Decimal d = toDecimal(n);
    // Applies the V shift by moving the exponent, which keeps the digits exact. Zero must keep exp
    // 0 to stay in its one valid form.
    d.exp += d.isZero() ? 0 : shift_;

    if (exponent_) {
        int e = 0;
        if (!d.isZero()) {
            // Scales the value to one digit before the point and keeps the power in e: 1234.5 in
            // 9.99EEEE has e = 3, is rounded as 1.2345 and prints 1.23E+03.
            e = d.exp - 1;
            d.exp = 1;
            roundDecimal(d, fracDigits_);
            if (d.exp > 1) { // 9.99 rounded up to 10.0
                ++e;
                d.exp = 1;
            }
        }
        std::string_view sign;
        if (d.negative)
            sign = "-";
        else if (leadingSign_ || trailingSign_)
            sign = "+";
        std::size_t bodyLen = 1 + (hasPoint_ ? 1 : 0) + static_cast<std::size_t>(fracDigits_) + 4;
        if (e <= -100 || e >= 100)
            ++bodyLen;
        const bool leading = !trailingSign_ && !minusTrailing_ && !brackets_;
        // Just a sign printed as plain text, in front or through S, is counted here. The places
        // for MI and PR are added separately below, since they are held even for a positive value.
        const std::size_t signLen = leading || trailingSign_ ? sign.size() : 0;
        if (!fm_) {
            const std::size_t used = bodyLen + signLen + (brackets_ ? 2 : 0) + (minusTrailing_ ? 1 : 0);
            if (static_cast<std::size_t>(width_) > used)
                out.append(static_cast<std::size_t>(width_) - used, ' ');
        }
        if (brackets_ && d.negative)
            out.push_back('<');
        else if (brackets_ && !fm_)
            out.push_back(' ');
        if (leading)
            out += sign;
        if (dollar_)
            appendCurrency();
        out.push_back(d.isZero() ? '0' : d.digits[0]);
        if (hasPoint_)
            out.push_back(point);
        appendDigits(out, d, 1, 1 + fracDigits_);
        appendExponent(out, e);
        if (trailingSign_)
            out += sign;
        if (minusTrailing_ && d.negative)
            out.push_back('-');
        else if (minusTrailing_ && !fm_)
            out.push_back(' ');
        if (brackets_ && d.negative)
            out.push_back('>');
        else if (brackets_ && !fm_)
            out.push_back(' ');
        return;
    }

    // Rounding must come before the digits are counted: 99.96 in 99.9 becomes 100.0, which needs
    // three integer digits where the model has two, so the result is five hashes. The blank test
    // for B also sees the rounded value, so 0.004 in B9.99 is blank.
    roundDecimal(d, fracDigits_);
    const int valueDigits = d.integerDigits();
    if (valueDigits > intDigits_) {
        appendHashes(out, width_);
        return;
    }
    if (blankZero_ && d.isZero()) {
        if (!fm_)
            out.append(static_cast<std::size_t>(width_), ' ');
        return;
    }

    // First integer position printed: the value's first digit or the first '0' of the model.
    int firstShown = intDigits_ - valueDigits;
    // The model's '0' wins when it lies further left: 5 in 0999 would start at position 3 but
    // starts at 0 and prints 0005.
    if (firstZero_ >= 0 && firstZero_ < firstShown)
        firstShown = firstZero_;
    // Fraction digits printed (FM drops trailing zeros in '9' positions).
    int fracShown = fracDigits_;
    if (fm_) {
        // Stops at the last '0' position of the fraction: 1.5 in FM9.909 loses its third fraction
        // digit but keeps the second, giving 1.50.
        while (fracShown > lastFracZero_ + 1 && fracShown > 0 && d.digitAt(-fracShown) == '0')
            --fracShown;
    }
    // A zero integer part with nothing after the point still prints one '0'.
    if (firstShown == intDigits_ && intDigits_ > 0 && (fracShown == 0 || !hasPoint_))
        firstShown = intDigits_ - 1;

    const bool negative = d.negative;
    const bool signFirst = !trailingSign_ && !minusTrailing_ && !brackets_;
    if (brackets_)
        out.push_back(negative ? '<' : ' ');
    if (signFirst && (negative || leadingSign_))
        out.push_back(negative ? '-' : '+');
    if (dollar_)
        appendCurrency();
    std::size_t groupIndex = 0;
    // Position 0 is the highest power of ten. Positions before firstShown print neither digits nor
    // separators, so 12 in 9,999 has no stray comma. The inner loop allows for several separators
    // at the same place.
    for (int pos = 0; pos < intDigits_; ++pos) {
        if (pos >= firstShown)
            out.push_back(d.digitAt(intDigits_ - 1 - pos));
        while (groupIndex < groups_.size() && groups_[groupIndex] == pos + 1) {
            if (pos >= firstShown)
                out.push_back(groupIsG_[groupIndex] ? symbols.group : ',');
            ++groupIndex;
        }
    }
    if (hasPoint_)
        out.push_back(point);
    for (int k = 1; k <= fracShown; ++k)
        out.push_back(d.digitAt(-k));
    if (trailingSign_)
        out.push_back(negative ? '-' : '+');
    if (minusTrailing_)
        out.push_back(negative ? '-' : ' ');
    if (brackets_)
        out.push_back(negative ? '>' : ' ');

    if (fm_) {
        // Fill mode: no blanks around the value.
        if (brackets_ && !negative) {
            // An opening bracket or its blank is the first character pushed after start, so
            // removing one character there and one at the end takes out exactly the two
            // placeholders of a value that is not negative.
            out.erase(start, 1);
            out.pop_back();
        }
        if (minusTrailing_ && !negative)
            out.pop_back();
        return;
    }
    // Blanks go in front of the sign, so the result is right-aligned: -5 in 999, whose width is 4,
    // becomes two blanks and -5.
    const std::size_t used = out.size() - start;
    if (used < static_cast<std::size_t>(width_))
        out.insert(start, static_cast<std::size_t>(width_) - used, ' ');
}

Number NumberFormat::parse(std::string_view text, const NumberSymbols& symbols) const
{
    const char point = pointIsD_ ? symbols.decimal : '.';
    // Strip what the model adds around the digits, then read the digits.
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    std::string_view t = text.substr(b, e - b);
    if (textMinimum_)
        return toNumber(t);
    if (hex_) {
        // Sixteen hex digits fill the 64-bit value. from_chars must consume the whole text, which
        // rejects signs and prefixes, and anything above the int64 range is refused before the
        // cast.
        if (t.empty() || t.size() > 16)
            ora::raise<1722>();
        std::uint64_t v = 0;
        const auto res = std::from_chars(t.data(), t.data() + t.size(), v, 16);
        if (res.ec != std::errc() || res.ptr != t.data() + t.size()
            || v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            ora::raise<1722>();
        return Number(static_cast<std::int64_t>(v));
    }
    bool negative = false;
    // Takes the sign off according to the model. The last branch accepts a leading sign whenever
    // none of the model's own forms matched. The currency symbol is looked for afterwards, so it
    // has to follow a leading sign; it may also be absent.
    if (brackets_ && t.size() >= 2 && t.front() == '<' && t.back() == '>') {
        negative = true;
        t = t.substr(1, t.size() - 2);
    } else if (minusTrailing_ && !t.empty() && (t.back() == '-' || t.back() == '+')) {
        negative = t.back() == '-';
        t.remove_suffix(1);
    } else if (trailingSign_ && !t.empty() && (t.back() == '-' || t.back() == '+')) {
        negative = t.back() == '-';
        t.remove_suffix(1);
    } else if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (dollar_ && local_ && t.substr(0, symbols.currency.size()) == symbols.currency)
        t.remove_prefix(symbols.currency.size());
    else if (dollar_ && !local_ && !t.empty() && t.front() == '$')
        t.remove_prefix(1);
    char buf[80];
    std::size_t len = 0;
    int intCount = 0;
    int fracCount = 0;
    bool seenPoint = false;
    for (const char c : t) {
        // Limits the text copied to the buffer and raises instead of cutting digits off.
        if (len + 1 >= sizeof buf)
            ora::raise<1722>();
        if (c >= '0' && c <= '9') {
            (seenPoint ? fracCount : intCount)++;
            buf[len++] = c;
        } else if (((anyG_ && c == symbols.group) || (anyComma_ && c == ',')) && !seenPoint) {
            // Group separators are dropped wherever they stand before the point; after it they are
            // an error.
            continue;
        } else if (c == point && hasPoint_ && !seenPoint) {
            seenPoint = true;
            // Whatever the decimal symbol is, the buffer gets a plain point, the one form that
            // toNumber reads.
            buf[len++] = '.';
        } else if ((c == 'e' || c == 'E') && exponent_) {
            // The exponent and what follows go to the plain reader.
            const std::size_t rest = static_cast<std::size_t>(&c - t.data());
            for (std::size_t k = rest; k < t.size() && len + 1 < sizeof buf; ++k)
                buf[len++] = t[k];
            break;
        } else {
            ora::raise<1722>();
        }
    }
    // The text may have fewer digits than the model but not more, and it needs at least one.
    if (intCount > intDigits_ || fracCount > fracDigits_ || (intCount == 0 && fracCount == 0))
        ora::raise<1722>();
    Number v = toNumber(std::string_view(buf, len));
    // Undoes the V shift: 1234 read with 99V99 is 12.34. Up to 10^18 the divisor is passed as an
    // integer, so that divide can return an exact integer when it goes in evenly.
    if (shift_ > 0)
        v = divide(v, shift_ <= 18 ? Number(static_cast<std::int64_t>(std::pow(10.0, shift_)))
                                   : Number(std::pow(10.0, shift_)));
    if (negative)
        v = v.isInteger() ? Number(-v.integer()) : Number(-v.toDouble());
    return v;
}

// ---------------------------------------------------------------------------------------
// NLS parameters of TO_CHAR(n) and TO_NUMBER

NumberSymbols::NumberSymbols(std::string_view nls)
{
    auto bad = [] { ora::raise<12702>(); };
    std::size_t i = 0;
    const std::size_t n = nls.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(nls[i]))
            ++i;
    };
    skipBlanks();
    if (i == n)
        bad();
    // Reads NAME = value pairs separated by blanks. Each round takes at least one character of a
    // name or raises, so the loop ends. A quoted value runs to the next quote and may hold blanks;
    // an unquoted one ends at a blank. If a name is repeated, the last value holds.
    while (i < n) {
        std::string name;
        while (i < n && (std::isalnum(static_cast<unsigned char>(nls[i])) || nls[i] == '_'))
            name.push_back(upperAscii(nls[i++]));
        skipBlanks();
        if (name.empty() || i == n || nls[i] != '=')
            bad();
        ++i;
        skipBlanks();
        std::string value;
        if (i < n && nls[i] == '\'') {
            const std::size_t close = nls.find('\'', i + 1);
            if (close == std::string_view::npos)
                bad();
            value = std::string(nls.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            while (i < n && !isBlank(nls[i]))
                value.push_back(nls[i++]);
        }
        skipBlanks();
        if (name == "NLS_NUMERIC_CHARACTERS") {
            // Digits, signs and angle brackets are refused because parse could not tell them from
            // the number itself. The two symbols must differ for the same reason. The decimal
            // symbol comes first, the group symbol second.
            auto allowed = [](char c) {
                return !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '<' && c != '>'
                       && static_cast<unsigned char>(c) < 0x80;
            };
            if (value.size() != 2 || value[0] == value[1] || !allowed(value[0]) || !allowed(value[1]))
                bad();
            decimal = value[0];
            group = value[1];
        } else if (name == "NLS_CURRENCY") {
            if (value.empty() || value.size() > 10)
                bad();
            currency = value;
        } else if (name != "NLS_ISO_CURRENCY" || value.empty()) {
            bad();
        }
    }
}

// ---------------------------------------------------------------------------------------
// TO_NUMBER

std::optional<Number> parseNumber(std::string_view text)
{
    std::size_t i = 0;
    std::size_t n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sign is kept out of the text handed to from_chars, which does not accept a plus; it is
    // applied to the result instead.
    const std::size_t bodyStart = i;
    int digits = 0;
    bool point = false;
    bool exponent = false;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        point = true;
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so 5. and .5 are numbers but a lone
    // point is not. Checking the syntax by hand also keeps out words such as inf and nan, which
    // from_chars would read.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t expStart = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == expStart)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    const char* first = text.data() + bodyStart;
    const char* last = text.data() + n;
    // Any 18 digits fit an int64, so this path is exact and negation cannot overflow. Longer
    // numbers, and those with a point or exponent, are read as doubles; 1e3 still ends as the
    // integer 1000 through normalized.
    if (!point && !exponent && digits <= 18) {
        std::int64_t v = 0;
        std::from_chars(first, last, v);
        return Number(negative ? -v : v);
    }
    double v = 0;
    const auto res = std::from_chars(first, last, v);
    // from_chars reports the same error for both ends of the range, so the sign of the exponent
    // decides: 1e400 raises, 1e-400 gives zero.
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond a double: too large overflows, too small is zero.
        bool tiny = false;
        for (const char* p = first; p < last; ++p)
            if (*p == '-' && p > first && (p[-1] == 'e' || p[-1] == 'E'))
                tiny = true;
        if (!tiny)
            ora::raise<1426>();
        return Number(std::int64_t{0});
    }
    if (res.ec != std::errc() || res.ptr != last)
        return std::nullopt;
    return Number::normalized(negative ? -v : v);
}

// The strict form of parseNumber: text that is not a number raises instead of returning an empty
// optional.
Number toNumber(std::string_view text)
{
    const auto v = parseNumber(text);
    if (!v)
        ora::raise<1722>();
    return *v;
}

// ---------------------------------------------------------------------------------------
// Arithmetic

namespace {

// Bounds the digit argument so that the cast to int and the sum with exp in the Decimal functions
// cannot overflow, whatever count the caller passes.
std::int64_t clampDigits(std::int64_t digits)
{
    return digits < -40 ? -40 : (digits > 40 ? 40 : digits);
}

// k must not exceed 18, as 10^19 does not fit an int64. truncNumber returns zero before it would
// ask for more.
std::int64_t pow10i(int k)
{
    std::int64_t v = 1;
    for (int i = 0; i < k; ++i)
        v *= 10;
    return v;
}

} // namespace

Number truncNumber(Number n, std::int64_t digits)
{
    digits = clampDigits(digits);
    if (n.isInteger()) {
        if (digits >= 0)
            return n;
        if (digits <= -19)
            return Number(std::int64_t{0});
        const std::int64_t p = pow10i(static_cast<int>(-digits));
        // Integer division drops the fraction towards zero, which is the truncation wanted for
        // both signs: -1567 with digits -2 gives -15 × 100 = -1500.
        return Number(n.integer() / p * p);
    }
    Decimal d = toDecimal(n);
    truncDecimal(d, static_cast<int>(digits));
    return detail::fromDecimal(d);
}

Number fitNumber(Number n, int precision, int scale)
{
    Decimal d = toDecimal(n);
    // The value is rounded to the scale first and then measured, because rounding can add a digit.
    // With precision 4 and scale 2, 12.345 becomes 12.35, but 99.996 becomes 100, whose three
    // integer digits exceed the two allowed, and raises.
    roundDecimal(d, scale);
    if (!d.isZero() && d.exp > precision - scale)
        ora::raise<1438>();
    return detail::fromDecimal(d);
}

Number roundNumber(Number n, std::int64_t digits)
{
    digits = clampDigits(digits);
    // An integer has no fraction to round. With negative digits it goes through Decimal, so halves
    // move away from zero: 1550 with -2 gives 1600 and -1550 gives -1600.
    if (n.isInteger() && digits >= 0)
        return n;
    Decimal d = toDecimal(n);
    roundDecimal(d, static_cast<int>(digits));
    return detail::fromDecimal(d);
}

Number ceilNumber(Number n)
{
    return n.isInteger() ? n : Number::normalized(std::ceil(n.toDouble()));
}

Number floorNumber(Number n)
{
    return n.isInteger() ? n : Number::normalized(std::floor(n.toDouble()));
}

Number absNumber(Number n)
{
    if (n.isInteger()) {
        // The smallest int64 has no positive counterpart in that type, so its absolute value is
        // returned as a double.
        if (n.integer() == std::numeric_limits<std::int64_t>::min())
            return Number(-static_cast<double>(n.integer()));
        return Number(n.integer() < 0 ? -n.integer() : n.integer());
    }
    return Number(std::fabs(n.toDouble()));
}

Number signNumber(Number n)
{
    return Number(static_cast<std::int64_t>(n.sign()));
}

Number divide(Number a, Number b)
{
    if (b.isZero())
        ora::raise<1476>();
    // An even division stays an exact integer: 6 / 3 is 2, while 7 / 2 goes on to give 3.5. The
    // smallest int64 with -1 has to be ruled out before the remainder is taken, because both % and
    // / overflow for that pair.
    if (a.isInteger() && b.isInteger()
        && !(b.integer() == -1 && a.integer() == std::numeric_limits<std::int64_t>::min())
        && a.integer() % b.integer() == 0)
        return Number(a.integer() / b.integer());
    return Number::normalized(a.toDouble() / b.toDouble());
}

Number mod(Number a, Number b)
{
    // A zero divisor returns the first argument instead of raising as divide does.
    if (b.isZero())
        return a;
    if (a.isInteger() && b.isInteger()) {
        // The remainder by -1 is zero for every integer, and answering here avoids the overflow of
        // the smallest int64 % -1. Otherwise the result takes the sign of a, so -7 mod 3 is -1.
        if (b.integer() == -1)
            return Number(std::int64_t{0});
        return Number(a.integer() % b.integer());
    }
    // The remainder of the decimal values (0.3 mod 0.1 is 0): both scaled to integers
    // when their digits allow it.
    const Decimal da = toDecimal(a);
    const Decimal db = toDecimal(b);
    // count - exp is the number of fraction digits, so this is the smallest power of ten that
    // makes both values whole. For 5.5 mod 2 it is 1: 55 % 20 = 15, and taking the scale off again
    // gives 1.5.
    const int scale = std::max({0, da.count - da.exp, db.count - db.exp});
    const int digitsA = da.exp + scale;
    const int digitsB = db.exp + scale;
    // Eighteen digits fit an int64, so the scaled values cannot overflow. Wider pairs fall back to
    // the binary remainder at the end.
    if (scale <= 18 && digitsA <= 18 && digitsB <= 18) {
        auto scaled = [scale](const Decimal& d) {
            std::int64_t v = 0;
            for (int i = 0; i < d.exp + scale; ++i)
                v = v * 10 + (i < d.count && i >= 0 ? d.digits[i] - '0' : 0);
            return d.negative ? -v : v;
        };
        Decimal r = toDecimal(Number(scaled(da) % scaled(db)));
        // Zero must keep exp 0, so the scale is taken off other results alone.
        if (!r.isZero())
            r.exp -= scale;
        return detail::fromDecimal(r);
    }
    return Number::normalized(std::fmod(a.toDouble(), b.toDouble()));
}

Number power(Number a, Number b)
{
    const double v = std::pow(a.toDouble(), b.toDouble());
    // NaN comes from cases without a real result, such as a negative base with a fractional
    // exponent. It is tested first because it would also fail the finite test and raise the
    // overflow code.
    if (std::isnan(v))
        ora::raise<1428>();
    if (!std::isfinite(v))
        ora::raise<1426>();
    return Number::normalized(v);
}

} // namespace r206::oradb::fn
