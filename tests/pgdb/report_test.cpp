// `r206 report` on a PostgreSQL server (label "pg"): the demo built on the server and the
// embedded demo of the same seed give the same bytes of --tsv and the same `pdftotext -raw`
// text of --pdf for every sample manifest; two reports at once on two connections are both
// right; a server stopped in the middle of a report gives ORA-03113 and leaves the target as
// it was.

#include "../dbapi/clirun.h"
#include "demohost/samples.h"
#include "demohost/serverdb.h"
#include "serverdemos.h"
#include "support/demodb.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace r206::demohost {
namespace {

using testing::shellQuote;
using testsupport::DemoFile;
using testsupport::PgDatabase;
using testsupport::TempDir;
using testsupport::testOptions;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// What pdftotext reads in the file, or "(no file)".
std::string pdfText(const std::string& pdf)
{
    if (!std::ifstream(pdf))
        return "(no file)";
    int status = -1;
    const std::string text = testsupport::runProgram("pdftotext -raw " + shellQuote(pdf) + " - 2>&1", &status);
    return status == 0 ? text : "pdftotext failed: " + text;
}

struct Case {
    std::int64_t company;
    std::int64_t manifest;
    const char* layout;
    int status; ///< r206 report's exit status on both engines
};

std::string reportArgs(const std::string& db, const Case& c, const std::string& tsv, const std::string& pdf)
{
    return "report --db " + shellQuote(db) + " --company " + std::to_string(c.company) + " --manifest "
           + std::to_string(c.manifest) + " --layout " + c.layout + " --issue-date 05/03/2025 --tsv " + shellQuote(tsv)
           + " --pdf " + shellQuote(pdf);
}

class PgReport : public testsupport::ServerDemoSuite<PgReport> {};

const std::vector<Case> kSamples = {
    {1, kManifestTraced, "sif", 0},
    {1, kManifestTraced, "conferencia", 0},
    {1, kManifestMixed, "sif", 0},
    {1, kManifestMixed, "conferencia", 0},
    {1, kManifestDates, "sif", 0},
    {1, kManifestDates, "conferencia", 0},
    {1, kManifestManyPages, "sif", 0},
    {1, kManifestManyPages, "conferencia", 0},
    {1, kManifestNoBoxes, "sif", 3},
    {1, kManifestYesterday, "sif", 0},
    {2, kManifestSaoJoao, "sif", 0},
    {3, kManifestVale, "sif", 0},
    {12, kManifestTresRios, "conferencia", 0},
    {1, kFirstBackgroundManifest, "sif", 0},
    {2, kManifestTraced, "sif", 3},
};

TEST_F(PgReport, EverySampleGivesTheEmbeddedBytesAndPdfText)
{
    R206_PG_SERVER_OR_SKIP(server);
    const TempDir dir;
    for (const Case& c : kSamples) {
        const std::string what = std::to_string(c.company) + "/" + std::to_string(c.manifest) + " " + c.layout;
        const auto embedded = testing::runCli(reportArgs(file_->path(), c, dir.file("e.tsv"), dir.file("e.pdf")));
        const auto served = testing::runCli(reportArgs(database_->uri(), c, dir.file("s.tsv"), dir.file("s.pdf")));
        EXPECT_EQ(embedded.status, c.status) << what << ": " << embedded.err;
        EXPECT_EQ(served.status, c.status) << what << ": " << served.err;
        const std::string tsv = bytesOf(dir.file("e.tsv"));
        EXPECT_EQ(bytesOf(dir.file("s.tsv")), tsv) << what;
        EXPECT_EQ(pdfText(dir.file("s.pdf")), pdfText(dir.file("e.pdf"))) << what;
        if (c.status == 0) {
            EXPECT_NE(tsv.find('\n'), tsv.rfind('\n')) << what << ": a heading and rows";
        }
        for (const char* name : {"e.tsv", "e.pdf", "s.tsv", "s.pdf"})
            std::remove(dir.file(name).c_str());
    }
}

TEST_F(PgReport, TwoReportsAtOnceOnTwoConnectionsAreBothRight)
{
    R206_PG_SERVER_OR_SKIP(server);
    const TempDir dir;
    const Case many{1, kManifestManyPages, "sif", 0};
    const Case other{2, kManifestSaoJoao, "conferencia", 0};
    ASSERT_EQ(testing::runCli(reportArgs(file_->path(), many, dir.file("e1.tsv"), dir.file("e1.pdf"))).status, 0);
    ASSERT_EQ(testing::runCli(reportArgs(file_->path(), other, dir.file("e2.tsv"), dir.file("e2.pdf"))).status, 0);
    const std::string cli = R206_CLI;
    int status = -1;
    const std::string out = testsupport::runProgram(
        "(" + cli + " " + reportArgs(database_->uri(), many, dir.file("s1.tsv"), dir.file("s1.pdf")) + " & p1=$!; "
            + cli + " " + reportArgs(database_->uri(), other, dir.file("s2.tsv"), dir.file("s2.pdf"))
            + " & p2=$!; wait $p1; a=$?; wait $p2; b=$?; exit $((a | b))) 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(bytesOf(dir.file("s1.tsv")), bytesOf(dir.file("e1.tsv")));
    EXPECT_EQ(bytesOf(dir.file("s2.tsv")), bytesOf(dir.file("e2.tsv")));
    EXPECT_EQ(pdfText(dir.file("s1.pdf")), pdfText(dir.file("e1.pdf")));
    EXPECT_EQ(pdfText(dir.file("s2.pdf")), pdfText(dir.file("e2.pdf")));
}

/// The value of `key=` in a cluster state file.
std::string stateValue(const std::string& state, const std::string& key)
{
    std::ifstream in(state);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

TEST(PgReportFaults, TheServerStoppedMidReportIsORA03113AndTheTargetIsUntouched)
{
    R206_PG_SERVER_OR_SKIP(server);
    // A cluster of this test's own: stopping it leaves the other tests' server alone.
    const TempDir dir;
    const std::string state = dir.file("cluster.state");
    int status = -1;
    const std::string started = testsupport::runProgram(
        "bash " + shellQuote(R206_PGCLUSTER) + " start " + shellQuote(state) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << started;
    struct Stop {
        std::string state;
        ~Stop()
        {
            testsupport::runProgram("bash " + shellQuote(R206_PGCLUSTER) + " stop " + shellQuote(state) + " 2>&1");
        }
    } stop{state};
    const std::string uri = stateValue(state, "uri");
    const std::string env = "PGPASSFILE=" + shellQuote(stateValue(state, "passfile")) + " ";
    const std::string cli = env + R206_CLI;
    const std::string built = testsupport::runProgram(
        cli + " demo-db " + shellQuote(uri) + " --scale 30000 --today 05/03/2025 --role-password test-secret 2>&1",
        &status);
    ASSERT_EQ(status, 0) << built;

    const std::string pdf = dir.file("relatório.pdf");
    const std::string before = "versão anterior do relatório\n";
    std::ofstream(pdf, std::ios::binary) << before;
    const Case big{1, kScaleManifest, "sif", 1};
    auto report = std::async(std::launch::async, [&] {
        int s = -1;
        std::string out = testsupport::runProgram(cli + " report --db " + shellQuote(uri) + " --company 1 --manifest "
                                                      + std::to_string(big.manifest) + " --issue-date 05/03/2025 --pdf "
                                                      + shellQuote(pdf) + " 2>&1",
                                                  &s);
        return std::make_pair(s, out);
    });
    // Once the report's rows stream, the server stops at once (as `pg_ctl stop -m immediate`).
    bool streaming = false;
    for (int i = 0; i < 600 && !streaming; ++i) {
        const std::string active = testsupport::runProgram(
            cli + " sql --db " + shellQuote(uri)
            + " -e \"select 'ativas=' || count(*) as n from pg_stat_activity where state = 'active' and "
              "pid <> pg_backend_pid() and query like '%SEQUENCIAL_ROMANEIO%'\" 2>&1");
        streaming = active.find("ativas=1") != std::string::npos;
        if (!streaming)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(streaming) << "the report's statement never ran";
    std::ifstream pidFile(stateValue(state, "dir") + "/data/postmaster.pid");
    std::string postmaster;
    std::getline(pidFile, postmaster);
    ASSERT_FALSE(postmaster.empty());
    testsupport::runProgram("kill -QUIT " + postmaster);
    const auto [reportStatus, reportOut] = report.get();
    EXPECT_EQ(reportStatus, big.status) << reportOut;
    EXPECT_TRUE(reportOut.find("ORA-03113") != std::string::npos || reportOut.find("ORA-03114") != std::string::npos)
        << reportOut;
    EXPECT_EQ(bytesOf(pdf), before) << reportOut;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "relatório.pdf" || entry.path().filename() == "cluster.state")
            << "left behind: " << entry.path();
}

} // namespace
} // namespace r206::demohost
