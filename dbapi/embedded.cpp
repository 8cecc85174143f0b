#include "dbapi/embedded.h"

#include "common/errors.h"
#include "common/oraerrors.h"
#include "demohost/routines.h"
#include "oradb/engine.h"

#include <mutex>

namespace r206::dbapi {

namespace {

std::unique_ptr<db::Connection> openFromParams(const db::ParamList& params)
{
    std::string server, user;
    for (const auto& [name, value] : params) {
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (upper == "SERVER NAME")
            server = value;
        else if (upper == "USER NAME")
            user = value;
    }
    if (server.empty())
        ora::raise<12154>();
    std::string uri = server.rfind("sqlite:", 0) == 0 ? server : "sqlite:" + server;
    if (!user.empty() && uri.find("?user=") == std::string::npos)
        uri += "?user=" + user;
    return openUri(uri);
}

} // namespace

void initialize();

namespace {
// Loading the library registers the driver: the plug-in loads it by file name when it needs
// a connection of its own.
[[maybe_unused]] const bool g_registeredAtLoad = (initialize(), true);
} // namespace

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        oradb::configureSqlite();
        demohost::registerHostRoutines();
        db::registerDriver("ORACLE", &openFromParams);
    });
}

std::unique_ptr<db::Connection> openUri(const std::string& uri)
{
    initialize();
    std::string rest = uri.rfind("sqlite:", 0) == 0 ? uri.substr(7) : uri;
    oradb::EngineOptions options;
    if (const auto q = rest.rfind("?user="); q != std::string::npos) {
        options.user = rest.substr(q + 6);
        rest.erase(q);
    }
    if (rest.empty())
        throw Error("no database file given");
    return oradb::openEngine(rest, options);
}

} // namespace r206::dbapi
