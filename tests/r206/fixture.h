#pragma once
// The demo host database the report tests run on: generated once per test program with the
// reference date 05/03/2025 and seed 1, opened through the embedded engine and attached to a
// database component under the alias "Data_Base", as the host attaches its connection.

#include "common/datetime.h"
#include "dbaccess/database.h"

#include <filesystem>
#include <memory>
#include <string>

namespace r206::reports::testing {

/// Boxes of the demo database's scale manifest (many products, each over several pages).
inline constexpr long kScaleBoxes = 3000;

class DemoDatabase {
public:
    /// The shared database (created on first use).
    static DemoDatabase& instance();

    const std::string& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_; }
    /// The reference date plus `offset` days.
    static DateTime day(int offset);

    ~DemoDatabase();

    /// Gives up the alias "Data_Base" while it lives (for code that attaches its own
    /// connection under that alias in this process, as `r206 report` does).
    class AliasReleased {
    public:
        explicit AliasReleased(DemoDatabase& db);
        ~AliasReleased();
        AliasReleased(const AliasReleased&) = delete;
        AliasReleased& operator=(const AliasReleased&) = delete;

    private:
        DemoDatabase& db_;
    };

private:
    DemoDatabase();
    void attach();

    std::filesystem::path folder_;
    std::string path_;
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Database> database_;
};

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

/// Runs a program and returns its standard output; `status` receives its exit status.
std::string runProgram(const std::string& command, int* status = nullptr);

} // namespace r206::reports::testing
