#pragma once
// Splitting an SQL script into statements, the way a DBA's console reads one: a statement
// ends with ";" at the end of a line; a PL/SQL block (beginning with BEGIN or DECLARE) ends
// with a line holding only "/".

#include "common/variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace r206::dbapi {

/// The statements of a script, each without its closing ";" (a block keeps its "END;").
/// Text after the last terminator is a statement too. Throws Error for a block that never
/// ends with "/".
std::vector<std::string> splitScript(std::string_view script);

/// True for a statement that returns rows (SELECT or WITH, also behind comments and "(").
bool returnsRows(std::string_view statement);

/// One value as the console prints it: NULL as nothing, text with TAB, CR and LF escaped,
/// numbers as Oracle writes them by default, dates as YYYY-MM-DD HH24:MI:SS.
std::string consoleText(const Variant& value);

} // namespace r206::dbapi
