// `r206 report`: its arguments, and the program run on the demo database (files written,
// the no-data exit, the data set's rows as text).

#include "fixture.h"

#include "common/errors.h"
#include "demohost/samples.h"
#include "reports/r206/reportcommand.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace r206::reports {
namespace {

using testing::DemoDatabase;
using testing::TempDir;

std::vector<std::string> base(std::vector<std::string> extra)
{
    std::vector<std::string> args = {"--db", "d.db", "--company", "1", "--manifest", "1001"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(ReportArguments, ValuesAreReadAndChecked)
{
    const auto r = parseReportArguments(base({"--layout", "conferencia", "--report-number", "12/2025", "--issue-date",
                                              "05/03/2025", "--certificate", "CSI", "--language", "3", "--pdf", "a.pdf",
                                              "--png", "p", "--tsv", "a.tsv"}));
    EXPECT_EQ(r.company, 1);
    EXPECT_EQ(r.manifest, 1001);
    EXPECT_EQ(r.layout, ModeloImpressao::Conferencia);
    EXPECT_EQ(r.reportNumber, "12/2025");
    EXPECT_EQ(r.issueDate, "05/03/2025");
    EXPECT_EQ(r.language, 3);
    EXPECT_EQ(parseReportArguments(base({"--pdf", "a.pdf"})).layout, ModeloImpressao::SIF);
    EXPECT_TRUE(parseReportArguments({"--help"}).help);

    const std::vector<std::vector<std::string>> bad = {
        {"--company", "1", "--manifest", "1", "--pdf", "a"},              // no database
        {"--db", "d", "--manifest", "1", "--pdf", "a"},                   // no company
        base({}),                                                          // nothing to write
        base({"--layout", "SIF", "--pdf", "a"}),
        base({"--issue-date", "5/3/2025", "--pdf", "a"}),
        base({"--issue-date", "31/02/2025", "--pdf", "a"}),
        base({"--report-number", "12345678901234567890123456", "--pdf", "a"}),
        base({"--certificate", "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ", "--pdf", "a"}),
        base({"--language", "4", "--pdf", "a"}),
        base({"--pdf"}),
        base({"--pages", "2", "--pdf", "a"}),
        {"--db", "d", "--company", "1x", "--manifest", "1", "--pdf", "a"},
        {"--db", "d", "--company", "1", "--manifest", "-5", "--pdf", "a"},
    };
    for (const auto& args : bad) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_THROW(parseReportArguments(args), Error) << line;
    }
    // 25 characters, accented ones counted once, are accepted.
    EXPECT_NO_THROW(parseReportArguments(base({"--certificate", "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ", "--pdf", "a"})));
}

TEST(ReportArguments, HelpNamesEveryOption)
{
    for (const char* option : {"--db", "--company", "--manifest", "--layout", "--report-number", "--issue-date",
                               "--certificate", "--language", "--pdf", "--png", "--tsv", "--help"})
        EXPECT_NE(reportUsage().find(option), std::string::npos) << option;
}

std::string run(const std::string& args, int* status)
{
    return testing::runProgram(std::string(R206_CLI_PATH) + " report " + args + " 2>&1", status);
}

TEST(ReportProgram, WritesPdfPngAndRows)
{
    const auto& db = DemoDatabase::instance();
    TempDir out;
    int status = -1;
    const std::string printed =
        run("--db '" + db.path() + "' --company 1 --manifest 1004 --layout conferencia --pdf '" + out.file("r.pdf") +
                "' --png '" + out.file("png") + "' --tsv '" + out.file("r.tsv") + "'",
            &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_TRUE(std::filesystem::exists(out.file("r.pdf")));
    const std::string text = testing::runProgram("pdftotext '" + out.file("r.pdf") + "' -");
    EXPECT_NE(text.find("Conferência Rastreabilidade Origem"), std::string::npos);
    // As many PNG pages as the PDF has, and nothing else in the folder (no temporary files).
    const auto pages = std::count(text.begin(), text.end(), '\f');
    long pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out.file("png"))) {
        EXPECT_EQ(entry.path().extension(), ".png");
        ++pngs;
    }
    EXPECT_EQ(pngs, pages);
    EXPECT_TRUE(std::filesystem::exists(out.path() / "png" / pngPageName(static_cast<int>(pages))));
    // The rows as `r206 sql` prints them: a header and 120 lines.
    std::ifstream tsv(out.file("r.tsv"));
    std::string header, line;
    std::getline(tsv, header);
    EXPECT_EQ(header.rfind("EMPRESA\tSEQUENCIAL_ROMANEIO\tNUMERACAO_DOCUMENTO\t", 0), 0u) << header;
    int rows = 0;
    std::string first;
    while (std::getline(tsv, line))
        if (++rows == 1)
            first = line;
    EXPECT_EQ(rows, 120);
    EXPECT_EQ(first.rfind("(1) Norda Alimentos Ltda\t1004\t 012345/NORDA/SIF1234\t", 0), 0u) << first;
    EXPECT_NE(printed.find("r.pdf: " + std::to_string(pages) + " pages"), std::string::npos) << printed;
}

TEST(ReportProgram, ProgressLineOnATerminal)
{
    auto& db = DemoDatabase::instance();
    const DemoDatabase::AliasReleased released(db);
    TempDir out;
    ReportRequest request = parseReportArguments(
        {"--db", db.path(), "--company", "1", "--manifest", "900000", "--tsv", out.file("r.tsv"), "--pdf", out.file("r.pdf")});
    std::ostringstream printed, err;
    ASSERT_EQ(runReport(request, printed, err, true), kExitOk) << err.str();
    // Lines rewritten in place with a carriage return, and wiped at the end.
    EXPECT_NE(err.str().find("\rr206 report: reading the data set"), std::string::npos);
    EXPECT_EQ(err.str().back(), '\r');
    EXPECT_NE(printed.str().find("r.pdf: "), std::string::npos);
    std::ostringstream quiet;
    ASSERT_EQ(runReport(request, printed, quiet, false), kExitOk);
    EXPECT_EQ(quiet.str(), "");
}

TEST(ReportProgram, NoRowsWritesNothingAndExitsWithStatus3)
{
    const auto& db = DemoDatabase::instance();
    TempDir out;
    for (const char* manifest : {"1005", "0", "3001"}) {
        int status = -1;
        const std::string printed = run("--db '" + db.path() + "' --company 1 --manifest " + manifest + " --pdf '" +
                                            out.file("r.pdf") + "' --tsv '" + out.file("r.tsv") + "'",
                                        &status);
        EXPECT_EQ(status, 3) << manifest;
        EXPECT_EQ(printed, "Não há dados para a Impressão do Relatório! \n") << manifest;
        EXPECT_TRUE(std::filesystem::is_empty(out.path())) << manifest;
    }
}

TEST(ReportProgram, FailuresAreMessagesWithStatus1Or2)
{
    const auto& db = DemoDatabase::instance();
    TempDir out;
    int status = -1;
    std::string printed = run("--db '" + out.file("missing.db") + "' --company 1 --manifest 1001 --pdf x.pdf", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(printed.find("does not exist"), std::string::npos) << printed;
    printed = run("--db '" + db.path() + "' --company 1 --manifest 1001 --pdf '" + out.file("no/such/dir/r.pdf") + "'",
                  &status);
    EXPECT_EQ(status, 1) << printed;
    EXPECT_NE(printed.find("r206 report: "), std::string::npos) << printed;
    printed = run("--company 1", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(printed.find("Usage: r206 report"), std::string::npos);
}

} // namespace
} // namespace r206::reports

namespace r206::reports {
namespace {

using testing::DemoDatabase;
using testing::TempDir;

TEST(ReportArchiveProgram, ArchiveOpenedAgainGivesTheSamePagesAsADirectPrint)
{
    const auto& db = DemoDatabase::instance();
    TempDir out;
    int status = -1;
    std::string printed = testing::runProgram(std::string(R206_CLI_PATH) + " report --db '" + db.path() +
                                                  "' --company 1 --manifest 1003 --pdf '" + out.file("direct.pdf") +
                                                  "' --archive '" + out.file("r.raf") + "' 2>&1",
                                              &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find(out.file("r.raf") + ": "), std::string::npos) << printed;
    printed = testing::runProgram(std::string(R206_CLI_PATH) + " view '" + out.file("r.raf") + "' --pdf '" +
                                      out.file("viewed.pdf") + "' 2>&1",
                                  &status);
    ASSERT_EQ(status, 0) << printed;
    const std::string direct = testing::runProgram("pdftotext -layout '" + out.file("direct.pdf") + "' -");
    const std::string viewed = testing::runProgram("pdftotext -layout '" + out.file("viewed.pdf") + "' -");
    EXPECT_NE(direct.find("ANEXO V"), std::string::npos);
    EXPECT_EQ(viewed, direct);

    // A damaged archive is refused with a message and writes nothing.
    {
        std::ofstream cut(out.file("cut.raf"), std::ios::binary);
        std::ifstream whole(out.file("r.raf"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        cut << bytes.substr(0, bytes.size() / 2);
    }
    printed = testing::runProgram(std::string(R206_CLI_PATH) + " view '" + out.file("cut.raf") + "' --pdf '" +
                                      out.file("cut.pdf") + "' 2>&1",
                                  &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(printed.find("danificado"), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(out.file("cut.pdf")));

    // Help, and usage errors.
    printed = testing::runProgram(std::string(R206_CLI_PATH) + " view --help 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(printed.find("--pdf OUT"), std::string::npos) << printed;
    testing::runProgram(std::string(R206_CLI_PATH) + " view 2>&1", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(reportUsage().find("--archive FILE"), std::string::npos);
    EXPECT_EQ(parseReportArguments(base({"--archive", "a.raf"})).archive, "a.raf");
}

} // namespace
} // namespace r206::reports
