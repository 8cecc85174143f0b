/* A host that forgets LibExit: loads libr206.so and ends without calling it, either by
 * unloading the library (dlclose) or by exiting with the library still loaded. The library
 * must say so on standard error and end cleanly; a host that did call LibExit hears nothing.
 * Usage: host_without_libexit LIBRARY dlclose|exit|libexit-then-exit */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef void (*LibExitFn)(void);

int main(int argc, char** argv)
{
    void* library;
    if (argc != 3) {
        fprintf(stderr, "usage: host_without_libexit LIBRARY dlclose|exit|libexit-then-exit\n");
        return 2;
    }
    /* OpenMP's runtime, which Qt's hashing library pulls in, leaks a word when it is unloaded;
     * kept loaded here, as in any host that itself links Qt, so that the leak check sees only
     * the library's own memory. */
    dlopen("libgomp.so.1", RTLD_NOW | RTLD_GLOBAL);
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "host_without_libexit: %s\n", dlerror());
        return 1;
    }
    if (strcmp(argv[2], "dlclose") == 0) {
        dlclose(library);
    } else if (strcmp(argv[2], "libexit-then-exit") == 0) {
        LibExitFn libExit = (LibExitFn)dlsym(library, "LibExit");
        if (!libExit)
            return 1;
        libExit();
    }
    printf("host ended\n");
    return 0;
}
