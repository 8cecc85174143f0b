#include "support/pgserver.h"

#include "dbapi/embedded.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace r206::testsupport {

std::optional<std::string> pgServerUri()
{
    if (const char* uri = std::getenv("R206_TEST_PG_URI"); uri && *uri)
        return std::string(uri);
    const char* state = std::getenv("R206_TEST_PG_STATE");
    if (!state || !*state)
        return std::nullopt;
    std::ifstream in(state);
    std::string line, uri, passfile;
    while (std::getline(in, line)) {
        if (line.rfind("uri=", 0) == 0)
            uri = line.substr(4);
        else if (line.rfind("passfile=", 0) == 0)
            passfile = line.substr(9);
    }
    if (uri.empty())
        return std::nullopt;
    if (!passfile.empty())
        setenv("PGPASSFILE", passfile.c_str(), 1);
    return uri;
}

std::string pgUriWithDatabase(const std::string& uri, const std::string& database)
{
    const auto scheme = uri.find("://");
    const auto start = uri.find('/', scheme + 3);
    const auto query = uri.find('?', scheme + 3);
    if (start == std::string::npos || (query != std::string::npos && start > query)) {
        const auto at = query == std::string::npos ? uri.size() : query;
        return uri.substr(0, at) + "/" + database + uri.substr(at);
    }
    const auto end = query == std::string::npos ? uri.size() : query;
    return uri.substr(0, start + 1) + database + uri.substr(end);
}

PgDatabase::PgDatabase(const std::string& serverUri) : serverUri_(serverUri)
{
    static std::atomic<int> counter{0};
    name_ = "r206t_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    {
        auto admin = dbapi::openUri(serverUri_);
        admin->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", {});
        admin->execute("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'", {});
    }
    uri_ = pgUriWithDatabase(serverUri_, name_);
    auto db = dbapi::openUri(uri_);
    try {
        db->execute("CREATE EXTENSION IF NOT EXISTS orafce", {});
    } catch (...) {
        // a server without orafce: the tests that need it say so
    }
}

PgDatabase::~PgDatabase()
{
    try {
        auto admin = dbapi::openUri(serverUri_);
        admin->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", {});
    } catch (...) {
    }
}

} // namespace r206::testsupport
