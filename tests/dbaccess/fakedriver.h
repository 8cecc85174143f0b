/*
 * Stands in for a real connection when testing code that uses Connection and Cursor. Both open()
 * and execute() append the statement to calls before they look at failWith, so a statement that
 * fails is still on record. open() then finds the Result for that text and gives a copy to a
 * FakeCursor, which hands out the rows in order. execute() does not consult results.
 */
#pragma once
// A driver that answers from canned rows and records what it was asked, to drive the access
// layer without a database.

#include "common/errors.h"
#include "dbaccess/driver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace r206::db::testing {

struct Result {
    std::vector<Column> columns;
    std::vector<std::vector<Variant>> rows;
    // The default is no reachable index, so nothing fails unless a test sets it.
    std::size_t failAtRow = SIZE_MAX; ///< reading this row (0-based) fails
};

struct Call {
    std::string sql;
    Bindings bindings;
    bool exec = false;
};

class FakeConnection : public Connection {
public:
    std::vector<Call> calls;
    std::map<std::string, Result> results; ///< by exact statement text
    std::string failWith;                  ///< when set, every statement fails so
    // Counter owned by the test; it must outlive the connection, whose destructor adds one.
    int* destroyed = nullptr;

    ~FakeConnection() override
    {
        if (destroyed)
            ++*destroyed;
    }

    std::unique_ptr<Cursor> open(std::string_view sql, const Bindings& bindings) override
    {
        calls.push_back({std::string(sql), bindings, false});
        if (!failWith.empty())
            throw DatabaseError(failWith);
        // The text must match to the last blank; an unknown statement gives a cursor without
        // columns or rows, not an error.
        const auto it = results.find(std::string(sql));
        return std::make_unique<FakeCursor>(it == results.end() ? Result{} : it->second);
    }

    std::int64_t execute(std::string_view sql, const Bindings& bindings) override
    {
        calls.push_back({std::string(sql), bindings, true});
        if (!failWith.empty())
            throw DatabaseError(failWith);
        return 1;
    }

private:
    class FakeCursor : public Cursor {
    public:
        explicit FakeCursor(Result r) : result_(std::move(r)) {}
        const std::vector<Column>& columns() const override { return result_.columns; }
        bool fetch(std::vector<Variant>& row) override
        {
            // Tested before the end of the rows: with two rows and failAtRow 2, both are delivered
            // and the third fetch throws.
            if (next_ == result_.failAtRow)
                throw DatabaseError("ORA-01722: invalid number");
            if (next_ >= result_.rows.size())
                return false;
            row = result_.rows[next_++];
            return true;
        }

    private:
        Result result_;
        std::size_t next_ = 0;
    };
};

} // namespace r206::db::testing
