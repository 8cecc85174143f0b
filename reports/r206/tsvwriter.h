#pragma once
// The data set's rows as a tab-separated file, the way `r206 sql` prints a query: a header
// line of the column names, then one line per row; NULL as nothing, TAB, CR and LF in texts
// written \t, \r and \n, numbers as Oracle writes them by default, dates as
// YYYY-MM-DD HH24:MI:SS.

#include "dbaccess/query.h"

#include <ostream>
#include <string>

namespace r206::reports {

/// Writes every row of an open query from its first row; returns the number of rows.
std::size_t writeTsv(db::Query& query, std::ostream& out);

/// Writes the file under a temporary name in the same folder and renames it when complete;
/// throws r206::Error (nothing left behind) when it cannot be written.
std::size_t writeTsvFile(db::Query& query, const std::string& path);

} // namespace r206::reports
