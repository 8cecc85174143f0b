// r206: console tools over the access layer, the demo database and report R206.

#include "common/command.h"
#include "common/formatsettings.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <exception>
#include <iostream>

namespace {

void printOverview(std::ostream& out)
{
    out << "Usage: r206 COMMAND [OPTIONS]\n\nCommands:\n";
    for (const auto& c : r206::tools::commands())
        out << "  " << c.name << std::string(c.name.size() < 10 ? 10 - c.name.size() : 1, ' ') << c.summary << '\n';
    out << "\nRun 'r206 COMMAND --help' for the options of a command.\n";
}

} // namespace

int main(int argc, char** argv)
{
    // The operating system's error texts in our messages speak the user's language, in
    // UTF-8 like the rest of the message.
    std::setlocale(LC_MESSAGES, "");
    ::bind_textdomain_codeset("libc", "UTF-8");
    // Numbers printed for the user follow the user's locale.
    r206::FormatSettings::current() = r206::FormatSettings::fromLocale();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printOverview(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    for (const auto& c : r206::tools::commands()) {
        if (c.name != args[0])
            continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
            std::cout << c.usage;
            return 0;
        }
        try {
            return c.run(rest);
        } catch (const std::exception& e) {
            std::cerr << "r206 " << c.name << ": " << e.what() << '\n';
            return 1;
        }
    }
    std::cerr << "r206: unknown command '" << args[0] << "'\n\n";
    printOverview(std::cerr);
    return 2;
}
