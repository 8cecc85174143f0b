#include "support/demodb.h"

#include "common/errors.h"
#include "dbaccess/database.h"
#include "dbapi/embedded.h"
#include "demohost/routines.h"
#include "demohost/schema.h"
#include "oradb/engine.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace r206::testsupport {

TempDir::TempDir()
{
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("r206-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

DateTime testToday()
{
    return *DateTime::fromDate(2025, 3, 5);
}

DateTime testDay(int offset)
{
    return DateTime(testToday().days() + offset);
}

demohost::DemoOptions testOptions()
{
    demohost::DemoOptions o;
    o.today = testToday();
    o.seed = 1;
    o.rolePassword = "test-secret";
    return o;
}

DemoFile::DemoFile(const demohost::DemoOptions& options) : path_(dir_.file("host.db"))
{
    demohost::registerHostRoutines();
    summary_ = demohost::createDemoDatabase(path_, options);
}

DemoFile::~DemoFile() = default;

DemoSession::DemoSession(const std::string& path, const SessionOptions& options)
{
    if (options.link == SessionOptions::Link::Library)
        connection_ = dbapi::openUri("sqlite:" + path);
    else
        connection_ = oradb::openEngine(path);
    if (options.nlsParameters)
        connection_->execute("BEGIN NORDA.SET_NLS_PARAMETERS; END;", {});
    if (options.attach)
        attach();
}

DemoSession::~DemoSession()
{
    detach();
    connection_.reset();
}

void DemoSession::attach()
{
    database_ = std::make_unique<db::Database>();
    database_->setDatabaseName("Data_Base");
    database_->setHandle(connection_.get());
}

void DemoSession::detach()
{
    if (database_)
        database_->close();
    database_.reset();
}

DemoSession::AliasReleased::AliasReleased(DemoSession& session) : session_(session)
{
    session_.detach();
}

DemoSession::AliasReleased::~AliasReleased()
{
    session_.attach();
}

SharedDemoDatabase& SharedDemoDatabase::instance(const demohost::DemoOptions& options, const SessionOptions& session)
{
    static SharedDemoDatabase db(options, session);
    return db;
}

SharedDemoDatabase::SharedDemoDatabase(const demohost::DemoOptions& options, const SessionOptions& session)
    : file_(options), session_(file_.path(), session)
{
}

RawDb::RawDb(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
}

RawDb::~RawDb()
{
    sqlite3_close(db_);
}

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

std::string contentOf(const std::string& path)
{
    RawDb db(path);
    std::string out;
    for (const auto& t : demohost::tables()) {
        if (t.name == "SYS.ROLES")
            continue;
        out += "## " + t.name + "\n" + db.rows("SELECT * FROM \"" + t.name + "\" ORDER BY rowid") + "\n";
    }
    return out;
}

std::string runProgram(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw Error("cannot run " + command);
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int rc = ::pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

} // namespace r206::testsupport
