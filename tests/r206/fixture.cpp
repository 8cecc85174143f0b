#include "fixture.h"

#include "common/errors.h"
#include "demohost/demodb.h"
#include "dbapi/embedded.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <random>

namespace r206::reports::testing {

namespace {

DateTime referenceDate()
{
    return *DateTime::fromDate(2025, 3, 5);
}

std::filesystem::path freshFolder(const std::string& prefix)
{
    std::random_device rd;
    auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
    return path;
}

} // namespace

DemoDatabase& DemoDatabase::instance()
{
    static DemoDatabase db;
    return db;
}

DateTime DemoDatabase::day(int offset)
{
    return DateTime(referenceDate().days() + offset);
}

DemoDatabase::DemoDatabase() : folder_(freshFolder("r206-report-"))
{
    path_ = (folder_ / "demo.db").string();
    demohost::DemoOptions options;
    options.today = referenceDate();
    options.seed = 1;
    options.scale = kScaleBoxes;
    options.rolePassword = "Segredo123";
    demohost::createDemoDatabase(path_, options);
    connection_ = dbapi::openUri("sqlite:" + path_);
    attach();
}

void DemoDatabase::attach()
{
    database_ = std::make_unique<db::Database>();
    database_->setDatabaseName("Data_Base");
    database_->setHandle(connection_.get());
}

DemoDatabase::AliasReleased::AliasReleased(DemoDatabase& db) : db_(db)
{
    db_.database_->close();
    db_.database_.reset();
}

DemoDatabase::AliasReleased::~AliasReleased()
{
    db_.attach();
}

DemoDatabase::~DemoDatabase()
{
    if (database_)
        database_->close();
    database_.reset();
    connection_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

TempDir::TempDir() : path_(freshFolder("r206-report-out-")) {}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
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

} // namespace r206::reports::testing
