// r206-host: plays the ERP host. Opens the database through r206db.h, writes the "*BDE*"
// session rows, loads libr206.so, calls DBSync and the report export, waits until the report
// window closes, calls LibExit and unloads the library.

#include "appframework/runtimedir.h"
#include "dbapi/r206db.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kUsage = R"(Usage: r206-host --db PATH [--user NAME] [--company N] [--language N] [--modeless]
                 [--library PATH]

Plays the ERP host for the r206 plug-in: opens the database, writes its connection
parameters as "*BDE*" rows into norda.norda_session, loads the plug-in with dlopen, calls
DBSync with its connection handle, then Ex_F_RRelatorioEmbarqueRastreabilidade_v2, runs until
the report window closes, calls LibExit and unloads the plug-in.

Options:
  --db PATH        the database file (see 'r206 demo-db')
  --user NAME      the connected user (default NORDA)
  --company N      the session's company, set as the host's login does (default 1)
  --language N     the user's language: 1 Portuguese (default), 2 Spanish, 3 English
  --modeless       open the report window without blocking (the host's loop runs until
                   every window is closed)
  --library PATH   the plug-in (default: lib/libr206.so beside this program's folder)
  --help           this text
)";

using DBSyncFn = void (*)(void*, void*, void*);
using ExportFn = void (*)(void*, unsigned char);
using LibExitFn = void (*)();

std::string quoted(const std::string& value)
{
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "r206-host: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path, user = "NORDA", language = "1", company = "1", library;
    bool modeless = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--db" && hasValue) {
            path = argv[++i];
        } else if (a == "--user" && hasValue) {
            user = argv[++i];
        } else if (a == "--company" && hasValue) {
            company = argv[++i];
            if (company.empty() || company.find_first_not_of("0123456789") != std::string::npos) {
                std::fprintf(stderr, "r206-host: --company takes a company code\n%s", kUsage);
                return 2;
            }
        } else if (a == "--language" && hasValue) {
            language = argv[++i];
        } else if (a == "--library" && hasValue) {
            library = argv[++i];
        } else if (a == "--modeless") {
            modeless = true;
        } else {
            std::fprintf(stderr, "r206-host: unexpected argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "r206-host: --db PATH is required\n%s", kUsage);
        return 2;
    }
    if (library.empty()) {
        const auto exe = std::filesystem::read_symlink("/proc/self/exe");
        library = (exe.parent_path().parent_path() / "lib" / "libr206.so").string();
    }

    r206::app::ensureRuntimeDirectory();
    QApplication app(argc, argv); // the host's own application; the plug-in uses it
    app.setQuitOnLastWindowClosed(false);

    char error[1024];
    // A server's connection URI as it is (its login is the URI's); a path is an embedded database.
    const bool server = path.rfind("postgresql://", 0) == 0 || path.rfind("postgres://", 0) == 0;
    const std::string uri = server ? path : "sqlite:" + path + "?user=" + user;
    void* db = r206db_open(uri.c_str(), error, sizeof error);
    if (!db)
        return fail(error);

    // The host's own session set-up at login: date format and current company.
    for (const std::string& block : {std::string("BEGIN NORDA.SET_NLS_PARAMETERS; END;"),
                                     "BEGIN NORDA.PKG_NORDA.SET_EMPRESA(" + company + "); END;"}) {
        if (r206db_execute(db, block.c_str(), error, sizeof error) != 0) {
            r206db_close(db);
            return fail(error);
        }
    }

    const std::vector<std::pair<std::string, std::string>> rows = {
        {"SERVER NAME", server ? path : "sqlite:" + path}, {"USER NAME", user}, {"LANGUAGE", language}};
    int position = 1;
    for (const auto& [name, value] : rows) {
        const std::string sql = "insert into norda.norda_session (name, c_value, n_value) values ("
                                + quoted("*BDE*" + name) + ", " + quoted(value) + ", " + std::to_string(position++)
                                + ")";
        if (r206db_execute(db, sql.c_str(), error, sizeof error) != 0) {
            r206db_close(db);
            return fail(error);
        }
    }

    void* plugin = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        r206db_close(db);
        return fail(dlerror());
    }
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(plugin, "DBSync"));
    auto openReport = reinterpret_cast<ExportFn>(dlsym(plugin, "Ex_F_RRelatorioEmbarqueRastreabilidade_v2"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(plugin, "LibExit"));
    if (!dbSync || !openReport || !libExit) {
        dlclose(plugin);
        r206db_close(db);
        return fail("the library does not export DBSync, Ex_F_RRelatorioEmbarqueRastreabilidade_v2 and LibExit");
    }

    dbSync(nullptr, db, nullptr);
    openReport(nullptr, modeless ? 0 : 1);
    if (modeless) {
        // The host's loop runs while any window is open.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&app] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    return;
            app.quit();
        });
        poll.start(200);
        app.exec();
    }
    libExit();
    dlclose(plugin);
    r206db_close(db);
    return 0;
}
