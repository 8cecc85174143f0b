/*
 * Holds the process-wide record of which types, interfaces, methods and parameters are registered
 * and under which XML names, and answers lookups from it. Each registration appends an entry and a
 * line to a shared log; repeated ones are kept, and lookups scan in order and return the first
 * match, so the order of registration decides which counts. UnitScope sets the unit name stamped
 * on log lines and on type and interface entries. Entries refer to the caller's descriptors by
 * address, so those must outlive the registries.
 */
#include "contracts/runtime/registry.h"

#include <algorithm>

namespace r206::ws {

namespace {

// All the state of the registries lives here. `unit` is the name currently in force, empty until a
// UnitScope sets one.
struct State {
    TRemotableTypeRegistry types;
    TInvokableClassRegistry invokables;
    std::vector<RegistrationCall> log;
    std::string unit;
};

State& state()
{
    // A function-local static is built on first use, so registrations made from static
    // initialisers in other source files find it ready whatever order those run in.
    static State s;
    return s;
}

void record(std::string call, std::vector<std::string> args)
{
    auto& s = state();
    // Numbers start at 1 and follow the order of the calls; size() is read before the new line is
    // added.
    s.log.push_back(RegistrationCall{s.log.size() + 1, s.unit, std::move(call), std::move(args)});
}

std::string boolText(bool b)
{
    return b ? "true" : "false";
}

std::string multiRefText(MultiRefOption o)
{
    switch (o) {
    case MultiRefOption::ocMultiRef:
        return "ocMultiRef";
    case MultiRefOption::ocNoMultiRef:
        return "ocNoMultiRef";
    case MultiRefOption::ocDefault:
        // Leaves the switch for the shared return, so a value outside the enumeration is also
        // logged as "ocDefault".
        break;
    }
    return "ocDefault";
}

// Joins the set options with '|': both give "ioDocument|ioLiteral", and neither gives "ioDefault"
// instead of an empty text.
std::string optionsText(InvokeOptions options)
{
    std::string out;
    if (options & ioDocument)
        out += "ioDocument";
    if (options & ioLiteral)
        out += out.empty() ? "ioLiteral" : "|ioLiteral";
    return out.empty() ? "ioDefault" : out;
}

} // namespace

const std::vector<RegistrationCall>& registrationLog()
{
    // A reference to the live log: later registrations appear in it, and
    // resetRegistriesForTesting() empties it.
    return state().log;
}

// Swaps the new name in and keeps the old one, so scopes can nest. They must end in the reverse
// order of their creation, or the wrong name is put back.
UnitScope::UnitScope(std::string_view unit) : previous_(std::exchange(state().unit, std::string(unit)))
{
}

UnitScope::~UnitScope()
{
    state().unit = std::move(previous_);
}

std::string flagsText(ParamFlags flags)
{
    // The order of this table fixes the order of the names in the text: IS_REF and IS_OPTN
    // together give "IS_OPTN|IS_REF". With no flag set the text is empty.
    static constexpr std::pair<ParamFlag, const char*> names[] = {
        {IS_OPTN, "IS_OPTN"}, {IS_UNBD, "IS_UNBD"}, {IS_NLBL, "IS_NLBL"}, {IS_UNQL, "IS_UNQL"}, {IS_REF, "IS_REF"}};
    std::string out;
    for (const auto& [flag, name] : names) {
        if (!(flags & flag))
            continue;
        if (!out.empty())
            out += '|';
        out += name;
    }
    return out;
}

// Finds one value in a hint: for [Namespace="urn:a", ReturnName="r"] the key ReturnName gives "r".
// `key` must not be empty, because the search moves on by its length.
std::optional<std::string> hintValue(std::string_view hint, std::string_view key)
{
    // [Key="value", Other="value"]; values contain no double quote.
    std::size_t pos = 0;
    while ((pos = hint.find(key, pos)) != std::string_view::npos) {
        // The key must begin a name, so looking for Name does not stop inside ReturnName, where
        // the character before it is 'n'.
        const bool startsName = pos == 0 || hint[pos - 1] == '[' || hint[pos - 1] == ' ' || hint[pos - 1] == ',';
        const std::size_t after = pos + key.size();
        if (startsName && hint.substr(after, 2) == "=\"") {
            const std::size_t end = hint.find('"', after + 2);
            // A value without its closing quote counts as absent, and the search ends there.
            if (end == std::string_view::npos)
                return std::nullopt;
            return std::string(hint.substr(after + 2, end - after - 2));
        }
        pos = after;
    }
    return std::nullopt;
}

// ─── Remotable-type registry ────────────────────────────────────────────────────────────────

void TRemotableTypeRegistry::RegisterXSClass(const TypeInfo& cls, std::string_view uri, std::string_view name,
                                             std::string_view externalName, bool isScalar, MultiRefOption multiRef)
{
    XSEntry e;
    e.type = &cls;
    e.uri = uri;
    // An empty name falls back to the type's own, while the log line below records the argument as
    // it was passed, empty included.
    e.name = name.empty() ? std::string(cls.name) : std::string(name);
    e.externalName = externalName;
    e.isScalar = isScalar;
    e.multiRef = multiRef;
    e.unit = state().unit;
    e.isClass = true;
    // Nothing checks for an earlier entry; a second registration of the same class is stored but
    // stays behind the first in every lookup.
    entries_.push_back(e);
    record("RegisterXSClass", {std::string(cls.name), e.uri, std::string(name), e.externalName, boolText(isScalar),
                               multiRefText(multiRef)});
}

void TRemotableTypeRegistry::RegisterXSInfo(const TypeInfo& info, std::string_view uri, std::string_view name)
{
    // Leaves the scalar, multi-reference and class settings at XSEntry's defaults. RegisterXSClass
    // sets isClass, which findClass() and the xsi:type check in objectClass() require.
    XSEntry e;
    e.type = &info;
    e.uri = uri;
    e.name = name.empty() ? std::string(info.name) : std::string(name);
    e.unit = state().unit;
    entries_.push_back(e);
    record("RegisterXSInfo", {std::string(info.name), e.uri, std::string(name)});
}

void TRemotableTypeRegistry::RegisterExternalPropName(const TypeInfo& cls, std::string_view property,
                                                      std::string_view hint)
{
    ExternalPropEntry e;
    e.type = &cls;
    e.property = property;
    e.hint = hint;
    // The item name is taken out of the hint once, here, so itemName() need not parse it again. A
    // hint without ArrayItemName stores an empty name.
    e.itemName = hintValue(hint, "ArrayItemName").value_or("");
    e.unit = state().unit;
    props_.push_back(e);
    record("RegisterExternalPropName", {std::string(cls.name), e.property, e.hint});
}

// Every lookup below scans in registration order and returns the first match: a type or
// name registered by two units (the SMP contracts) resolves to the first unit's entry.
const XSEntry* TRemotableTypeRegistry::find(const TypeInfo& type) const
{
    // Compares addresses, not names: two descriptors with the same name are different types here.
    for (const auto& e : entries_)
        if (e.type == &type)
            return &e;
    return nullptr;
}

const XSEntry* TRemotableTypeRegistry::find(std::string_view uri, std::string_view xmlName) const
{
    for (const auto& e : entries_)
        if (e.uri == uri && e.xmlName() == xmlName)
            return &e;
    return nullptr;
}

const XSEntry* TRemotableTypeRegistry::findClass(const std::type_info& cppType) const
{
    for (const auto& e : entries_)
        if (e.isClass && e.type->cppType && *e.type->cppType == cppType)
            return &e;
    return nullptr;
}

std::string TRemotableTypeRegistry::itemName(const TypeInfo& cls, std::string_view property) const
{
    // Walks from the class up through its parents, so a property registered on a base class is
    // found for a derived one and the nearest class wins. An entry with an empty item name also
    // ends the walk.
    for (const TypeInfo* t = &cls; t; t = t->parent ? &t->parent() : nullptr)
        for (const auto& e : props_)
            if (e.type == t && e.property == property)
                return e.itemName;
    return {};
}

TRemotableTypeRegistry& RemClassRegistry()
{
    return state().types;
}

// ─── Invokable registry ─────────────────────────────────────────────────────────────────────

const MethodDecl* InterfaceInfo::method(std::string_view operation) const
{
    // The comparison is case-sensitive, and of two methods with the same name the first declared
    // is returned.
    for (const auto& m : methods)
        if (m.name == operation)
            return &m;
    return nullptr;
}

void TInvokableClassRegistry::RegisterInterface(const InterfaceInfo& info, std::string_view ns,
                                                std::string_view encoding)
{
    interfaces_.push_back(InterfaceEntry{&info, std::string(ns), std::string(encoding), state().unit});
    record("RegisterInterface", {std::string(info.name), std::string(ns), std::string(encoding)});
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const InterfaceInfo& info, std::string_view action)
{
    actions_.push_back(ActionEntry{&info, std::string(action)});
    record("RegisterDefaultSOAPAction", {std::string(info.name), std::string(action)});
}

void TInvokableClassRegistry::RegisterInvokeOptions(const InterfaceInfo& info, InvokeOptions options)
{
    // A second call for the same interface does not replace or combine with the first; options()
    // returns the earliest entry.
    options_.push_back(OptionsEntry{&info, options});
    record("RegisterInvokeOptions", {std::string(info.name), optionsText(options)});
}

void TInvokableClassRegistry::RegisterMethodInfo(const InterfaceInfo& info, std::string_view method,
                                                 std::string_view externalName, std::string_view hint, ParamFlags flags)
{
    // ReturnName is extracted at registration and is empty when the hint has none. The entry is
    // filled by position, so the order here must follow the members of MethodEntry.
    methods_.push_back(MethodEntry{&info, std::string(method), std::string(externalName), std::string(hint),
                                   hintValue(hint, "ReturnName").value_or(""), flags});
    record("RegisterMethodInfo", {std::string(info.name), std::string(method), std::string(externalName),
                                  std::string(hint), flagsText(flags)});
}

void TInvokableClassRegistry::RegisterParamInfo(const InterfaceInfo& info, std::string_view method,
                                                std::string_view param, std::string_view externalName,
                                                std::string_view hint, ParamFlags flags)
{
    // One hint may carry both Namespace and ArrayItemName; each is looked up separately and left
    // empty when absent.
    params_.push_back(ParamEntry{&info, std::string(method), std::string(param), std::string(externalName),
                                 std::string(hint), hintValue(hint, "Namespace").value_or(""),
                                 hintValue(hint, "ArrayItemName").value_or(""), flags});
    record("RegisterParamInfo", {std::string(info.name), std::string(method), std::string(param),
                                 std::string(externalName), std::string(hint), flagsText(flags)});
}

// As for types: an interface registered twice (ISMP by both SMP units) keeps both entries;
// every lookup returns the first.
const InterfaceEntry* TInvokableClassRegistry::find(std::string_view name) const
{
    for (const auto& e : interfaces_)
        if (e.info->name == name)
            return &e;
    return nullptr;
}

const InterfaceEntry* TInvokableClassRegistry::find(const InterfaceInfo& info) const
{
    // By identity: the same interface declared by two units is one interface.
    for (const auto& e : interfaces_)
        if (e.info == &info || (!info.guid.empty() && e.info->guid == info.guid))
            return &e;
    return nullptr;
}

namespace {
bool sameInterface(const InterfaceInfo* a, const InterfaceInfo& b)
{
    // The same identity rule as find(), so actions, options, methods and parameters registered
    // through one declaration are found through another with the same GUID.
    return a == &b || (!b.guid.empty() && a->guid == b.guid);
}
} // namespace

std::string TInvokableClassRegistry::actionPattern(const InterfaceInfo& info) const
{
    for (const auto& e : actions_)
        if (sameInterface(e.info, info))
            return e.pattern;
    // An empty pattern stands for no action registered, and soapAction() then returns an empty
    // string as well.
    return {};
}

InvokeOptions TInvokableClassRegistry::options(const InterfaceInfo& info) const
{
    for (const auto& e : options_)
        if (sameInterface(e.info, info))
            return e.options;
    return ioDefault;
}

std::string TInvokableClassRegistry::soapAction(const InterfaceInfo& info, std::string_view operation) const
{
    // Works on a copy, leaving the stored pattern intact: "urn:svc/%operationName%" with Login
    // gives "urn:svc/Login". A pattern without the placeholder is returned unchanged.
    std::string action = actionPattern(info);
    static constexpr std::string_view placeholder = "%operationName%";
    // Resumes after the inserted name, so an operation whose name contained the placeholder would
    // not be expanded again without end.
    for (std::size_t pos = 0; (pos = action.find(placeholder, pos)) != std::string::npos; pos += operation.size())
        action.replace(pos, placeholder.size(), operation);
    return action;
}

const MethodEntry* TInvokableClassRegistry::methodInfo(const InterfaceInfo& info, std::string_view method) const
{
    // `method` is compared with the name given at registration, not with the external name.
    for (const auto& e : methods_)
        if (sameInterface(e.info, info) && e.method == method)
            return &e;
    return nullptr;
}

const ParamEntry* TInvokableClassRegistry::paramInfo(const InterfaceInfo& info, std::string_view method,
                                                     std::string_view param) const
{
    for (const auto& e : params_)
        if (sameInterface(e.info, info) && e.method == method && e.param == param)
            return &e;
    return nullptr;
}

TInvokableClassRegistry& InvRegistry()
{
    return state().invokables;
}

void resetRegistriesForTesting()
{
    // Replacing the registries destroys their entries, so pointers from earlier lookups become
    // invalid. A UnitScope still alive puts its previous name back when it ends, even after this.
    auto& s = state();
    s.types = TRemotableTypeRegistry();
    s.invokables = TInvokableClassRegistry();
    s.log.clear();
    s.unit.clear();
}

} // namespace r206::ws
