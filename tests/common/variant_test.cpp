/*
 * Checks how numbers are written and read as text with a decimal comma, and how Variant converts
 * between numbers, text and dates. The Variant conversions rest on the same text forms.
 */
#include "common/errors.h"
#include "common/formatsettings.h"
#include "common/variant.h"

#include <gtest/gtest.h>

using namespace r206;

TEST(FloatText, WritesAsTheFrameworkDoes)
{
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so "0,3" shows that the last digits are
    // rounded away.
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0.0, "0"},         {0.5, "0,5"},    {-1.25, "-1,25"},     {3.0, "3"}, {1234567.125, "1234567,125"},
        {0.1 + 0.2, "0,3"}, {1e20, "1E+20"}, {-2.5e-7, "-2,5E-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatToText(c.in), c.out) << c.in;
}

TEST(FloatText, ReadsTheLocalesForm)
{
    EXPECT_EQ(textToFloat("12,5"), 12.5);
    EXPECT_EQ(textToFloat(" -3 "), -3.0);
    EXPECT_EQ(textToFloat("+1e3"), 1000.0);
    EXPECT_EQ(textToFloat(",5"), 0.5);
    // The point is not skipped as a thousand separator, which would turn 12.5 into 125.
    EXPECT_FALSE(textToFloat("12.5"));
    EXPECT_FALSE(textToFloat(""));
    EXPECT_FALSE(textToFloat("abc"));
    EXPECT_FALSE(textToFloat("1e"));
}

TEST(Variant, NullReadsAsEmptyZeroAndDayZero)
{
    const Variant v;
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.toString(), "");
    EXPECT_EQ(v.toDouble(), 0.0);
    EXPECT_EQ(v.toInt(), 0);
    EXPECT_EQ(v.toDateTime().days(), 0.0);
}

TEST(Variant, Conversions)
{
    EXPECT_EQ(Variant(42).toString(), "42");
    // Halves round away from zero; rounding to even would give 2 and -2.
    EXPECT_EQ(Variant(2.5).toInt(), 3);
    EXPECT_EQ(Variant(-2.5).toInt(), -3);
    EXPECT_EQ(Variant("7").toInt(), 7);
    EXPECT_EQ(Variant("7,5").toDouble(), 7.5);
    EXPECT_EQ(Variant(*DateTime::fromDate(2026, 1, 2)).toString(), "02/01/2026");
    EXPECT_EQ(Variant("02/01/2026").toDateTime().days(), DateTime::fromDate(2026, 1, 2)->days());
    EXPECT_THROW(Variant("x").toDouble(), ConversionError);
    // A number is rounded, but text must already be whole.
    EXPECT_THROW(Variant("7,5").toInt(), ConversionError);
    // 1e30 is far beyond a 64-bit integer and must throw.
    EXPECT_THROW(Variant(1e30).toInt(), ConversionError);
}
