#pragma once
// The user's number and date settings, one object for the whole process. The short date
// format is the module's "dd/mm/yyyy"; separators come from the user's locale and tests pin
// the Brazilian ones (decimal ",", thousands ".").

#include "datetime.h"

#include <optional>
#include <string>
#include <string_view>

namespace r206 {

struct FormatSettings {
    char decimalSeparator = ',';
    char thousandSeparator = '.';
    std::string shortDateFormat = "dd/mm/yyyy";
    std::string longTimeFormat = "hh:nn:ss";

    /// The process-wide settings.
    static FormatSettings& current();
    /// Settings read from the environment's locale (LC_NUMERIC), short date "dd/mm/yyyy".
    static FormatSettings fromLocale();
    /// The Brazilian settings the tests pin.
    static FormatSettings brazilian();
};

/// The framework's FloatToStr: up to 15 significant digits, no thousands separators,
/// exponent form only for very large or small magnitudes.
std::string floatToText(double value, const FormatSettings& fs = FormatSettings::current());
/// The framework's StrToFloat: optional sign, digits, the decimal separator, exponent;
/// surrounding blanks allowed; nullopt when the text is not a number.
std::optional<double> textToFloat(std::string_view text, const FormatSettings& fs = FormatSettings::current());
/// Date (and time when not midnight) in the short date and long time formats.
std::string dateTimeToText(DateTime value, const FormatSettings& fs = FormatSettings::current());
/// Parses "dd/mm/yyyy" (two-digit years in a 50-year window around now), optionally
/// followed by "hh:nn[:ss]"; nullopt when the text is not a date.
std::optional<DateTime> textToDateTime(std::string_view text, const FormatSettings& fs = FormatSettings::current());

} // namespace r206
