/*
 * Checks DateTime, which counts days from 30 December 1899 with the time as a fraction of a day,
 * and its conversions from and to calendar parts and text. Dates that do not exist and text of
 * another form give an empty result instead of an error.
 */
#include "common/datetime.h"
#include "common/formatsettings.h"

#include <gtest/gtest.h>

using namespace r206;

TEST(DateTime, DayZeroIsThirtiethOfDecember1899)
{
    EXPECT_EQ(DateTime::fromDate(1899, 12, 30)->days(), 0.0);
    // 31 December 1899 is day 1, so the new year starts at 2. Earlier dates count down below zero.
    EXPECT_EQ(DateTime::fromDate(1900, 1, 1)->days(), 2.0);
    EXPECT_EQ(DateTime::fromDate(2026, 12, 15)->days(), 46371.0);
    EXPECT_EQ(DateTime::fromDate(1899, 12, 29)->days(), -1.0);
}

TEST(DateTime, PartsRoundTrip)
{
    struct Case {
        DateParts in;
    };
    const Case cases[] = {
        {{2000, 2, 29, 23, 59, 59, 0}}, {{1970, 1, 1, 0, 0, 0, 0}},   {{2026, 12, 15, 12, 30, 0, 0}},
        {{1899, 12, 30, 6, 0, 0, 0}},   {{9999, 12, 31, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        const auto dt = DateTime::fromParts(c.in);
        ASSERT_TRUE(dt);
        // 23:59:59 is 86399/86400 of a day, which has no exact binary form; the second must
        // survive that rounding.
        const DateParts p = dt->parts();
        EXPECT_EQ(p.year, c.in.year);
        EXPECT_EQ(p.month, c.in.month);
        EXPECT_EQ(p.day, c.in.day);
        EXPECT_EQ(p.hour, c.in.hour);
        EXPECT_EQ(p.minute, c.in.minute);
        EXPECT_EQ(p.second, c.in.second);
    }
}

TEST(DateTime, RejectsImpossibleDates)
{
    EXPECT_FALSE(DateTime::fromDate(2023, 2, 29));
    EXPECT_FALSE(DateTime::fromDate(2024, 13, 1));
    EXPECT_FALSE(DateTime::fromDate(2024, 4, 31));
    EXPECT_TRUE(DateTime::fromDate(2024, 2, 29));
}

TEST(DateTime, ThreeHoursIsAnEighthOfADay)
{
    const auto a = DateTime::fromParts({2026, 1, 1, 9, 0, 0, 0});
    const auto b = DateTime::fromParts({2026, 1, 1, 12, 0, 0, 0});
    EXPECT_NEAR(b->days() - a->days(), 0.125, 1e-12);
}

TEST(DateTime, TextForms)
{
    const auto noon = *DateTime::fromParts({2026, 3, 4, 12, 5, 6, 0});
    EXPECT_EQ(isoText(noon), "2026-03-04 12:05:06");
    EXPECT_EQ(dateTimeToText(noon), "04/03/2026 12:05:06");
    // A value without a time of day is written as the date alone.
    EXPECT_EQ(dateTimeToText(noon.date()), "04/03/2026");
    EXPECT_EQ(textToDateTime("04/03/2026")->days(), noon.date().days());
    EXPECT_EQ(textToDateTime("4/3/2026 12:05:06")->days(), noon.days());
    EXPECT_FALSE(textToDateTime("31/02/2026"));
    // Text is read as day/month/year, with or without leading zeros, so what isoText writes is not
    // accepted here.
    EXPECT_FALSE(textToDateTime("2026-03-04"));
    // Tuesday being 3 means that the count starts with Sunday as 1.
    EXPECT_EQ(DateTime::fromDate(2026, 12, 15)->dayOfWeek(), 3); // a Tuesday
}
