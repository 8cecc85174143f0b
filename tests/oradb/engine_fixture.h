#pragma once
// A fresh engine database in a temporary folder, and helpers that render rows as text.

#include "common/errors.h"
#include "oradb/engine.h"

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
    }

    void TearDown() override
    {
        db_.reset();
        std::filesystem::remove_all(dir_);
    }

    void exec(const std::string& sql, const db::Bindings& b = {}) { db_->execute(sql, b); }

    /// Rows joined by "|" per column and "\n" per row.
    std::string query(const std::string& sql, const db::Bindings& b = {})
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
    std::unique_ptr<EngineConnection> db_;
};

} // namespace r206::oradb::test
