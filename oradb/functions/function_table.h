#pragma once
// The Oracle functions of the embedded database, one row each. The translator reads a row
// for a function's name, arity, argument kinds and result kind; the registration with SQLite
// reads it for the SQL function and its implementation. Adding a plain function is one row
// (in sqlite_functions.cpp, next to the implementations) and its implementation.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct sqlite3_context;
struct sqlite3_value;

namespace r206::oradb::fn {

/// The kind of an argument or result. An argument of a kind is converted to it as Oracle
/// converts implicitly; Any takes the value as it is.
enum class Kind : std::uint8_t { Any, Number, Text, Date, Bool };

/// How the translator writes a call of the function.
enum class Rule : std::uint8_t {
    Call,      ///< sqlName(arguments converted to their kinds), of the result kind
    Own,       ///< a rule of the translator's own for this name (NVL, DECODE, TO_CHAR, …)
    Aggregate, ///< an aggregate: COUNT, SUM, AVG, MIN, MAX
    Internal,  ///< not callable from SQL: written by the translator's rules only
};

struct FunctionRow {
    std::string_view oracleName; ///< as called in Oracle SQL; empty for Internal rows
    std::string_view sqlName;    ///< the SQLite function; empty when the rule writes SQL of its own
    int minArgs = 0;
    int maxArgs = 0;            ///< -1: any number from minArgs
    std::array<Kind, 4> args{}; ///< the kind of each argument, the last given one repeating
                                ///< (Any after the first is "not given")
    Kind result = Kind::Any;    ///< Any: the rule decides
    Rule rule = Rule::Call;
    std::uint16_t tooFewCode = 909; ///< ORA code for too few arguments (938 for lists)
    void (*scalar)(sqlite3_context*, int, sqlite3_value**) = nullptr; ///< registered when set
    void (*step)(sqlite3_context*, int, sqlite3_value**) = nullptr;   ///< aggregate step
    void (*final)(sqlite3_context*) = nullptr;                        ///< aggregate end
    bool deterministic = true;

    /// The kind of argument i (the last given kind repeats).
    constexpr Kind arg(std::size_t i) const
    {
        std::size_t last = 0;
        for (std::size_t k = 0; k < args.size(); ++k)
            if (args[k] != Kind::Any || k == 0)
                last = k;
        return args[i < last ? i : last];
    }
};

/// Every row: the functions Oracle SQL may call and the ones the translations call.
std::span<const FunctionRow> functionTable();

/// The row of an Oracle function by its name (in capitals); nullptr when there is none.
const FunctionRow* findOracleFunction(std::string_view oracleName);

/// The functions the translations call besides the Oracle ones (implemented with the table).
void checkLength(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void singleRowStep(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void singleRowFinal(sqlite3_context* ctx);
void sortKey(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void decodeMatch(sqlite3_context* ctx, int argc, sqlite3_value** argv);

} // namespace r206::oradb::fn
