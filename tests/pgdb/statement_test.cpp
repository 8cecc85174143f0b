// What the PostgreSQL driver sends for a statement, its error codes and the URIs it shows:
// no server needed.

#include "common/errors.h"
#include "common/oraerrors.h"
#include "pgdb/server.h"
#include "pgdb/session.h"
#include "pgdb/statement.h"

#include <gtest/gtest.h>

#include <limits>

namespace r206::pgdb {
namespace {

struct WriteCase {
    const char* oracle;
    const char* server;
    int parameters;
};

TEST(PgStatementWriter, NamesBecomePositionsAndTheRestStaysAsWritten)
{
    const WriteCase cases[] = {
        {"select * from t where a = :a and b = :B and c = :a", "select * from t where a = $1 and b = $2 and c = $1", 2},
        {"select :1, :2 from dual;", "select $1, $2 from dual", 2},
        {"select 'x:a', \"A:B\", a::text from t -- :c\n where d = :d",
         "select 'x:a', \"A:B\", a::text from t -- :c\n where d = $1", 1},
        {"select /* :a */ 'it''s :a' from t where e = :e_1#", "select /* :a */ 'it''s :a' from t where e = $1", 1},
        {"select $q$ :a $q$ from t", "select $q$ :a $q$ from t", 0},
        {"select 'ação' || :c from t", "select 'ação' || $1 from t", 1},
        {"BEGIN null; END;", "DO $r206$BEGIN null; END;$r206$", 0},
        {"  declare x number; begin x := 1; end;", "DO $r206$  declare x number; begin x := 1; end;$r206$", 0},
        {"begin", "begin", 0},
        {"BEGIN $r206$ END;", "DO $r206_$BEGIN $r206$ END;$r206_$", 0},
    };
    db::Bindings bindings{{"a", 1}, {"B", "x"}, {"1", 1}, {"2", 2}, {"d", 3}, {"E_1#", 4}, {"c", "é"}};
    for (const auto& c : cases) {
        const ServerStatement s = PassThroughWriter().write(c.oracle, bindings);
        EXPECT_EQ(s.sql, c.server) << c.oracle;
        EXPECT_EQ(static_cast<int>(s.values.size()), c.parameters) << c.oracle;
    }
}

TEST(PgStatementWriter, ValuesAreParametersWithTheirTypes)
{
    const std::int64_t big = (std::int64_t{1} << 53) + 1;
    const ServerStatement s = PassThroughWriter().write("insert into t values (:n, :d, :t, :x, :w)",
                                                        {{"n", big},
                                                         {"d", 0.1},
                                                         {"t", "'; drop table t; --"},
                                                         {"x", Variant()},
                                                         {"w", *DateTime::fromDate(2025, 3, 5)}});
    ASSERT_EQ(s.values.size(), 5u);
    EXPECT_EQ(*s.values[0], "9007199254740993");
    EXPECT_EQ(s.types[0], 0u);
    EXPECT_EQ(*s.values[1], "0.1");
    EXPECT_EQ(s.types[1], 0u);
    EXPECT_EQ(*s.values[2], "'; drop table t; --"); // never spliced into the text
    EXPECT_EQ(s.sql.find("drop"), std::string::npos);
    EXPECT_FALSE(s.values[3].has_value());
    EXPECT_EQ(*s.values[4], "2025-03-05 00:00:00.000");
    EXPECT_EQ(s.types[4], 1114u);
}

TEST(PgStatementWriter, AMissingValueIsOra01008)
{
    try {
        PassThroughWriter().write("select :a, :b from dual", {{"a", 1}});
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 1008);
        EXPECT_NE(std::string(e.what()).find(":B"), std::string::npos) << e.what();
    }
}

TEST(PgErrors, SqlStatesTakeTheNearestOraCode)
{
    const std::pair<const char*, int> cases[] = {
        {"42P01", 942},   {"42703", 904},  {"23505", 1},    {"23502", 1400}, {"22012", 1476},
        {"22P02", 1722},  {"21000", 1427}, {"57014", 1013}, {"28P01", 1017}, {"08006", 3113},
        {"3D000", 12514}, {"42601", 900},  {"42999", 900},  {"XX000", 600},  {"", 600},
    };
    for (const auto& [state, code] : cases)
        EXPECT_EQ(ora::codeOfSqlState(state), code) << state;
}

TEST(PgErrors, TheServersTextFollowsTheCode)
{
    const DatabaseError e = serverError("42P01", "relation \"caixa_ç\" does not exist");
    EXPECT_EQ(e.code(), 942);
    EXPECT_STREQ(e.what(), "ORA-00942: relation \"caixa_ç\" does not exist");
    const DatabaseError own = serverError("P0001", "ORA-20101: Empresa não encontrada");
    EXPECT_EQ(own.code(), 20101);
    EXPECT_STREQ(own.what(), "ORA-20101: Empresa não encontrada");
}

TEST(PgUri, PasswordsAreTakenOutOfUrisShown)
{
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://ana:s3cr%40t@db.example:5433/norda?sslmode=require",
         "postgresql://ana@db.example:5433/norda?sslmode=require"},
        {"postgres://ana@/norda?password=x&host=/tmp/s", "postgres://ana@/norda?host=/tmp/s"},
        {"postgresql:///norda?host=/tmp/s&password=x", "postgresql:///norda?host=/tmp/s"},
        {"postgresql:///norda?password=x", "postgresql:///norda"},
        {"postgresql://ana@h/db", "postgresql://ana@h/db"},
    };
    for (const auto& [uri, shown] : cases)
        EXPECT_EQ(withoutPassword(uri), shown) << uri;
    EXPECT_TRUE(isServerUri("postgresql://h/db"));
    EXPECT_TRUE(isServerUri("postgres://h/db"));
    EXPECT_FALSE(isServerUri("sqlite:/tmp/x.db"));
    EXPECT_FALSE(isServerUri("/tmp/postgresql://x"));
}

} // namespace
} // namespace r206::pgdb

namespace r206::pgdb {
namespace {

TEST(PgCopy, ValuesAreWrittenInCopysTextFormat)
{
    const std::int64_t big = (std::int64_t{1} << 53) + 1;
    const std::vector<std::pair<Variant, std::string>> cases = {
        {Variant(), "\\N"},
        {Variant(""), "\\N"},
        {Variant(big), "9007199254740993"},
        {Variant(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
        {Variant(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Variant(20.1), "20.1"},
        {Variant(-0.001), "-0.001"},
        {Variant("Frigorífico São João 牛肉"), "Frigorífico São João 牛肉"},
        {Variant("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e"},
        {Variant(*DateTime::fromParts({2025, 3, 5, 13, 45, 7, 0})), "2025-03-05 13:45:07.000"},
        {Variant(DateTime(0.0)), "1899-12-30 00:00:00.000"},
    };
    for (const auto& [value, expected] : cases) {
        std::string out = "x";
        appendCopyValue(out, value);
        EXPECT_EQ(out, "x" + expected) << expected;
    }
}

TEST(PgSetRole, OnlyOracleSetRoleStatementsAreTakenAndPasswordsAreNeverEchoed)
{
    struct Case {
        const char* sql;
        bool taken;
        const char* role;
        const char* password; ///< nullptr: none
        bool none;
    };
    const Case cases[] = {
        {"SET ROLE NORDA_USER IDENTIFIED BY \"s3nha ção\"", true, "NORDA_USER", "s3nha ção", false},
        {"set role norda_user identified by Segredo1;", true, "NORDA_USER", "Segredo1", false},
        {"  SET\n ROLE \"Misto\" IDENTIFIED BY \"a\"\"b\"", true, "Misto", "a\"b", false},
        {"SET ROLE NORDA_USER", true, "NORDA_USER", nullptr, false},
        {"SET ROLE NONE", true, "", nullptr, true},
        {"SET ROLE A, B", false, "", nullptr, false},
        {"SET search_path = x", false, "", nullptr, false},
        {"SELECT 1", false, "", nullptr, false},
    };
    for (const auto& c : cases) {
        const auto st = parseSetRole(c.sql);
        ASSERT_EQ(st.has_value(), c.taken) << c.sql;
        if (!st)
            continue;
        EXPECT_EQ(st->none, c.none) << c.sql;
        EXPECT_EQ(st->role, c.role) << c.sql;
        EXPECT_EQ(st->password.has_value(), c.password != nullptr) << c.sql;
        if (c.password && st->password) {
            EXPECT_EQ(*st->password, c.password) << c.sql;
        }
    }
    for (const char* bad : {"SET ROLE X IDENTIFIED BY", "SET ROLE X IDENTIFIED WITH y"}) {
        try {
            parseSetRole(bad);
            ADD_FAILURE() << bad;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), 988) << bad;
        }
    }
}

TEST(PgSessionTable, TheViewShowsTheSessionsRowsOfASharedTable)
{
    const auto statements = sessionTableStatements(
        "NORDA_FIS.INCONSISTENCIA",
        {{"DATA", "timestamp(0) without time zone", ""}, {"TEXTO", "varchar(40)", "NOT NULL"}});
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], "CREATE TABLE \"NORDA_FIS\".\"INCONSISTENCIA$ROWS\" (\"R206_SESSION\" text NOT NULL "
                             "DEFAULT r206_support.session_id(), \"DATA\" timestamp(0) without time zone, \"TEXTO\" "
                             "varchar(40) NOT NULL)");
    EXPECT_NE(statements[2].find("CREATE VIEW \"NORDA_FIS\".\"INCONSISTENCIA\" AS SELECT \"DATA\", \"TEXTO\" FROM"),
              std::string::npos);
    EXPECT_NE(statements[2].find("WHERE \"R206_SESSION\" = r206_support.session_id()"), std::string::npos);
    EXPECT_EQ(serverName("NORDA.PKG_NORDA.SET_EMPRESA"), "\"NORDA\".\"PKG_NORDA.SET_EMPRESA\"");
    EXPECT_EQ(serverName("A\"B"), "\"A\"\"B\"");
}

} // namespace
} // namespace r206::pgdb
