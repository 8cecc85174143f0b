/*
 * Supplies a scratch folder, fixed generator options and text dumps of a SQLite file. RawDb holds
 * one read-only handle for its lifetime, and each query prepares and finalizes its own statement,
 * so calls do not affect one another. contentOf joins the dumps of the listed tables into one
 * text, so two files can be compared as strings.
 */
#include "demohost_test_util.h"

#include "demohost/schema.h"

#include <random>
#include <stdexcept>

namespace r206::demohost::testing {

TempDir::TempDir()
{
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("r206-demohost-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload does not throw for a file that cannot be removed; an exception
    // leaving a destructor would end the program.
    std::filesystem::remove_all(path_, ec);
}

RawDb::RawDb(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
}

RawDb::~RawDb() { sqlite3_close(db_); }

std::string RawDb::rows(const std::string& sql) const
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (!out.empty())
            out += '\n';
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            if (i)
                out += '|';
            // Tested first because sqlite3_column_text returns a null pointer for NULL, which must
            // not be appended.
            if (sqlite3_column_type(st, i) == SQLITE_NULL)
                out += "∅";
            else
                out += reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        }
    }
    sqlite3_finalize(st);
    return out;
}

double RawDb::number(const std::string& sql) const
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
    double v = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
    return v;
}

DateTime testToday() { return *DateTime::fromDate(2025, 3, 5); }

DemoOptions testOptions()
{
    DemoOptions o;
    o.today = testToday();
    o.seed = 1;
    o.rolePassword = "test-secret";
    return o;
}

std::string contentOf(const std::string& path)
{
    RawDb db(path);
    std::string out;
    for (const auto& t : tables()) {
        // Its password hash is salted, so it differs even between files made with equal options.
        if (t.name == "SYS.ROLES")
            continue;
        out += "## " + t.name + "\n" + db.rows("SELECT * FROM \"" + t.name + "\" ORDER BY rowid") + "\n";
    }
    return out;
}

} // namespace r206::demohost::testing
