// Numbers: TO_CHAR with and without a format model, TO_NUMBER and arithmetic.

#include "oradb/functions/oracle_functions.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace r206::oradb::fn {
namespace {

using test::codeOf;
using test::oracleError;

// Checks number output, input and arithmetic against literal expected values. A format model is
// parsed when a NumberFormat is constructed, and the object then either writes a number as text or
// reads one back, so a bad model fails before any number is involved. Text results are compared
// character by character, blanks included, because padding is part of the result. Failures are
// compared by Oracle message or code.
struct TextCase {
    Number value;
    const char* expected;
};

TEST(NumberToText, WritesTheShortestDecimalForm)
{
    const TextCase cases[] = {
        {Number(3), "3"},
        {Number(0), "0"},
        {Number(-42), "-42"},
        {Number(0.5), ".5"},
        {Number(-1.25), "-1.25"},
        {Number(-0.001), "-.001"},
        {Number(12.5), "12.5"},
        {Number(3.0), "3"},
        {Number(0.1 + 0.2), ".3"},
        {Number(1.0 / 3.0), ".333333333333333"},
        {Number(123456789.125), "123456789.125"},
        {Number(1e15), "1000000000000000"},
        {Number(1e20), "100000000000000000000"},
        {Number(1e-10), ".0000000001"},
        {Number(std::int64_t{9223372036854775807}), "9223372036854775807"},
        {Number(1e40), "1.0000000000000000000000000000000000E+40"},
        {Number(-2.5e-50), "-2.5000000000000000000000000000000000E-50"},
        {Number(1e125), "1.000000000000000000000000000000000E+125"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberToText(c.value), c.expected) << c.value.toDouble();
}

struct FormatCase {
    Number value;
    // Blanks in the expected text count: a model without FM reserves a place for the sign even
    // when the number is positive.
    const char* model;
    const char* expected;
};

// Some widths need working out. 9.996 under 9.99 rounds to 10.00, which no longer fits, and gives
// five '#': four for the model and one for the sign. 256 is 100 in hexadecimal, too long for XX.
// V99 multiplies by 100, so 123 becomes 12300. MI and PR leave a blank at the end of a positive
// number where the minus or bracket would stand.
TEST(NumberFormat, FormatsLikeOracle)
{
    const FormatCase cases[] = {
        // The leading blank holds the sign's place.
        {Number(1), "09", " 01"},
        {Number(12), "09", " 12"},
        {Number(123), "000000", " 000123"},
        {Number(-5), "09", "-05"},
        {Number(5), "999", "   5"},
        {Number(-5), "999", "  -5"},
        {Number(0), "99", "  0"},
        {Number(0.4), "99", "  0"},
        {Number(0.5), "99", "  1"},
        // Overflow: one '#' per character of the output.
        {Number(123), "99", "###"},
        {Number(100), "09", "###"},
        {Number(-123), "99", "###"},
        // Decimals round half away from zero, in decimal.
        {Number(1234.5), "9,999.99", " 1,234.50"},
        {Number(123), "9,999", "   123"},
        {Number(123), "0,000", " 0,123"},
        {Number(1234567.891), "9,999,999.99", " 1,234,567.89"},
        {Number(0.5), "99.99", "   .50"},
        {Number(0.5), "90.99", "  0.50"},
        {Number(0), "99.99", "   .00"},
        {Number(2.675), "9.99", " 2.68"},
        {Number(-2.675), "9.99", "-2.68"},
        {Number(9.996), "9.99", "#####"},
        {Number(1234.5), "9999D99", " 1234.50"},
        {Number(1234), "9G999", " 1,234"},
        // Fill mode: no padding, trailing zeros of '9' decimals dropped.
        {Number(1.5), "FM99.99", "1.5"},
        {Number(1), "FM99.99", "1."},
        {Number(1.5), "FM90.00", "1.50"},
        {Number(1234), "FM9,999", "1,234"},
        {Number(7), "FM09", "07"},
        {Number(-7), "FM999", "-7"},
        // Sign elements.
        {Number(5), "S99", " +5"},
        {Number(-5), "S99", " -5"},
        {Number(5), "99S", " 5+"},
        {Number(-5), "99MI", " 5-"},
        {Number(5), "99MI", " 5 "},
        {Number(5), "FM99MI", "5"},
        {Number(-5), "99PR", " <5>"},
        {Number(5), "99PR", "  5 "},
        {Number(-123.45), "9999.99MI", " 123.45-"},
        {Number(-123.45), "9999.99PR", " <123.45>"},
        {Number(5), "$99", "  $5"},
        {Number(-5), "$99", " -$5"},
        {Number(1234.5), "$9,999.99", " $1,234.50"},
        {Number(0), "B99", "   "},
        {Number(123), "9999V99", "  12300"},
        {Number(12345), "99.99EEEE", "  1.23E+04"},
        {Number(-0.00012), "9.9EEEE", "-1.2E-04"},
        {Number(255), "FMXX", "FF"},
        {Number(255), "FMxx", "ff"},
        {Number(256), "XX", "###"},
        {Number(0.5), "TM9", ".5"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case keeps one result from running into the next.
        std::string out;
        NumberFormat(c.model).format(c.value, out);
        EXPECT_EQ(out, c.expected) << c.value.toDouble() << " '" << c.model << "'";
    }
}

TEST(NumberFormat, RejectsInvalidModels)
{
    // The braces matter: NumberFormat(model); as a statement would declare a new variable named
    // model instead of building a format from this one.
    for (const char* model : {"ABC", "9.9.9", "99S9", "", ".,9", "9EEEE9", "MI99"})
        EXPECT_EQ(codeOf(oracleError([&] { NumberFormat{model}; })), "ORA-01481") << model;
}

TEST(ToNumber, ReadsDecimalText)
{
    const struct {
        const char* text;
        Number expected;
    } cases[] = {
        {"12", Number(12)}, {" 12 ", Number(12)},  {"-1.5", Number(-1.5)},     {".5", Number(0.5)},  {"5.", Number(5)},
        {"+7", Number(7)},  {"1e3", Number(1000)}, {"-2.5E-1", Number(-0.25)}, {"12.0", Number(12)}, {"007", Number(7)},
    };
    for (const auto& c : cases) {
        const Number n = toNumber(c.text);
        EXPECT_EQ(n, c.expected) << c.text;
    }
    // Whole text must yield a number that knows it is an integer, not merely one that equals 12.
    EXPECT_TRUE(toNumber("12").isInteger());
    EXPECT_FALSE(toNumber("12.5").isInteger());
}

TEST(ToNumber, RejectsWhatIsNotANumber)
{
    // The C library's strtod would accept 0x10, inf and nan, so reading must not simply hand the
    // text to it. A group comma is refused here, as it needs a model.
    for (const char* text : {"abc", "1,000", ".", "-", "1.2.3", "1e", "12a", "1 2", "0x10", "inf", "nan"})
        EXPECT_EQ(oracleError([&] { toNumber(text); }), "ORA-01722: invalid number") << text;
}

TEST(ToNumber, ReadsByFormatModel)
{
    const struct {
        const char* text;
        const char* model;
        Number expected;
    } cases[] = {
        {"1,234.50", "9,999.99", Number(1234.5)},
        {"$12", "$99", Number(12)},
        {"12-", "99MI", Number(-12)},
        {"<5>", "99PR", Number(-5)},
        {"-5", "S9", Number(-5)},
        {" 000123", "000000", Number(123)},
        {"FF", "XX", Number(255)},
    };
    // The sign may come from the model's own element: "12-" under 99MI is -12 and "<5>" under 99PR
    // is -5.
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat(c.model).parse(c.text), c.expected) << c.text << " '" << c.model << "'";
    // 99.99 has room for two digits before the point and two after, so 123 and 1.234 are refused
    // rather than rounded.
    for (const char* bad : {"123", "1.234", "a1"})
        EXPECT_EQ(codeOf(oracleError([&] { NumberFormat("99.99").parse(bad); })), "ORA-01722") << bad;
}

TEST(Arithmetic, FollowsOracle)
{
    EXPECT_EQ(divide(Number(1), Number(2)), Number(0.5));
    EXPECT_EQ(divide(Number(6), Number(3)), Number(2));
    // An exact quotient is an integer again, although 1 / 2 gives a fraction.
    EXPECT_TRUE(divide(Number(6), Number(3)).isInteger());
    EXPECT_EQ(divide(Number(7.5), Number(2.5)), Number(3));
    EXPECT_EQ(oracleError([] { divide(Number(1), Number(0)); }), "ORA-01476: divisor is equal to zero");
    EXPECT_EQ(oracleError([] { divide(Number(1.5), Number(0.0)); }), "ORA-01476: divisor is equal to zero");

    // The remainder takes the sign of the dividend: -11 is -2 * 4 - 3. A zero divisor returns the
    // dividend instead of raising the error that divide does.
    EXPECT_EQ(mod(Number(-11), Number(4)), Number(-3));
    EXPECT_EQ(mod(Number(11), Number(-4)), Number(3));
    EXPECT_EQ(mod(Number(11), Number(0)), Number(11));
    EXPECT_EQ(mod(Number(5.5), Number(2)), Number(1.5));
    // Binary fmod would leave almost 0.1 here, since 0.3 is stored slightly low; the expected zero
    // needs a decimal result.
    EXPECT_EQ(mod(Number(0.3), Number(0.1)), Number(0));

    EXPECT_EQ(roundNumber(Number(2.5)), Number(3));
    EXPECT_EQ(roundNumber(Number(-2.5)), Number(-3));
    EXPECT_EQ(roundNumber(Number(2.675), 2), Number(2.68));
    // Negative places round to the left of the point: 1234.5678 at -2 gives 1200, and the half in
    // 1250 goes up to 1300.
    EXPECT_EQ(roundNumber(Number(1234.5678), -2), Number(1200));
    EXPECT_EQ(roundNumber(Number(1250), -2), Number(1300));
    EXPECT_EQ(roundNumber(Number(99.96), 1), Number(100));
    EXPECT_EQ(truncNumber(Number(1234.5678), 2), Number(1234.56));
    // Cutting goes towards zero, so -1.9 becomes -1, whereas floorNumber takes -1.1 down to -2.
    EXPECT_EQ(truncNumber(Number(-1.9)), Number(-1));
    EXPECT_EQ(truncNumber(Number(1299), -2), Number(1200));
    EXPECT_EQ(ceilNumber(Number(1.1)), Number(2));
    EXPECT_EQ(floorNumber(Number(-1.1)), Number(-2));
    EXPECT_EQ(absNumber(Number(-3.5)), Number(3.5));
    EXPECT_EQ(signNumber(Number(-0.2)), Number(-1));
    EXPECT_EQ(signNumber(Number(0)), Number(0));
    EXPECT_EQ(power(Number(2), Number(10)), Number(1024));
    // Cutting 2.5 to an integer before comparing would make the two equal.
    EXPECT_LT(compare(Number(2), Number(2.5)), 0);
}

} // namespace
} // namespace r206::oradb::fn
