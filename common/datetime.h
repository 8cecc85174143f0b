#pragma once
// Date-times as the whole system counts them: days since 30/12/1899 (day 0), with the
// time of day as the fraction. Differences are in days (0.125 = three hours).

#include <cstdint>
#include <optional>
#include <string>

namespace r206 {

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : days_(days) {}

    constexpr double days() const { return days_; }

    /// Builds a date-time from calendar parts; nullopt when a part is out of range.
    static std::optional<DateTime> fromParts(const DateParts& parts);
    static std::optional<DateTime> fromDate(int year, int month, int day);
    /// The local clock.
    static DateTime now();

    DateParts parts() const;
    DateTime date() const; ///< the same day at midnight
    bool hasTime() const;  ///< false at exactly midnight
    int dayOfWeek() const; ///< 1 = Sunday … 7 = Saturday

    friend constexpr bool operator==(DateTime a, DateTime b) { return a.days_ == b.days_; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.days_ <=> b.days_; }

private:
    double days_ = 0.0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

/// "YYYY-MM-DD HH24:MI:SS", the form the console tools print.
std::string isoText(DateTime value);

} // namespace r206
