/*
 * Checks the text DisplayFormatter makes of numbers, dates and field values. Two table-driven
 * suites run format strings through formatFloat and formatDateTime with the Brazilian settings.
 * The plain tests after them cover what a table row cannot show: one formatter serving many calls,
 * the choice format makes by the kind of value it is given, and other separators. Tests that need
 * another separator change the FormatSettings first and build the formatter from them afterwards.
 */
#include "reportengine/displayformat.h"

#include <gtest/gtest.h>

using r206::DateTime;
using r206::FormatSettings;
using r206::Variant;
using r206::report::DisplayFormatter;

namespace {

struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTest, BrazilianSeparators)
{
    const DisplayFormatter f(FormatSettings::brazilian());
    const auto& c = GetParam();
    EXPECT_EQ(f.formatFloat(c.format, c.value), c.expected) << "format " << c.format << " value " << c.value;
}

// Halves round away from zero on the decimal value: 2.5 gives 3, -2.5 gives -3, and 2.675 gives
// 2,68 although the nearest double lies just below it. The sign and the section follow the rounded
// number, so -0.004 loses its minus and 0.001 with two decimals lands in the 'zero' section. A
// carry may open a new group, as 999.9996 does. Where the commas stand does not matter, they only
// switch on grouping by threes; without one, 1e15 is written unbroken.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFloatTest,
    ::testing::Values(FloatCase{"#,##0.000", 1234.5, "1.234,500"}, FloatCase{"#,##0.000", 0, "0,000"},
                      FloatCase{"#,##0.000", -1234567.8915, "-1.234.567,892"}, FloatCase{"#,##0.000", 0.0005, "0,001"},
                      FloatCase{"#,##0.000", 999.9996, "1.000,000"},
                      FloatCase{"##,###,##0.00", 12345678.9, "12.345.678,90"}, FloatCase{"##,###,##0.00", 0.5, "0,50"},
                      FloatCase{"#,##0.00", 2.675, "2,68"}, FloatCase{"#,##0.00", -0.004, "0,00"},
                      FloatCase{"0", 2.5, "3"}, FloatCase{"0", -2.5, "-3"}, FloatCase{"0", 1234567, "1234567"},
                      FloatCase{"#.##", 0.5, ",5"}, FloatCase{"0.##", 5, "5"}, FloatCase{"000", 7, "007"},
                      FloatCase{"#,##0.00;(#,##0.00)", -1500, "(1.500,00)"},
                      FloatCase{"0.00;-0.00;'zero'", 0.001, "zero"}, FloatCase{"'R$ '#,##0.00", 1234.5, "R$ 1.234,50"},
                      FloatCase{"0.00E+00", 12345, "1,23E+04"}, FloatCase{"", 1.5, "1,5"},
                      FloatCase{"0.000", 1e15, "1000000000000000,000"}));

struct DateCase {
    const char* format;
    const char* expected;
};

class FormatDateTimeTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(FormatDateTimeTest, Tokens)
{
    const DisplayFormatter f(FormatSettings::brazilian());
    // Wednesday, 14:07:09.045. The one-digit day, month, minute and second show whether a token
    // pads with a zero.
    auto dt = DateTime::fromParts({2025, 3, 5, 14, 7, 9, 45});
    ASSERT_TRUE(dt);
    EXPECT_EQ(f.formatDateTime(GetParam().format, *dt), GetParam().expected) << GetParam().format;
}

// The token m depends on its place: a month in dd/mm/yyyy, but minutes right after hours, so hh:mm
// gives 14:07 and not 14:03. With am/pm in the format, h counts to twelve. An empty format writes
// the same as c.
INSTANTIATE_TEST_SUITE_P(Cases, FormatDateTimeTest,
                         ::testing::Values(DateCase{"DD/MM/YYYY", "05/03/2025"}, DateCase{"dd/mm/yyyy", "05/03/2025"},
                                           DateCase{"d/m/yy", "5/3/25"},
                                           DateCase{"dd/mm/yyyy hh:nn:ss", "05/03/2025 14:07:09"},
                                           DateCase{"hh:mm", "14:07"}, DateCase{"h:nn am/pm", "2:07 pm"},
                                           DateCase{"dddd, d 'de' mmmm", "quarta-feira, 5 de março"},
                                           DateCase{"ddd mmm", "qua mar"}, DateCase{"zzz", "045"},
                                           DateCase{"c", "05/03/2025 14:07:09"}, DateCase{"ddddd", "05/03/2025"},
                                           DateCase{"", "05/03/2025 14:07:09"}));

// A formatter keeps the formats it read and the dates it wrote: used for many values and
// formats in turn (more dates than it keeps), it writes what a fresh formatter writes.
TEST(DisplayFormat, OneFormatterWritesWhatFreshOnesWrite)
{
    const char* const dateFormats[] = {"DD/MM/YYYY", "dd/mm/yyyy hh:nn:ss", "h:nn am/pm", "dddd, d 'de' mmmm", "c", ""};
    const char* const numberFormats[] = {"#,##0.000", "0", "0.00;(0.00);zero", "#,##0.00;-#,##0.00", ""};
    const DisplayFormatter kept(FormatSettings::brazilian());
    for (int round = 0; round < 2; ++round) {
        for (int day = 0; day < 12; ++day) {
            // Steps of a day and a quarter change the date and the time of day together: step 1 is
            // 06:00 on the 6th, step 4 is midnight again on the 10th. The second round asks for
            // the same dates once more.
            const DateTime dt(DateTime::fromDate(2025, 3, 5)->days() + day * 1.25);
            for (const char* format : dateFormats)
                EXPECT_EQ(kept.formatDateTime(format, dt),
                          DisplayFormatter(FormatSettings::brazilian()).formatDateTime(format, dt))
                    << format << " day " << day;
            // Runs from -7407.4068 to 6172.839 and is exactly 0 at day 6, so the negative, zero
            // and positive sections are each used.
            const double value = (day - 6) * 1234.5678;
            for (const char* format : numberFormats)
                EXPECT_EQ(kept.formatFloat(format, value),
                          DisplayFormatter(FormatSettings::brazilian()).formatFloat(format, value))
                    << format << " " << value;
        }
    }
    // Copied only after much use, so a copy taken from a formatter with kept state must still
    // write correctly.
    const DisplayFormatter copy = kept;
    EXPECT_EQ(copy.formatDateTime("DD/MM/YYYY", *DateTime::fromDate(2025, 3, 5)), "05/03/2025");
}

TEST(DisplayFormat, FieldValues)
{
    const DisplayFormatter f(FormatSettings::brazilian());
    const DateTime midnight = *DateTime::fromDate(2025, 3, 5);
    EXPECT_EQ(f.format(Variant(), "#,##0.000"), "");
    EXPECT_EQ(f.format(Variant(12.5), "#,##0.000"), "12,500");
    EXPECT_EQ(f.format(Variant(1234), "#,##0.000"), "1.234,000");
    EXPECT_EQ(f.format(Variant(midnight), "DD/MM/YYYY"), "05/03/2025");
    // A date without a format: the short date, with the time only when it is not midnight.
    EXPECT_EQ(f.format(Variant(midnight), ""), "05/03/2025");
    EXPECT_EQ(f.format(Variant(DateTime(midnight.days() + 0.5)), ""), "05/03/2025 12:00:00");
    // A text field ignores a number format.
    EXPECT_EQ(f.format(Variant("ABC-1"), "#,##0.000"), "ABC-1");
    EXPECT_EQ(f.format(Variant(2.5), ""), "2,5");
}

TEST(DisplayFormat, OtherSeparators)
{
    FormatSettings us = FormatSettings::brazilian();
    us.decimalSeparator = '.';
    us.thousandSeparator = ',';
    const DisplayFormatter f(us);
    EXPECT_EQ(f.formatFloat("#,##0.000", 1234.5), "1,234.500");
}

TEST(DisplayFormat, MultiByteThousandsSeparator)
{
    FormatSettings fr = FormatSettings::brazilian();
    // U+202F takes three bytes in UTF-8, so the separator has to go in whole and cannot be handled
    // as a single char.
    fr.thousandSeparator = "\u202F";
    const DisplayFormatter f(fr);
    EXPECT_EQ(f.formatFloat("#,##0.000", 1234567.5), "1\u202F234\u202F567,500");
    EXPECT_EQ(f.formatFloat("#,##0", -1234), "-1\u202F234");
}

} // namespace
