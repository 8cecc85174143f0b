// The HTTP transport on libcurl: the only place that includes curl.

#include "contracts/runtime/transport.h"

#include <curl/curl.h>

#include <cmath>
#include <mutex>

namespace r206::ws {

namespace {

// Carries the response between send and receive: send sets the limit, receive fills body or raises
// tooLarge, and send reads both once the blocking transfer has ended.
struct Sink {
    std::string body;
    std::size_t max = 0;
    bool tooLarge = false;
};

// libcurl calls this for each piece of the body. A piece that would pass the limit is dropped
// whole: with max 10 and 8 bytes held, 2 more fit but 3 stop the transfer.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > sink->max) {
        sink->tooLarge = true;
        return 0; // aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

class CurlTransport final : public HttpTransport {
public:
    CurlTransport()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    HttpResponse send(const HttpRequest& request, const CallOptions& options) override
    {
        // A fresh handle per call, so no option, cookie or open connection carries over from an
        // earlier request.
        CURL* curl = curl_easy_init();
        if (!curl)
            throw TransportError("the HTTP client cannot start");
        // Frees the handle and header list on every way out, including the throws below. The list
        // must last through the transfer because libcurl does not copy it.
        struct Cleanup {
            CURL* curl;
            curl_slist* headers = nullptr;
            ~Cleanup()
            {
                curl_slist_free_all(headers);
                curl_easy_cleanup(curl);
            }
        } cleanup{curl};

        Sink sink;
        sink.max = options.maxBytes;
        char error[CURL_ERROR_SIZE] = {};
        const bool https = request.url.rfind("https://", 0) == 0;
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
        // Rounds up so that a tiny limit stays a limit: 0.0004 seconds becomes 1 ms, while 0 would
        // tell libcurl to set no overall timeout.
        const long ms = options.timeoutSeconds > 0 ? static_cast<long>(std::ceil(options.timeoutSeconds * 1000)) : 0L;
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ms);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ms);
        // Refuses early when the server announces too large a size; receive catches bodies whose
        // length is not known beforehand.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "r206");
        if (request.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl keeps only this pointer, so request.body must stay unchanged until the
            // transfer ends. The explicit size lets the body hold zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // A redirected POST is not sent again; the caller gets the 3xx status and its target
            // in location.
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
            // A request that starts on https cannot be redirected down to plain http.
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
        }
        for (const auto& [name, value] : request.headers)
            cleanup.headers = curl_slist_append(cleanup.headers, (name + ": " + value).c_str());
        cleanup.headers = curl_slist_append(cleanup.headers, "Expect:"); // no 100-continue round trip
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.headers);

        const CURLcode rc = curl_easy_perform(curl);
        // Tested before the general failure, since a stop from receive also sets rc to a write
        // error and would be reported as an unreachable server.
        if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            throw TransportError("the response has more than " + std::to_string(options.maxBytes) + " bytes");
        if (rc == CURLE_OPERATION_TIMEDOUT)
            throw TransportError("no answer from " + request.url + " within " + std::to_string(ms / 1000.0).substr(0, 6)
                                 + " seconds");
        // Only transfer failures throw; an HTTP status such as 404 or 500 is returned as a normal
        // response.
        if (rc != CURLE_OK)
            throw TransportError("cannot reach " + request.url + ": " + (error[0] ? error : curl_easy_strerror(rc)));
        HttpResponse r;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        const char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            r.contentType = type;
        // Set only when a redirect was not followed. The text belongs to the handle, so it is
        // copied before cleanup.
        const char* location = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            r.location = location;
        r.body = std::move(sink.body);
        return r;
    }
};

} // namespace

std::unique_ptr<HttpTransport> makeHttpTransport()
{
    return std::make_unique<CurlTransport>();
}

} // namespace r206::ws
