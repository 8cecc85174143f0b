#pragma once
// The demo host database as the tests use it: generated into a temporary folder with the
// reference date 05/03/2025 and seed 1, opened through the embedded engine (or through the
// C interface's library, as a host opens it), with the session's date format set and a
// database component attached under the alias "Data_Base"; plus the small helpers the
// demo-database tests share (temporary folders, plain SQLite reads, running a program).

#include "common/datetime.h"
#include "demohost/demodb.h"

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace r206::db {
class Connection;
class Database;
} // namespace r206::db

namespace r206::testsupport {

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

/// The reference date the tests pin: 05/03/2025.
DateTime testToday();
/// The reference date plus `offset` days.
DateTime testDay(int offset);
/// Options with the reference date, seed 1 and the tests' role password ("test-secret").
demohost::DemoOptions testOptions();

/// A demo database generated with `options` as "host.db" in a folder of its own; the folder
/// goes with it. Registers the host's stored routines with the engine.
class DemoFile {
public:
    explicit DemoFile(const demohost::DemoOptions& options = testOptions());
    ~DemoFile();
    DemoFile(const DemoFile&) = delete;
    DemoFile& operator=(const DemoFile&) = delete;

    const std::string& path() const { return path_; }
    const std::filesystem::path& folder() const { return dir_.path(); }
    const demohost::DemoSummary& summary() const { return summary_; }

private:
    TempDir dir_;
    std::string path_;
    demohost::DemoSummary summary_;
};

/// How a session reaches a demo database.
struct SessionOptions {
    /// Engine: the embedded engine opened directly; Library: the C interface's library
    /// (`dbapi::openUri`), as a host opens its connection.
    enum class Link { Engine, Library } link = Link::Engine;
    /// Runs NORDA.SET_NLS_PARAMETERS, as the host's log-in does.
    bool nlsParameters = true;
    /// Attaches a database component under the alias "Data_Base", as the host hands over its
    /// connection (off for code that attaches the connection itself, such as DBSync).
    bool attach = true;
};

/// One session on a demo database; closes its component, then its connection.
class DemoSession {
public:
    explicit DemoSession(const std::string& path, const SessionOptions& options = {});
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    db::Connection& connection() { return *connection_; }

    /// Gives up the alias "Data_Base" while it lives (for code that attaches its own
    /// connection under that alias in this process, as `r206 report` does).
    class AliasReleased {
    public:
        explicit AliasReleased(DemoSession& session);
        ~AliasReleased();
        AliasReleased(const AliasReleased&) = delete;
        AliasReleased& operator=(const AliasReleased&) = delete;

    private:
        DemoSession& session_;
    };

private:
    void attach();
    void detach();

    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Database> database_;
};

/// A demo database and a session on it that live until the test program ends (created on
/// first use; later calls return the same one whatever they ask).
class SharedDemoDatabase {
public:
    static SharedDemoDatabase& instance(const demohost::DemoOptions& options = testOptions(),
                                        const SessionOptions& session = {});

    const std::string& path() const { return file_.path(); }
    const std::filesystem::path& folder() const { return file_.folder(); }
    DemoSession& session() { return session_; }

private:
    SharedDemoDatabase(const demohost::DemoOptions& options, const SessionOptions& session);

    DemoFile file_;
    DemoSession session_;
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

/// Every row of every table but SYS.ROLES, in rowid order, as text.
std::string contentOf(const std::string& path);

/// Runs a shell command and returns its standard output; `status` receives its exit status.
std::string runProgram(const std::string& command, int* status = nullptr);

} // namespace r206::testsupport
