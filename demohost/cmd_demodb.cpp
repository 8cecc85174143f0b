// `r206 demo-db`: creates the demo host database.

#include "common/command.h"
#include "common/errors.h"
#include "demohost/demodb.h"
#include "demohost/demodb_cli.h"
#include "demohost/samples.h"

#if R206_DEMOHOST_HAS_SERVER
#include "demohost/serverdb.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace {

// Returns 2 for bad arguments, after a message on stderr; an error while the database is being
// built is not caught here and goes on to the caller.
int runDemoDb(const std::vector<std::string>& args)
{
    using namespace r206::demohost;
    DemoDbRequest request;
    try {
        request = parseDemoDbArguments(args, std::getenv(kRolePasswordVariable), r206::DateTime::now());
    } catch (const r206::Error& e) {
        std::cerr << "r206 demo-db: " << e.what() << '\n';
        return 2;
    }

    // A progress line on a terminal for the large scales.
    int lastPercent = -1;
    // Redrawing relies on a carriage return, which works on a terminal but would pile up in a
    // redirected log.
    const bool showProgress = request.options.scale >= 100000 && isatty(STDERR_FILENO);
    if (showProgress) {
        // The callback holds lastPercent by reference, so it must not be used after this function
        // returns. Starting at -1 lets 0% print; repeated percentages are dropped, 0.503 and 0.507
        // both giving 50.
        request.options.progress = [&lastPercent](double fraction) {
            const int percent = static_cast<int>(fraction * 100.0);
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            // The loader reports 1.0 before the accounting rows and the indexes are written, hence
            // the extra words at 100%.
            std::fprintf(stderr, "\rCreating the scale manifest... %3d%%%s", percent,
                         percent == 100 ? ", building the indexes" : "");
            std::fflush(stderr);
        };
    }

#if R206_DEMOHOST_HAS_SERVER
    const DemoSummary summary = request.server ? createServerDemoDatabase(request.path, request.options)
                                               : createDemoDatabase(request.path, request.options);
#else
    const DemoSummary summary = createDemoDatabase(request.path, request.options);
#endif
    if (showProgress)
        std::fprintf(stderr, "\n");
    std::cout << "Created " << request.path << ": " << summary.companies << " companies, " << summary.manifests
              << " manifests, " << summary.boxes << " boxes; role " << kRoleName << " with "
              << (request.defaultPassword ? "the demo default password (see --help)" : "the password given") << ".\n";
    return 0;
}

// Initialising this constant is what registers the command; no other line here refers to
// runDemoDb.
const bool registered = r206::tools::registerCommand(
    {"demo-db", "Creates the demo host database", r206::demohost::demoDbUsage(), &runDemoDb});

} // namespace
