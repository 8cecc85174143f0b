#pragma once
// `r206 report`: report R206 without a window, for batch use. The same data set, layouts and
// handlers as the report window; the report goes to a PDF file, PNG pages and/or the data
// set's rows as a tab-separated file or a workbook.

#include "reportengine/layout.h"
#include "reports/r206/reportset.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace r206::reports {

struct ReportRequest {
    std::string database;      ///< --db PATH
    std::int64_t company = 0;  ///< --company N
    std::int64_t manifest = 0; ///< --manifest N
    ModeloImpressao layout = ModeloImpressao::SIF;
    std::string reportNumber;        ///< --report-number TEXT (at most 25 characters)
    std::string issueDate;           ///< --issue-date DD/MM/YYYY ("" when not given)
    std::string certificate;         ///< --certificate TEXT (at most 25 characters)
    int language = 1;                ///< --language 1|2|3
    std::string pdf;                 ///< --pdf FILE
    std::string pngDir;              ///< --png DIR
    std::string tsv;                 ///< --tsv FILE
    std::string xlsx;                ///< --xlsx FILE
    bool force = false;              ///< --force: replace the pages in the --png folder
    std::string archive;             ///< --archive FILE
    report::PdfSettings pdfSettings; ///< --no-pdfa, --sign KEY.p12 and the signature's options
    bool help = false;               ///< --help
};

/// Exit statuses of the command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoData = 3;

/// Parses the arguments after "report"; throws r206::Error with a message for the user.
ReportRequest parseReportArguments(const std::vector<std::string>& args);

/// The full help text.
const std::string& reportUsage();

/// Runs a parsed request: opens the database, the data set, and writes the outputs. `out`
/// receives one line per file written, `err` the messages; `progress` turns on the progress
/// line (for a terminal). Returns the exit status.
int runReport(const ReportRequest& request, std::ostream& out, std::ostream& err, bool progress);

/// Why the outputs cannot be written as asked ("" when they can): an output that is the
/// database or that two options name; a --png folder that holds files (refused without
/// --force, and with it when a file is not a page of an earlier report).
std::string checkOutputs(const ReportRequest& request);

/// The PNG file name of a page inside the --png folder ("page-0001.png").
std::string pngPageName(int page);

} // namespace r206::reports
