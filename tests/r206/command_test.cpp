// `r206 report`: its arguments, and the program run on the demo database (files written,
// the no-data exit, the data set's rows as text).

#include "demo.h"

#include "common/errors.h"
#include "demohost/samples.h"
#include "reports/r206/reportcommand.h"
#include "workbookreader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace r206::reports {
namespace {

using testing::TempDir;

// Holds the arguments a report needs, so a test adds just the ones under examination. No output is
// among them, which makes base({}) itself invalid. The extras go last, so base({"--pdf"}) ends in
// an option without its value.
std::vector<std::string> base(std::vector<std::string> extra)
{
    std::vector<std::string> args = {"--db", "d.db", "--company", "1", "--manifest", "1001"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The parser is called directly, without starting the program, so neither the database nor the
// output paths named here have to exist.
TEST(ReportArguments, ValuesAreReadAndChecked)
{
    const auto r = parseReportArguments(
        base({"--layout", "conferencia", "--report-number", "12/2025", "--issue-date", "05/03/2025", "--certificate",
              "CSI", "--language", "3", "--pdf", "a.pdf", "--png", "p", "--tsv", "a.tsv"}));
    EXPECT_EQ(r.company, 1);
    EXPECT_EQ(r.manifest, 1001);
    EXPECT_EQ(r.layout, ModeloImpressao::Conferencia);
    EXPECT_EQ(r.reportNumber, "12/2025");
    EXPECT_EQ(r.issueDate, "05/03/2025");
    EXPECT_EQ(r.language, 3);
    // With no layout given, the parser falls back to SIF rather than asking for one.
    EXPECT_EQ(parseReportArguments(base({"--pdf", "a.pdf"})).layout, ModeloImpressao::SIF);
    // Help is accepted alone, although the database, the company, the manifest and an output are
    // otherwise required.
    EXPECT_TRUE(parseReportArguments({"--help"}).help);

    // Each list breaks one rule while the rest of it stays valid, so an accepted list points at
    // its own rule. "5/3/2025" lacks the padding zeros, "31/02/2025" has the right shape but no
    // such day, and the 26-digit report number is one over the limit of 25. The certificate
    // literal with hex escapes is split before the 9 because a hex escape takes in every hex digit
    // after it. "1x" checks that a number is read to its end, and "-5" that its sign matters.
    const std::vector<std::vector<std::string>> bad = {
        {"--company", "1", "--manifest", "1", "--pdf", "a"}, // no database
        {"--db", "d", "--manifest", "1", "--pdf", "a"},      // no company
        base({}),                                            // nothing to write
        base({"--layout", "SIF", "--pdf", "a"}),
        base({"--issue-date", "5/3/2025", "--pdf", "a"}),
        base({"--issue-date", "31/02/2025", "--pdf", "a"}),
        base({"--report-number", "12345678901234567890123456", "--pdf", "a"}),
        base({"--certificate", "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ", "--pdf", "a"}),
        base({"--report-number", "12\n2026", "--pdf", "a"}),
        base({"--certificate",
              "CSI\xE2\x80\xAE"
              "9",
              "--pdf", "a"}),
        base({"--language", "4", "--pdf", "a"}),
        base({"--pdf"}),
        base({"--pages", "2", "--pdf", "a"}),
        {"--db", "d", "--company", "1x", "--manifest", "1", "--pdf", "a"},
        {"--db", "d", "--company", "1", "--manifest", "-5", "--pdf", "a"},
    };
    // The arguments are joined into one line only for the failure message, since a failed
    // EXPECT_THROW alone would not tell which list was accepted.
    for (const auto& args : bad) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_THROW(parseReportArguments(args), Error) << line;
    }
    // 25 characters, accented ones counted once, are accepted.
    EXPECT_NO_THROW(parseReportArguments(base({"--certificate", "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ", "--pdf", "a"})));
}

// The help text is compared with a list kept by hand, so a new option has to be added here as well
// to be covered.
TEST(ReportArguments, HelpNamesEveryOption)
{
    for (const char* option : {"--db", "--company", "--manifest", "--layout", "--report-number", "--issue-date",
                               "--certificate", "--language", "--pdf", "--png", "--tsv", "--xlsx", "--force", "--help"})
        EXPECT_NE(reportUsage().find(option), std::string::npos) << option;
}

// The arguments become part of a shell command, so callers put single quotes around paths.
// Standard error is merged into the returned text, which lets a test match error messages and
// normal output alike; it also means an exact comparison fails on any extra line from either
// stream.
std::string run(const std::string& args, int* status)
{
    return testing::runProgram(std::string(R206_CLI_PATH) + " report " + args + " 2>&1", status);
}

// One run writes all three kinds of output, and the page count taken from the PDF then serves as
// the reference for the PNG folder and for the printed summary.
TEST(ReportProgram, WritesPdfPngAndRows)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    int status = -1;
    const std::string printed = run("--db '" + db.path() + "' --company 1 --manifest 1004 --layout conferencia --pdf '"
                                        + out.file("r.pdf") + "' --png '" + out.file("png") + "' --tsv '"
                                        + out.file("r.tsv") + "'",
                                    &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_TRUE(std::filesystem::exists(out.file("r.pdf")));
    // Needs pdftotext on the path; the final "-" sends the text to standard output instead of a
    // file beside the PDF.
    const std::string text = testing::runProgram("pdftotext '" + out.file("r.pdf") + "' -");
    EXPECT_NE(text.find("Conferência Rastreabilidade Origem"), std::string::npos);
    // As many PNG pages as the PDF has, and nothing else in the folder (no temporary files).
    const auto pages = std::count(text.begin(), text.end(), '\f');
    long pngs = 0;
    // Every entry is looked at, not only the expected names, so a leftover temporary file fails
    // the extension check or upsets the count.
    for (const auto& entry : std::filesystem::directory_iterator(out.file("png"))) {
        EXPECT_EQ(entry.path().extension(), ".png");
        ++pngs;
    }
    EXPECT_EQ(pngs, pages);
    // The last page's file carries the page count as its number, so together with the equal count
    // this catches numbering that starts at 0.
    EXPECT_TRUE(std::filesystem::exists(out.path() / "png" / pngPageName(static_cast<int>(pages))));
    // The rows as `r206 sql` prints them: a header and 120 lines.
    std::ifstream tsv(out.file("r.tsv"));
    std::string header, line;
    std::getline(tsv, header);
    // rfind with position 0 can match only at the start, which makes it a prefix test; the
    // remaining columns are left open here.
    EXPECT_EQ(header.rfind("EMPRESA\tSEQUENCIAL_ROMANEIO\tNUMERACAO_DOCUMENTO\t", 0), 0u) << header;
    int rows = 0;
    std::string first;
    while (std::getline(tsv, line))
        if (++rows == 1)
            first = line;
    EXPECT_EQ(rows, 120);
    // The space before 012345 belongs to the value of NUMERACAO_DOCUMENTO and is not a separator
    // slip; the data set tests expect the same leading space.
    EXPECT_EQ(first.rfind("(1) Norda Alimentos Ltda\t1004\t 012345/NORDA/SIF1234\t", 0), 0u) << first;
    EXPECT_NE(printed.find("r.pdf: " + std::to_string(pages) + " pages"), std::string::npos) << printed;
}

// The workbook holds the rows the TSV file holds, typed: every cell agrees with the TSV
// text of the same row and column (a null is an empty text, or 0 for a number or a date).
TEST(ReportProgram, WritesTheRowsAsATypedWorkbook)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    int status = -1;
    // Both files come from a single run, so a difference between them can only come from how they
    // are written, not from the data read.
    const std::string printed = run("--db '" + db.path() + "' --company 1 --manifest 1004 --xlsx '" + out.file("r.xlsx")
                                        + "' --tsv '" + out.file("r.tsv") + "'",
                                    &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("r.xlsx: 120 rows"), std::string::npos) << printed;

    const auto book = spreadsheet::test::readWorkbook(out.file("r.xlsx"));
    // An assertion rather than an expectation, because book[0] is used below and needs the sheet
    // to be there.
    ASSERT_EQ(spreadsheet::test::sheetNames(book), std::vector<std::string>{"Relatório"});
    std::ifstream tsv(out.file("r.tsv"));
    std::string line;
    int row = 0;
    // Counts the cells by kind. A cell missing from the workbook passes when its TSV text is
    // empty, so these counts show at the end that text, numbers and dates were really compared.
    std::map<char, int> kinds;
    while (std::getline(tsv, line)) {
        ++row;
        std::vector<std::string> values;
        std::stringstream split(line);
        for (std::string v; std::getline(split, v, '\t');)
            values.push_back(v);
        // getline yields nothing after a final tab, so a last empty column would be lost. "a\tb\t"
        // splits into two values, and this adds the empty third.
        if (!line.empty() && line.back() == '\t')
            values.emplace_back();
        for (std::size_t c = 0; c < values.size(); ++c) {
            // The reference below has a single column letter, so index 25 gives Z and index 26
            // would run past the alphabet.
            ASSERT_LT(c, 26u);
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(row);
            const std::string& v = values[c];
            const auto it = book[0].cells.find(ref);
            // An empty cell may be left out of the sheet altogether; that agrees with the TSV only
            // if the text there is empty too.
            if (it == book[0].cells.end()) {
                EXPECT_EQ(v, "") << ref;
                continue;
            }
            const auto& cell = it->second;
            // The header row is counted along with the data, and its cells are compared as text
            // whatever their kind.
            ++kinds[cell.kind];
            if (row == 1 || cell.kind == 'S')
                EXPECT_EQ(cell.text, v) << ref;
            else if (cell.kind == 'N') {
                // The TSV's numbers are written with a point whatever the locale; read them so.
                double expected = 0.0;
                // An empty text leaves the expected number at 0, the value a null number has in
                // the workbook.
                if (!v.empty()) {
                    ASSERT_EQ(std::from_chars(v.data(), v.data() + v.size(), expected).ec, std::errc())
                        << ref << ": " << v;
                }
                // The tolerance grows with the value but never falls below 1e-12: for 61.25 it is
                // about 6e-11, for 0.5 it stays 1e-12.
                EXPECT_NEAR(cell.number, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << ref;
            } else if (v.empty())
                EXPECT_EQ(cell.number, 0.0) << ref;
            else
                EXPECT_EQ(isoText(DateTime(cell.number)), v) << ref;
        }
    }
    // 120 data rows and the header.
    EXPECT_EQ(row, 121);
    EXPECT_GT(kinds['S'], 0);
    EXPECT_GT(kinds['N'], 0);
    EXPECT_GT(kinds['D'], 0);
}

// The producing establishment is the company's SIF number as text: a leading zero stays in
// the TSV rows and the workbook holds a text cell, not the number 3456.
TEST(ReportProgram, SifNumberWithLeadingZeroStaysText)
{
    // Manifest 3001 belongs to company 3; asked for under company 1 it has no rows, as the no-data
    // test shows.
    const auto& db = testing::demoDatabase();
    TempDir out;
    int status = -1;
    const std::string printed = run("--db '" + db.path() + "' --company 3 --manifest 3001 --xlsx '" + out.file("r.xlsx")
                                        + "' --tsv '" + out.file("r.tsv") + "'",
                                    &status);
    ASSERT_EQ(status, 0) << printed;
    std::ifstream tsv(out.file("r.tsv"));
    std::vector<std::vector<std::string>> lines;
    // Unlike the workbook test, this split does not restore a final empty column, so a row may
    // come out shorter than the header. The at() calls below then throw instead of reading past
    // the end.
    for (std::string line; std::getline(tsv, line);) {
        lines.emplace_back();
        std::stringstream split(line);
        for (std::string v; std::getline(split, v, '\t');)
            lines.back().push_back(v);
    }
    ASSERT_GE(lines.size(), 2u);
    // If the name is absent, find returns the end and the difference equals the header's size,
    // which the next assertion rejects.
    const auto column = std::find(lines[0].begin(), lines[0].end(), "ESTABELECIMENTO_PRODUTOR") - lines[0].begin();
    ASSERT_LT(static_cast<std::size_t>(column), lines[0].size());
    const auto document = std::find(lines[0].begin(), lines[0].end(), "NUMERACAO_DOCUMENTO") - lines[0].begin();
    const auto book = spreadsheet::test::readWorkbook(out.file("r.xlsx"));
    ASSERT_EQ(book.size(), 1u);
    for (std::size_t row = 1; row < lines.size(); ++row) {
        EXPECT_EQ(lines[row].at(static_cast<std::size_t>(column)), "03456") << row;
        EXPECT_EQ(lines[row].at(static_cast<std::size_t>(document)), " 000301/VALE/SIF03456") << row;
        // Sheet rows count from 1 and the header takes the first, so lines[1] is sheet row 2. A
        // column index of 15 gives the reference P2.
        const std::string ref = std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
        const auto cell = book[0].cells.find(ref);
        ASSERT_NE(cell, book[0].cells.end()) << ref;
        // The kind matters as much as the text: a numeric cell would lose the leading zero of
        // 03456.
        EXPECT_EQ(cell->second.kind, 'S') << ref;
        EXPECT_EQ(cell->second.text, "03456") << ref;
    }
}

// Calls runReport in this process instead of starting the program, because its last argument
// states whether the error stream is a terminal, something run() cannot imitate through a pipe.
TEST(ReportProgram, ProgressLineOnATerminal)
{
    auto& db = testing::demoDatabase();
    // A named object, so that it lasts through both reports below; a temporary would be gone at
    // the end of this statement.
    const testsupport::DemoSession::AliasReleased released(db.session());
    TempDir out;
    ReportRequest request = parseReportArguments({"--db", db.path(), "--company", "1", "--manifest", "900000", "--tsv",
                                                  out.file("r.tsv"), "--pdf", out.file("r.pdf")});
    std::ostringstream printed, err;
    ASSERT_EQ(runReport(request, printed, err, true), kExitOk) << err.str();
    // Lines rewritten in place with a carriage return, and wiped at the end.
    EXPECT_NE(err.str().find("\rr206 report: reading the data set"), std::string::npos);
    // Ending in a carriage return and not a newline leaves the cursor at the start of the wiped
    // line, ready for whatever is printed next.
    EXPECT_EQ(err.str().back(), '\r');
    EXPECT_NE(printed.str().find("r.pdf: "), std::string::npos);
    std::ostringstream quiet;
    // The same request again, now without a terminal. The files of the first run are still there,
    // so this also shows that an existing PDF or TSV is replaced without --force.
    ASSERT_EQ(runReport(request, printed, quiet, false), kExitOk);
    EXPECT_EQ(quiet.str(), "");
}

// The folder is shared by the three cases, so a file left by one of them would show at the latest
// in its own check. Manifest 3001 does have rows, but for company 3, so the company has to take
// part in the selection.
TEST(ReportProgram, NoRowsWritesNothingAndExitsWithStatus3)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    for (const char* manifest : {"1005", "0", "3001"}) {
        int status = -1;
        const std::string printed = run("--db '" + db.path() + "' --company 1 --manifest " + manifest + " --pdf '"
                                            + out.file("r.pdf") + "' --tsv '" + out.file("r.tsv") + "'",
                                        &status);
        EXPECT_EQ(status, 3) << manifest;
        // Compared whole, including the space before the newline, so nothing else may be printed
        // on either stream.
        EXPECT_EQ(printed, "Não há dados para a Impressão do Relatório! \n") << manifest;
        EXPECT_TRUE(std::filesystem::is_empty(out.path())) << manifest;
    }
}

// Status 1 stands for a report that could not be made, status 2 for arguments that could not be
// used; the latter also brings up the usage text.
TEST(ReportProgram, FailuresAreMessagesWithStatus1Or2)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    int status = -1;
    std::string printed = run("--db '" + out.file("missing.db") + "' --company 1 --manifest 1001 --pdf x.pdf", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(printed.find("não existe"), std::string::npos) << printed;
    // The missing folders are not created for the caller; the run fails and names the command in
    // its message.
    printed = run("--db '" + db.path() + "' --company 1 --manifest 1001 --pdf '" + out.file("no/such/dir/r.pdf") + "'",
                  &status);
    EXPECT_EQ(status, 1) << printed;
    EXPECT_NE(printed.find("r206 report: "), std::string::npos) << printed;
    printed = run("--company 1", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(printed.find("Usage: r206 report"), std::string::npos);
}

// Directory iteration has no defined order, so the names are sorted to make the joined text
// comparable. An empty folder gives an empty string, and subfolders appear by name without their
// contents.
std::string listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string all;
    for (const auto& n : names)
        all += (all.empty() ? "" : " ") + n;
    return all;
}

TEST(ReportProgram, OutputsThatAreTheDatabaseOrEachOtherAreRefused)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    // A file with known content, to show that a refused run has not even truncated it.
    std::ofstream(out.file("keep.tsv")) << "precious";
    std::filesystem::create_symlink(db.path(), out.path() / "db-link.pdf");
    // The digest is read through standard input, so the output carries no file name and can be
    // compared directly with the one taken at the end.
    const std::string dbBefore = testing::runProgram("sha256sum < '" + db.path() + "'");
    // The database is named once by its own path and once through a link, so comparing path texts
    // would not be enough. In the fourth case the two spellings of x.pdf differ by "/./" and the
    // file does not exist yet, so the match cannot rest on an existing file either. The last case
    // gives a regular file where a folder is needed.
    const struct {
        std::string outputs;
        std::string message;
    } cases[] = {
        {"--pdf '" + db.path() + "'", "--pdf " + db.path() + " é o próprio banco de dados"},
        {"--tsv '" + out.file("db-link.pdf") + "'", "é o próprio banco de dados"},
        {"--pdf '" + out.file("keep.tsv") + "' --tsv '" + out.file("keep.tsv") + "'",
         "--pdf e --tsv indicam o mesmo arquivo"},
        {"--pdf '" + out.file("x.pdf") + "' --tsv '" + out.path().string() + "/./x.pdf'",
         "--pdf e --tsv indicam o mesmo arquivo"},
        {"--png '" + out.file("keep.tsv") + "'", "não é uma pasta"},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string printed = run("--db '" + db.path() + "' --company 1 --manifest 1003 " + c.outputs, &status);
        EXPECT_EQ(status, 1) << c.outputs;
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    }
    EXPECT_EQ(testing::runProgram("sha256sum < '" + db.path() + "'"), dbBefore);
    EXPECT_EQ(testing::runProgram("cat '" + out.file("keep.tsv") + "'"), "precious");
    // No x.pdf and no temporary file: the refusal comes before anything is left in the folder.
    EXPECT_EQ(listing(out.path()), "db-link.pdf keep.tsv");
}

TEST(ReportProgram, LinksAreWrittenThroughAndPipesDirectly)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    std::filesystem::create_directory(out.path() / "real");
    // The link's target is relative, hence resolved from the link's own folder, and real/r.pdf
    // does not exist when the report starts.
    std::filesystem::create_symlink("real/r.pdf", out.path() / "r.pdf");
    ASSERT_EQ(::mkfifo(out.file("rows.fifo").c_str(), 0600), 0);
    int status = -1;
    // The FIFO's reader is the shell's cat, started before the report opens it.
    const std::string printed = testing::runProgram(
        "cat '" + out.file("rows.fifo") + "' > '" + out.file("rows.tsv") + "' & " + std::string(R206_CLI_PATH)
            + " report --db '" + db.path() + "' --company 1 --manifest 1003 --pdf '" + out.file("r.pdf") + "' --tsv '"
            + out.file("rows.fifo") + "' 2>&1; wait",
        &status);
    ASSERT_EQ(status, 0) << printed;
    // Renaming a finished temporary file onto r.pdf would have replaced the link by a plain file;
    // the link has to survive and its target receive the PDF.
    EXPECT_TRUE(std::filesystem::is_symlink(out.path() / "r.pdf"));
    EXPECT_EQ(testing::runProgram("head -c 5 '" + out.file("real/r.pdf") + "'"), "%PDF-");
    // A pipe cannot be replaced by a renamed file without cutting off its reader, so it must still
    // be a pipe afterwards.
    EXPECT_TRUE(std::filesystem::is_fifo(out.path() / "rows.fifo"));
    // The shell's closing wait lets cat drain the pipe first, so rows.tsv is complete by the time
    // it is read here.
    EXPECT_EQ(testing::runProgram("head -n 1 '" + out.file("rows.tsv") + "' | cut -f 1,2"),
              "EMPRESA\tSEQUENCIAL_ROMANEIO\n");
    EXPECT_EQ(listing(out.path()), "r.pdf real rows.fifo rows.tsv");
    EXPECT_EQ(listing(out.path() / "real"), "r.pdf");
}

// Three runs on the same folder, in an order that matters: refused without --force, replaced with
// it, then refused again in spite of it because of a foreign file.
TEST(ReportProgram, PngFolderHoldsOneRunsPages)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    const std::string png = out.file("png");
    int status = -1;
    // An earlier, longer report left more pages than this one has.
    std::filesystem::create_directory(png);
    for (const char* name : {"page-0001.png", "page-0002.png", "page-0003.png", "page-0004.png", "page-0005.png",
                             "page-0006.png", "page-0007.png", "page-0008.png", "page-0009.png"})
        std::ofstream(png + "/" + name) << "old";
    const std::string refused = run("--db '" + db.path() + "' --company 1 --manifest 1003 --png '" + png + "'",
                                    &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(refused.find("não está vazia; use --force"), std::string::npos) << refused;
    // Each name has 13 characters and a space goes between names, so nine names take 9 * 14 - 1 =
    // 125 characters.
    EXPECT_EQ(listing(png).size(), 9 * 14 - 1u); // untouched

    const std::string printed = run("--db '" + db.path() + "' --company 1 --manifest 1003 --png '" + png + "' --force",
                                    &status);
    ASSERT_EQ(status, 0) << printed;
    const std::string pages = listing(png);
    // Overwriting alone would leave the old page 9 behind the new, shorter report, so the earlier
    // pages have to be removed.
    EXPECT_EQ(pages.find("page-0009.png"), std::string::npos) << pages;
    EXPECT_EQ(pages.rfind("page-0001.png", 0), 0u) << pages;
    // A PNG file opens with a non-text byte followed by the letters PNG; taking four bytes and
    // keeping the last three skips it.
    EXPECT_EQ(testing::runProgram("head -c 4 '" + png + "/page-0001.png' | tail -c 3"), "PNG");
    EXPECT_EQ(listing(out.path()), "png");

    // The folder now holds report pages and one other file. --force covers the former only, so the
    // run stops rather than delete the latter.
    std::ofstream(png + "/notes.txt") << "mine";
    const std::string foreign = run("--db '" + db.path() + "' --company 1 --manifest 1003 --png '" + png + "' --force",
                                    &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(foreign.find("contém notes.txt, que não é uma página de relatório"), std::string::npos) << foreign;
    EXPECT_EQ(testing::runProgram("cat '" + png + "/notes.txt'"), "mine");
}

TEST(ReportProgram, InterruptedRunLeavesNoTemporaryFile)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    // Stopped by SIGTERM as soon as the first temporary file is there.
    const std::string script = std::string(R206_CLI_PATH) + " report --db '" + db.path()
                               + "' --company 1 --manifest 900000 --pdf '" + out.file("r.pdf") + "' --png '"
                               + out.file("png")
                               + "' >/dev/null 2>&1 & pid=$!; "
                                 "while ! ls '"
                               + out.path().string()
                               + "' | grep -q tmp-; do "
                                 "kill -0 $pid 2>/dev/null || break; sleep 0.02; done; "
                                 "kill -TERM $pid; wait $pid; echo $?";
    // The script polls every 20 ms for a name containing "tmp-". kill -0 sends no signal and only
    // asks whether the process still exists, so the loop also ends if the report stops early. The
    // status is echoed because it is the report's own, collected by wait, and not that of the
    // script.
    const std::string status = testing::runProgram(script);
    // A shell reports death by a signal as 128 plus its number, and SIGTERM is 15. A report that
    // had finished before the signal would give another status and fail here.
    EXPECT_EQ(status, "143\n"); // ended by the signal, not finished
    // The PNG folder must be gone or never made, as well as the temporary files.
    EXPECT_EQ(listing(out.path()), "");
}

} // namespace
} // namespace r206::reports

namespace r206::reports {
namespace {

using testing::TempDir;

// run() always adds the report subcommand, so the calls here go to runProgram directly to reach
// view too.
TEST(ReportArchiveProgram, ArchiveOpenedAgainGivesTheSamePagesAsADirectPrint)
{
    const auto& db = testing::demoDatabase();
    TempDir out;
    int status = -1;
    std::string printed = testing::runProgram(std::string(R206_CLI_PATH) + " report --db '" + db.path()
                                                  + "' --company 1 --manifest 1003 --pdf '" + out.file("direct.pdf")
                                                  + "' --archive '" + out.file("r.raf") + "' 2>&1",
                                              &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find(out.file("r.raf") + ": "), std::string::npos) << printed;
    printed = testing::runProgram(std::string(R206_CLI_PATH) + " view '" + out.file("r.raf") + "' --pdf '"
                                      + out.file("viewed.pdf") + "' 2>&1",
                                  &status);
    ASSERT_EQ(status, 0) << printed;
    // With -layout the text keeps its place on the page, so the comparison covers positions as
    // well as words.
    const std::string direct = testing::runProgram("pdftotext -layout '" + out.file("direct.pdf") + "' -");
    const std::string viewed = testing::runProgram("pdftotext -layout '" + out.file("viewed.pdf") + "' -");
    // Guards the comparison that follows, which two empty texts would also satisfy.
    EXPECT_NE(direct.find("ANEXO V"), std::string::npos);
    EXPECT_EQ(viewed, direct);

    // A damaged archive is refused with a message and writes nothing.
    {
        // The block closes both streams before view opens the cut file; without it the last bytes
        // could still sit in the buffer.
        std::ofstream cut(out.file("cut.raf"), std::ios::binary);
        std::ifstream whole(out.file("r.raf"), std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        cut << bytes.substr(0, bytes.size() / 2);
    }
    printed = testing::runProgram(std::string(R206_CLI_PATH) + " view '" + out.file("cut.raf") + "' --pdf '"
                                      + out.file("cut.pdf") + "' 2>&1",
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
    // An archive counts as an output by itself: the same arguments without it are rejected for
    // having nothing to write.
    EXPECT_EQ(parseReportArguments(base({"--archive", "a.raf"})).archive, "a.raf");
}

} // namespace
} // namespace r206::reports
