// `r206 contracts`: the web-service contracts as the plug-in registers them at load.

#include "common/command.h"
#include "contracts/inspect.h"
#include "contracts/units.h"

#include <iostream>

namespace {

int runContractsCommand(const std::vector<std::string>& args)
{
    r206::contracts::registerContracts(); // the library's load step
    return r206::contracts::runContracts(args, std::cout, std::cerr);
}

const bool registered = r206::tools::registerCommand({"contracts", "Lists the web-service contracts registered at load",
                                                      r206::contracts::kContractsUsage, &runContractsCommand});

} // namespace
