// r206 view: a report archive in the preview window.

#include "common/command.h"
#include "common/errors.h"
#include "reportframework/viewcommand.h"

#include <iostream>

namespace r206::reportframework {

namespace {

int runViewCommand(const std::vector<std::string>& args)
{
    ViewRequest request;
    // Only parsing sits inside the try: bad arguments give the message and usage on the error
    // stream and exit code 2, while an error thrown by runView goes on to the caller.
    try {
        request = parseViewArguments(args);
    } catch (const Error& e) {
        std::cerr << "r206 view: " << e.what() << "\n\n" << viewUsage();
        return 2;
    }
    if (request.help) {
        std::cout << viewUsage();
        return 0;
    }
    return runView(request, std::cout, std::cerr);
}

// Initializing this constant is what registers the command; nothing reads its value here.
const bool registered = tools::registerCommand(
    {"view", "Opens a report archive (.raf) in the preview window, or writes it as PDF", viewUsage(), &runViewCommand});

} // namespace

} // namespace r206::reportframework
