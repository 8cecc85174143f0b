// The locale the tests run under is really there; numbers in files never follow the process
// locale; the process locale is put back as it was found; the user's time format comes from
// the user's locale.

#include "common/clocale.h"
#include "common/formatsettings.h"
#include "tests/support/localeguard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace r206;
using r206::localetest::ProcessLocaleGuard;

namespace {

std::string printed(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// The test presets run everything under LC_ALL=pt_BR.UTF-8. When that locale is missing the
// C library quietly falls back to "C" and every locale test would pass for the wrong reason:
// this one fails instead.
TEST(TestLocale, TheLocaleThePresetAsksForIsReallyInForce)
{
    const char* asked = std::getenv("LC_ALL");
    ASSERT_TRUE(asked && *asked) << "LC_ALL is not set: run the tests through a preset (ctest --preset release)";
    const ProcessLocale saved = ProcessLocale::current();
    const char* got = std::setlocale(LC_ALL, "");
    const std::string decimal = std::localeconv()->decimal_point;
    const std::string text = printed(2.5);
    saved.restore();
    ASSERT_NE(got, nullptr) << "the locale " << asked << " is not generated on this machine (run scripts/setup.sh)";
    EXPECT_EQ(decimal, ",") << "the preset's locale " << asked << " has no decimal comma";
    EXPECT_EQ(text, "2,50");
}

TEST(CNumericScope, TheThreadFormatsAsCWhileTheProcessLocaleStays)
{
    const ProcessLocaleGuard brazilian(localetest::kBrazilianLocale);
    ASSERT_TRUE(brazilian.ok()) << brazilian.missing();
    EXPECT_EQ(printed(14.5), "14,50");
    {
        const CNumericScope c;
        EXPECT_EQ(printed(14.5), "14.50");
        {
            const CNumericScope nested;
            EXPECT_EQ(printed(-0.25), "-0.25");
        }
        EXPECT_EQ(printed(1e3), "1000.00");
        EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "pt_BR.UTF-8");
    }
    EXPECT_EQ(printed(14.5), "14,50");
}

TEST(ProcessLocale, AMixedLocaleComesBackCategoryByCategory)
{
    const ProcessLocaleGuard c("C");
    ASSERT_NE(std::setlocale(LC_NUMERIC, localetest::kBrazilianLocale), nullptr) << "pt_BR.UTF-8 is not generated";
    const ProcessLocale mixed = ProcessLocale::current();
    EXPECT_EQ(mixed.category(LC_NUMERIC), "pt_BR.UTF-8");
    EXPECT_EQ(mixed.category(LC_TIME), "C");
    // What creating a QApplication does: every category from the environment.
    std::setlocale(LC_ALL, localetest::kBrazilianLocale);
    EXPECT_NE(ProcessLocale::current(), mixed);
    mixed.restore();
    EXPECT_EQ(ProcessLocale::current(), mixed);
    EXPECT_EQ(std::string(std::setlocale(LC_TIME, nullptr)), "C");
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "C");
    EXPECT_EQ(printed(2.5), "2,50");
}

// floatToText writes what the settings say, whatever the process locale: the settings carry
// the user's separators, the process locale is the host's.
TEST(FloatToText, TheSettingsAloneChooseTheSeparatorUnderEveryProcessLocale)
{
    FormatSettings point;
    point.decimalSeparator = '.';
    const FormatSettings comma = FormatSettings::brazilian();
    struct Case {
        double value;
        const char* withPoint;
        const char* withComma;
    };
    const Case cases[] = {
        {14.5, "14.5", "14,5"},
        {-0.001, "-0.001", "-0,001"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E+15", "1E+15"},
        {1.5e-7, "1.5E-7", "1,5E-7"},
        {9007199254740993.0, "9.00719925474099E+15", "9,00719925474099E+15"},
    };
    for (const char* name : localetest::kWriterLocales) {
        const ProcessLocaleGuard locale(name);
        ASSERT_TRUE(locale.ok()) << locale.missing();
        for (const Case& c : cases) {
            EXPECT_EQ(floatToText(c.value, point), c.withPoint) << name;
            EXPECT_EQ(floatToText(c.value, comma), c.withComma) << name;
        }
    }
}

TEST(LongTimeFormat, TheCLibrarysTimeFormatsBecomeLongTimeFormats)
{
    struct Case {
        const char* format;
        const char* ampm;
        const char* expected; // nullptr: not a time format
    };
    const Case cases[] = {
        {"%H:%M:%S", "", "hh:nn:ss"},
        {"%T", "", "hh:nn:ss"},                 // pt_BR
        {"%r", "%I:%M:%S %p", "hh:nn:ss ampm"}, // en_US
        {"%l:%M:%S %p", "", "h:nn:ss ampm"},
        {"%k.%M", "", "h.nn"},
        {"%Hh%M", "", "hh\"h\"nn"}, // a letter of the locale's own stays text
        {"%OH:%OM:%OS", "", "hh:nn:ss"},
        {"%R", "", "hh:nn"},
        {"%r", "", nullptr}, // no 12-hour format to expand
        {"%d/%m/%Y", "", nullptr},
        {"%M:%S", "", nullptr}, // no hour
        {"", "", nullptr},
        {"%H:%M:%", "", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = longTimeFormatFromStrftime(c.format, c.ampm);
        if (c.expected)
            EXPECT_EQ(got.value_or("<none>"), c.expected) << c.format;
        else
            EXPECT_FALSE(got) << c.format << " -> " << *got;
    }
}

/// Sets LC_ALL in the environment for one test (what the user's session sets).
class UserLocale {
public:
    explicit UserLocale(const char* name)
    {
        if (const char* v = std::getenv("LC_ALL"))
            saved_ = v, had_ = true;
        setenv("LC_ALL", name, 1);
    }
    ~UserLocale() { had_ ? setenv("LC_ALL", saved_.c_str(), 1) : unsetenv("LC_ALL"); }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(FormatSettingsFromLocale, TheTimeFormatIsTheUsersLocales)
{
    const DateTime afternoon = *DateTime::fromParts({2026, 12, 18, 13, 5, 9, 0});
    {
        const UserLocale brazilian(localetest::kBrazilianLocale);
        const FormatSettings fs = FormatSettings::fromLocale();
        EXPECT_EQ(fs.longTimeFormat, "hh:nn:ss");
        EXPECT_EQ(fs.decimalSeparator, ',');
        EXPECT_EQ(dateTimeToText(afternoon, fs), "18/12/2026 13:05:09");
    }
    {
        const UserLocale c("C");
        const FormatSettings fs = FormatSettings::fromLocale();
        EXPECT_EQ(fs.longTimeFormat, "hh:nn:ss");
        EXPECT_EQ(fs.decimalSeparator, '.');
    }
    {
        const UserLocale english("en_US.UTF-8");
        const ProcessLocaleGuard probe("en_US.UTF-8");
        ASSERT_TRUE(probe.ok()) << probe.missing();
        const FormatSettings fs = FormatSettings::fromLocale();
        EXPECT_EQ(fs.longTimeFormat, "hh:nn:ss ampm");
        EXPECT_EQ(dateTimeToText(afternoon, fs), "18/12/2026 01:05:09 PM");
        EXPECT_EQ(dateTimeToText(*DateTime::fromParts({2026, 12, 18, 0, 0, 1, 0}), fs), "18/12/2026 12:00:01 AM");
        EXPECT_EQ(fs.shortDateFormat, "dd/mm/yyyy") << "the module's own short date, whatever the locale";
    }
}

TEST(FormatSettingsFromLocale, ReadingTheUsersLocaleNeverSwitchesTheProcessLocale)
{
    const ProcessLocaleGuard c("C");
    const UserLocale brazilian(localetest::kBrazilianLocale);
    const ProcessLocale before = ProcessLocale::current();
    const FormatSettings fs = FormatSettings::fromLocale();
    EXPECT_EQ(fs.decimalSeparator, ',');
    EXPECT_EQ(ProcessLocale::current(), before);
    EXPECT_EQ(printed(2.5), "2.50");
}

} // namespace
