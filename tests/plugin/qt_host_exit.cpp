// A host with its own QApplication, as a Qt host is: takes the library through one order of
// the host's calls and ends the way the order says (see host_exit.c, whose steps it shares).
// Further steps: "report" is followed by the host's own event processing, and "appgone"
// destroys the host's QApplication before the steps after it.
//
// Ending "return" destroys the host's QApplication (if still there) and returns 0, as a
// QApplication on main's stack does; "exit" calls exit(3) with it alive.

#include "dbapi/r206db.h"

#include <QApplication>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using ExportFn = void (*)(void*, unsigned char);
using LibExitFn = void (*)();

int fail(const char* what, const char* detail = nullptr)
{
    std::fprintf(stderr, "qt_host_exit: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return 1;
}

bool execute(void* db, const char* sql)
{
    char error[512];
    if (r206db_execute(db, sql, error, sizeof error) == 0)
        return true;
    fail(sql, error);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string end = argv[argc - 1];
    if (end != "return" && end != "exit")
        return 2;
    int qtArgc = 1;
    auto* app = new QApplication(qtArgc, argv); // the host's own
    char before[32], after[32], error[512];
    std::snprintf(before, sizeof before, "%.2f", 2.5);
    const std::string uri = std::string("sqlite:") + argv[2];
    void* db = r206db_open(uri.c_str(), error, sizeof error);
    if (!db)
        return fail("the database could not be opened", error);

    void* library = nullptr;
    DBSyncFn dbSync = nullptr;
    ExportFn openReport = nullptr;
    LibExitFn libExit = nullptr;
    for (int i = 3; i < argc - 1; ++i) {
        const std::string step = argv[i];
        if (step == "load") {
            library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
            if (!library)
                return fail("dlopen failed", dlerror());
            dbSync = reinterpret_cast<DBSyncFn>(dlsym(library, "DBSync"));
            openReport = reinterpret_cast<ExportFn>(dlsym(library, "Ex_F_RRelatorioEmbarqueRastreabilidade_v2"));
            libExit = reinterpret_cast<LibExitFn>(dlsym(library, "LibExit"));
            if (!dbSync || !openReport || !libExit)
                return fail("an export is missing");
        } else if (step == "sync") {
            if (!execute(db, "delete norda.norda_session where name like '*BDE*%'")
                || !execute(
                    db,
                    "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*USER NAME', 'NORDA', 1)")
                || !execute(
                    db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 2)"))
                return 1;
            dbSync(nullptr, db, nullptr);
        } else if (step == "report") {
            openReport(nullptr, 0);
            QCoreApplication::processEvents();
        } else if (step == "libexit") {
            libExit();
        } else if (step == "dlclose") {
            if (dlclose(library) != 0)
                return fail("dlclose failed", dlerror());
            library = nullptr;
        } else if (step == "appgone") {
            delete app;
            app = nullptr;
        } else {
            return fail("unknown step", step.c_str());
        }
        std::fprintf(stderr, "qt_host_exit: %s done\n", step.c_str());
    }
    if (!execute(db, "delete norda.norda_session where name like '*BDE*%'"))
        return 1;
    r206db_close(db);
    std::snprintf(after, sizeof after, "%.2f", 2.5);
    std::printf("END numeric %s %s", before, after); // no newline: flushed only at the end
    if (end == "exit")
        std::exit(3);
    delete app;
    return 0;
}
