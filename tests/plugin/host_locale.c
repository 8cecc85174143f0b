/* A host written in C whose locale the library must leave as it found it: it loads
 * libr206.so, hands it its connection (DBSync, which creates the library's QApplication),
 * opens the report without blocking, calls LibExit and unloads the library, and after each
 * step checks that printf still prints numbers as before and that every locale category is
 * as it was. The environment asks for a decimal-comma locale (LC_ALL=pt_BR.UTF-8), which a
 * QApplication would make the process locale.
 * Usage: host_locale LIBRARY DATABASE MODE
 *   c      the host never calls setlocale: the C locale, "2.50"
 *   user   the host takes the user's locale first (setlocale(LC_ALL, "")): "2,50"
 *   mixed  the host takes only LC_NUMERIC from the user's locale: "2,50", LC_TIME "C" */
#include "dbapi/r206db.h"

#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef void (*DBSyncFn)(void*, void*, void*);
typedef void (*ExportFn)(void*, unsigned char);
typedef void (*LibExitFn)(void);

static char expected[32];
static char expectedAll[1024];
static char expectedTime[256];
static int failures = 0;

static void checkLocale(const char* step)
{
    char shown[32];
    const char* all = setlocale(LC_ALL, NULL);
    const char* time = setlocale(LC_TIME, NULL);
    snprintf(shown, sizeof shown, "%.2f", 2.5);
    if (strcmp(shown, expected) != 0) {
        fprintf(stderr, "host_locale: after %s printf(\"%%.2f\", 2.5) gives %s, before it gave %s\n", step, shown,
                expected);
        ++failures;
    }
    if (!all || strcmp(all, expectedAll) != 0) {
        fprintf(stderr, "host_locale: after %s the locale is %s, before it was %s\n", step, all ? all : "(null)",
                expectedAll);
        ++failures;
    }
    if (!time || strcmp(time, expectedTime) != 0) {
        fprintf(stderr, "host_locale: after %s LC_TIME is %s, before it was %s\n", step, time ? time : "(null)",
                expectedTime);
        ++failures;
    }
}

int main(int argc, char** argv)
{
    char error[512];
    char uri[1024];
    void* db;
    void* library;
    DBSyncFn dbSync;
    ExportFn openReport;
    LibExitFn libExit;

    if (argc != 4)
        return 2;
    if (strcmp(argv[3], "user") == 0) {
        if (!setlocale(LC_ALL, "")) {
            fprintf(stderr, "host_locale: the user's locale is not generated on this machine\n");
            return 1;
        }
    } else if (strcmp(argv[3], "mixed") == 0) {
        if (!setlocale(LC_NUMERIC, "")) {
            fprintf(stderr, "host_locale: the user's locale is not generated on this machine\n");
            return 1;
        }
    } else if (strcmp(argv[3], "c") != 0) {
        return 2;
    }
    snprintf(expected, sizeof expected, "%.2f", 2.5);
    snprintf(expectedAll, sizeof expectedAll, "%s", setlocale(LC_ALL, NULL));
    snprintf(expectedTime, sizeof expectedTime, "%s", setlocale(LC_TIME, NULL));
    if (strcmp(argv[3], "c") == 0 ? strcmp(expected, "2.50") != 0 : strcmp(expected, "2,50") != 0) {
        fprintf(stderr, "host_locale: the host's own locale prints %s: not the case this run checks\n", expected);
        return 1;
    }

    snprintf(uri, sizeof uri, "sqlite:%s", argv[2]);
    db = r206db_open(uri, error, sizeof error);
    if (!db) {
        fprintf(stderr, "host_locale: %s\n", error);
        return 1;
    }
    if (r206db_execute(db, "delete norda.norda_session", error, sizeof error) != 0
        || r206db_execute(db,
                          "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)",
                          error, sizeof error)
               != 0) {
        fprintf(stderr, "host_locale: %s\n", error);
        return 1;
    }

    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "host_locale: %s\n", dlerror());
        return 1;
    }
    checkLocale("dlopen");
    dbSync = (DBSyncFn)dlsym(library, "DBSync");
    openReport = (ExportFn)dlsym(library, "Ex_F_RRelatorioEmbarqueRastreabilidade_v2");
    libExit = (LibExitFn)dlsym(library, "LibExit");
    if (!dbSync || !openReport || !libExit) {
        fprintf(stderr, "host_locale: an export is missing\n");
        return 1;
    }
    dbSync(NULL, db, NULL);
    checkLocale("DBSync");
    openReport(NULL, 0);
    checkLocale("Ex_F_RRelatorioEmbarqueRastreabilidade_v2");
    libExit();
    checkLocale("LibExit");
    if (dlclose(library) != 0) {
        fprintf(stderr, "host_locale: dlclose failed\n");
        ++failures;
    }
    checkLocale("dlclose");
    r206db_close(db);
    if (failures == 0)
        printf("host locale kept: %s\n", expected);
    fflush(stdout);
    fflush(stderr);
    /* What happens after this is the process's exit, which other tests cover. */
    _exit(failures == 0 ? 0 : 1);
}
