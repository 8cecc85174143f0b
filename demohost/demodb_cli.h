#pragma once
// Command line of `r206 demo-db`, kept apart from the console program so tests drive it.

#include "demohost/demodb.h"

#include <string>
#include <vector>

namespace r206::demohost {

struct DemoDbRequest {
    std::string path;    ///< a file, or a PostgreSQL server's URI (without a password)
    bool server = false; ///< `path` is a server's URI
    DemoOptions options;
    bool defaultPassword = false; ///< no password given: the documented demo default is used
};

/// Parses the arguments after "demo-db". `environmentPassword` is the value of
/// R206_ROLE_PASSWORD (nullptr when unset); `today` the default reference date.
/// Throws Error with a message for the user on a bad argument.
DemoDbRequest parseDemoDbArguments(const std::vector<std::string>& args, const char* environmentPassword,
                                   DateTime today);

/// The full help text of the command.
const std::string& demoDbUsage();

} // namespace r206::demohost
