#include "contracts/units.h"

#include "contracts/runtime/registry.h"

#include <array>

namespace r206::contracts {

namespace {
constexpr std::array<Unit, 10> kUnits = {{
    {"WSIntegracaoRavex", &register_WSIntegracaoRavex},
    {"WS_CEP", &register_WS_CEP},
    {"WSCargas", &register_WSCargas},
    {"WSNFe", &register_WSNFe},
    {"WSCTe", &register_WSCTe},
    {"WSMDFe", &register_WSMDFe},
    {"WS_MDE", &register_WS_MDE},
    {"ApisulLogProd", &register_ApisulLogProd},
    {"WS_PamCard", &register_WS_PamCard},
    {"ApisulLog", &register_ApisulLog},
}};

bool& registered()
{
    static bool done = false;
    return done;
}
} // namespace

std::span<const Unit> units()
{
    return kUnits;
}

void registerContracts()
{
    if (registered())
        return;
    registered() = true;
    // The runtime first: its registries exist, empty, before any unit registers.
    ws::RemClassRegistry();
    ws::InvRegistry();
    for (const auto& unit : kUnits) {
        ws::UnitScope scope(unit.name);
        unit.registerUnit();
    }
}

bool contractsRegistered()
{
    return registered();
}

} // namespace r206::contracts
