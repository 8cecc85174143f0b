// The user's number settings, read from the locale.

#include "common/formatsettings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

using namespace r206;

namespace {

/// Sets LC_ALL for one test and puts the old value back.
class Locale {
public:
    // This changes only the environment. The C library's current locale stays as it is until
    // someone calls setlocale. LC_ALL is used because it outranks LANG and the single LC_
    // variables.
    explicit Locale(const char* name)
    {
        if (const char* v = std::getenv("LC_ALL"))
            saved_ = v, had_ = true;
        setenv("LC_ALL", name, 1);
    }
    ~Locale() { had_ ? setenv("LC_ALL", saved_.c_str(), 1) : unsetenv("LC_ALL"); }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(FormatSettingsFromLocale, ThePosixLocaleGroupsWithACommaAndPointsDecimals)
{
    const Locale c("C");
    const FormatSettings fs = FormatSettings::fromLocale();
    EXPECT_EQ(fs.decimalSeparator, '.');
    EXPECT_EQ(fs.thousandSeparator, ",") << "no grouping in the locale: the other of the two marks";
    EXPECT_EQ(fs.shortDateFormat, "dd/mm/yyyy");
    // The thousand separator is part of the settings but is not written: the text is 1234.5 and
    // not 1,234.5.
    EXPECT_EQ(floatToText(1234.5, fs), "1234.5");
}

TEST(FormatSettingsFromLocale, ALocaleTheSystemLacksKeepsTheBrazilianSettings)
{
    const Locale missing("xx_NOWHERE.UTF-8");
    const FormatSettings fs = FormatSettings::fromLocale();
    // An unknown locale must not end up as the C locale, which would give a decimal point.
    EXPECT_EQ(fs.decimalSeparator, ',');
    EXPECT_EQ(fs.thousandSeparator, ".");
}

TEST(FormatSettingsFromLocale, ReadingTheLocaleLeavesTheProcessLocaleAsItWas)
{
    const Locale c("C");
    // The name is copied into a string because a later setlocale call may overwrite the buffer it
    // returned.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    FormatSettings::fromLocale();
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
}

} // namespace
