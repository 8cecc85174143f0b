/*
 * Keeps commands in one vector that commands() sorts by name in place.
 */
#include "common/command.h"

#include <algorithm>
#include <utility>

namespace r206::tools {

namespace {
std::vector<Command>& registry()
{
    // Built on first use, so static initialisers in other files can register in any order.
    static std::vector<Command> all;
    return all;
}
} // namespace

bool registerCommand(Command command)
{
    registry().push_back(std::move(command));
    return true;
}

const std::vector<Command>& commands()
{
    auto& all = registry();
    std::sort(all.begin(), all.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return all;
}

} // namespace r206::tools
