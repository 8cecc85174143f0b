// r206 report: report R206 without a window.

#include "common/command.h"
#include "common/errors.h"
#include "reports/r206/reportcommand.h"

#include <unistd.h>

#include <iostream>

namespace r206::reports {

namespace {

int runReportCommand(const std::vector<std::string>& args)
{
    ReportRequest request;
    try {
        request = parseReportArguments(args);
    } catch (const Error& e) {
        std::cerr << "r206 report: " << e.what() << "\n\n" << reportUsage();
        return kExitUsage;
    }
    if (request.help) {
        std::cout << reportUsage();
        return kExitOk;
    }
    return runReport(request, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}

const bool registered = tools::registerCommand(
    {"report", "Runs report R206 without a window (PDF, PNG pages, data set rows)", reportUsage(), &runReportCommand});

} // namespace

} // namespace r206::reports
