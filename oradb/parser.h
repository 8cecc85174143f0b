#pragma once
// Lexer and parser of the Oracle SQL and PL/SQL statements the engine runs. Every input it
// cannot read raises DatabaseError with an Oracle code (ORA-00900, ORA-00933, ORA-00936,
// ORA-06550 for blocks, …).

#include "oradb/ast.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace r206::oradb {

/// How deeply a statement may nest (parentheses, calls, CASE, subqueries, operator, join and
/// set-operator chains); deeper statements are refused with ORA-03095 or ORA-01778.
inline constexpr int kStatementNestingLimit = 200;

/// The most columns a table or a query's select list may have; more: ORA-01792.
inline constexpr std::size_t kMaxColumns = 1000;

enum class TokenKind { End, Identifier, QuotedIdentifier, Number, String, Bind, Symbol };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // identifiers upper-cased; quoted ones as written; strings unescaped
    std::string raw;  // as written in the statement
    std::size_t begin = 0, end = 0;
};

/// Splits a statement into tokens; comments (and hints) are dropped.
std::vector<Token> tokenize(std::string_view sql);

/// Parses one statement (a trailing ';' is allowed after SQL, required after END of a block).
ast::StatementP parseStatement(std::string_view sql);

} // namespace r206::oradb
