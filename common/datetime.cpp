/*
 * Turns calendar parts into a day count held in a double and back again. The two
 * anonymous-namespace functions do the calendar arithmetic on whole days; fromParts checks the
 * ranges and adds the time of day as a fraction, and parts() undoes that. The other members and
 * isoText go through these two, so they share one rounding to the millisecond and one sign rule
 * for dates before day 0.
 */
#include "datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace r206 {

namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25569;
constexpr double kMsPerDay = 86400000.0;

// Howard Hinnant's civil-calendar algorithms (days relative to 1970-01-01).
std::int64_t daysFromCivil(int y, int m, int d)
{
    // January and February count as the end of the previous year, so that a leap day falls last
    // and needs no special case.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March. 1900-03-01 gives doy 0, yoe 300 and doe 109572, and
    // the function returns 61.
    const unsigned doy = (153 * static_cast<unsigned>(m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + kUnixEpochDay;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    // Undoes the shift made at the end of daysFromCivil; the two offsets must change together.
    z += 719468 - kUnixEpochDay;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year, since the computed year starts in March.
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

} // namespace

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // 1900 gives 28 days for February and 2000 gives 29, by the century rule in isLeapYear.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<DateTime> DateTime::fromParts(const DateParts& p)
{
    // The month is checked before the day, because the day's limit depends on it.
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month)
        || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59
        || p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    // Whole days plus milliseconds over a day: 06:00 on day 2 is 2.25, and 06:00 on day -1 is
    // -1.25.
    const double day = static_cast<double>(daysFromCivil(p.year, p.month, p.day));
    const double ms = ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond;
    // Before day 0 the fraction counts away from zero, as the framework's encoding does.
    return DateTime(day >= 0 ? day + ms / kMsPerDay : day - ms / kMsPerDay);
}

std::optional<DateTime> DateTime::fromDate(int year, int month, int day)
{
    return fromParts(DateParts{year, month, day, 0, 0, 0, 0});
}

DateTime DateTime::now()
{
    const auto tp = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    // tm counts years from 1900 and months from 0.
    return *fromParts(DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec, static_cast<int>(ms)});
}

DateParts DateTime::parts() const
{
    // Round to the millisecond first so that 0.9999999 days reads as the next midnight.
    const double totalMs = std::round(std::fabs(days_) * kMsPerDay);
    const double wholeDays = std::floor(totalMs / kMsPerDay);
    std::int64_t day = static_cast<std::int64_t>(wholeDays);
    if (days_ < 0)
        day = -day;
    // The sign was dropped above, so -1.25 leaves 21600000 ms, which is 06:00 on day -1.
    auto msOfDay = static_cast<std::int64_t>(totalMs - wholeDays * kMsPerDay);
    DateParts p;
    civilFromDays(day, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(msOfDay % 1000);
    msOfDay /= 1000;
    p.second = static_cast<int>(msOfDay % 60);
    msOfDay /= 60;
    p.minute = static_cast<int>(msOfDay % 60);
    p.hour = static_cast<int>(msOfDay / 60);
    return p;
}

// Rebuilds the day from parts() instead of truncating days_, so a value that rounds up to midnight
// gives the later day.
DateTime DateTime::date() const
{
    const DateParts p = parts();
    return *fromDate(p.year, p.month, p.day);
}

bool DateTime::hasTime() const
{
    const DateParts p = parts();
    return p.hour != 0 || p.minute != 0 || p.second != 0 || p.millisecond != 0;
}

int DateTime::dayOfWeek() const
{
    // 30/12/1899 was a Saturday.
    const auto day = static_cast<std::int64_t>(std::floor(date().days()));
    // Adding 7 keeps the remainder of a negative day from going below zero, and 6 places day 0 on
    // Saturday: day 0 gives 7, day 1 gives 1, day -1 gives 6.
    return static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
}

std::string isoText(DateTime value)
{
    const DateParts p = value.parts();
    char buf[32];
    // Milliseconds are cut off here, not rounded into the seconds.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return buf;
}

} // namespace r206
