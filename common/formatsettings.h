#pragma once
// The user's number and date settings, one object for the whole process. The short date
// format is the module's "dd/mm/yyyy"; separators (LC_NUMERIC) and the long time format
// (LC_TIME) come from the user's locale and tests pin the Brazilian ones (decimal ",",
// thousands ".", "hh:nn:ss"). These are for what the user reads; file formats never use them
// (common/clocale.h).

#include "datetime.h"

#include <optional>
#include <string>
#include <string_view>

namespace r206 {

struct FormatSettings {
    char decimalSeparator = ',';
    /// UTF-8: several bytes for the narrow or no-break spaces some locales group digits with.
    std::string thousandSeparator = ".";
    std::string shortDateFormat = "dd/mm/yyyy";
    std::string longTimeFormat = "hh:nn:ss";

    /// The process-wide settings.
    static FormatSettings& current();
    /// Settings read from the environment's locale (LC_NUMERIC, LC_TIME) through a locale
    /// object of their own, never by switching the process locale; short date "dd/mm/yyyy".
    /// The thousands separator is taken whole (U+202F, U+00A0 …); a decimal separator that is
    /// not one byte, which no number text of the host could carry, falls back to ",". A
    /// locale the system lacks keeps the Brazilian settings.
    static FormatSettings fromLocale();
    /// The Brazilian settings the tests pin.
    static FormatSettings brazilian();
};

/// The long time format (h, hh, n, nn, s, ss, ampm and quoted text) for a C library time
/// format (nl_langinfo T_FMT; "%r" expands `ampmFormat`, T_FMT_AMPM); nullopt for a format
/// that is not a time of day ("%H:%M:%S" -> "hh:nn:ss", "%I:%M:%S %p" -> "hh:nn:ss ampm").
std::optional<std::string> longTimeFormatFromStrftime(std::string_view format, std::string_view ampmFormat = {});

/// The framework's FloatToStr: up to 15 significant digits, no thousands separators,
/// exponent form only for very large or small magnitudes.
std::string floatToText(double value, const FormatSettings& fs = FormatSettings::current());
/// The framework's StrToFloat: optional sign, digits, the decimal separator, exponent;
/// surrounding blanks allowed; nullopt when the text is not a number.
std::optional<double> textToFloat(std::string_view text, const FormatSettings& fs = FormatSettings::current());
/// Date (and time when not midnight) in the short date and the settings' long time format.
std::string dateTimeToText(DateTime value, const FormatSettings& fs = FormatSettings::current());
/// Parses "dd/mm/yyyy" (two-digit years in a 50-year window around now), optionally
/// followed by "hh:nn[:ss]"; nullopt when the text is not a date.
std::optional<DateTime> textToDateTime(std::string_view text, const FormatSettings& fs = FormatSettings::current());
/// A whole date typed in the short date format, exactly "dd/mm/yyyy" (two digits, two digits,
/// four digits, a real calendar day, year 1 to 9999); nullopt for anything else, half-typed
/// text and "31/02/2025" included. What a date field and a date option accept.
std::optional<DateTime> textToShortDate(std::string_view text);

} // namespace r206
