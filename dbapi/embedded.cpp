/*
 * Turns a database name into an open connection and helps the tools keep server passwords off the
 * screen. uriOf builds a URI from a name and a user, and openUri sends a PostgreSQL URI to the
 * server driver and the rest to the embedded engine. initialize runs when the library loads and is
 * called again on the embedded path, so the ORACLE driver is known before a component connects
 * through openFromParams, which goes through the same uriOf and openUri.
 */
#include "dbapi/embedded.h"

#include "common/errors.h"
#include "common/oraerrors.h"
#include "demohost/routines.h"
#include "oradb/engine.h"
#include "pgdb/server.h"
#include "pgdb/support.h"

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
        // Names are compared after folding ASCII letters only, so "Server Name" matches; when a
        // name occurs twice, the later value wins.
        if (upper == "SERVER NAME")
            server = value;
        else if (upper == "USER NAME")
            user = value;
    }
    if (server.empty())
        ora::raise<12154>();
    if (server.rfind("sqlite:", 0) == 0)
        server.erase(0, 7);
    return openUri(uriOf(server, user));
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
    // If a step throws, the flag stays unset and the next call runs all three steps again.
    std::call_once(once, [] {
        oradb::configureSqlite();
        demohost::registerHostRoutines();
        db::registerDriver("ORACLE", &openFromParams);
    });
}

std::string uriOf(const std::string& database, const std::string& user)
{
    if (pgdb::isServerUri(database)) {
        // The server's login: the URI's own when it names one.
        const auto query = database.find('?');
        const auto at = database.find('@');
        // An @ before the query marks a login. With no ? in the URI, query is npos, the largest
        // value, so at < query still holds.
        const bool named = (at != std::string::npos && at < query)
                           || (query != std::string::npos
                               && (database.find("?user=", query) != std::string::npos
                                   || database.find("&user=", query) != std::string::npos));
        if (user.empty() || named)
            return database;
        return database + (query == std::string::npos ? "?user=" : "&user=") + user;
    }
    std::string uri = database.rfind("sqlite:", 0) == 0 ? database : "sqlite:" + database;
    if (!user.empty() && uri.find("?user=") == std::string::npos)
        uri += "?user=" + user;
    return uri;
}

void installServerSupport(db::Connection& connection)
{
    pgdb::installSupport(connection);
}

bool isServerDatabase(const std::string& database)
{
    return pgdb::isServerUri(database);
}

std::string commandLineProblem(const std::string& database)
{
    // A password is present when stripping it changes the text; the message shows the stripped
    // form, so the password is not echoed.
    if (pgdb::isServerUri(database) && pgdb::withoutPassword(database) != database)
        return "a senha não vai na linha de comando (use PGPASSWORD, ~/.pgpass ou um arquivo de serviço "
               "do PostgreSQL): "
               + pgdb::withoutPassword(database);
    return {};
}

std::string shownName(const std::string& database)
{
    return pgdb::isServerUri(database) ? pgdb::withoutPassword(database) : database;
}

std::shared_ptr<void> cancelOnInterrupt(db::Connection* connection)
{
    return std::make_shared<pgdb::InterruptCancel>(connection);
}

std::unique_ptr<db::Connection> openUri(const std::string& uri)
{
    if (pgdb::isServerUri(uri))
        return pgdb::openServer(uri);
    initialize();
    std::string rest = uri.rfind("sqlite:", 0) == 0 ? uri.substr(7) : uri;
    oradb::EngineOptions options;
    // For sqlite:/srv/demo.db?user=ANA the engine gets the path /srv/demo.db and the user ANA; the
    // last ?user= is the one that splits.
    if (const auto q = rest.rfind("?user="); q != std::string::npos) {
        options.user = rest.substr(q + 6);
        rest.erase(q);
    }
    if (rest.empty())
        throw Error("no database file given");
    return oradb::openEngine(rest, options);
}

} // namespace r206::dbapi
