// The library's boundary with the host: the load hook and the three exports. An error never
// crosses into the host (whose language may not be C++): it reaches the library's error
// handling — the error window once DBSync has run, the default error box before — and the
// export returns.

#include "plugin/exports.h"

#include "appframework/guard.h"
#include "plugin/library.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// The process ends with the library loaded and LibExit never called. Nothing of the library
// is released now: Qt's static objects, and the host's QApplication, may already be gone, and
// neither the windows nor a QApplication of the library's own survive that. The process's
// end frees the memory; the host's connection was only borrowed and is left as it is.
void atProcessExit()
{
    if (r206::plugin::moduleLoaded())
        std::fprintf(stderr, "r206: the library is unloaded without LibExit\n");
}

// Load. The library stays resident from here to the process's end (linked with -z nodelete,
// so dlclose leaves it mapped): once it has run, Qt holds pointers into its code and into
// the Qt libraries it brought in (routines run when a QApplication ends, meta-types, loaded
// plug-ins), which no unload could take back.
__attribute__((constructor)) void onLoad()
{
    try {
        r206::plugin::loadModule();
        std::atexit(atProcessExit);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r206: the library could not be loaded: %s\n", e.what());
    }
}

// A call after LibExit finds the library as a new load would (a host that unloads and loads
// it again gets the same resident copy): the load sequence runs again first.
void ensureLoaded()
{
    if (!r206::plugin::moduleLoaded())
        r206::plugin::loadModule();
}

} // namespace

extern "C" void R206_CALL DBSync(void*, void* handle, void*)
{
    if (r206::app::runGuarded([] { ensureLoaded(); }))
        r206::plugin::exportDBSync(handle);
}

extern "C" void R206_CALL Ex_F_RRelatorioEmbarqueRastreabilidade_v2(void*, unsigned char modal)
{
    r206::app::runGuarded([&] {
        ensureLoaded();
        r206::plugin::module().openReport(modal != 0);
    });
}

// Releases the module-level instances, then everything else the library made: its
// application object with the hidden window and, when the host has none, the QApplication
// (now, while Qt is whole, rather than at the process's exit).
extern "C" void R206_CALL LibExit(void)
{
    if (!r206::plugin::moduleLoaded())
        return;
    r206::app::runGuarded([] { r206::plugin::module().LibExit(); });
    try {
        r206::plugin::unloadModule();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r206: error while releasing the library: %s\n", e.what());
    }
}
