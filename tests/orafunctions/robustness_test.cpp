// Arbitrary format models and inputs: every outcome is a result or an Oracle error.

#include "oradb/functions/oracle_functions.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace r206::oradb::fn {
namespace {

// Feeds random text to the date, number and string functions and accepts any result, checking only
// how a call ends. Each test seeds its own generator with a constant, so a failing input comes
// back on the next run with the same library. Text is drawn byte by byte from an alphabet, which
// can split a multibyte character. An added or removed draw changes the inputs that follow it.
std::string randomText(std::mt19937& rng, std::string_view alphabet, int maxLength)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n)
        s.push_back(alphabet[pick(rng)]);
    return s;
}

// Returning normally passes, whatever the value. DatabaseError is caught first, so that an Oracle
// error is not taken for a stray exception; it must still carry a nonzero code.
template <typename Body> void expectResultOrOracleError(Body&& body, const std::string& context)
{
    try {
        body();
    } catch (const DatabaseError& e) {
        EXPECT_NE(e.code(), 0) << context << ": " << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << context << ": " << e.what();
    }
}

TEST(Robustness, DateModelsAndInputs)
{
    std::mt19937 rng(20240305);
    SessionState session;
    session.clock = [] { return *DateTime::fromDate(2024, 3, 5); };
    const std::string_view modelAlphabet = "DMYRHSIAPJQWCFXNOTEL9 -/:.,\"";
    const std::string_view inputAlphabet = "0123456789 -/:.,AMPJANFEBDECmarçã";
    // The ends lie outside the calendar, so most draws are real dates and some must be refused.
    std::uniform_real_distribution<double> day(-700000.0, 3000000.0);
    for (int i = 0; i < 20000; ++i) {
        const std::string model = randomText(rng, modelAlphabet, 12);
        const std::string input = randomText(rng, inputAlphabet, 14);
        const DateTime d(day(rng));
        expectResultOrOracleError([&] { dateToText(d, model); }, "TO_CHAR '" + model + "'");
        expectResultOrOracleError([&] { textToDate(input, model, session); },
                                  "TO_DATE '" + input + "' '" + model + "'");
        expectResultOrOracleError([&] { truncDate(d, model); }, "TRUNC '" + model + "'");
        expectResultOrOracleError([&] { roundDate(d, model); }, "ROUND '" + model + "'");
    }
}

TEST(Robustness, NumberModelsAndInputs)
{
    std::mt19937 rng(42);
    const std::string_view modelAlphabet = "90.,DGFMSIPRBVEXL$T";
    const std::string_view inputAlphabet = "0123456789.,-+eE $<>";
    std::uniform_real_distribution<double> exponent(-60.0, 60.0);
    for (int i = 0; i < 20000; ++i) {
        const std::string model = randomText(rng, modelAlphabet, 10);
        const std::string input = randomText(rng, inputAlphabet, 12);
        // rng() gives 0 to 2^32 - 1, and subtracting 2^31 centres it on zero. The other two thirds
        // are powers of ten from 1e-60 to 1e60, with the sign following the parity of i.
        const Number n = i % 3 == 0 ? Number(static_cast<std::int64_t>(rng()) - std::int64_t{1} * (1 << 30) * 2)
                                    : Number(std::pow(10.0, exponent(rng)) * (i % 2 ? -1 : 1));
        expectResultOrOracleError(
            [&] {
                std::string out;
                // The model is parsed inside the callback, so an error from the constructor is
                // caught too.
                NumberFormat(model).format(n, out);
            },
            "TO_CHAR '" + model + "'");
        expectResultOrOracleError([&] { NumberFormat(model).parse(input); },
                                  "TO_NUMBER '" + input + "' '" + model + "'");
        expectResultOrOracleError([&] { parseNumber(input); }, "TO_NUMBER '" + input + "'");
        // Places run from -40 to 39, far past a double's digits on both sides.
        expectResultOrOracleError([&] { roundNumber(n, static_cast<int>(rng() % 80) - 40); }, "ROUND");
        expectResultOrOracleError([&] { numberToText(n); }, "TO_CHAR");
    }
}

TEST(Robustness, TextFunctions)
{
    std::mt19937 rng(7);
    // The last three bytes are the start of UTF-8 characters left unfinished, so broken text is
    // common.
    const std::string_view alphabet = "ab%_\\çã\xC3\xE2\x82";
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomText(rng, alphabet, 10);
        const std::string pattern = randomText(rng, alphabet, 6);
        const std::string other = randomText(rng, alphabet, 3);
        // From -12 to 12, which includes zero and positions beyond either end of a text of at most
        // ten bytes.
        const auto pos = static_cast<std::int64_t>(rng() % 25) - 12;
        // The escape is empty or a single byte; substr(0, 1) is valid on an empty string.
        expectResultOrOracleError([&] { like(text, pattern, other.substr(0, 1)); }, "LIKE");
        expectResultOrOracleError([&] { substr(text, pos, pos + 3); }, "SUBSTR");
        expectResultOrOracleError([&] { instr(text, other, pos, 1 + (rng() % 3)); }, "INSTR");
        expectResultOrOracleError([&] { trim(text, other.empty() ? " " : other, true, true); }, "TRIM");
        expectResultOrOracleError(
            [&] {
                std::string out;
                upper(text, out);
                initcap(text, out);
                translate(text, pattern, other, out);
                // The width runs from -4 to 20, so padding, cutting and negative widths all occur.
                lpad(text, pos + 8, other.empty() ? " " : other, out);
            },
            "case and pad");
    }
}

} // namespace
} // namespace r206::oradb::fn
