// The PDF file of `r206 report`: its text, page by page, as pdftotext reads it in content
// order, equals the text recorded in tests/r206/pdftext for the same manifest and titles;
// the file passes qpdf's structural check and embeds its fonts as subsets.

#include "demo.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace r206::reports {
namespace {

using testing::TempDir;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Pages of pdftotext's output (each page ends with a form feed).
std::vector<std::string> pagesOf(const std::string& text)
{
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
        pages.push_back(text.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

std::string writePdf(const TempDir& out, const std::string& manifest, const std::string& layout)
{
    const std::string pdf = out.file(manifest + "-" + layout + ".pdf");
    int status = -1;
    const std::string printed = testing::runProgram(
        std::string(R206_CLI_PATH) + " report --db '" + testing::demoDatabase().path() + "' --company 1 --manifest "
            + manifest + " --layout " + layout
            + " --report-number 12/2025 --issue-date 05/03/2025 --certificate CSI-9 --pdf '" + pdf + "' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << printed;
    return pdf;
}

std::string pdfText(const std::string& pdf)
{
    return testing::runProgram("pdftotext -raw '" + pdf + "' -");
}

struct TextCase {
    const char* manifest;
    const char* layout;
};

TEST(ReportPdfText, PageByPageAsRecorded)
{
    TempDir out;
    for (const TextCase& c : {TextCase{"1003", "sif"}, TextCase{"1003", "conferencia"}, TextCase{"1004", "sif"},
                              TextCase{"1002", "conferencia"}}) {
        const std::string name = std::string(c.manifest) + "-" + c.layout;
        const auto expected = pagesOf(readFile(std::string(R206_PDFTEXT_DIR) + "/" + name + ".txt"));
        ASSERT_FALSE(expected.empty()) << name;
        const auto actual = pagesOf(pdfText(writePdf(out, c.manifest, c.layout)));
        ASSERT_EQ(actual.size(), expected.size()) << name;
        for (std::size_t p = 0; p < expected.size(); ++p)
            EXPECT_EQ(actual[p], expected[p]) << name << " page " << p + 1;
    }
}

TEST(ReportPdfText, LongReportKeepsEveryPage)
{
    // The scale manifest runs to 80 pages; its pages are recorded as SHA-256 sums of their text.
    TempDir out;
    std::istringstream sums(readFile(std::string(R206_PDFTEXT_DIR) + "/900000-sif.sha256"));
    std::vector<std::string> expected;
    for (std::string line; std::getline(sums, line);)
        expected.push_back(line);
    const auto actual = pagesOf(pdfText(writePdf(out, "900000", "sif")));
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        const QByteArray page = QByteArray::fromStdString(actual[p]);
        EXPECT_EQ(QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex().toStdString(), expected[p])
            << "page " << p + 1;
    }
}

TEST(ReportPdfText, ValidFileWithEmbeddedFontSubsets)
{
    TempDir out;
    const std::string pdf = writePdf(out, "1004", "sif");
    int status = -1;
    const std::string check = testing::runProgram("qpdf --check '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    // pdffonts: name, type, encoding, then emb, sub and uni as yes/no.
    std::istringstream fonts(testing::runProgram("pdffonts '" + pdf + "'"));
    std::string line;
    int listed = 0;
    for (int n = 0; std::getline(fonts, line); ++n) {
        if (n < 2)
            continue;
        ++listed;
        EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line; // embedded, subset, Unicode map
        EXPECT_NE(line.find("LiberationSans"), std::string::npos) << line;
    }
    EXPECT_EQ(listed, 2); // regular and bold
}

} // namespace
} // namespace r206::reports
