#pragma once
// Display formats as the window framework writes them: the FormatFloat family for numbers
// ("#,##0.000", "0", "0.00;(0.00);zero") and the FormatDateTime family for dates
// ("DD/MM/YYYY", "dd/mm/yyyy hh:nn"), with the separators of a FormatSettings.

#include "common/datetime.h"
#include "common/formatsettings.h"
#include "common/variant.h"

#include <memory>
#include <string>
#include <string_view>

namespace r206::report {

/// Formats values for display. A formatter keeps the number formats it has read, so that a
/// report's thousands of fields read each format once; a copy starts with none, and one
/// formatter is used by one thread at a time.
class DisplayFormatter {
public:
    explicit DisplayFormatter(const FormatSettings& settings = FormatSettings::current()) : fs_(settings) {}
    DisplayFormatter(const DisplayFormatter& other) : fs_(other.fs_) {}
    DisplayFormatter& operator=(const DisplayFormatter& other);
    ~DisplayFormatter();

    /// FormatFloat: up to three sections (positive;negative;zero); '0' and '#' digit
    /// placeholders, '.' the decimal point, ',' anywhere in the integer part turns on the
    /// thousands separator, "E+"/"E-" the exponent, quoted text literal. An empty format
    /// gives the plain text of the number.
    std::string formatFloat(std::string_view format, double value) const;

    /// FormatDateTime: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after h), yy yyyy,
    /// h hh n nn s ss z zzz, am/pm a/p ampm, c t tt, '/' and ':' and quoted literals; letters
    /// in either case. An empty format gives "c": the short date, with the time when it is
    /// not midnight.
    std::string formatDateTime(std::string_view format, DateTime value) const;

    /// How a data-bound text prints a field: null gives ""; numbers through formatFloat and
    /// date-times through formatDateTime when a format is given; otherwise the value's own
    /// text (a date without a format is the short date, with the time when not midnight).
    std::string format(const Variant& value, std::string_view format) const;

    const FormatSettings& settings() const { return fs_; }

private:
    struct Memo;
    Memo& memo() const;
    FormatSettings fs_;
    mutable std::shared_ptr<Memo> memo_; // never shared: a copy starts without
};

} // namespace r206::report
