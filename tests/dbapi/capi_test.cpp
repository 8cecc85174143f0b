#include "clirun.h"

#include "dbapi/r206db.h"

#include <gtest/gtest.h>

#include <filesystem>

using r206::testing::runCli;
using r206::testing::shellQuote;

TEST(CInterface, OpensExecutesAndReportsErrors)
{
    const auto path = r206::testing::tempPath("capi.db");
    ASSERT_EQ(runCli("demo-db " + shellQuote(path) + " --empty --force").status, 0);
    char error[256] = "stale";
    void* db = r206db_open(("sqlite:" + path).c_str(), error, sizeof error);
    ASSERT_NE(db, nullptr) << error;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(r206db_execute(db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)",
                             error, sizeof error),
              0)
        << error;
    EXPECT_NE(r206db_execute(db, "insert into nowhere values (1)", error, sizeof error), 0);
    EXPECT_EQ(std::string(error).rfind("ORA-00942", 0), 0u) << error;
    char tiny[8];
    EXPECT_NE(r206db_execute(db, "insert into nowhere values (1)", tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "ORA-009");  // truncated, always terminated
    EXPECT_NE(r206db_execute(nullptr, "select 1 from dual", error, sizeof error), 0);
    EXPECT_NE(r206db_execute(db, nullptr, error, sizeof error), 0);
    r206db_close(db);
    r206db_close(nullptr);
}

TEST(CInterface, NeverCreatesADatabase)
{
    char error[256];
    const auto path = r206::testing::tempPath("capi_absent.db");
    std::filesystem::remove(path);
    EXPECT_EQ(r206db_open(("sqlite:" + path).c_str(), error, sizeof error), nullptr);
    EXPECT_GT(std::string(error).size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(r206db_open(nullptr, error, sizeof error), nullptr);
    EXPECT_EQ(r206db_open("sqlite:", nullptr, 0), nullptr);
}
