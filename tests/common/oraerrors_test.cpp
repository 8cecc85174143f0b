// The catalogue of Oracle messages: texts built from their templates and the codes errors carry.
#include "common/oraerrors.h"

#include <gtest/gtest.h>

#include <string>

namespace r206 {
namespace {

TEST(OraErrors, MessagesFromTheCatalogue)
{
    struct Case {
        DatabaseError error;
        int code;
        const char* text;
    };
    // The template argument picks the message and the call's arguments fill its gaps in order. The
    // number is padded to five digits in the text, so 942 becomes ORA-00942, while code() stays
    // the plain 942. Where a PLS message is nested, as in 6550 and 6553, it is passed as the last
    // argument and the code remains that of the outer error.
    const Case cases[] = {
        {ora::error<942>(), 942, "ORA-00942: table or view does not exist"},
        {ora::error<904>("\"A\".\"B\""), 904, "ORA-00904: \"A\".\"B\": invalid identifier"},
        {ora::error<932>("NUMBER", "DATE"), 932, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE"},
        // A trailing detail is optional.
        {ora::error<1008>(), 1008, "ORA-01008: not all variables bound"},
        {ora::error<1008>(" (no value for parameter 'X')"), 1008,
         "ORA-01008: not all variables bound (no value for parameter 'X')"},
        {ora::error<12899>("\"T\".\"C\"", "5", "4"), 12899,
         "ORA-12899: value too large for column \"T\".\"C\" (actual: 5, maximum: 4)"},
        {ora::error<6550>("3", "12", ora::pls<103>()), 6550,
         "ORA-06550: line 3, column 12:\nPLS-00103: Encountered an unexpected symbol"},
        {ora::error<6553>("306", ora::plsText<306>("F")), 6553,
         "ORA-06553: PLS-306: wrong number or types of arguments in call to 'F'"},
        // Application errors 20000-20999 carry the application's own text.
        {ora::error<20100>("CTB_ONLINE - pendente"), 20100, "ORA-20100: CTB_ONLINE - pendente"},
        // By number at run time; a code outside the catalogue keeps its arguments.
        {ora::error(905), 905, "ORA-00905: missing keyword"},
        {ora::error(99999, {"no text"}), 99999, "ORA-99999: no text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.code(), c.code) << c.text;
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

TEST(OraErrors, RaiseThrowsTheErrorOfItsCode)
{
    try {
        // FAIL is reached only if raise returns. An exception of another type is not caught here
        // and fails the test too.
        ora::raise<1427>();
        FAIL() << "no exception";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 1427);
        EXPECT_STREQ(e.what(), "ORA-01427: single-row subquery returns more than one row");
    }
}

TEST(OraErrors, CodeOfAMessageWrittenByADatabase)
{
    // The code is read only from a text that begins with ORA- and five digits, so a bare ORA-01722
    // is enough. Four digits, a letter among them or words before the prefix give 0.
    const std::pair<const char*, int> cases[] = {
        {"ORA-00942: table or view does not exist", 942},
        {"ORA-01722", 1722},
        {"ORA-20001: Empresa não informada", 20001},
        {"ORA-1722: too short", 0},
        {"ORA-0172x: not digits", 0},
        {"error ORA-00942: not at the start", 0},
        {"", 0},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(DatabaseError(text).code(), code) << text;
}

TEST(OraErrors, ApplicationErrorsShareOneEntry)
{
    // Both ends of the application's range lead to the same entry, compared by address. 21000 lies
    // just past that range and gives null, as 0 does.
    EXPECT_EQ(ora::find(20999), ora::find(20000));
    EXPECT_EQ(ora::find(21000), nullptr);
    EXPECT_EQ(ora::find(0), nullptr);
}

} // namespace
} // namespace r206
