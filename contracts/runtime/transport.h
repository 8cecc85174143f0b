#pragma once
// Calling an operation of a service over HTTP or HTTPS: the request built as BuildRequest
// builds it, sent by an HttpTransport, the response read as ReadResponse reads it. The
// transport is an interface; makeHttpTransport() gives the one on libcurl, which only
// contracts/runtime/http_curl.cpp includes. System code uses this header alone.
//
//   auto http = ws::makeHttpTransport();
//   ws::ReadResult r = ws::Call(*http, ICargas_info, "BuscarCarga", args, "https://host/Cargas.svc");
//
// SOAP operations travel as POST with Content-Type "text/xml; charset=utf-8" and the quoted
// SOAPAction header; the HTTP GET and POST bindings as the service's address followed by
// "/OPERATION", the parameters URL-encoded in the query string or in the body. TLS
// certificates and host names are always verified (a CA file may be added); a redirect is
// never followed for POST, and for GET only within the same scheme family (never from HTTPS
// to HTTP), at most five times; the response is bounded by CallOptions::maxBytes as the reader
// bounds a message. Proxies follow the usual variables (http_proxy, https_proxy, no_proxy).

#include "contracts/runtime/soap.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace r206::ws {

struct HttpRequest {
    std::string method; ///< "POST" or "GET"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct HttpResponse {
    long status = 0;
    std::string contentType;
    std::string location; ///< of a redirect that was not followed
    std::string body;
};

struct CallOptions {
    double timeoutSeconds = 60; ///< the whole exchange, connection included
    std::string caFile;         ///< a PEM file of CA certificates trusted besides the system's
    std::size_t maxBytes = ReadLimits{}.maxBytes;
};

/// The exchange failed: no connection, no answer in time, TLS refused, an HTTP status that is
/// not a response, a response over the bound.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    /// Sends the request and returns the answer, whatever its status; throws TransportError.
    virtual HttpResponse send(const HttpRequest& request, const CallOptions& options) = 0;
};

/// The transport on libcurl.
std::unique_ptr<HttpTransport> makeHttpTransport();

/// The HTTP request of an operation for the service at `url`.
HttpRequest RequestFor(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args,
                       std::string_view url);

/// Calls an operation: a SOAP fault throws SoapFault, a message that cannot be read
/// SoapError, a failed exchange TransportError.
ReadResult Call(HttpTransport& transport, const InterfaceInfo& iface, std::string_view operation,
                const std::vector<Value>& args, std::string_view url, const CallOptions& options = {});

} // namespace r206::ws
