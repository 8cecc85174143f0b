// Text functions with character (not byte) semantics on UTF-8.

#include "oradb/functions/oracle_functions.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace r206::oradb::fn {
namespace {

using test::codeOf;
using test::oracleError;

// Calls the text functions directly, without SQLite, mostly through tables of input and expected
// output. Some functions return their result and others write to a string the caller passes in, so
// the loops and small lambdas give each such call a fresh one. Accented, Greek, Cyrillic and
// Japanese text shows that positions, widths and lengths count characters, not bytes. Errors are
// caught by oracleError and compared by code; when nothing is thrown the code is "", so the
// comparison fails.
TEST(Case, ChangesAccentedLettersToo)
{
    // The lower column is needed because case changes do not always round-trip: ς becomes Σ, which
    // goes back to σ. ß keeps its form, and × and ÷ must stay as they are although their code
    // points sit 32 apart, like those of the accented letter pairs around them.
    const struct {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"ação", "AÇÃO", "ação"},
        {"Édson Müller", "ÉDSON MÜLLER", "édson müller"},
        {"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ", "àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ"},
        {"straße ÿ", "STRAßE Ÿ", "straße ÿ"},
        {"łódź ČŠŽ ő", "ŁÓDŹ ČŠŽ Ő", "łódź čšž ő"},
        {"αβγ ς", "ΑΒΓ Σ", "αβγ σ"},
        {"привет", "ПРИВЕТ", "привет"},
        {"a×b÷c", "A×B÷C", "a×b÷c"},
        {"日本 abc", "日本 ABC", "日本 abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upper(c.text), c.upper) << c.text;
        // Lowers the upper-case column, not the original text.
        EXPECT_EQ(lower(c.upper), c.lower) << c.upper;
    }
    // Dotless ı and dotted İ each map to a plain ASCII letter, so neither comes back when the case
    // is reversed.
    EXPECT_EQ(upper("ı"), "I");
    EXPECT_EQ(lower("İ"), "i");
    // A stray byte passes through unchanged.
    EXPECT_EQ(upper(std::string("a\xC3") + "b"), std::string("A\xC3") + "B");
}

TEST(Case, Initcap)
{
    // Spaces, hyphens and apostrophes start a new word, but a digit does not: abc1def becomes
    // Abc1def.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"joão da SILVA-souza", "João Da Silva-Souza"},
        {"o'neil", "O'Neil"},
        {"ÁGUA  fria", "Água  Fria"},
        {"abc1def x2", "Abc1def X2"},
    };
    for (const auto& c : cases) {
        std::string out;
        initcap(c.text, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(Substr, CountsCharactersWithOraclesPositions)
{
    // Position 0 acts as 1, and a negative one counts from the end: -3 with length 2 in abcdef
    // starts at d and gives "de". A start before the first character gives "" rather than being
    // moved to it.
    const struct {
        const char* text;
        std::int64_t pos;
        // No value means up to the end of the text, unlike 0 or a negative length, which give "".
        std::optional<std::int64_t> len;
        const char* expected;
    } cases[] = {
        {"ação", 2, 2, "çã"},
        {"abcdef", 0, 2, "ab"},
        {"abcdef", 1, 2, "ab"},
        {"abcdef", 3, std::nullopt, "cdef"},
        {"abcdef", -2, std::nullopt, "ef"},
        {"abcdef", -3, 2, "de"},
        {"ação", -1, std::nullopt, "o"},
        {"abcdef", -10, std::nullopt, ""},
        {"abc", 5, std::nullopt, ""},
        {"abc", 1, 0, ""},
        {"abc", 1, -1, ""},
        {"abc", 2, 100, "bc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substr(c.text, c.pos, c.len), c.expected) << c.text << " " << c.pos;
    EXPECT_EQ(length("ação"), 4);
    EXPECT_EQ(length("日本"), 2);
}

TEST(Instr, FindsOccurrencesForwardsAndBackwards)
{
    const struct {
        const char* text;
        const char* sub;
        // A negative position searches backwards from that far before the end, yet the result
        // still counts from the front: -3 in abcabc starts at the second a and finds b at 2.
        // Position 0 finds nothing.
        std::int64_t pos;
        // Matches may overlap, so the second "aa" in "aaa" is at 2.
        std::int64_t occurrence;
        std::int64_t expected;
    } cases[] = {
        {"ação ação", "ç", 1, 1, 2}, {"ação ação", "ç", 1, 2, 7}, {"ação", "o", 1, 1, 4},    {"abcabc", "b", 1, 2, 5},
        {"abcabc", "b", 3, 1, 5},    {"abcabc", "b", -1, 1, 5},   {"abcabc", "b", -1, 2, 2}, {"abcabc", "b", -3, 1, 2},
        {"abcabc", "b", -1, 3, 0},   {"abc", "x", 1, 1, 0},       {"aaa", "aa", 1, 2, 2},    {"abc", "b", 0, 1, 0},
        {"abc", "b", 10, 1, 0},      {"abc", "b", -10, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(instr(c.text, c.sub, c.pos, c.occurrence), c.expected)
            << c.text << " " << c.sub << " " << c.pos << " " << c.occurrence;
    EXPECT_EQ(codeOf(oracleError([] { instr("abc", "b", 1, 0); })), "ORA-01428");
}

TEST(Pad, PadsAndCutsToCharacters)
{
    // The pad text repeats from its own start and is cut to fit: ab to width 5 with xy gives xyxab
    // on the left and abxyx on the right. Text that is too long keeps its first characters in both
    // directions.
    const struct {
        bool left;
        const char* text;
        std::int64_t width;
        const char* pad;
        const char* expected;
    } cases[] = {
        {true, "7", 3, "0", "007"},        {true, "abcdef", 3, " ", "abc"}, {false, "abcdef", 3, " ", "abc"},
        {false, "ab", 5, "xy", "abxyx"},   {true, "ab", 5, "xy", "xyxab"},  {true, "ç", 3, " ", "  ç"},
        {false, "ação", 6, "*", "ação**"}, {true, "a", 0, " ", ""},         {true, "a", -1, " ", ""},
        {true, "a", 3, "ãé", "ãéa"},
    };
    for (const auto& c : cases) {
        std::string out;
        (c.left ? lpad : rpad)(c.text, c.width, c.pad, out);
        EXPECT_EQ(out, c.expected) << c.text << " " << c.width;
    }
    std::string huge;
    // The result stops at 32767 bytes however large the width, so a huge request does not allocate
    // a gigabyte.
    lpad("a", 1'000'000'000, " ", huge);
    EXPECT_EQ(huge.size(), 32767u);
}

TEST(Trim, RemovesTheSetFromTheChosenEnds)
{
    // The two flags choose the leading and the trailing end.
    EXPECT_EQ(trim("  a b  ", " ", true, true), "a b");
    EXPECT_EQ(trim("xxaxx", "x", true, false), "axx");
    EXPECT_EQ(trim("xxaxx", "x", false, true), "xxa");
    // The second argument is a set of characters, so their order does not matter and "zyx" removes
    // "xyz".
    EXPECT_EQ(trim("abcxyz", "zyx", false, true), "abc");
    EXPECT_EQ(trim("ããbã", "ã", true, true), "b");
    EXPECT_EQ(trim("çaç", "ãç", true, false), "aç");
    EXPECT_EQ(trim("xxx", "x", true, true), "");
}

TEST(ReplaceAndTranslate, WorkOnCharacters)
{
    auto rep = [](const char* t, const char* s, const char* r) {
        std::string out;
        replace(t, s, r, out);
        return out;
    };
    EXPECT_EQ(rep("a.b.c", ".", ""), "abc");
    EXPECT_EQ(rep("aaa", "a", "bb"), "bbbbbb");
    EXPECT_EQ(rep("ação", "çã", "ca"), "acao");
    // An empty search text matches nothing and leaves the input as it is.
    EXPECT_EQ(rep("abc", "", "x"), "abc");

    auto tr = [](const char* t, const char* f, const char* to) {
        std::string out;
        translate(t, f, to, out);
        return out;
    };
    EXPECT_EQ(tr("ação", "çã", "ca"), "acao");
    // Characters pair up by position, and those without a partner are dropped: a becomes x, while
    // b and c vanish.
    EXPECT_EQ(tr("abc", "abc", "x"), "x");
    // The hyphen is the eleventh character with only ten replacements, so the digits stay and the
    // hyphens go.
    EXPECT_EQ(tr("2024-03-05", "0123456789-", "0123456789"), "20240305");
}

TEST(Like, IsCaseSensitiveWithOraclesWildcards)
{
    const struct {
        const char* text;
        const char* pattern;
        // "" means no escape character. With one set, it makes %, _ or itself literal, so a!!b
        // matches a!b.
        const char* escape;
        bool expected;
    } cases[] = {
        {"ABC", "A%", "", true},
        {"abc", "A%", "", false},
        {"abc", "%", "", true},
        {"abc", "a%c%", "", true},
        {"abc", "_", "", false},
        {"abc", "___", "", true},
        {"ação", "a_ão", "", true},
        {"ação", "a__o", "", true},
        {"ação", "a_o", "", false},
        {"mississippi", "%iss%ppi", "", true},
        {"mississippi", "%iss%ppx", "", false},
        {"a%b", "a\\%b", "\\", true},
        {"axb", "a\\%b", "\\", false},
        {"a_b", "a!_b", "!", true},
        {"a!b", "a!!b", "!", true},
        {"100%", "%!%", "!", true},
        {"abc", "abc%%", "", true},
        {"", "%", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(like(c.text, c.pattern, c.escape), c.expected) << c.text << " LIKE " << c.pattern;
    // An escape at the end of the pattern has nothing to act on; in the next case it stands before
    // an ordinary letter, which is the same error.
    EXPECT_EQ(codeOf(oracleError([] { like("abc", "a\\", "\\"); })), "ORA-01424");
    EXPECT_EQ(codeOf(oracleError([] { like("abc", "a\\bc", "\\"); })), "ORA-01424");
    // The escape may be one character at most, and two give a different code.
    EXPECT_EQ(codeOf(oracleError([] { like("abc", "abc", "ab"); })), "ORA-01425");
}

TEST(Characters, ChrAndAscii)
{
    // chr appends to its output, so the three calls build one string from characters of one, two
    // and three UTF-8 bytes.
    std::string out;
    chr(65, out);
    chr(231, out);
    chr(0x20AC, out);
    EXPECT_EQ(out, "Aç€");
    // Looks at the first character only and gives its whole code point, the reverse of chr(231).
    EXPECT_EQ(ascii("ção"), 231);
    EXPECT_EQ(ascii("A"), 65);
    EXPECT_EQ(codeOf(oracleError([] {
                  std::string o;
                  chr(-1, o);
              })),
              "ORA-01428");
}

} // namespace
} // namespace r206::oradb::fn
