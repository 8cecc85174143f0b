#pragma once
// Oracle's error messages as the embedded database, its functions and the access layer raise
// them: one catalogue (code → message template) and the errors built from it. A "{}" in a
// template takes the next argument; one at the very end is an optional detail that may be left
// out. The templated forms check at compile time that the code
// is in the catalogue and that the arguments fill its "{}"s:
//
//     ora::raise<942>();                         // ORA-00942: table or view does not exist
//     ora::raise<904>("\"X\"");                  // ORA-00904: "X": invalid identifier
//     catch (const DatabaseError& e) { if (e.code() == 1427) … }

#include "common/errors.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace r206::ora {

/// An entry of the catalogue: a code and its message template.
struct Message {
    int code;
    std::string_view text;
};

/// ORA messages, ordered by code. 20000 stands for the application errors 20000–20999, whose
/// text is the application's.
inline constexpr Message kMessages[] = {
    {1, "unique constraint ({}) violated"},
    {54, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {60, "deadlock detected while waiting for resource"},
    {600, "internal error code, arguments: [{}], [{}]"},
    {604, "error occurred at recursive SQL level 1: {}"},
    {900, "invalid SQL statement"},
    {901, "invalid CREATE command"},
    {902, "invalid datatype"},
    {903, "invalid table name"},
    {904, "{}: invalid identifier"},
    {905, "missing keyword"},
    {906, "missing left parenthesis"},
    {907, "missing right parenthesis"},
    {908, "missing NULL keyword"},
    {909, "invalid number of arguments"},
    {911, "invalid character{}"},
    {913, "too many values"},
    {917, "missing comma"},
    {918, "column ambiguously defined"},
    {920, "invalid relational operator"},
    {922, "missing or invalid option"},
    {923, "FROM keyword not found where expected"},
    {924, "missing BY keyword"},
    {925, "missing INTO keyword"},
    {926, "missing VALUES keyword"},
    {927, "missing equal sign"},
    {928, "missing SELECT keyword"},
    {932, "inconsistent datatypes: expected {} got {}"},
    {933, "SQL command not properly ended"},
    {934, "group function is not allowed here"},
    {936, "missing expression"},
    {937, "not a single-group group function"},
    {938, "not enough arguments for function"},
    {939, "too many arguments for function"},
    {940, "invalid ALTER command"},
    {942, "table or view does not exist"},
    {947, "not enough values"},
    {950, "invalid DROP option"},
    {955, "name is already used by an existing object"},
    {957, "duplicate column name"},
    {960, "ambiguous column naming in select list"},
    {969, "missing ON keyword"},
    {971, "missing SET keyword"},
    {972, "identifier is too long"},
    {975, "date + date not allowed"},
    {979, "not a GROUP BY expression"},
    {988, "missing or invalid password(s){}"},
    {1008, "not all variables bound{}"},
    {1013, "user requested cancel of current operation"},
    {1017, "invalid username/password; logon denied"},
    {1031, "insufficient privileges"},
    {1400, "cannot insert NULL into ({})"},
    {1407, "cannot update ({}) to NULL"},
    {1416, "two tables cannot be outer-joined to each other"},
    {1424, "missing or illegal character following the escape character"},
    {1425, "escape character must be character string of length 1"},
    {1426, "numeric overflow"},
    {1427, "single-row subquery returns more than one row"},
    {1428, "argument is out of range"},
    {1438, "value larger than specified precision allowed for this column"},
    {1468, "a predicate may reference only one outer-joined table"},
    {1476, "divisor is equal to zero"},
    {1481, "invalid number format model"},
    {1719, "outer join operator (+) not allowed in operand of OR or IN"},
    {1722, "invalid number"},
    {1727, "numeric precision specifier is out of range (1 to 38)"},
    {1728, "numeric scale specifier is out of range (-84 to 127)"},
    {1740, "missing double quote in identifier"},
    {1741, "illegal zero-length identifier"},
    {1742, "comment not properly terminated"},
    {1756, "quoted string not properly terminated"},
    {1778, "maximum subquery nesting level exceeded ({})"},
    {1785, "ORDER BY item must be the number of a SELECT-list expression"},
    {1789, "query block has incorrect number of result columns"},
    {1790, "expression must have same datatype as corresponding expression"},
    {1792, "maximum number of columns in a table or view is 1000"},
    {1810, "format code appears twice"},
    {1811, "Julian date precludes use of day of year"},
    {1818, "'HH24' precludes use of meridian indicator"},
    {1820, "format code cannot appear in date input format"},
    {1821, "date format not recognized"},
    {1830, "date format picture ends before converting entire input string"},
    {1833, "month conflicts with Julian date"},
    {1839, "date not valid for month specified"},
    {1840, "input value not long enough for date format"},
    {1841, "(full) year must be between -4713 and +9999, and not be 0"},
    {1843, "not a valid month"},
    {1846, "not a valid day of the week"},
    {1847, "day of month must be between 1 and last day of month"},
    {1848, "day of year must be between 1 and 365 (366 for leap year)"},
    {1849, "hour must be between 1 and 12"},
    {1850, "hour must be between 0 and 23"},
    {1851, "minutes must be between 0 and 59"},
    {1852, "seconds must be between 0 and 59"},
    {1853, "seconds in day must be between 0 and 86399"},
    {1854, "julian date must be between 1 and 5373484"},
    {1855, "AM/A.M. or PM/P.M. required"},
    {1856, "BC/B.C. or AD/A.D. required"},
    {1858, "a non-numeric character was found where a numeric was expected"},
    {1861, "literal does not match format string"},
    {1862, "the numeric value does not match the length of the format item"},
    {1919, "role {}does not exist"},
    {1921, "role name '{}' conflicts with another user or role name"},
    {1937, "missing or invalid role name"},
    {1979, "missing or invalid password for role '{}'"},
    {2248, "invalid option for ALTER SESSION"},
    {2290, "check constraint ({}) violated"},
    {2291, "integrity constraint ({}) violated - parent key not found"},
    {2292, "integrity constraint ({}) violated - child record found"},
    {3001, "unimplemented feature: {}"},
    {3095, "expression level is too deep{}"},
    {3113, "end-of-file on communication channel"},
    {3114, "not connected to ORACLE"},
    {4030, "out of process memory when trying to allocate {}"},
    {6510, "PL/SQL: unhandled user-defined exception"},
    {6550, "line {}, column {}:\n{}"},
    {6553, "PLS-{}: {}"},
    {8177, "can't serialize access for this transaction"},
    {12154, "TNS:could not resolve the connect identifier specified{}"},
    {12170, "TNS:Connect timeout occurred"},
    {12514, "TNS:listener does not currently know of service requested in connect descriptor"},
    {12541, "TNS:no listener"},
    {12702, "invalid NLS parameter string used in SQL function"},
    {12899, "value too large for column {} (actual: {}, maximum: {})"},
    {14452, "attempt to create, alter or drop an index on temporary table already in use"},
    {16000, "database or pluggable database open for read-only access"},
    {20000, "{}"},
    {25154, "column part of USING clause cannot have qualifier"},
    {25155, "column used in NATURAL join cannot have qualifier"},
    {25156, "old style outer join (+) cannot be used with ANSI joins"},
    {28040, "No matching authentication protocol"},
    {30001, "trim set should have only one character"},
    {32031, "illegal reference of a query name in WITH clause"},
    {32038, "number of WITH clause column names does not match number of elements in select list"},
    {32039, "recursive WITH clause must have column alias list"},
};

/// PL/SQL compiler messages (PLS-nnnnn), ordered by code; they are the detail of ORA-06550
/// and ORA-06553.
inline constexpr Message kPlsMessages[] = {
    {103, "Encountered an unexpected symbol"},
    {201, "identifier '{}' must be declared"},
    {221, "'{}' is not a procedure or is undefined"},
    {306, "wrong number or types of arguments in call to '{}'"},
};

/// The position of an ORA code in kMessages (20000–20999 share 20000's); -1 when it has none.
constexpr int indexOf(int code)
{
    if (code > 20000 && code <= 20999)
        code = 20000;
    for (std::size_t i = 0; i < std::size(kMessages); ++i)
        if (kMessages[i].code == code)
            return static_cast<int>(i);
    return -1;
}

/// The position of a PLS code in kPlsMessages; -1 when it has none.
constexpr int plsIndexOf(int code)
{
    for (std::size_t i = 0; i < std::size(kPlsMessages); ++i)
        if (kPlsMessages[i].code == code)
            return static_cast<int>(i);
    return -1;
}

/// A database server's SQLSTATE and the nearest ORA code: an entry of five characters is one
/// condition, one of two characters the class of the conditions no entry names. Failures of
/// the PostgreSQL driver take their code from here; the server's own text follows it.
struct SqlStateCode {
    std::string_view sqlstate;
    int code;
};

inline constexpr SqlStateCode kSqlStateCodes[] = {
    {"08", 3113},    {"21000", 1427}, {"22", 1722},    {"22001", 12899}, {"22003", 1426}, {"22007", 1861},
    {"22008", 1841}, {"22012", 1476}, {"22023", 1428}, {"22P02", 1722},  {"23", 1},       {"23502", 1400},
    {"23503", 2291}, {"23505", 1},    {"23514", 2290}, {"25006", 16000}, {"28", 1017},    {"3D000", 12514},
    {"40001", 8177}, {"40P01", 60},   {"42", 900},     {"42501", 1031},  {"42601", 900},  {"42602", 911},
    {"42622", 972},  {"42701", 957},  {"42702", 918},  {"42703", 904},   {"42704", 942},  {"42710", 955},
    {"42803", 979},  {"42804", 932},  {"42809", 942},  {"42830", 2291},  {"42846", 932},  {"42883", 904},
    {"42P01", 942},  {"42P07", 955},  {"42P10", 1785}, {"42P18", 932},   {"53", 4030},    {"54001", 3095},
    {"55P03", 54},   {"57", 3113},    {"57014", 1013}, {"P0001", 20000},
};

constexpr bool sqlStateCodesCatalogued()
{
    for (const auto& entry : kSqlStateCodes)
        if (indexOf(entry.code) < 0)
            return false;
    return true;
}
static_assert(sqlStateCodesCatalogued(), "a SQLSTATE maps to an ORA code without a message");

/// The ORA code nearest to a SQLSTATE: its own entry, else its class's, else 600.
constexpr int codeOfSqlState(std::string_view sqlstate)
{
    for (const auto& entry : kSqlStateCodes)
        if (entry.sqlstate == sqlstate)
            return entry.code;
    if (sqlstate.size() >= 2)
        for (const auto& entry : kSqlStateCodes)
            if (entry.sqlstate.size() == 2 && entry.sqlstate == sqlstate.substr(0, 2))
                return entry.code;
    return 600;
}

/// The catalogue entry of an ORA code; nullptr when it has none.
inline const Message* find(int code)
{
    const int i = indexOf(code);
    return i < 0 ? nullptr : &kMessages[i];
}

/// The number of "{}" in a template.
constexpr std::size_t placeholders(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '{' && text[i + 1] == '}')
            ++n;
    return n;
}

/// Whether a call with `count` arguments fills the template: every "{}", or all but a trailing
/// optional detail.
constexpr bool fits(std::string_view text, std::size_t count)
{
    const std::size_t n = placeholders(text);
    return count == n || (n > 0 && count + 1 == n && text.size() >= 2 && text.substr(text.size() - 2) == "{}");
}

/// `templ` with each "{}" replaced by the next of `args` (missing ones stay empty).
std::string fill(std::string_view templ, std::initializer_list<std::string_view> args);

/// "ORA-nnnnn: " and the message of `code` with `args`; for a code outside the catalogue,
/// "ORA-nnnnn: " and the arguments one after the other.
std::string text(int code, std::initializer_list<std::string_view> args = {});

/// The error of `code`: what() is text(code, args), code() is `code`.
DatabaseError error(int code, std::initializer_list<std::string_view> args = {});

template <int Code, typename... Args> DatabaseError error(const Args&... args)
{
    static_assert(indexOf(Code) >= 0, "this ORA code has no message in the catalogue");
    static_assert(fits(kMessages[indexOf(Code)].text, sizeof...(Args)), "wrong number of arguments for the message");
    return error(Code, {std::string_view(args)...});
}

template <int Code, typename... Args> [[noreturn]] void raise(const Args&... args)
{
    throw error<Code>(args...);
}

/// A PLS message with its code as PL/SQL prints it: "PLS-00201: identifier 'X' must be declared".
template <int Code, typename... Args> std::string pls(const Args&... args)
{
    static_assert(plsIndexOf(Code) >= 0, "this PLS code has no message in the catalogue");
    static_assert(fits(kPlsMessages[plsIndexOf(Code)].text, sizeof...(Args)),
                  "wrong number of arguments for the message");
    std::string code = std::to_string(Code);
    return "PLS-" + std::string(5 - code.size(), '0') + code + ": "
           + fill(kPlsMessages[plsIndexOf(Code)].text, {std::string_view(args)...});
}

/// The message of a PLS code without its code: "identifier 'X' must be declared".
template <int Code, typename... Args> std::string plsText(const Args&... args)
{
    static_assert(plsIndexOf(Code) >= 0, "this PLS code has no message in the catalogue");
    static_assert(fits(kPlsMessages[plsIndexOf(Code)].text, sizeof...(Args)),
                  "wrong number of arguments for the message");
    return fill(kPlsMessages[plsIndexOf(Code)].text, {std::string_view(args)...});
}

} // namespace r206::ora
