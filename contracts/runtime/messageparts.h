#pragma once
// Pieces the message writers and readers share (document/literal, RPC/encoded and the HTTP
// bindings): names and paths, XML text, namespace scopes, the xsi attributes, the variant and
// subclass helpers, scalar values, the read limits. Defined in messageparts.cpp, which needs
// neither message style. Internal to the runtime; not part of its interface.

#include "contracts/runtime/message.h"
#include "contracts/runtime/xmltext.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace r206::ws::internal {

/// The namespace a class's own properties are written in: the one it is registered with.
std::string_view classNs(const TypeInfo& cls, std::string_view fallback);
/// The XML name of a type: the registered one, the built-in XSD name of a scalar, else its
/// C++ name.
std::string_view xmlNameOf(const TypeInfo& type);

std::string childPath(const std::string& path, std::string_view name);
std::string itemPath(const std::string& path, std::string_view name, std::size_t index);

std::string base64(const std::vector<std::uint8_t>& bytes);
bool unbase64(std::string_view text, std::vector<std::uint8_t>& out);
std::string doubleText(double d);

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

/// The error for a text a message cannot carry (bytes that are not UTF-8, a character XML 1.0
/// does not allow), naming the element.
SoapError textError(std::string path, const TextFault& fault);

/// The document as UTF-8 text with the XML declaration, no indentation.
std::string print(const pugi::xml_document& doc);

/// Parses a message within the limits: no DTD, bounded size and depth.
void parse(pugi::xml_document& doc, std::string_view xml, const ReadLimits& limits);

/// Namespace declarations in scope of one element.
struct Scope {
    const Scope* outer = nullptr;
    std::vector<std::pair<std::string_view, std::string_view>> decls; // prefix ("" default), URI

    Scope(const Scope* o, pugi::xml_node node) : outer(o)
    {
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string_view n = a.name();
            if (n == "xmlns")
                decls.emplace_back("", a.value());
            else if (n.substr(0, 6) == "xmlns:")
                decls.emplace_back(n.substr(6), a.value());
        }
    }
    std::optional<std::string_view> resolve(std::string_view prefix) const
    {
        for (const Scope* s = this; s; s = s->outer)
            for (const auto& [p, uri] : s->decls)
                if (p == prefix)
                    return uri;
        if (prefix.empty())
            return std::string_view();
        return std::nullopt;
    }
};

struct QName {
    std::string_view ns;
    std::string_view local;
};

/// Resolves a prefixed name (element name or xsi:type value); an undeclared prefix is an error.
QName qname(const Scope& scope, std::string_view raw, const std::string& path);

/// xsi:nil / xsi:type of an element, by namespace (whatever the prefix).
struct XsiAttrs {
    bool nil = false;
    const char* type = nullptr;
};
XsiAttrs xsiAttrs(const Scope& scope, pugi::xml_node node, const std::string& path);

/// Writing: the registered class of `obj` when it is a class derived from `declared`, nullptr
/// when it is `declared` itself; an object of an unregistered class is an error.
const XSEntry* derivedClass(const TRemotable& obj, const TypeInfo& declared, const std::string& path);
/// Reading: the class of the object an element holds, the one its xsi:type names (a registered
/// class derived from `declared`) or else `declared`; a class that cannot be created is an error.
const TypeInfo& objectClass(const Scope& scope, const TypeInfo& declared, const XsiAttrs& xsi, const std::string& path);

/// The text content of a simple element; an element child is an error.
std::string elementText(pugi::xml_node node, const std::string& path);
/// Refuses non-blank text between the elements of a structured one.
void noText(pugi::xml_node node, const std::string& path);
/// A simple value of `type` (not an object or array) from an element's text; a variant takes
/// its type from xsi:type.
Value readScalar(const Scope& scope, pugi::xml_node node, const TypeInfo& type, const XsiAttrs& xsi,
                 const std::string& path);

/// The parts of a SOAP 1.1 response envelope, with their namespace scopes. A Fault is an
/// error carrying its text; the first entry of the Body must be `expected` in namespace `ns`.
class ResponseEnvelope {
public:
    ResponseEnvelope(const pugi::xml_document& doc, std::string_view ns, const std::string& expected);
    ResponseEnvelope(const ResponseEnvelope&) = delete;
    ResponseEnvelope& operator=(const ResponseEnvelope&) = delete;

    pugi::xml_node body;
    pugi::xml_node response;
    std::string responsePath; ///< "/Envelope/Body/<name>"
    const Scope& bodyScope() const { return *body_; }
    const Scope& responseScope() const { return *response_; }

private:
    Scope top_;
    Scope envelope_;
    std::optional<Scope> body_;
    std::optional<Scope> response_;
};

/// The interface's registry entry; an unregistered interface is an error.
const InterfaceEntry& registeredInterface(const InterfaceInfo& iface);
/// The operation's declaration; an unknown operation is an error.
const MethodDecl& methodOf(const InterfaceInfo& iface, std::string_view operation);
/// Refuses more arguments than the operation has parameters (fewer: the rest are empty).
void checkArgumentCount(const MethodDecl& m, const std::vector<Value>& args);

} // namespace r206::ws::internal
