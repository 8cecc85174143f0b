/* The first window of the load benchmark: a host written in C opens a demo database through
 * its own database layer and writes the "*BDE*" rows; then, timed in CPU time, it loads the
 * library, hands over the connection (DBSync) and opens the report window without blocking
 * (the first export). It prints the milliseconds on standard output. A line of the library's
 * own on standard error meanwhile ("r206: …": a failed DBSync, an error or a message box on
 * the offscreen platform) means the window was not shown: it is repeated there and the exit
 * status is 1. Qt's own notes there (the offscreen platform's) are left alone.
 * Usage: first_window LIBRARY DATABASE */
#include "dbapi/r206db.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void (*DBSyncFn)(void*, void*, void*);
typedef void (*ExportFn)(void*, unsigned char);

static double cpuMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    char error[512];
    char uri[1024];
    char caught[4096];
    void* db;
    void* library;
    DBSyncFn dbSync;
    ExportFn openReport;
    FILE* log;
    int saved;
    size_t n;
    double start, ms;

    if (argc != 3)
        return 2;
    snprintf(uri, sizeof uri, "sqlite:%s", argv[2]);
    db = r206db_open(uri, error, sizeof error);
    if (!db || r206db_execute(db, "delete norda.norda_session", error, sizeof error) != 0
        || r206db_execute(db,
                          "insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)",
                          error, sizeof error)
               != 0) {
        fprintf(stderr, "first_window: %s\n", error);
        return 1;
    }
    log = tmpfile();
    if (!log)
        return 1;
    fflush(stderr);
    saved = dup(fileno(stderr));
    dup2(fileno(log), fileno(stderr));

    start = cpuMs();
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    dbSync = library ? (DBSyncFn)dlsym(library, "DBSync") : NULL;
    openReport = library ? (ExportFn)dlsym(library, "Ex_F_RRelatorioEmbarqueRastreabilidade_v2") : NULL;
    if (dbSync && openReport) {
        dbSync(NULL, db, NULL);
        openReport(NULL, 0);
    }
    ms = cpuMs() - start;

    fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    rewind(log);
    n = fread(caught, 1, sizeof caught - 1, log);
    caught[n] = '\0';
    fclose(log);
    if (!dbSync || !openReport || strstr(caught, "r206:") != NULL) {
        fprintf(stderr, "first_window: %s\n", library ? caught : dlerror());
        return 1;
    }
    printf("%.3f\n", ms);
    fflush(stdout);
    _exit(0); /* only the load and the first window are measured */
}
