#pragma once
// Helpers of the demo database tests: temporary folders and plain SQLite reads.

#include "common/datetime.h"
#include "demohost/demodb.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace r206::demohost::testing {

/// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Read-only SQLite handle.
class RawDb {
public:
    explicit RawDb(const std::string& path);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    /// Rows as text: values separated by "|", NULL as "∅", rows separated by "\n".
    std::string rows(const std::string& sql) const;
    /// The first column of the first row as a number (0 when there is none).
    double number(const std::string& sql) const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

/// The reference date the tests pin: 05/03/2025.
DateTime testToday();
/// Options with the test date, seed 1 and a fixed password.
DemoOptions testOptions();
/// Every row of every table but SYS.ROLES, in rowid order, as text.
std::string contentOf(const std::string& path);

} // namespace r206::demohost::testing
