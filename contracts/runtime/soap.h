#pragma once
// An operation's messages driven by the registries alone: its request written from its
// arguments, and its response (or any contract element) read back into a new tree. Plain C++ on
// pugixml. Three forms, chosen by the interface's registration:
// - SOAP 1.1 document/literal, for interfaces registered with the document option;
// - SOAP 1.1 RPC/encoded (section 5 encoding: the operation element in the service namespace,
//   parameters as unqualified accessors with xsi:type, SOAP-ENC arrays with arrayType), for the
//   other SOAP interfaces, the runtime's default style;
// - the WSDL 1.1 HTTP GET and POST bindings: the request as HTTP/1.1 text, the parameters
//   URL-encoded in the query string or in an application/x-www-form-urlencoded body, the path
//   the interface's address followed by the operation name; the response plain XML.

#include "contracts/runtime/message.h"
#include "contracts/runtime/registry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace r206::ws {

/// How an operation's messages are written.
enum class MessageStyle : std::uint8_t { DocumentLiteral, RpcEncoded, HttpGet, HttpPost };

/// The style of an interface's messages: its transport, and for SOAP its invoke options. An
/// unregistered interface is an error.
MessageStyle messageStyle(const InterfaceInfo& iface);

/// The SOAP action of an operation (the interface's pattern, %operationName% replaced).
std::string SOAPAction(const InterfaceInfo& iface, std::string_view operation);

/// The request of an operation in its interface's style: a SOAP envelope, or for the HTTP
/// bindings the whole HTTP/1.1 request (CRLF line ends; the host and path from the interface's
/// namespace, which names the service's address). `args` follow the operation's parameters in
/// order (fewer: the rest are empty); objects in them stay the caller's.
std::string BuildRequest(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args);

/// Reads an operation's response (a SOAP envelope, or for the HTTP bindings the XML body) into
/// a new value of its result type. An RPC/encoded response may carry its values as multi-ref
/// elements (href/id): each reference is read as a copy of the element it names, so every
/// object of the tree has one owner; cycles, more than ReadLimits::maxReferences references
/// and copies beyond ReadLimits::maxExpansion are refused.
ReadResult ReadResponse(const InterfaceInfo& iface, std::string_view operation, std::string_view xml,
                        const ReadLimits& limits = {});

/// The response a service sends for an operation in its interface's style, carrying `result`
/// (ignored when the operation returns nothing); objects in it stay the caller's. What
/// ReadResponse reads, for stand-in services and tests.
std::string BuildResponse(const InterfaceInfo& iface, std::string_view operation, const Value& result);

/// Writes a contract object as a document with the root element `name` in namespace `ns`
/// (its properties in the namespaces the registry gives their classes).
std::string WriteObject(const TRemotable& object, const TypeInfo& type, std::string_view name, std::string_view ns);

/// Reads a document written by WriteObject into a new object of `type` (or of a registered
/// class derived from it named by xsi:type). Nothing half-built is returned.
std::unique_ptr<TRemotable> ReadObject(const TypeInfo& type, std::string_view xml, const ReadLimits& limits = {});

} // namespace r206::ws
