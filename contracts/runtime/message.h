#pragma once
// What the message writers and readers of every style share with their callers: the standard
// namespaces, the errors a message raises, the bounds a reader keeps and what it returns.
// soap.h offers it with the entry points; the runtime's own pieces include it alone.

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
inline constexpr std::string_view kSoapEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
// Standard public namespaces of the WCF-based services.
inline constexpr std::string_view kDataContractNs = "http://schemas.datacontract.org/2004/07/";
inline constexpr std::string_view kArraysNs = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
inline constexpr std::string_view kMessageNs = "http://schemas.microsoft.com/Message";
inline constexpr std::string_view kDefaultServiceNs = "http://tempuri.org/";

/// A failure to write or read a message; path() names the element ("/Envelope/Body/…").
class SoapError : public std::runtime_error {
public:
    SoapError(std::string path, const std::string& message)
        : std::runtime_error(path.empty() ? message : message + " (at " + path + ")"), path_(std::move(path))
    {
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// A SOAP fault answered instead of a response: its faultcode (as written, prefix included)
/// and faultstring. what() reads "SOAP fault: TEXT (at PATH)".
class SoapFault : public SoapError {
public:
    SoapFault(std::string path, std::string code, std::string text)
        : SoapError(std::move(path), "SOAP fault: " + text), code_(std::move(code)), text_(std::move(text))
    {
    }
    const std::string& code() const { return code_; }
    const std::string& text() const { return text_; }

private:
    std::string code_;
    std::string text_;
};

/// Bounds on what the reader accepts. Documents with a DTD are always refused and external
/// entities are never resolved.
struct ReadLimits {
    std::size_t maxBytes = 16u << 20; ///< whole message
    std::size_t maxDepth = 64;        ///< element nesting (references followed included)
    std::size_t maxReferences = 4096; ///< RPC/encoded: href references followed per message
    /// RPC/encoded: the elements read, each reference reading its target again, at most this
    /// many times the elements of the message's Body (shared references cannot multiply a
    /// message into a tree many times its size).
    std::size_t maxExpansion = 2;
};

/// A value read from a message together with the objects it owns.
struct ReadResult {
    Value value;
    std::vector<std::unique_ptr<TRemotable>> owned; ///< roots of the trees in `value`
    ReadResult() = default;
    ReadResult(ReadResult&&) = default;
    ReadResult& operator=(ReadResult&&) = default;
};

} // namespace r206::ws
