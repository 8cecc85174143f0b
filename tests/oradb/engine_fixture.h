#pragma once
// A fresh engine database in a temporary folder, and helpers that render rows as text.
// Compiled with R206_TEST_ON_SERVER, the same fixture gives each test a fresh database on the
// PostgreSQL test server instead (the support schema installed), so that one table of cases
// runs on both engines; cases that answer differently there on purpose are listed in
// tests/pgdb/server_differences.h with their reason.

#include "common/errors.h"
#include "oradb/engine.h"

#ifdef R206_TEST_ON_SERVER
#include "dbapi/embedded.h"
#include "pgdb/server_differences.h"
#include "support/pgserver.h"
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace r206::oradb::test {

/// A statement and what it answers: its rows (see EngineTest::query) or its error.
struct QueryCase {
    const char* sql;
    const char* expected;
};

inline std::string render(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Null:
        return "";
    case Variant::Type::Integer:
        return std::to_string(*v.integer());
    case Variant::Type::Double: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.10g", *v.real());
        return buf;
    }
    case Variant::Type::Text:
        return *v.text();
    case Variant::Type::DateTime: {
        auto text = isoText(*v.dateTime());
        return text.size() > 10 && text.substr(10) == " 00:00:00" ? text.substr(0, 10) : text;
    }
    }
    return "?";
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef R206_TEST_ON_SERVER
        const auto uri = testsupport::pgServerUri();
        if (!uri)
            GTEST_SKIP() << "no PostgreSQL server given (R206_TEST_PG_URI or the test cluster)";
        if (const char* why = test::serverSkips(::testing::UnitTest::GetInstance()->current_test_info()->name()))
            GTEST_SKIP() << why;
        server_ = std::make_unique<testsupport::PgDatabase>(*uri);
        db_ = dbapi::openUri(server_->uri());
        dbapi::installServerSupport(*db_);
        // The embedded engine's tests fix its clock; the server's SYSDATE takes the same time.
        db_->execute("SET r206.sysdate = '2024-03-05 14:30:00'", {});
#else
        dir_ = std::filesystem::temp_directory_path()
               / ("oradb_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        EngineOptions options;
        options.create = true;
        db_ = openEngine((dir_ / "test.db").string(), options);
        // A fixed clock makes SYSDATE predictable.
        db_->session().clock = [] { return *DateTime::fromParts({2024, 3, 5, 14, 30, 0, 0}); };
#endif
    }

    void TearDown() override
    {
        db_.reset();
#ifdef R206_TEST_ON_SERVER
        server_.reset();
#endif
        std::filesystem::remove_all(dir_);
    }

    void exec(const std::string& sql, const db::Bindings& b = {})
    {
#ifdef R206_TEST_ON_SERVER
        if (!db_) // (a test skipped in the fixture's SetUp)
            return;
        if (const auto* d = test::serverDifference(sql)) {
            listedAnswer(*d, [&] {
                db_->execute(sql, b);
                return std::string();
            });
            return;
        }
#endif
        db_->execute(sql, b);
    }

#ifdef R206_TEST_ON_SERVER
    /// A case listed as differing on the server: its answer there must be the listed one (or
    /// the test fails: the list stays true); the embedded engine's answer stands in for it, so
    /// the test's own check passes.
    template <typename Run> std::string listedAnswer(const test::ServerDifference& d, Run run)
    {
        std::string got;
        try {
            got = run();
        } catch (const DatabaseError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, d.server) << d.sql << " (listed as differing on the server: " << d.why << ")";
        const std::string embedded = d.embedded;
        if (got == d.server && embedded.rfind("ORA-", 0) == 0)
            throw DatabaseError(embedded);
        return got == d.server ? embedded : got;
    }
#endif

    /// Rows joined by "|" per column and "\n" per row.
    std::string query(const std::string& sql, const db::Bindings& b = {})
    {
#ifdef R206_TEST_ON_SERVER
        if (const auto* d = test::serverDifference(sql))
            return listedAnswer(*d, [&] { return rows(sql, b); });
#endif
        return rows(sql, b);
    }

    std::string rows(const std::string& sql, const db::Bindings& b)
    {
        auto cursor = db_->open(sql, b);
        std::string out;
        std::vector<Variant> row;
        while (cursor->fetch(row)) {
            for (std::size_t i = 0; i < row.size(); ++i)
                out += (i ? "|" : "") + render(row[i]);
            out += "\n";
        }
        if (!out.empty())
            out.pop_back();
        return out;
    }

    std::vector<db::Column> columns(const std::string& sql, const db::Bindings& b = {})
    {
        return db_->open(sql, b)->columns();
    }

    /// Each statement gives its rows as query() renders them; an error fails the case, naming
    /// the statement, and the others still run.
    void expectRows(const std::vector<QueryCase>& cases)
    {
        for (const auto& c : cases) {
            try {
                EXPECT_EQ(query(c.sql), c.expected) << c.sql;
            } catch (const DatabaseError& e) {
                ADD_FAILURE() << c.sql << "\n" << e.what();
            }
        }
    }

    /// The error text of a statement that must fail ("" when it did not).
    std::string error(const std::string& sql, const db::Bindings& b = {})
    {
        try {
            if (sql.rfind("SELECT", 0) == 0 || sql.rfind("select", 0) == 0)
                query(sql, b);
            else
                exec(sql, b);
        } catch (const DatabaseError& e) {
            return e.what();
        }
        return "";
    }

    /// The ORA code of a statement that must fail (0 when it did not).
    int errorCode(const std::string& sql, const db::Bindings& b = {})
    {
        try {
            if (sql.rfind("SELECT", 0) == 0 || sql.rfind("select", 0) == 0)
                query(sql, b);
            else
                exec(sql, b);
        } catch (const DatabaseError& e) {
            return e.code();
        }
        return 0;
    }

    std::filesystem::path dir_;
#ifdef R206_TEST_ON_SERVER
    std::unique_ptr<testsupport::PgDatabase> server_;
    std::unique_ptr<db::Connection> db_;
#else
    std::unique_ptr<EngineConnection> db_;
#endif
};

} // namespace r206::oradb::test
