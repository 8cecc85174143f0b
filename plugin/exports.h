/*
 * The three functions the host calls. The host loads the library, calls DBSync with its open
 * connection handle (from r206db_open), calls the report export whenever the user asks for
 * report R206, calls LibExit, and unloads the library.
 */
#ifndef R206_EXPORTS_H
#define R206_EXPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The host's calling convention for plain routines: the register convention on 32-bit x86
 * Windows (first three arguments in EAX, EDX, ECX); the platform's own elsewhere. */
#if defined(_WIN32) && defined(__i386__)
#define R206_CALL __attribute__((regparm(3)))
#define R206_EXPORT __declspec(dllexport)
#else
#define R206_CALL
#define R206_EXPORT __attribute__((visibility("default")))
#endif

/* Attaches the library to the host's connection and session. The first and third arguments
 * are ignored. The host writes its "*BDE*" rows into norda.norda_session first. */
R206_EXPORT void R206_CALL DBSync(void* ignored, void* handle, void* ignoredToo);

/* Creates and shows a report R206 window: modally (returning when it closes) when modal is
 * not 0, else without blocking. The first argument is ignored. */
R206_EXPORT void R206_CALL Ex_F_RRelatorioEmbarqueRastreabilidade_v2(void* ignored, unsigned char modal);

/* Releases everything the library holds; call it before unloading the library. */
R206_EXPORT void R206_CALL LibExit(void);

#ifdef __cplusplus
}
#endif

#endif
