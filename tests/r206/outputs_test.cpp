// The files `r206 report` and `r206 view` write, as a user runs them: outputs that would
// overwrite what the run reads or each other are refused, a read-only file is refused alike
// by every output, standard output is written as the stream it is, and the temporary files
// of a killed run are swept by the next run that writes beside them.

#include "demo.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <string.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace r206::reports {
namespace {

using testing::runProgram;
using testing::TempDir;

// The path comes from a macro set outside this code, so the build decides which executable is
// tested. It is put into shell commands unquoted and must therefore hold no blanks or shell
// characters.
const std::string kCli = R206_CLI_PATH;
/// Messages with the operating system's error texts in English, whatever the user's language.
const std::string kEnglishSystem = "LC_ALL= LANGUAGE= LC_MESSAGES=C ";

/// The system's text for an error as a program run under kEnglishSystem prints it, whatever
/// the locale the test runs under.
std::string systemText(int error)
{
    // A locale object of its own leaves the test process's locale as it was, which setlocale would
    // change for everything else running in it.
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    // Copied into a string before freelocale, because the returned text may belong to the locale
    // object.
    std::string text = ::strerror_l(error, c);
    ::freelocale(c);
    return text;
}

// Wraps a path for the shell, so that /tmp/a b becomes one argument. The path itself must hold no
// apostrophe, since that would end the quoting early.
std::string q(const std::string& path)
{
    return "'" + path + "'";
}

// Reads the bytes untranslated. A file that cannot be opened gives an empty string, just as an
// empty file does, so a comparison with non-empty text also proves that the file is there.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists one folder, without descending, as a single string that a test can compare in one go; a
// forgotten temporary file then shows up as an extra name.
std::string names(const std::filesystem::path& dir)
{
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        all.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted: a folder holding b and a
    // gives "a b".
    std::sort(all.begin(), all.end());
    std::string text;
    for (const auto& n : all)
        text += (text.empty() ? "" : " ") + n;
    return text;
}

/// "r206 report --db DB --company 1 --manifest 1003 " for a short report.
std::string report()
{
    // Ends in a blank so that callers can append options directly. It names no output itself; each
    // caller has to add at least the one it tests.
    return kCli + " report --db " + q(testing::demoDatabase().path()) + " --company 1 --manifest 1003 ";
}

// GoogleTest builds a new fixture for each test, so each starts with a fresh folder holding
// nothing but r.raf, and the exact folder listings in the tests rely on that.
class ReportOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive_ = out_.file("r.raf");
        int status = -1;
        // Standard error is merged into the captured text so that a failed run explains itself in
        // the assertion. A fatal failure here keeps the test body from running without an archive.
        const std::string printed = runProgram(report() + "--archive " + q(archive_) + " 2>&1", &status);
        ASSERT_EQ(status, 0) << printed;
    }
    TempDir out_;
    std::string archive_;
};

TEST_F(ReportOutputs, OutputsThatWouldOverwriteWhatTheRunReadsOrWritesAreRefused)
{
    const std::string db = testing::demoDatabase().path();
    const std::string o = out_.path().string();
    // A second name for the same file: a refusal that compared path strings would miss it. The
    // message expected below still quotes the path as the user typed it.
    std::filesystem::create_symlink(archive_, out_.path() / "to-r.raf");
    const std::string before = contents(archive_);
    // Fed through a redirect, sha256sum prints no file name, and the database is compared by
    // digest without loading it into the test.
    const std::string dbBefore = runProgram("sha256sum < " + q(db));
    // Each row pairs a command with the whole message it must print. The --tsv row for a PNG
    // folder writes the folder as /./D/ and gives it after the file, so neither an unusual
    // spelling nor the order of options may hide that D/sub/rows.tsv lies inside D.
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        {kCli + " view " + q(archive_) + " --pdf " + q(archive_),
         "r206 view: --pdf " + archive_ + " é o próprio arquivo de relatório lido; escolha outro arquivo"},
        {kCli + " view " + q(archive_) + " --pdf " + q(o + "/to-r.raf"),
         "r206 view: --pdf " + o + "/to-r.raf é o próprio arquivo de relatório lido; escolha outro arquivo"},
        {report() + "--png " + q(o + "/D") + " --pdf " + q(o + "/D/report.pdf"),
         "r206 report: --pdf " + o + "/D/report.pdf fica dentro da pasta de --png " + o
             + "/D, que a execução substitui por inteiro; escolha um arquivo fora dela"},
        {report() + "--tsv " + q(o + "/D/sub/rows.tsv") + " --png " + q(o + "/./D/"),
         "r206 report: --tsv " + o + "/D/sub/rows.tsv fica dentro da pasta de --png " + o
             + "/./D/, que a execução substitui por inteiro; escolha um arquivo fora dela"},
        {report() + "--pdf " + q(db + "-journal"), "r206 report: --pdf " + db
                                                       + "-journal é o diário (-journal) do banco de dados " + db
                                                       + "; escolha outro arquivo"},
        {report() + "--tsv " + q(db + "-wal"), "r206 report: --tsv " + db
                                                   + "-wal é o registro de escrita antecipada (-wal) do banco de dados "
                                                   + db + "; escolha outro arquivo"},
        {report() + "--xlsx " + q(db + "-shm"), "r206 report: --xlsx " + db
                                                    + "-shm é a memória compartilhada (-shm) do banco de dados " + db
                                                    + "; escolha outro arquivo"},
        {report() + "--archive " + q(db + "-journal"), "r206 report: --archive " + db
                                                           + "-journal é o diário (-journal) do banco de dados " + db
                                                           + "; escolha outro arquivo"},
        {report() + "--pdf " + q(db),
         "r206 report: --pdf " + db + " é o próprio banco de dados; escolha outro arquivo"},
        {report() + "--tsv - --pdf /dev/stdout",
         "r206 report: --pdf e --tsv indicam o mesmo arquivo /dev/stdout; dê a cada saída o seu"},
        {report() + "--png -", "r206 report: --png precisa de uma pasta; a saída padrão não recebe páginas PNG"},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string printed = runProgram(c.command + " 2>&1", &status);
        EXPECT_EQ(status, 1) << c.command;
        // Equality, not a search: a refused run may print nothing besides its message, such as
        // progress from work already begun.
        EXPECT_EQ(printed, c.message + "\n") << c.command;
    }
    EXPECT_EQ(contents(archive_), before);
    EXPECT_EQ(runProgram("sha256sum < " + q(db)), dbBefore);
    // Folder D is absent from this list, so the refusals came before any folder or temporary file
    // was made.
    EXPECT_EQ(names(out_.path()), "r.raf to-r.raf");
    for (const char* side : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(db + side)) << side;
}

TEST_F(ReportOutputs, ReadOnlyTargetIsRefusedAlikeByEveryOutput)
{
    const std::string o = out_.path().string();
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {"report", "--pdf"}, {"report", "--tsv"}, {"report", "--xlsx"}, {"report", "--archive"}, {"view", "--pdf"}};
    for (const auto& [tool, option] : outputs) {
        // substr(1) drops one dash, so "--pdf" with "report" gives kept-pdf-report. The tool is
        // part of the name because both report and view have a --pdf row.
        const std::string target = o + "/kept" + option.substr(1) + "-" + tool;
        {
            // The unnamed stream is closed at the end of this statement, so the text is on disk
            // before the mode changes.
            std::ofstream(target) << "kept";
        }
        // The folder around the target stays writable, so renaming a finished temporary file over
        // it would succeed. The refusal has to come from regard for the target's own mode.
        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        const std::string command = tool == "view" ? kCli + " view " + q(archive_) + " " : report();
        int status = -1;
        // LC_ALL outranks LC_MESSAGES, which is why the prefix empties it before choosing C for
        // messages. The program's own Portuguese text is expected unchanged; just the system's
        // part follows the locale.
        const std::string printed = runProgram(kEnglishSystem + command + option + " " + q(target) + " 2>&1", &status);
        EXPECT_EQ(status, 1) << option;
        EXPECT_EQ(printed, "r206 " + tool + ": Não foi possível gravar o arquivo \"" + target
                               + "\": " + systemText(EACCES) + "\n")
            << tool << " " << option;
        EXPECT_EQ(contents(target), "kept") << tool << " " << option;
    }
    // A folder of pages too.
    std::filesystem::create_directory(out_.path() / "pages");
    // Mode 0555 lets the folder be listed and entered, but no file can be created in it.
    ASSERT_EQ(::chmod(out_.file("pages").c_str(), 0555), 0);
    int status = -1;
    std::string printed = runProgram(kEnglishSystem + report() + "--png " + q(out_.file("pages")) + " 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, "r206 report: Não foi possível gravar a pasta \"" + out_.file("pages")
                           + "\": " + systemText(EACCES) + "\n");
    ::chmod(out_.file("pages").c_str(), 0755);

    // The operating system's part in the user's language when the system has it.
    if (runProgram("locale -a | grep -ix pt_BR.utf8").empty())
        GTEST_SKIP() << "no pt_BR.UTF-8 locale";
    // The read-only file left by the first round of the loop above serves again, now with the
    // system's text in Portuguese.
    const std::string target = o + "/kept-pdf-report";
    printed = runProgram("LC_ALL=pt_BR.UTF-8 " + report() + "--pdf " + q(target) + " 2>&1", &status);
    EXPECT_EQ(printed, "r206 report: Não foi possível gravar o arquivo \"" + target + "\": Permissão negada\n");
    printed = runProgram("LC_ALL=pt_BR.UTF-8 " + kCli + " view " + q(o + "/missing.raf") + " 2>&1", &status);
    EXPECT_EQ(printed, "r206 view: O arquivo \"" + o
                           + "/missing.raf\" não pode ser aberto: Arquivo ou diretório "
                             "inexistente\n");
}

TEST_F(ReportOutputs, StandardOutputIsWrittenAsTheStreamItIs)
{
    const std::string o = out_.path().string();
    int status = -1;
    // Into a pipe (the test reads the program's standard output through one).
    std::string rows = runProgram(report() + "--tsv - 2>" + q(o + "/err"), &status);
    ASSERT_EQ(status, 0) << contents(o + "/err");
    // rfind with position 0 matches at the very start or not at all, so nothing may come before
    // the header line.
    EXPECT_EQ(rows.rfind("EMPRESA\tSEQUENCIAL_ROMANEIO\t", 0), 0u) << rows.substr(0, 200);
    EXPECT_EQ(rows.find(" rows\n"), std::string::npos); // the line telling so went to standard error
    EXPECT_NE(contents(o + "/err").find("-: "), std::string::npos);
    // The shell reports the status of cat, the last command in the pipe, so equality with rows is
    // what shows that the report itself was written in full.
    EXPECT_EQ(runProgram(report() + "--tsv /dev/stdout 2>/dev/null | cat", &status), rows);
    EXPECT_EQ(status, 0);

    // Appended to a file the shell opened with >>.
    {
        std::ofstream(o + "/log.tsv") << "antes\n";
    }
    // Opening the file anew with truncation would wipe the first line, and writing from offset 0
    // would overwrite it. Both would break the comparison below.
    runProgram(report() + "--tsv /dev/stdout >> " + q(o + "/log.tsv") + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(o + "/log.tsv"), "antes\n" + rows);

    // A PDF from the report and from the archive, through pipes.
    runProgram(report() + "--pdf - 2>/dev/null | cat > " + q(o + "/direct.pdf"), &status);
    runProgram(kCli + " view " + q(archive_) + " --pdf - 2>/dev/null | cat > " + q(o + "/viewed.pdf"), &status);
    const std::string direct = runProgram("pdftotext -layout " + q(o + "/direct.pdf") + " -");
    EXPECT_NE(direct.find("ANEXO V"), std::string::npos);
    // The two PDFs are compared by their extracted text, because bytes such as dates and
    // identifiers may differ between runs.
    EXPECT_EQ(runProgram("pdftotext -layout " + q(o + "/viewed.pdf") + " -"), direct);

    // A workbook through a pipe, read by Python's own zip reader.
    const std::string sheets = runProgram(
        report()
            + "--xlsx - 2>/dev/null | python3 -c \"import io, sys, zipfile; "
              "z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read())); "
              "print(sorted(n for n in z.namelist() if n.startswith('xl/worksheets/')))\"",
        &status);
    // A zip reader has to seek, which a pipe cannot do, so the script reads all its input into
    // memory first. Any stray text mixed into the stream could also upset the archive.
    EXPECT_EQ(sheets, "['xl/worksheets/sheet1.xml']\n");
    // The full list shows that no temporary file, and no file literally named "-", was left
    // behind.
    EXPECT_EQ(names(out_.path()), "direct.pdf err log.tsv r.raf viewed.pdf");
}

TEST_F(ReportOutputs, TemporaryFilesOfAKilledRunAreSweptByTheNextRun)
{
    const std::string o = out_.path().string();
    // A run killed outright (no handler runs) while it writes its PDF.
    const std::string killed = runProgram(kCli + " report --db " + q(testing::demoDatabase().path())
                                          + " --company 1 --manifest 900000 --pdf " + q(o + "/r.pdf")
                                          + " >/dev/null 2>&1 & pid=$!; "
                                            "while ! ls "
                                          + q(o)
                                          + " | grep -q tmp-; do kill -0 $pid 2>/dev/null || break; sleep 0.02; done; "
                                            "kill -KILL $pid; wait $pid; echo $?");
    // 137 is 128 + 9, the shell's status for a process ended by SIGKILL. Had the run finished
    // before the kill, wait would have returned its own exit status, so this proves it was stopped
    // midway.
    EXPECT_EQ(killed, "137\n");
    const std::string left = names(out_.path());
    // Without a leftover the sweep below would have nothing to remove and the test would pass for
    // no reason.
    ASSERT_NE(left.find("r.pdf.tmp-"), std::string::npos) << left;

    // A live run's temporary file (its process still there) beside them.
    const std::string sleeper = runProgram("sleep 60 >/dev/null 2>&1 & echo $!");
    // echo ends its output with a newline, which is cut off: "4321\n" gives r.tsv.tmp-4321-Ab12Cd.
    // The process number in the name is what ties the file to the sleeping process.
    const std::string live = "r.tsv.tmp-" + sleeper.substr(0, sleeper.size() - 1) + "-Ab12Cd";
    {
        std::ofstream(o + "/" + live) << "being written";
    }

    int status = -1;
    const std::string printed = runProgram(report() + "--tsv " + q(o + "/r.tsv") + " 2>&1", &status);
    EXPECT_EQ(status, 0) << printed;
    // The leftover belonged to r.pdf while this run wrote r.tsv, so the sweep reaches beyond the
    // run's own target. The file whose process still runs stays.
    EXPECT_EQ(names(out_.path()), "r.raf r.tsv " + live);
    runProgram("kill " + sleeper);
}

} // namespace
} // namespace r206::reports
