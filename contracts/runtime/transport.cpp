/*
 * Turns an operation call into one HTTP exchange. RequestFor has BuildRequest produce the message
 * and then shapes it by style: for SOAP the text is the body, while for the HTTP bindings it is a
 * whole request text from which the query or the form body is cut out. Call sends that request
 * through the given transport and uses the status to choose between reading the body as a
 * response, reading it as a fault and throwing TransportError.
 */
#include "contracts/runtime/transport.h"

namespace r206::ws {

namespace {

/// The part of a built HTTP binding request after `marker` up to `end` (or the end).
std::string between(const std::string& text, std::string_view marker, std::string_view end)
{
    const std::size_t start = text.find(marker);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + marker.size();
    // An empty `end` must not be searched for, since find would match it at once at `from` and the
    // result would be empty; it stands for the end of the text.
    const std::size_t to = end.empty() ? std::string::npos : text.find(end, from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string trimmedUrl(std::string_view url)
{
    std::string u(url);
    // Drops every trailing slash, so that appending "/" and the operation gives a single
    // separator: "/ws" and "/ws//" both lead to "/ws/Op".
    while (!u.empty() && u.back() == '/')
        u.pop_back();
    return u;
}

} // namespace

HttpRequest RequestFor(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args,
                       std::string_view url)
{
    const MessageStyle style = messageStyle(iface);
    const std::string built = BuildRequest(iface, operation, args);
    HttpRequest r;
    switch (style) {
    case MessageStyle::DocumentLiteral:
    case MessageStyle::RpcEncoded:
        r.method = "POST";
        r.url = std::string(url);
        r.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                     {"SOAPAction", "\"" + SOAPAction(iface, operation) + "\""}};
        r.body = built;
        break;
    case MessageStyle::HttpGet: {
        // "GET /path/OPERATION?QUERY HTTP/1.1": the query travels to the given address.
        const std::string firstLine = built.substr(0, built.find("\r\n"));
        const std::size_t q = firstLine.find('?');
        const std::size_t sp = firstLine.rfind(' ');
        r.method = "GET";
        r.url = trimmedUrl(url) + "/" + std::string(operation);
        // In "GET /a/Op?x=1 HTTP/1.1" the '?' is at 9 and the last space at 13, so the four
        // characters "?x=1" are added; without a query the URL stays as it is.
        if (q != std::string::npos && sp != std::string::npos && sp > q)
            r.url += firstLine.substr(q, sp - q);
        break;
    }
    case MessageStyle::HttpPost:
        r.method = "POST";
        r.url = trimmedUrl(url) + "/" + std::string(operation);
        r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        r.body = between(built, "\r\n\r\n", {});
        break;
    }
    return r;
}

ReadResult Call(HttpTransport& transport, const InterfaceInfo& iface, std::string_view operation,
                const std::vector<Value>& args, std::string_view url, const CallOptions& options)
{
    const HttpRequest request = RequestFor(iface, operation, args, url);
    const HttpResponse response = transport.send(request, options);
    ReadLimits limits;
    limits.maxBytes = options.maxBytes;
    const MessageStyle style = messageStyle(iface);
    const bool soap = style == MessageStyle::DocumentLiteral || style == MessageStyle::RpcEncoded;
    if (response.status >= 200 && response.status < 300)
        return ReadResponse(iface, operation, response.body, limits);
    if (response.status >= 300 && response.status < 400)
        throw TransportError("the service answered HTTP " + std::to_string(response.status) + " (a redirect"
                             + (response.location.empty() ? std::string() : " to " + response.location)
                             + "), which is not followed for " + request.method);
    if (soap && response.status == 500 && !response.body.empty()) {
        // A SOAP 1.1 fault comes with status 500: read it as such (ReadResponse throws SoapFault).
        try {
            // A SoapFault leaves from here. A body that reads as a normal response, or that fails
            // with another SoapError, ends in the TransportError below instead, so a status 500 is
            // not taken for success.
            ReadResponse(iface, operation, response.body, limits);
        } catch (const SoapFault&) {
            throw;
        } catch (const SoapError&) {
        }
    }
    throw TransportError("the service answered HTTP " + std::to_string(response.status));
}

} // namespace r206::ws
