#pragma once
// What `r206 contracts` prints, over the registries as they stand: counts per unit, the
// record of registration calls, SOAP actions and request envelopes (with arguments from JSON).

#include "contracts/runtime/soap.h"

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace r206::contracts {

/// One TSV line per unit (in the given order) counted from the registry entries, after the
/// header line, then the line DISTINCT_PLATFORM with the distinct complex types, arrays and
/// enumerations of `platformUnits` counted by namespace and XML name.
void writeStats(std::ostream& out, std::span<const std::string_view> unitNames,
                std::span<const std::string_view> platformUnits);

/// Every registration call in order (of one unit when `unit` is given): sequence, unit, call,
/// then its six argument columns (empty where the call has fewer).
void writeList(std::ostream& out, std::string_view unit = {});

/// The interface registered under `name` (the first registration); throws when unknown.
const ws::InterfaceInfo& findInterface(std::string_view name);

/// The arguments of an operation from a JSON object whose keys are the parameter names
/// (nested objects keyed by property names). The objects made belong to `owned`. A bad value
/// is an error naming the parameter or property ("frota.Veiculos[2].Placa"). The JSON is held
/// to the message reader's bounds (ws::ReadLimits: its size, and its nesting of arrays and
/// objects, measured before anything is built).
std::vector<ws::Value> argumentsFromJson(const ws::MethodDecl& method, std::string_view json,
                                         std::vector<std::unique_ptr<ws::TRemotable>>& owned);

/// A value read from a message (an operation's result) as JSON, with the keys argumentsFromJson
/// takes: objects keyed by property names (an optional property only when it is present),
/// enumerations by their XML values, decimals and date-times as their text, bytes as numbers.
std::string resultToJson(const ws::TypeInfo* type, const ws::Value& value);

/// The platform units whose shared types DISTINCT_PLATFORM counts once.
std::span<const std::string_view> platformUnits();

} // namespace r206::contracts

namespace r206::contracts {

/// The usage text of `r206 contracts`.
extern const char* const kContractsUsage;

/// Runs `r206 contracts ARGS…` over the registries as they stand (the caller registers).
/// Returns the exit status: 0, or 2 for a usage error (message on `err`); other failures
/// throw with a clear message.
int runContracts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace r206::contracts
