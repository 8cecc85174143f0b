/* A host written in C: loads libr206.so with dlopen, finds its three exports, runs the
 * host's whole sequence against a demo database opened through r206db.h, and unloads it.
 * Usage: host_sequence LIBRARY DATABASE */
#include "dbapi/r206db.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef void (*DBSyncFn)(void*, void*, void*);
typedef void (*ExportFn)(void*, unsigned char);
typedef void (*LibExitFn)(void);

static int check(int ok, const char* what)
{
    if (!ok)
        fprintf(stderr, "host_sequence: %s\n", what);
    return ok;
}

/* Calls DBSync with standard error caught in a file: DBSync returns nothing, and a failure
 * shows only there ("r206: DBSync failed: ..."). Returns 1 when DBSync succeeded. */
static int syncedCleanly(DBSyncFn dbSync, void* db)
{
    char caught[4096];
    size_t n;
    int saved;
    FILE* log = tmpfile();
    if (!check(log != NULL, "no temporary file"))
        return 0;
    fflush(stderr);
    saved = dup(fileno(stderr));
    dup2(fileno(log), fileno(stderr));
    dbSync(NULL, db, NULL);
    fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    rewind(log);
    n = fread(caught, 1, sizeof caught - 1, log);
    caught[n] = '\0';
    fclose(log);
    fputs(caught, stderr);
    return check(strstr(caught, "DBSync failed") == NULL, "DBSync failed");
}

/* The "*BDE*" rows are gone: copying them with a NULL name into the table, whose NAME is
 * NOT NULL, fails (ORA-01400) as soon as one is left. */
static int rowsConsumed(void* db)
{
    char error[512];
    return check(r206db_execute(db,
                                "insert into norda.norda_session (name, c_value, n_value) "
                                "select null, c_value, n_value from norda.norda_session where name like '*BDE*%'",
                                error, sizeof error)
                     == 0,
                 "the *BDE* rows were not consumed by DBSync");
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
        || !check(r206db_execute(
                      db,
                      "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*USER NAME', 'NORDA', 2)",
                      error, sizeof error)
                      == 0,
                  error)
        || !check(r206db_execute(
                      db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)",
                      error, sizeof error)
                      == 0,
                  error))
        return 1;

    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!check(library != NULL, dlerror()))
        return 1;
    dbSync = (DBSyncFn)dlsym(library, "DBSync");
    openReport = (ExportFn)dlsym(library, "Ex_F_RRelatorioEmbarqueRastreabilidade_v2");
    libExit = (LibExitFn)dlsym(library, "LibExit");
    if (!check(dbSync && openReport && libExit, "an export is missing"))
        return 1;

    /* The probe itself must see rows that are there. */
    if (!check(!rowsConsumed(db), "the probe does not see the *BDE* rows"))
        return 1;
    if (!syncedCleanly(dbSync, db) || !rowsConsumed(db))
        return 1;
    if (!check(r206db_execute(
                   db, "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)",
                   error, sizeof error)
                   == 0,
               error))
        return 1;
    if (!syncedCleanly(dbSync, db) || !rowsConsumed(db)) /* a second hand-over, as hosts may do */
        return 1;
    openReport(NULL, 0); /* without blocking: the window is released by LibExit */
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
