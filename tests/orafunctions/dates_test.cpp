// Dates: TO_CHAR and TO_DATE format models, TRUNC, ROUND and month arithmetic.

#include "oradb/functions/oracle_functions.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace r206::oradb::fn {
namespace {

using test::codeOf;
using test::oracleError;

// Pins date formatting, parsing and rounding to literal expected texts, mostly through tables of
// cases run in a loop. Dates are built from calendar parts, which must form a real date because
// the result is dereferenced unchecked. Parsing also needs a session, whose clock is fixed so that
// fields absent from the text come out the same on any day. Results are compared as ISO text, and
// failures as the Oracle message or just its ORA code. A round trip ties the two directions
// together, and the last tests cover the ends of the calendar.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *DateTime::fromParts({y, mo, d, h, mi, s, 0});
}

// The clock captures the date by value, so the session stays valid after the argument is gone and
// gives the same moment on each call.
SessionState sessionAt(DateTime now)
{
    SessionState session;
    session.clock = [now] { return now; };
    return session;
}

std::string iso(DateTime d)
{
    return isoText(d);
}

TEST(DateToText, FormatsEveryElement)
{
    // The numbers follow from this moment: DDD is 31 + 29 + 5 = 065, SSSSS is 14 * 3600 + 7 * 60 +
    // 9 = 50829, and D is 3 because Sunday counts as 1. Month and day names are padded to nine
    // characters, the longest name's length, and RM to four. FM switches that padding off and a
    // second FM switches it on again, which is why only the month keeps its blanks in the mixed
    // model.
    const DateTime d = at(2024, 3, 5, 14, 7, 9); // a Tuesday
    const struct {
        const char* model;
        const char* expected;
    } cases[] = {
        {"DD/MM/YYYY", "05/03/2024"},
        {"DD/MM/RRRR", "05/03/2024"},
        {"YYYY-MM-DD HH24:MI:SS", "2024-03-05 14:07:09"},
        {"HH:MI:SS AM", "02:07:09 PM"},
        {"HH12:MI a.m.", "02:07 p.m."},
        {"DD-MON-RR", "05-MAR-24"},
        {"DD-Mon-YY", "05-Mar-24"},
        {"mon", "mar"},
        {"MONTH", "MARCH    "},
        {"Month YYYY", "March     2024"},
        {"FMMonth YYYY", "March 2024"},
        {"FMDD/MM/YYYY", "5/3/2024"},
        {"DAY", "TUESDAY  "},
        {"FMDay, DD \"de\" fmMonth", "Tuesday, 5 de March    "},
        {"Dy", "Tue"},
        {"D", "3"},
        {"DDD", "065"},
        {"J", "2460375"},
        {"Q", "1"},
        {"WW", "10"},
        {"IW", "10"},
        {"W", "1"},
        {"CC", "21"},
        {"YYY YY Y", "024 24 4"},
        {"Y,YYY", "2,024"},
        {"SSSSS", "50829"},
        {"RM", "III "},
        {"IYYY", "2024"},
        {"AD", "AD"},
        {"\"Dia\" DD", "Dia 05"},
        {"DD.MM.YYYY;HH24", "05.03.2024;14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateToText(d, c.model), c.expected) << c.model;

    // Midnight is hour 12 on the twelve-hour clock, not 0.
    EXPECT_EQ(dateToText(at(2024, 3, 5), "HH:MI AM"), "12:00 AM");
    EXPECT_EQ(dateToText(at(1899, 12, 30), "DD/MM/YYYY"), "30/12/1899");
    // YYYY pads year 999 to four digits; FM takes the zero away from the second copy only.
    EXPECT_EQ(dateToText(at(999, 1, 1), "YYYY FMYYYY"), "0999 999");
    // 1 January 2021 is a Friday, so its ISO week is still week 53 of 2020, and IYYY must differ
    // from the calendar year.
    EXPECT_EQ(dateToText(at(2021, 1, 1), "IYYY-IW"), "2020-53");
}

// A model fails as a whole even when it begins with a valid element: YYYYX and HH25 leave a
// remainder that is no element, and an unclosed quote is refused too. FF is refused because a date
// has no fractional seconds.
TEST(DateToText, RejectsUnknownElements)
{
    for (const char* model : {"DD/XX", "YYYYX", "\"open", "HH25", "FF"})
        EXPECT_EQ(codeOf(oracleError([&] { dateToText(at(2024, 1, 1), model); })), "ORA-01821") << model;
}

TEST(TextToDate, ReadsByTheFormat)
{
    // Nine o'clock is chosen so that a time leaking in from the clock would show. Only the year
    // and month are borrowed: "10:30" gives 2024-03-01 10:30:00, with day 1 and no trace of 09:00,
    // and "2020" alone gives 1 March 2020.
    const SessionState session = sessionAt(at(2024, 3, 5, 9, 0, 0));
    const struct {
        const char* text;
        const char* model;
        const char* expected;
    } cases[] = {
        {"05/03/2024", "DD/MM/YYYY", "2024-03-05 00:00:00"},
        {"5/3/2024", "DD/MM/YYYY", "2024-03-05 00:00:00"},
        {"05-03-2024", "DD/MM/YYYY", "2024-03-05 00:00:00"},
        {"05032024", "DDMMYYYY", "2024-03-05 00:00:00"},
        {"05032024", "DD/MM/YYYY", "2024-03-05 00:00:00"},
        {" 05/03/2024 ", "DD/MM/YYYY", "2024-03-05 00:00:00"},
        {"05-MAR-24", "DD-MON-RR", "2024-03-05 00:00:00"},
        {"05-mar-1999", "DD-MON-RR", "1999-03-05 00:00:00"},
        {"05-March-24", "DD-MON-RR", "2024-03-05 00:00:00"},
        {"05-MAR-24", "DD-MM-RR", "2024-03-05 00:00:00"},
        {"5 august 2020", "DD MONTH YYYY", "2020-08-05 00:00:00"},
        {"Tue 05/03/2024", "DY DD/MM/YYYY", "2024-03-05 00:00:00"},
        {"2024-03-05 14:07:09", "YYYY-MM-DD HH24:MI:SS", "2024-03-05 14:07:09"},
        {"02:07:09 PM 05/03/2024", "HH:MI:SS AM DD/MM/YYYY", "2024-03-05 14:07:09"},
        {"12:30 a.m. 05/03/2024", "HH12:MI A.M. DD/MM/YYYY", "2024-03-05 00:30:00"},
        {"05/03/2024", "DD/MM/YYYY HH24:MI:SS", "2024-03-05 00:00:00"},
        {"05/03/2024 10", "DD/MM/YYYY HH24:MI", "2024-03-05 10:00:00"},
        {"10:30", "HH24:MI", "2024-03-01 10:30:00"},
        {"2020", "YYYY", "2020-03-01 00:00:00"},
        {"065 2024", "DDD YYYY", "2024-03-05 00:00:00"},
        {"2460375", "J", "2024-03-05 00:00:00"},
        {"50829 05/03/2024", "SSSSS DD/MM/YYYY", "2024-03-05 14:07:09"},
        {"Dia 05/03/2024", "\"Dia\" DD/MM/YYYY", "2024-03-05 00:00:00"},
        {"05/III/2024", "DD/RM/YYYY", "2024-03-05 00:00:00"},
        {"29/02/2024", "DD/MM/YYYY", "2024-02-29 00:00:00"},
        {"05/03/24", "DD/MM/YYYY", "0024-03-05 00:00:00"},
        {"05/03/2024", "DD/MM/YY", "2024-03-05 00:00:00"},
        {"05/03/2024", "DD/MM/RRRR", "2024-03-05 00:00:00"},
        {"05/03/24", "DD/MM/RRRR", "2024-03-05 00:00:00"},
    };
    // The table also fixes how lenient reading is: separators may differ or be absent, a month
    // name is accepted where MM stands, and trailing time elements may have no text. The year is
    // not corrected under YYYY, so "24" is the year 24, while RRRR makes it 2024.
    for (const auto& c : cases)
        EXPECT_EQ(iso(textToDate(c.text, c.model, session)), c.expected) << c.text << " '" << c.model << "'";
}

// RR picks the century from both two-digit years. In 2024, 49 stays in this century (2049) and 50
// goes back to 1950; in 2060, 50 stays (2050) and 49 moves on to 2149. YY, YYY and Y just keep the
// leading digits of the current year, so 99 is 2099, 999 is 2999 and 7 is 2027. Four digits under
// RR are taken as written.
TEST(TextToDate, TwoDigitYearsFollowTheCenturyRules)
{
    const struct {
        // Year the session clock is set to, the other input of the century rule.
        int currentYear;
        const char* text;
        const char* model;
        int expectedYear;
    } cases[] = {
        {2024, "49", "RR", 2049}, {2024, "50", "RR", 1950},   {2024, "99", "RR", 1999},   {2024, "00", "RR", 2000},
        {2060, "49", "RR", 2149}, {2060, "50", "RR", 2050},   {2060, "99", "RR", 2099},   {1990, "10", "RR", 2010},
        {1990, "60", "RR", 1960}, {2024, "99", "YY", 2099},   {2024, "49", "RRRR", 2049}, {2024, "1949", "RR", 1949},
        {2024, "7", "Y", 2027},   {2024, "999", "YYY", 2999},
    };
    for (const auto& c : cases) {
        const SessionState session = sessionAt(at(c.currentYear, 6, 15));
        EXPECT_EQ(textToDate(c.text, c.model, session).parts().year, c.expectedYear)
            << c.currentYear << " " << c.text << " " << c.model;
    }
}

// Which error is raised matters as much as that one is. Day 32 is out of range for any month
// (ORA-01847), while 30 February is in range but absent from that month (ORA-01839). With both day
// and year zero, the day is reported. YYYY with RRRR counts as the same element twice, and Q can
// be written but not read.
TEST(TextToDate, RaisesOraclesErrors)
{
    const SessionState session = sessionAt(at(2024, 3, 5));
    const struct {
        const char* text;
        const char* model;
        const char* error;
    } cases[] = {
        {"2024-03-05", "DD-MON-RR", "ORA-01861: literal does not match format string"},
        {"05/03/2024", "\"Dia \"DD/MM/YYYY", "ORA-01861: literal does not match format string"},
        {"05/13/2024", "DD/MM/YYYY", "ORA-01843: not a valid month"},
        {"05-XYZ-24", "DD-MON-RR", "ORA-01843: not a valid month"},
        {"32/01/2024", "DD/MM/YYYY", "ORA-01847: day of month must be between 1 and last day of month"},
        {"00/01/2024", "DD/MM/YYYY", "ORA-01847: day of month must be between 1 and last day of month"},
        {"30/02/2024", "DD/MM/YYYY", "ORA-01839: date not valid for month specified"},
        {"29/02/2023", "DD/MM/YYYY", "ORA-01839: date not valid for month specified"},
        {"05/03/2024 10", "DD/MM/YYYY", "ORA-01830: date format picture ends before converting entire input string"},
        {"05/03/2024x", "DD/MM/YYYY", "ORA-01830: date format picture ends before converting entire input string"},
        {"05/03", "DD/MM/YYYY", "ORA-01840: input value not long enough for date format"},
        {"ab/03/2024", "DD/MM/YYYY", "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"25:00", "HH24:MI", "ORA-01850: hour must be between 0 and 23"},
        {"13:00", "HH:MI", "ORA-01849: hour must be between 1 and 12"},
        {"10:60", "HH24:MI", "ORA-01851: minutes must be between 0 and 59"},
        {"10:00:61", "HH24:MI:SS", "ORA-01852: seconds must be between 0 and 59"},
        {"10:00 XM", "HH:MI AM", "ORA-01855: AM/A.M. or PM/P.M. required"},
        {"00/01/0000", "DD/MM/YYYY", "ORA-01847: day of month must be between 1 and last day of month"},
        {"01/01/0000", "DD/MM/YYYY", "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"367 2024", "DDD YYYY", "ORA-01848: day of year must be between 1 and 365 (366 for leap year)"},
        {"2024 2024", "YYYY RRRR", "ORA-01810: format code appears twice"},
        {"1 2024", "Q YYYY", "ORA-01820: format code cannot appear in date input format"},
        {"Xyz 05/03/2024", "DY DD/MM/YYYY", "ORA-01846: not a valid day of the week"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oracleError([&] { textToDate(c.text, c.model, session); }), c.error)
            << c.text << " '" << c.model << "'";
}

TEST(TextToDate, RoundTripsWithToChar)
{
    const SessionState session = sessionAt(at(2024, 3, 5));
    for (const char* model : {"DD-MON-RR", "DD/MM/YYYY HH24:MI:SS", "FMDD Month YYYY HH:MI AM", "J SSSSS"}) {
        const DateTime d = at(2031, 11, 30, 23, 59, 58);
        // Comparing with a std::string compares the characters; two plain char pointers would
        // compare addresses.
        const std::string text = dateToText(model == std::string("DD-MON-RR") ? at(2031, 11, 30) : d, model);
        const DateTime back = textToDate(text, model, session);
        // Texts are compared, not dates, because some models lose part of the moment: HH:MI AM
        // drops the 58 seconds, so the date read back is earlier than the one written. RR restores
        // 31 as 2031 only because the clock says 2024.
        EXPECT_EQ(dateToText(back, model), text) << model;
    }
}

TEST(DateArithmetic, TruncAndRound)
{
    // Rounding goes up from the middle of the unit. At 14:07 the day is past noon, so DD gives 6
    // March. W counts weeks from the weekday of the 1st, a Friday: the date lies over four days
    // into that week, more than half, so it rounds to 8 March. DAY starts on Sunday 3 March, under
    // three days back, and rounds down. WW equals IW here because 2024 began on a Monday.
    const DateTime d = at(2024, 3, 5, 14, 7, 9);
    const struct {
        const char* unit;
        const char* trunc;
        const char* round;
    } cases[] = {
        {"DD", "2024-03-05 00:00:00", "2024-03-06 00:00:00"},   {"J", "2024-03-05 00:00:00", "2024-03-06 00:00:00"},
        {"MM", "2024-03-01 00:00:00", "2024-03-01 00:00:00"},   {"mon", "2024-03-01 00:00:00", "2024-03-01 00:00:00"},
        {"YYYY", "2024-01-01 00:00:00", "2024-01-01 00:00:00"}, {"YEAR", "2024-01-01 00:00:00", "2024-01-01 00:00:00"},
        {"Q", "2024-01-01 00:00:00", "2024-04-01 00:00:00"},    {"HH24", "2024-03-05 14:00:00", "2024-03-05 14:00:00"},
        {"MI", "2024-03-05 14:07:00", "2024-03-05 14:07:00"},   {"DAY", "2024-03-03 00:00:00", "2024-03-03 00:00:00"},
        {"IW", "2024-03-04 00:00:00", "2024-03-04 00:00:00"},   {"WW", "2024-03-04 00:00:00", "2024-03-04 00:00:00"},
        {"W", "2024-03-01 00:00:00", "2024-03-08 00:00:00"},    {"CC", "2001-01-01 00:00:00", "2001-01-01 00:00:00"},
        {"IYYY", "2024-01-01 00:00:00", "2024-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso(truncDate(d, c.unit)), c.trunc) << "TRUNC " << c.unit;
        EXPECT_EQ(iso(roundDate(d, c.unit)), c.round) << "ROUND " << c.unit;
    }
    // Without a unit the cut is to the day.
    EXPECT_EQ(iso(truncDate(d)), "2024-03-05 00:00:00");
    // These sit on the turning points themselves: 1 July for a year, the 16th for a month and
    // minute 30 for an hour already round up.
    EXPECT_EQ(iso(roundDate(at(2024, 7, 1), "YYYY")), "2025-01-01 00:00:00");
    EXPECT_EQ(iso(roundDate(at(2024, 3, 16), "MM")), "2024-04-01 00:00:00");
    EXPECT_EQ(iso(roundDate(at(2024, 3, 5, 14, 30), "HH")), "2024-03-05 15:00:00");
    EXPECT_EQ(codeOf(oracleError([&] { truncDate(d, "XX"); })), "ORA-01821");
    // DD and MM are each valid units, but a unit must be a single element.
    EXPECT_EQ(codeOf(oracleError([&] { truncDate(d, "DD-MM"); })), "ORA-01821");
}

TEST(DateArithmetic, Months)
{
    // A day the target month lacks becomes its last day, and a last day stays a last day: 29
    // February plus one month is 31 March, not 29 March.
    EXPECT_EQ(iso(addMonths(at(2024, 1, 31), 1)), "2024-02-29 00:00:00");
    EXPECT_EQ(iso(addMonths(at(2024, 2, 29), 1)), "2024-03-31 00:00:00");
    EXPECT_EQ(iso(addMonths(at(2024, 3, 15, 10, 30), -3)), "2023-12-15 10:30:00");
    EXPECT_EQ(iso(addMonths(at(2024, 3, 15), 12)), "2025-03-15 00:00:00");
    EXPECT_EQ(codeOf(oracleError([] { addMonths(at(9999, 12, 1), 1); })), "ORA-01841");

    // Equal day numbers, or two month ends such as 31 March and 29 February, give whole months.
    // Otherwise the day difference is divided by 31 whatever the month's length, so one day is
    // 1/31.
    EXPECT_DOUBLE_EQ(monthsBetween(at(2024, 3, 31), at(2024, 2, 29)), 1.0);
    EXPECT_DOUBLE_EQ(monthsBetween(at(2024, 3, 15), at(2024, 2, 15)), 1.0);
    EXPECT_DOUBLE_EQ(monthsBetween(at(2024, 2, 15), at(2024, 3, 15)), -1.0);
    EXPECT_DOUBLE_EQ(monthsBetween(at(2024, 3, 16), at(2024, 3, 15)), 1.0 / 31.0);

    EXPECT_EQ(iso(lastDay(at(2023, 2, 10, 8))), "2023-02-28 08:00:00");
    EXPECT_EQ(iso(lastDay(at(2024, 2, 10))), "2024-02-29 00:00:00");
}

TEST(DateArithmetic, RejectsDayCountsOutsideTheCalendar)
{
    // Neither 1e300 nor NaN can be converted to an integer day, which would be undefined in C++,
    // and NaN compares false with every bound. The range must therefore be checked on the double,
    // in a form that NaN fails.
    for (const double days : {-700000.0, 3e6, 1e300, std::nan("")}) {
        const DateTime d(days);
        EXPECT_EQ(codeOf(oracleError([&] { dateToText(d, "DD/MM/YYYY"); })), "ORA-01841") << days;
        EXPECT_EQ(codeOf(oracleError([&] { truncDate(d, "IYYY"); })), "ORA-01841") << days;
        EXPECT_EQ(codeOf(oracleError([&] { lastDay(d); })), "ORA-01841") << days;
    }
    // The first and last days of the range still work. 1 January of year 1 is a Monday, so its ISO
    // year is 1 as well and does not fall into year 0.
    EXPECT_EQ(dateToText(at(1, 1, 1), "YYYY-MM-DD IYYY"), "0001-01-01 0001");
    EXPECT_EQ(dateToText(at(9999, 12, 31, 23, 59, 59), "YYYY-MM-DD HH24:MI:SS"), "9999-12-31 23:59:59");
}

TEST(DateArithmetic, SysdateDropsTheMilliseconds)
{
    // With 750 milliseconds, rounding would give second 10; the expected 9 shows that the fraction
    // is cut off.
    const SessionState session = sessionAt(*DateTime::fromParts({2024, 3, 5, 14, 7, 9, 750}));
    EXPECT_EQ(sysdate(session), at(2024, 3, 5, 14, 7, 9));
}

} // namespace
} // namespace r206::oradb::fn
