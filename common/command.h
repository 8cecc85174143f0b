#pragma once
// The subcommands of the `r206` console program: a registry every area that brings one
// registers into, so it sits below them all (the program itself, tools/main.cpp, only reads
// it). Each subcommand lives in its own source file and registers itself at start-up:
//
//   static const bool registered = r206::tools::registerCommand(
//       {"sql", "Runs statements through the access layer", usageText, &runSql});

#include <functional>
#include <string>
#include <vector>

namespace r206::tools {

struct Command {
    std::string name;
    std::string summary;                                          ///< one line for the program's overview
    std::string usage;                                            ///< the full help text, shown by `r206 NAME --help`
    std::function<int(const std::vector<std::string>& args)> run; ///< args after the name
};

bool registerCommand(Command command);
const std::vector<Command>& commands();

} // namespace r206::tools
