#pragma once
// Document/literal SOAP 1.1 messages driven by the registries alone: an operation's request
// envelope written from its arguments, and a response (or any contract element) read back into
// a new tree. Plain C++ on pugixml.

#include "contracts/runtime/registry.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace r206::ws {

inline constexpr std::string_view kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kXsdNs = "http://www.w3.org/2001/XMLSchema";
// Standard public namespaces of the WCF-based services.
inline constexpr std::string_view kDataContractNs = "http://schemas.datacontract.org/2004/07/";
inline constexpr std::string_view kArraysNs = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
inline constexpr std::string_view kMessageNs = "http://schemas.microsoft.com/Message";
inline constexpr std::string_view kDefaultServiceNs = "http://tempuri.org/";

/// A failure to write or read a message; path() names the element ("/Envelope/Body/…").
class SoapError : public std::runtime_error {
public:
    SoapError(std::string path, const std::string& message)
        : std::runtime_error(path.empty() ? message : message + " (at " + path + ")"), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// Bounds on what the reader accepts. Documents with a DTD are always refused and external
/// entities are never resolved.
struct ReadLimits {
    std::size_t maxBytes = 16u << 20;  ///< whole message
    std::size_t maxDepth = 64;         ///< element nesting
};

/// The SOAP action of an operation (the interface's pattern, %operationName% replaced).
std::string SOAPAction(const InterfaceInfo& iface, std::string_view operation);

/// The request envelope of an operation. `args` follow the operation's parameters in order
/// (fewer: the rest are empty); objects in them stay the caller's.
std::string BuildRequest(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args);

/// A value read from a message together with the objects it owns.
struct ReadResult {
    Value value;
    std::vector<std::unique_ptr<TRemotable>> owned;  ///< roots of the trees in `value`
    ReadResult() = default;
    ReadResult(ReadResult&&) = default;
    ReadResult& operator=(ReadResult&&) = default;
};

/// Reads an operation's response envelope into a new value of its result type.
ReadResult ReadResponse(const InterfaceInfo& iface, std::string_view operation, std::string_view xml,
                        const ReadLimits& limits = {});

/// Writes a contract object as a document with the root element `name` in namespace `ns`
/// (its properties in the namespaces the registry gives their classes).
std::string WriteObject(const TRemotable& object, const TypeInfo& type, std::string_view name, std::string_view ns);

/// Reads a document written by WriteObject into a new object of `type` (or of a registered
/// class derived from it named by xsi:type). Nothing half-built is returned.
std::unique_ptr<TRemotable> ReadObject(const TypeInfo& type, std::string_view xml, const ReadLimits& limits = {});

} // namespace r206::ws
