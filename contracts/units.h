#pragma once
// The ten contract units and their registration at load: the runtime first, then each unit in
// the module's unit order, each inside a ws::UnitScope naming it. Every unit provides
// `void r206::contracts::register_<Unit>()`; the catalogue's generated code defines them
// (until it is part of the build, empty ones stand in).

#include <span>
#include <string_view>

namespace r206::contracts {

void register_WSIntegracaoRavex();
void register_WS_CEP();
void register_WSCargas();
void register_WSNFe();
void register_WSCTe();
void register_WSMDFe();
void register_WS_MDE();
void register_ApisulLogProd();
void register_WS_PamCard();
void register_ApisulLog();

struct Unit {
    std::string_view name;
    void (*registerUnit)();
};

/// The units in registration order.
std::span<const Unit> units();

/// Registers the runtime and then every unit, once per process (later calls do nothing).
void registerContracts();
/// Whether registerContracts has run.
bool contractsRegistered();

} // namespace r206::contracts
