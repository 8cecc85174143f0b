/*
 * r206db: the C interface through which a host opens the database connection it hands to the
 * r206 plug-in. The handle is the access layer's own connection: pass it to DBSync as is.
 *
 *   char error[512];
 *   void* db = r206db_open("sqlite:/srv/norda/demo.db", error, sizeof error);
 *   if (!db) { fprintf(stderr, "%s\n", error); return 1; }
 *   if (r206db_execute(db, "insert into norda.norda_session values ('*BDE*LANGUAGE', '1', 1)",
 *                      error, sizeof error) != 0) { ... }
 *   ...
 *   r206db_close(db);
 */
#ifndef R206DB_H
#define R206DB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define R206DB_API __declspec(dllexport)
#else
#define R206DB_API __attribute__((visibility("default")))
#endif

/*
 * Opens an existing database; never creates one. uri: "sqlite:PATH", optionally followed by
 * "?user=NAME" (the connected user; "NORDA" when absent). Returns the connection handle, or
 * NULL with the error text in error (truncated to error_size - 1 bytes; error may be NULL).
 */
R206DB_API void* r206db_open(const char* uri, char* error, size_t error_size);

/*
 * Runs one statement that returns no rows (DML, DDL, or a BEGIN ... END; block).
 * Returns 0 on success, non-zero with the error text in error on failure.
 */
R206DB_API int r206db_execute(void* handle, const char* sql, char* error, size_t error_size);

/* Closes the connection; NULL is ignored. */
R206DB_API void r206db_close(void* handle);

#ifdef __cplusplus
}
#endif

#endif
