/*
 * Exercises the C functions that open, use and close a database, against SQLite files made by the
 * console program's demo-db command. The tests check the text left in the caller's error buffer as
 * well as the returned value. Files and folders are compared before and after, to show that a
 * refused open changes nothing and that a write keeps the journal mode. For the read-only case the
 * console program runs in a forked child with reduced rights, since the test process itself may be
 * root, whom file modes do not stop.
 */
#include "clirun.h"

#include "dbapi/r206db.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

using r206::testing::runCli;
using r206::testing::shellQuote;

TEST(CInterface, OpensExecutesAndReportsErrors)
{
    const auto path = r206::testing::tempPath("capi.db");
    ASSERT_EQ(runCli("demo-db " + shellQuote(path) + " --empty --force").status, 0);
    // Filled beforehand so that the empty string expected below proves that a successful open
    // clears the buffer.
    char error[256] = "stale";
    void* db = r206db_open(("sqlite:" + path).c_str(), error, sizeof error);
    ASSERT_NE(db, nullptr) << error;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(
        r206db_execute(db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)",
                       error, sizeof error),
        0)
        << error;
    EXPECT_NE(r206db_execute(db, "insert into nowhere values (1)", error, sizeof error), 0);
    // rfind with position 0 can match only at the start, so the comparison with 0 is a prefix
    // test.
    EXPECT_EQ(std::string(error).rfind("ORA-00942", 0), 0u) << error;
    // Eight bytes hold seven characters and the terminator: "ORA-00942..." is cut to "ORA-009".
    char tiny[8];
    EXPECT_NE(r206db_execute(db, "insert into nowhere values (1)", tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "ORA-009"); // truncated, always terminated
    EXPECT_NE(r206db_execute(nullptr, "select 1 from dual", error, sizeof error), 0);
    EXPECT_NE(r206db_execute(db, nullptr, error, sizeof error), 0);
    r206db_close(db);
    // Closing a null handle must do nothing, so callers need not test the result of a failed open
    // first.
    r206db_close(nullptr);
}

TEST(CInterface, NeverCreatesADatabase)
{
    char error[256];
    const auto path = r206::testing::tempPath("capi_absent.db");
    // A leftover file of that name would defeat both the refused open and the final check that
    // nothing exists.
    std::filesystem::remove(path);
    EXPECT_EQ(r206db_open(("sqlite:" + path).c_str(), error, sizeof error), nullptr);
    EXPECT_GT(std::string(error).size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(r206db_open(nullptr, error, sizeof error), nullptr);
    // A null buffer of size 0 is allowed: the open still fails, with nowhere to write the reason.
    EXPECT_EQ(r206db_open("sqlite:", nullptr, 0), nullptr);
}

namespace {

// Folders and absent paths give a fixed marker instead of content, so one before-and-after
// comparison serves every kind of path; an absent file that got created would no longer match the
// marker.
std::string contentOf(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path))
        return "(not a file)";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Bytes 18 and 19 of the database header: 1 and 1 for a rollback journal, 2 and 2 for a
/// write-ahead log.
std::string journalBytes(const std::string& path)
{
    // The file must have at least 20 bytes. to_string takes each char as an integer, so two bytes
    // of value 1 give "11", not two control characters.
    const std::string header = contentOf(path).substr(0, 20);
    return std::to_string(header[18]) + std::to_string(header[19]);
}

/// Runs `r206 ARGS` as a user who may read the database but write neither it nor its
/// folder: as root, the unprivileged user "nobody"; otherwise the caller, with the folder and
/// the file made read-only.
r206::testing::CliResult runAsReader(const std::vector<std::string>& args)
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        // Groups go before the user: after setuid the process would no longer have the right to
        // change them. Status 126 tells a failure here from 127, a program that could not be
        // started.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(R206_CLI)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(R206_CLI, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    r206::testing::CliResult r;
    char buffer[4096];
    // read returns 0 only when no write end is open any more, which is why the parent closed its
    // own copies above; otherwise this loop would wait forever.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        r.out.append(buffer, static_cast<std::size_t>(n));
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        r.err.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status and is reported as -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(CInterface, RefusesWhatIsNotADatabaseAndLeavesItAsItWas)
{
    const auto dir = r206::testing::tempPath("capi_not_db");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/folder");
    // SQLite itself takes a file of zero bytes for an empty database, so its refusal has to be
    // tested apart from that of a text file.
    std::ofstream(dir + "/empty.db").close();
    std::ofstream(dir + "/notes.txt") << "not a database at all, just some text";
    // Longer than the 255 bytes that common file systems allow for one name.
    const std::string longName = dir + "/" + std::string(300, 'n');
    for (const std::string name : {"/empty.db", "/notes.txt", "/folder", "/absent.db"}) {
        const std::string before = contentOf(dir + name);
        char error[512] = "";
        EXPECT_EQ(r206db_open(("sqlite:" + dir + name).c_str(), error, sizeof error), nullptr) << name;
        EXPECT_EQ(std::string(error).rfind("ORA-12154: ", 0), 0u) << error;
        EXPECT_EQ(contentOf(dir + name), before) << name;
    }
    char error[512] = "";
    EXPECT_EQ(r206db_open(("sqlite:" + longName).c_str(), error, sizeof error), nullptr);
    EXPECT_EQ(std::string(error).rfind("ORA-12154: ", 0), 0u) << error;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    // directory_iterator gives no particular order. The list shows that neither absent.db nor any
    // side file, such as a journal, was left behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"empty.db", "folder", "notes.txt"}));
    std::filesystem::remove_all(dir);
}

TEST(CInterface, KeepsTheJournalModeSoReadersWithoutWriteAccessCanQuery)
{
    const auto dir = r206::testing::tempPath("capi_readonly");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/demo.db";
    ASSERT_EQ(runCli("demo-db " + shellQuote(path) + " --empty").status, 0);
    // The starting state must be known, or the same check after the write would prove nothing.
    ASSERT_EQ(journalBytes(path), "11");
    char error[256];
    void* db = r206db_open(("sqlite:" + path).c_str(), error, sizeof error);
    ASSERT_NE(db, nullptr) << error;
    // (An ordinary table: the session table's rows would stay with this session.)
    EXPECT_EQ(r206db_execute(db, "insert into norda_fin.regiao_venda (sequencial_regiao_venda, nome) values (99, 'x')",
                             error, sizeof error),
              0)
        << error;
    r206db_close(db);
    EXPECT_EQ(journalBytes(path), "11");

    ::chmod(path.c_str(), 0444);
    ::chmod(dir.c_str(), 0555);
    // With a write-ahead log SQLite may need to create side files in the folder, which this user
    // cannot do; a rollback journal lets the query run.
    const auto query = runAsReader({"sql", "--db", path, "-e", "select nome from norda_fin.regiao_venda"});
    EXPECT_EQ(query.status, 0) << query.err;
    // The database was made with --empty, so the row inserted above is the only one.
    EXPECT_EQ(query.out, "NOME\nx\n");
    const auto write = runAsReader({"sql", "--db", path, "-e", "delete norda_fin.regiao_venda"});
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.err.rfind("ORA-16000: ", 0), 0u) << write.err;
    ::chmod(dir.c_str(), 0755);
    // The folder is writable again by now, which remove_all needs in order to delete the file in
    // it.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"demo.db"});
    std::filesystem::remove_all(dir);
}
