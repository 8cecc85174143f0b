#pragma once
// The engine's Oracle test tables run on both engines (tests/oradb/fidelity_*.cpp, compiled a
// second time with R206_TEST_ON_SERVER): the cases that answer differently on the PostgreSQL
// server on purpose, each with the server's answer and the reason. A listed case that starts
// to agree fails, so the list stays true.

#include <string_view>
#include <utility>

namespace r206::oradb::test {

struct ServerDifference {
    const char* sql;
    const char* embedded; // the embedded engine's answer (rows as the fixture renders them, or the error)
    const char* server;   // the server's
    const char* why;
};

inline constexpr ServerDifference kServerDifferences[] = {
    // A statement the Oracle parser refuses as not its syntax is sent to the server as its
    // own statement (the driver's and the tools' statements are the server's SQL), so its
    // error is the server's.
    {"WITH w AS (SELECT 1 n FROM DUAL) DELETE FROM employees", "ORA-00928: missing SELECT keyword",
     "ORA-00942: relation \"employees\" does not exist",
     "not Oracle's syntax: sent to the server as its own statement, whose error it is"},
    {"SELECT * FROM employees NATURAL JOIN departments ON 1 = 1", "ORA-00933: SQL command not properly ended",
     "ORA-00900: syntax error at or near \"ON\"",
     "not Oracle's syntax: sent to the server as its own statement, whose error it is"},
};

/// Tests that do not run on the server, and why.
inline constexpr std::pair<const char*, const char*> kServerSkips[] = {
    {"SpelledAndOrdinalDateElements",
     "the spelled date elements (SP, SPTH, YEAR) and the case of TH follow the server's to_char, which has "
     "neither: not yet in the support schema"},
};

inline const ServerDifference* serverDifference(std::string_view sql)
{
    for (const auto& d : kServerDifferences)
        if (*d.sql && sql == d.sql)
            return &d;
    return nullptr;
}

inline const char* serverSkips(std::string_view test)
{
    for (const auto& [name, why] : kServerSkips)
        if (*name && test == name)
            return why;
    return nullptr;
}

} // namespace r206::oradb::test
