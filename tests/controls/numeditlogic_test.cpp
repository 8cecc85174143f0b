/*
 * Checks what a numeric edit field does with typed keys, and how its text turns into a number and
 * back. The key tests write text, caret and selection as one marked string, run a key through a
 * fresh NumEditLogic and compare the outcome in the same notation. The text tests call the numtext
 * functions or the display text directly. Both groups depend on the shared current FormatSettings,
 * which a fixture sets to Brazilian separators and puts back afterwards; the range test at the end
 * needs none.
 */
#include "controls/numeditlogic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

using namespace r206;
using State = NumEditLogic::State;

namespace {

// Text with its caret and selection written inline: "12|3" is the caret after "12",
// "1[23]" the selection of "23" (caret at its start), a text without marks has the caret at 0.
State st(std::string_view marked)
{
    // Marks are not copied into the text, so a position is the number of characters kept so far:
    // "1[23]" starts the selection at 1, ends it at 3 and gets length 2.
    State s;
    int selEnd = -1;
    for (const char c : marked) {
        if (c == '|' || c == '[')
            s.selStart = static_cast<int>(s.text.size());
        else if (c == ']')
            selEnd = static_cast<int>(s.text.size());
        else
            s.text += c;
    }
    if (selEnd >= 0)
        s.selLength = selEnd - s.selStart;
    return s;
}

std::string marked(const State& s)
{
    std::string out = s.text;
    if (s.selLength > 0) {
        // The closing mark goes in first; inserting "[" before it would shift the end position by
        // one.
        out.insert(static_cast<std::size_t>(s.selStart + s.selLength), "]");
        out.insert(static_cast<std::size_t>(s.selStart), "[");
    } else {
        out.insert(static_cast<std::size_t>(s.selStart), "|");
    }
    return out;
}

class BrazilianSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // current() hands out a shared object, so its old value is kept and restored in TearDown;
        // otherwise one test's separators would leak into the next.
        saved = FormatSettings::current();
        FormatSettings::current() = FormatSettings::brazilian();
    }
    void TearDown() override { FormatSettings::current() = saved; }
    FormatSettings saved;
};

using NumEditKeys = BrazilianSettings;
using NumEditText = BrazilianSettings;

constexpr char BS = NumEditLogic::Backspace;
constexpr char CtrlC = NumEditLogic::CopyKey;
constexpr char CtrlV = NumEditLogic::PasteKey;
constexpr char CtrlX = NumEditLogic::CutKey;

} // namespace

TEST_F(NumEditKeys, TableOfTypedKeys)
{
    struct Case {
        const char* rule;
        int decimals;
        const char* before;
        char key;
        const char* clipboard;
        const char* after;
        // True when the key is refused. Unchanged text alone doesn't mean a beep: "-" on a zero
        // and a copy are both silent.
        bool beep;
    };
    // A separator typed in "1|23456" with 2 decimals first cuts the tail to "23" and then goes in,
    // giving "1,|23". A digit typed among full decimals pushes out the last one: 9 in "12,|34"
    // gives "12,9|3". At the very end there is nothing behind the caret to give up, so the digit
    // is refused. A selection makes its own room, and the last decimal stays: "12,[3]4" gives
    // "12,9|4".
    const Case cases[] = {
        // Filter: digits, separators, "-", Backspace and the clipboard keys pass; the rest beeps.
        {"digit", 2, "12|", '5', "", "125|", false},
        {"digit replaces selection", 2, "1[23]", '9', "", "19|", false},
        {"letter", 2, "12|", 'a', "", "12|", true},
        {"blank", 2, "12|", ' ', "", "12|", true},
        {"plus", 2, "12|", '+', "", "12|", true},
        {"exponent", 2, "12|", 'e', "", "12|", true},
        {"other control char", 2, "12|", '\x01', "", "12|", true},
        {"point becomes comma", 2, "|", '.', "", ",|", false},
        {"comma", 2, "|", ',', "", ",|", false},
        {"no decimals: comma", 0, "12|", ',', "", "12|", true},
        {"no decimals: point", 0, "12|", '.', "", "12|", true},
        {"no decimals: digit", 0, "12|", '3', "", "123|", false},
        {"backspace", 2, "12|", BS, "", "1|", false},
        {"backspace selection", 2, "[12]", BS, "", "|", false},
        {"copy", 2, "[12]", CtrlC, "", "[12]", false},
        {"cut", 2, "1[2]3", CtrlX, "", "1|3", false},
        {"paste", 2, "12|", CtrlV, "3,4", "123,4|", false},
        // Nothing can be typed in front of the minus sign.
        {"before minus: digit", 2, "|-5,00", '3', "", "|-5,00", true},
        {"before minus: backspace", 2, "|-5,00", BS, "", "|-5,00", true},
        {"before minus: paste", 2, "|-5,00", CtrlV, "7", "|-5,00", true},
        {"before minus: minus", 2, "|-5,00", '-', "", "|5,00", false},
        {"negative, all selected", 2, "[-5,00]", '3', "", "3|", false},
        {"after minus", 2, "-|5,00", '3', "", "-3|5,00", false},
        {"lone minus is zero", 2, "|-", '3', "", "3|-", false},
        // "-" replaces an all-selected (or empty) text, otherwise toggles the sign.
        {"minus in empty text", 2, "|", '-', "", "-|", false},
        {"minus over all text", 2, "[12,34]", '-', "", "-|", false},
        {"make negative", 2, "12|3", '-', "", "-12|3", false},
        {"make negative, caret at 0", 2, "|12", '-', "", "-|12", false},
        {"make positive", 2, "-12|3", '-', "", "12|3", false},
        {"make positive, caret at end", 2, "-5,00|", '-', "", "5,00|", false},
        {"partial selection toggles", 2, "1[2]3", '-', "", "-1|23", false},
        {"zero keeps its text", 2, "0,0|0", '-', "", "0,0|0", false},
        {"minus zero keeps its text", 2, "-0,0|0", '-', "", "-0,0|0", false},
        // Decimal separator.
        {"separator jumps to existing", 2, "1|2,34", ',', "", "12,|34", false},
        {"separator at end jumps back", 2, "12,34|", '.', "", "12,|34", false},
        {"separator, partial selection", 2, "[12],34", ',', "", "12,|34", false},
        {"separator over all text", 2, "[12,34]", ',', "", ",|", false},
        {"separator appended", 2, "12|", ',', "", "12,|", false},
        {"separator, short tail kept", 2, "1|2", ',', "", "1,|2", false},
        {"separator cuts the tail", 2, "1|23456", ',', "", "1,|23", false},
        {"separator cuts, 3 decimals", 3, "1|23456", '.', "", "1,|234", false},
        {"separator cuts over selection", 2, "1[23]456", ',', "", "1,|23", false},
        {"separator, exact tail", 2, "1|23", ',', "", "1,|23", false},
        // Decimals limit.
        {"full decimals, caret at end", 2, "12,34|", '5', "", "12,34|", true},
        {"full decimals, after separator", 2, "12,|34", '9', "", "12,9|3", false},
        {"full decimals, middle", 2, "12,3|4", '9', "", "12,39|", false},
        {"full decimals, selection", 2, "12,[3]4", '9', "", "12,9|4", false},
        {"integer part of full decimals", 2, "1|2,34", '9', "", "19|2,34", false},
        {"decimals not full", 2, "12,3|", '4', "", "12,34|", false},
        {"3 decimals full", 3, "1,234|", '5', "", "1,234|", true},
        {"full decimals, paste at end", 2, "12,34|", CtrlV, "5", "12,34|", true},
        {"full decimals, paste in middle", 2, "12,3|4", CtrlV, "7", "12,37|", false},
        {"full decimals, backspace at end", 2, "12,34|", BS, "", "12,3|", false},
        // Backspace, copy and cut add nothing, so they leave the last decimal alone.
        {"full decimals, backspace in middle", 2, "12,3|4", BS, "", "12,|4", false},
        {"full decimals, copy", 2, "12,3|4", CtrlC, "", "12,3|4", false},
        {"full decimals, cut", 2, "12,3|4", CtrlX, "", "12,3|4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        NumEditLogic logic;
        logic.SetDecimals(static_cast<std::uint8_t>(c.decimals));
        const auto typed = logic.type(st(c.before), c.key, c.clipboard);
        EXPECT_EQ(marked(typed.state), c.after);
        EXPECT_EQ(typed.beep, c.beep);
    }
}

// keyPress does only part of a keystroke: the state it returns already holds the edits made by the
// rules, and the key it returns is what remains to be applied. A key of 0 means nothing remains,
// because the rules did the work (a toggled sign) or because the key was refused.
TEST_F(NumEditKeys, KeyGoingOnIsTheMappedKeyAndCancelledKeysAreZero)
{
    NumEditLogic logic;
    EXPECT_EQ(logic.keyPress(st("12|"), '.').key, ',');
    EXPECT_EQ(logic.keyPress(st("12|"), '7').key, '7');
    EXPECT_EQ(logic.keyPress(st("12|"), CtrlC).key, CtrlC);
    EXPECT_EQ(logic.keyPress(st("12|"), '-').key, 0);    // toggled
    EXPECT_EQ(logic.keyPress(st("[12]"), '-').key, '-'); // replaces
    EXPECT_EQ(logic.keyPress(st("12|"), 'x').key, 0);
    // The rules' own edits come back as the state the key then applies to.
    const auto cut = logic.keyPress(st("1|23456"), ',');
    EXPECT_EQ(marked(cut.state), "1|23");
    EXPECT_EQ(cut.key, ',');
}

TEST_F(NumEditKeys, FollowsTheCurrentSeparators)
{
    FormatSettings::current().decimalSeparator = '.';
    FormatSettings::current().thousandSeparator = ',';
    NumEditLogic logic;
    EXPECT_EQ(marked(logic.type(st("12|"), ',').state), "12.|");
    EXPECT_EQ(marked(logic.type(st("1|2.34"), '.').state), "12.|34");
    // Two decimals are the limit here without a call to SetDecimals, and they are counted from the
    // new separator, so the 5 changes nothing.
    EXPECT_EQ(marked(logic.type(st("12.34|"), '5').state), "12.34|");
}

// Characters that don't fit are skipped, not reported: "1e3" loses its letter and reads as 13, and
// "12,3,4" keeps only its first comma. A minus counts only in front of the digits, so "5-" is 5,
// and a second one doesn't cancel the first, so "--5" is -5.
TEST_F(NumEditText, Parse)
{
    struct Case {
        const char* text;
        long double value;
    };
    const Case cases[] = {
        {"", 0},
        {"-", 0},
        {"12,3,4", 12.34L},
        {"1-2", 12},
        {"-0,50", -0.5L},
        {"-5,00", -5},
        {"1.234,50", 1234.5L},
        {"abc", 0},
        {"-abc", 0},
        {" 12 ", 12},
        {",5", 0.5L},
        {"-,5", -0.5L},
        {"007", 7},
        {"--5", -5},
        {"5-", 5},
        {"1e3", 13},
        {"12,", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compared without a tolerance: 12.34 has no exact binary form, so the parser must arrive
        // at the same long double as the compiler does for the literal.
        EXPECT_EQ(numtext::parse(c.text), c.value);
    }
    // -0.0 compares equal to 0, so the table can't tell them apart and the sign bit is checked
    // here.
    EXPECT_FALSE(std::signbit(numtext::parse("-")));
    // Too large for a long double: the result stops at the largest finite value. The next line
    // goes the other way, where a value too small to represent becomes zero.
    EXPECT_EQ(numtext::parse(std::string(6000, '9')), LDBL_MAX);
    EXPECT_EQ(numtext::parse("0," + std::string(6000, '0') + "1"), 0.0L);
}

TEST_F(NumEditText, FixedAndSeparatedNotation)
{
    struct Case {
        long double value;
        unsigned decimals;
        const char* fixed;
        const char* separated;
    };
    // Halves round away from zero: 0.125 gives 0,13, and -0.5 without decimals gives -1. A carry
    // can lengthen the number, as with 999.995, and a value that rounds to zero loses its minus
    // sign. Digits after the 18th significant one are written as zeros, so 123456789012345678901
    // ends in 679000.
    const Case cases[] = {
        {1234.5L, 2, "1234,50", "1.234,50"},
        {-0.5L, 2, "-0,50", "-0,50"},
        {0, 2, "0,00", "0,00"},
        {-0.001L, 2, "0,00", "0,00"},
        {0.125L, 2, "0,13", "0,13"},
        {0.005L, 2, "0,01", "0,01"},
        {-0.005L, 2, "-0,01", "-0,01"},
        {0.004L, 2, "0,00", "0,00"},
        {999.995L, 2, "1000,00", "1.000,00"},
        {0.5L, 0, "1", "1"},
        {-0.5L, 0, "-1", "-1"},
        {1234567, 0, "1234567", "1.234.567"},
        {-1234567.891L, 2, "-1234567,89", "-1.234.567,89"},
        {12.3456L, 3, "12,346", "12,346"},
        {100, 2, "100,00", "100,00"},
        {100000, 1, "100000,0", "100.000,0"},
        {123456789012345678901.0L, 2, "123456789012345679000,00", "123.456.789.012.345.679.000,00"},
        {0.123456789012345678912L, 20, "0,12345678901234567900", "0,12345678901234567900"},
        {std::numeric_limits<long double>::quiet_NaN(), 2, "0,00", "0,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixed);
        EXPECT_EQ(numtext::fixed(c.value, c.decimals), c.fixed);
        EXPECT_EQ(numtext::separated(c.value, c.decimals), c.separated);
    }
}

TEST_F(NumEditText, FixedNotationReadsBack)
{
    // None of these values needs more than two decimals, so writing them loses nothing and exact
    // equality can be expected.
    for (const long double v : {0.0L, 1234.5L, -0.5L, 1e15L, -987654321.25L, 1e30L}) {
        SCOPED_TRACE(static_cast<double>(v));
        EXPECT_EQ(numtext::parse(numtext::fixed(v, 2)), v);
        EXPECT_EQ(numtext::parse(numtext::separated(v, 2)), v);
    }
    // Infinity is written as plain digits, and 0 decimals leave out the separator, so the search
    // for a non-digit must find nothing.
    const std::string huge = numtext::fixed(std::numeric_limits<long double>::infinity(), 0);
    EXPECT_EQ(huge.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(numtext::parse(huge), LDBL_MAX);
    EXPECT_EQ(numtext::parse(numtext::fixed(-std::numeric_limits<long double>::infinity(), 0)), -LDBL_MAX);
}

TEST_F(NumEditText, OtherLocaleSeparators)
{
    FormatSettings us;
    us.decimalSeparator = '.';
    us.thousandSeparator = ',';
    EXPECT_EQ(numtext::fixed(1234.5L, 2, us), "1234.50");
    EXPECT_EQ(numtext::separated(1234.5L, 2, us), "1,234.50");
    EXPECT_EQ(numtext::parse("1,234.5", us), 1234.5L);
    EXPECT_EQ(numtext::parse("12.3.4", us), 12.34L);
}

TEST_F(NumEditText, MultiByteThousandsSeparators)
{
    // French and Russian-style grouping: a narrow no-break space (U+202F) or a no-break space
    // (U+00A0) between the groups, a comma for decimals.
    for (const char* space : {"\u202F", "\u00A0"}) {
        FormatSettings fr;
        fr.decimalSeparator = ',';
        // In UTF-8 this separator takes several bytes, three for U+202F and two for U+00A0, so
        // code that handles it as a single char would break the text.
        fr.thousandSeparator = space;
        const std::string shown = numtext::separated(1234567.5L, 2, fr);
        EXPECT_EQ(shown, std::string("1") + space + "234" + space + "567,50");
        EXPECT_EQ(numtext::parse(shown, fr), 1234567.5L) << "the display reads back as the value";
        EXPECT_EQ(numtext::fixed(1234567.5L, 2, fr), "1234567,50");
    }
}

// The text is read as a number and written again with the set decimals, so leftovers of typing
// disappear: "1-2" reads as 12 and shows as 12,00, and "1234,5" without decimals rounds up to
// 1.235.
TEST_F(NumEditText, UnfocusedDisplay)
{
    struct Case {
        const char* text;
        int decimals;
        bool showSeparator;
        const char* shown;
    };
    const Case cases[] = {
        {"1234,50", 2, true, "1.234,50"},
        {"1234,50", 2, false, "1234,50"},
        {"-0,50", 2, true, "-0,50"},
        {"", 2, true, "0,00"},
        {"-", 2, true, "0,00"},
        {"12,3,4", 2, true, "12,34"},
        {"1-2", 2, true, "12,00"},
        {"1234,5", 0, true, "1.235"},
        {"9999999", 3, true, "9.999.999,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NumEditLogic logic;
        logic.SetDecimals(static_cast<std::uint8_t>(c.decimals));
        EXPECT_EQ(logic.displayText(c.text, c.showSeparator), c.shown);
    }
}

// Both bounds at 0 mean no range, so even 1e20 passes. Once one of them differs from 0 both count,
// the zero included: with -5..0 the value 0.01 is out. The bounds themselves are in range.
TEST(NumEditRange, BoundsCheckedOnlyWhenSet)
{
    struct Case {
        long double min, max, value;
        bool ok;
    };
    const Case cases[] = {
        {0, 0, 1e20L, true},  {0, 0, -5, true},  {1, 10, 11, false},    {1, 10, 1, true},   {1, 10, 10, true},
        {1, 10, 0.5L, false}, {-5, 0, -3, true}, {-5, 0, 0.01L, false}, {0, 10, -1, false}, {0, 10, 0, true},
    };
    for (const auto& c : cases) {
        NumEditLogic logic;
        logic.SetMinValue(c.min);
        logic.SetMaxValue(c.max);
        EXPECT_EQ(logic.inRange(c.value), c.ok)
            << static_cast<double>(c.min) << ".." << static_cast<double>(c.max) << " " << static_cast<double>(c.value);
    }
}
