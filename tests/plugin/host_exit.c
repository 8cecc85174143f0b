/* A host written in C that takes the library through one order of the host's calls and ends
 * the way the order says, as hosts do: returning from main or calling exit(), with or
 * without LibExit, with or without dlclose. Whatever the order, the process must end with the
 * host's own status and the host's buffered output written, its numeric locale as it was.
 *
 * Usage: host_exit LIBRARY DATABASE STEP... END
 *   load      dlopen the library and find its three exports
 *   sync      write fresh "*BDE*" rows and call DBSync with the host's connection
 *   report    the report export without blocking
 *   modal     the report export, modal (only where no window can be shown: it must return)
 *   libexit   LibExit
 *   dlclose   dlclose the library (and check whether it stayed mapped)
 *   END       return (main returns 0) or exit (exit(3))
 *
 * The host's last output, written without a newline so that only the exit's flush of
 * standard output writes it: "END numeric <before> <after>", the host's "%.2f" of 2.5 before
 * the library was loaded and at the end. */
#include "dbapi/r206db.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void (*DBSyncFn)(void*, void*, void*);
typedef void (*ExportFn)(void*, unsigned char);
typedef void (*LibExitFn)(void);

static void* library;
static DBSyncFn dbSync;
static ExportFn openReport;
static LibExitFn libExit;

static int fail(const char* what, const char* detail)
{
    fprintf(stderr, "host_exit: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return 0;
}

static int load(const char* path)
{
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail("dlopen failed", dlerror());
    dbSync = (DBSyncFn)dlsym(library, "DBSync");
    openReport = (ExportFn)dlsym(library, "Ex_F_RRelatorioEmbarqueRastreabilidade_v2");
    libExit = (LibExitFn)dlsym(library, "LibExit");
    return dbSync && openReport && libExit ? 1 : fail("an export is missing", NULL);
}

static int writeSessionRows(void* db)
{
    char error[512];
    if (r206db_execute(db, "delete norda.norda_session where name like '*BDE*%'", error, sizeof error) != 0
        || r206db_execute(
               db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*USER NAME', 'NORDA', 1)",
               error, sizeof error)
               != 0
        || r206db_execute(db,
                          "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 2)",
                          error, sizeof error)
               != 0)
        return fail("the session rows could not be written", error);
    return 1;
}

int main(int argc, char** argv)
{
    char error[512], uri[1024], before[32], after[32];
    void* db;
    const char* end;
    int i;

    if (argc < 4)
        return 2;
    end = argv[argc - 1];
    if (strcmp(end, "return") != 0 && strcmp(end, "exit") != 0)
        return 2;
    snprintf(before, sizeof before, "%.2f", 2.5);
    snprintf(uri, sizeof uri, "sqlite:%s", argv[2]);
    db = r206db_open(uri, error, sizeof error);
    if (!db)
        return fail("the database could not be opened", error), 1;

    for (i = 3; i < argc - 1; ++i) {
        const char* step = argv[i];
        int ok = 1;
        if (strcmp(step, "load") == 0)
            ok = load(argv[1]);
        else if (strcmp(step, "sync") == 0)
            ok = writeSessionRows(db) && (dbSync(NULL, db, NULL), 1);
        else if (strcmp(step, "report") == 0)
            openReport(NULL, 0);
        else if (strcmp(step, "modal") == 0)
            openReport(NULL, 1);
        else if (strcmp(step, "libexit") == 0)
            libExit();
        else if (strcmp(step, "dlclose") == 0) {
            ok = dlclose(library) == 0 || fail("dlclose failed", dlerror());
            library = NULL;
            /* Qt keeps pointers into the library once it has run: it stays mapped. */
            if (ok && dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD))
                fprintf(stderr, "host_exit: the library stays resident after dlclose\n");
        } else
            ok = fail("unknown step", step);
        if (!ok)
            return 1;
        fprintf(stderr, "host_exit: %s done\n", step);
    }

    /* The host still owns its connection and uses it after the library's last call. */
    if (r206db_execute(db, "delete norda.norda_session where name like '*BDE*%'", error, sizeof error) != 0)
        return fail("the host's connection no longer works", error), 1;
    r206db_close(db); /* the library, attached or not, must not touch it from here on */

    snprintf(after, sizeof after, "%.2f", 2.5);
    printf("END numeric %s %s", before, after); /* no newline: flushed only at the process's end */
    if (strcmp(end, "exit") == 0)
        exit(3);
    return 0;
}
