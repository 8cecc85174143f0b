/* A host written in C: loads libr206.so with dlopen, finds its three exports, runs the
 * host's whole sequence against a demo database opened through r206db.h, and unloads it.
 * Usage: host_sequence LIBRARY DATABASE */
#include "dbapi/r206db.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef void (*DBSyncFn)(void*, void*, void*);
typedef void (*ExportFn)(void*, unsigned char);
typedef void (*LibExitFn)(void);

static int check(int ok, const char* what)
{
    if (!ok)
        fprintf(stderr, "host_sequence: %s\n", what);
    return ok;
}

int main(int argc, char** argv)
{
    char error[512];
    void* db;
    void* library;
    DBSyncFn dbSync;
    ExportFn openReport;
    LibExitFn libExit;
    char uri[1024];

    if (argc != 3)
        return 2;
    snprintf(uri, sizeof uri, "sqlite:%s", argv[2]);
    db = r206db_open(uri, error, sizeof error);
    if (!check(db != NULL, error))
        return 1;
    if (!check(r206db_execute(db, "delete norda.norda_session", error, sizeof error) == 0, error)
        || !check(r206db_execute(db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*USER NAME', 'NORDA', 2)", error, sizeof error) == 0, error)
        || !check(r206db_execute(db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)", error, sizeof error) == 0, error))
        return 1;

    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!check(library != NULL, dlerror()))
        return 1;
    dbSync = (DBSyncFn)dlsym(library, "DBSync");
    openReport = (ExportFn)dlsym(library, "Ex_F_RRelatorioEmbarqueRastreabilidade_v2");
    libExit = (LibExitFn)dlsym(library, "LibExit");
    if (!check(dbSync && openReport && libExit, "an export is missing"))
        return 1;

    dbSync(NULL, db, NULL);
    /* The rows were consumed: inserting the same keys again must not clash with them. */
    if (!check(r206db_execute(db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)", error, sizeof error) == 0, error))
        return 1;
    dbSync(NULL, db, NULL); /* a second hand-over, as hosts may do */
    openReport(NULL, 0);    /* without blocking: the window is released by LibExit */
    libExit();
    if (!check(dlclose(library) == 0, "dlclose failed"))
        return 1;

    /* The host's connection is still open and usable after the library is gone. */
    if (!check(r206db_execute(db, "delete norda.norda_session", error, sizeof error) == 0, error))
        return 1;
    r206db_close(db);
    puts("host sequence completed");
    return 0;
}
