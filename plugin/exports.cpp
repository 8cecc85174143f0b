// The library's boundary with the host: load and unload hooks and the three exports. An error
// never crosses into the host (whose language may not be C++): it reaches the library's error
// handling — the error window once DBSync has run, the default error box before — and the
// export returns.

#include "plugin/exports.h"

#include "appframework/componentpack.h"
#include "appframework/guard.h"
#include "plugin/library.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Set once the process's exit handlers have run: the library's static objects are gone, and
// the unload hook that runs after them must not reach them.
bool exitHandlersRan = false;

// Releases the module when the host did not (LibExit), saying so.
void release()
{
    try {
        if (r206::plugin::moduleLoaded() && !r206::app::ComponentPack::instance().finalized())
            std::fprintf(stderr, "r206: the library is unloaded without LibExit\n");
        r206::plugin::unloadModule();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r206: error while unloading: %s\n", e.what());
    }
}

// A host that exits without unloading the library: the exit handlers destroy static objects
// in the reverse order of their registration, and this one, registered after the module's,
// runs before them.
void releaseAtExit()
{
    release();
    exitHandlersRan = true;
}

__attribute__((constructor)) void onLoad()
{
    try {
        r206::plugin::loadModule();
        std::atexit(releaseAtExit);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r206: the library could not be loaded: %s\n", e.what());
    }
}

// dlclose: runs before the library's static objects are destroyed.
__attribute__((destructor)) void onUnload()
{
    if (!exitHandlersRan)
        release();
}

} // namespace

extern "C" void R206_CALL DBSync(void*, void* handle, void*)
{
    r206::plugin::exportDBSync(handle);
}

extern "C" void R206_CALL Ex_F_RRelatorioEmbarqueRastreabilidade_v2(void*, unsigned char modal)
{
    r206::app::runGuarded([&] { r206::plugin::module().openReport(modal != 0); });
}

extern "C" void R206_CALL LibExit(void)
{
    r206::app::runGuarded([] { r206::plugin::module().LibExit(); });
}
