#pragma once
// The web-service runtime's two registries: the remotable-type registry (classes,
// enumerations, named arrays and their XML names and namespaces, item-name hints) and the
// invokable registry (service interfaces, SOAP actions, invoke options, operation and
// parameter hints). Both keep every call in registration order and can be queried. Plain C++.
//
// Registration of a unit (generated code):
//
//   void register_WSCargas()                    // declared in contracts/units.h
//   {
//       auto& inv = ws::InvRegistry();
//       inv.RegisterInterface(ICargas_info, "http://tempuri.org/", "utf-8");
//       inv.RegisterDefaultSOAPAction(ICargas_info, "http://tempuri.org/ICargas/%operationName%");
//       inv.RegisterInvokeOptions(ICargas_info, ws::ioDocument);
//       inv.RegisterMethodInfo(ICargas_info, "AdicionarCarga", "",
//                              "[ReturnName=\"AdicionarCargaResult\"]", ws::IS_OPTN | ws::IS_NLBL);
//       inv.RegisterParamInfo(ICargas_info, "AdicionarCarga", "cargaIntegracao", "",
//                             "[Namespace=\"http://schemas.datacontract.org/2004/07/...\"]", ws::IS_NLBL);
//       ...
//       auto& types = ws::RemClassRegistry();
//       types.RegisterXSInfo(ws::typeInfoOf<TipoVeiculo>(), ns, "TipoVeiculo");
//       types.RegisterXSClass(ws::typeInfoOf<Veiculo2>(), ns, "Veiculo2", "Veiculo");
//       ...
//   }
//
// An interface is described by a static InterfaceInfo (its identity, name and operations in
// declaration order, each with its parameters and result type):
//
//   const ws::ParamDecl AdicionarCarga_params[] = {{"cargaIntegracao", &ws::typeInfoOf<CargaIntegracao2>}};
//   const ws::MethodDecl ICargas_methods[] = {
//       {"AdicionarCarga", AdicionarCarga_params, &ws::typeInfoOf<RetornoOfProtocolos>},
//       {"BuscarCargasPorTransportador", {}, &ws::typeInfoOf<RetornoOfArrayOfCarga>},
//       {"Nada", {}, nullptr},                  // no result
//   };
//   const ws::InterfaceInfo ICargas_info{"ICargas", "{84AE44A1-D31A-3469-0250-07F89224BC94}", ICargas_methods};

#include "contracts/runtime/remotable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace r206::ws {

// ─── Interfaces ─────────────────────────────────────────────────────────────────────────────

struct ParamDecl {
    std::string_view name;
    TypeInfoFn type;
};

struct MethodDecl {
    std::string_view name;
    std::span<const ParamDecl> params;
    TypeInfoFn result = nullptr; ///< nullptr: the operation returns nothing
};

/// How the operations of an interface travel: as SOAP messages (document/literal or
/// RPC/encoded, as the registered invoke options say), or by the HTTP GET or POST binding
/// (parameters as URL-encoded text, the response as plain XML).
enum class Transport : std::uint8_t { Soap, HttpGet, HttpPost };

/// An invokable interface (deriving from IInvokable): identity, name, operations, transport.
struct InterfaceInfo {
    std::string_view name;
    std::string_view guid;
    std::span<const MethodDecl> methods;
    Transport transport = Transport::Soap;

    const MethodDecl* method(std::string_view operation) const;
};

/// Invoke options. ioDocument: operations travel as document/literal messages.
enum InvokeOption : std::uint8_t {
    ioDefault = 0,
    ioDocument = 1,
    ioLiteral = 2,
};
using InvokeOptions = std::uint8_t;

/// Multi-reference option of a class registration.
enum class MultiRefOption : std::uint8_t { ocDefault, ocMultiRef, ocNoMultiRef };

// ─── The record of every registration call ──────────────────────────────────────────────────

/// One registration call as it was made: its sequence number (from 1), the unit that made
/// it, the call's name and its arguments as text.
struct RegistrationCall {
    std::size_t sequence = 0;
    std::string unit;
    std::string call;
    std::vector<std::string> args;
};

/// Every registration call of both registries in order.
const std::vector<RegistrationCall>& registrationLog();

/// Names the unit whose registration calls follow, for as long as it lives.
class UnitScope {
public:
    explicit UnitScope(std::string_view unit);
    ~UnitScope();
    UnitScope(const UnitScope&) = delete;
    UnitScope& operator=(const UnitScope&) = delete;

private:
    std::string previous_;
};

/// Text of a flag set: "IS_OPTN|IS_NLBL", empty for none.
std::string flagsText(ParamFlags flags);

// ─── Remotable-type registry ────────────────────────────────────────────────────────────────

/// A class, enumeration, named array or StreamBody known under an XML name in a namespace.
struct XSEntry {
    const TypeInfo* type = nullptr;
    std::string uri;
    std::string name;         ///< internal name (RegisterXSClass) or the XML name (RegisterXSInfo)
    std::string externalName; ///< RegisterXSClass: the XML name when it differs
    bool isScalar = false;
    MultiRefOption multiRef = MultiRefOption::ocDefault;
    std::string unit;
    bool isClass = false; ///< made by RegisterXSClass
    /// The name on the wire.
    const std::string& xmlName() const { return externalName.empty() ? name : externalName; }
};

struct ExternalPropEntry {
    const TypeInfo* type = nullptr;
    std::string property;
    std::string hint;     ///< as given, e.g. [ArrayItemName="Motorista"]
    std::string itemName; ///< the item name the hint gives, empty when none
    std::string unit;
};

class TRemotableTypeRegistry {
public:
    void RegisterXSClass(const TypeInfo& cls, std::string_view uri = {}, std::string_view name = {},
                         std::string_view externalName = {}, bool isScalar = false,
                         MultiRefOption multiRef = MultiRefOption::ocDefault);
    void RegisterXSInfo(const TypeInfo& info, std::string_view uri = {}, std::string_view name = {});
    void RegisterExternalPropName(const TypeInfo& cls, std::string_view property, std::string_view hint);

    const std::vector<XSEntry>& entries() const { return entries_; }
    const std::vector<ExternalPropEntry>& externalProps() const { return props_; }

    /// The entry of a type. A type registered more than once (the same contracts in two
    /// units) keeps every entry; lookups resolve to the first registration.
    const XSEntry* find(const TypeInfo& type) const;
    /// The type registered under an XML name in a namespace; the first registration wins.
    const XSEntry* find(std::string_view uri, std::string_view xmlName) const;
    /// The class registered for a C++ class (the dynamic type of an object); first wins.
    const XSEntry* findClass(const std::type_info& cppType) const;
    /// The item name of an array property of a class (or of a class it derives from);
    /// empty when none. First registration wins.
    std::string itemName(const TypeInfo& cls, std::string_view property) const;

private:
    std::vector<XSEntry> entries_;
    std::vector<ExternalPropEntry> props_;
};

TRemotableTypeRegistry& RemClassRegistry();

// ─── Invokable registry ─────────────────────────────────────────────────────────────────────

struct InterfaceEntry {
    const InterfaceInfo* info = nullptr;
    std::string ns;
    std::string encoding;
    std::string unit;
};

struct MethodEntry {
    const InterfaceInfo* info = nullptr;
    std::string method;
    std::string externalName;
    std::string hint;       ///< e.g. [ReturnName="AdicionarCargaResult"]
    std::string returnName; ///< from the hint; empty when none
    ParamFlags flags = 0;
};

struct ParamEntry {
    const InterfaceInfo* info = nullptr;
    std::string method;
    std::string param;
    std::string externalName;
    std::string hint;     ///< e.g. [Namespace="…", ArrayItemName="int"]
    std::string ns;       ///< from the hint; empty when none
    std::string itemName; ///< from the hint; empty when none
    ParamFlags flags = 0;
};

class TInvokableClassRegistry {
public:
    void RegisterInterface(const InterfaceInfo& info, std::string_view ns = {}, std::string_view encoding = {});
    void RegisterDefaultSOAPAction(const InterfaceInfo& info, std::string_view action);
    void RegisterInvokeOptions(const InterfaceInfo& info, InvokeOptions options);
    void RegisterMethodInfo(const InterfaceInfo& info, std::string_view method, std::string_view externalName,
                            std::string_view hint, ParamFlags flags);
    void RegisterParamInfo(const InterfaceInfo& info, std::string_view method, std::string_view param,
                           std::string_view externalName, std::string_view hint, ParamFlags flags);

    const std::vector<InterfaceEntry>& interfaces() const { return interfaces_; }

    /// The interface registered under a name; an interface registered twice (the same
    /// interface in two units) keeps both entries and resolves to the first.
    const InterfaceEntry* find(std::string_view name) const;
    const InterfaceEntry* find(const InterfaceInfo& info) const;
    /// The default SOAP action pattern (first registration), empty when none.
    std::string actionPattern(const InterfaceInfo& info) const;
    /// The registered options; ioDefault when none were registered.
    InvokeOptions options(const InterfaceInfo& info) const;
    /// The SOAP action of an operation: the pattern with %operationName% replaced.
    std::string soapAction(const InterfaceInfo& info, std::string_view operation) const;
    const MethodEntry* methodInfo(const InterfaceInfo& info, std::string_view method) const;
    const ParamEntry* paramInfo(const InterfaceInfo& info, std::string_view method, std::string_view param) const;

private:
    struct ActionEntry {
        const InterfaceInfo* info;
        std::string pattern;
    };
    struct OptionsEntry {
        const InterfaceInfo* info;
        InvokeOptions options;
    };
    std::vector<InterfaceEntry> interfaces_;
    std::vector<ActionEntry> actions_;
    std::vector<OptionsEntry> options_;
    std::vector<MethodEntry> methods_;
    std::vector<ParamEntry> params_;
};

TInvokableClassRegistry& InvRegistry();

/// Value of one key of a hint such as [Namespace="urn:x", ArrayItemName="int"]; nullopt when
/// the key is absent.
std::optional<std::string> hintValue(std::string_view hint, std::string_view key);

/// Empties both registries and the call record (tests only: the library's registries live
/// from load to unload).
void resetRegistriesForTesting();

} // namespace r206::ws
