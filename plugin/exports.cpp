// The library's boundary with the host: load and unload hooks and the three exports. An error
// never crosses into the host (whose language may not be C++): it reaches the library's error
// handling — the error window once DBSync has run, the default error box before — and the
// export returns.

#include "plugin/exports.h"

#include "appframework/componentpack.h"
#include "appframework/guard.h"
#include "plugin/library.h"

#include <cstdio>
#include <exception>

namespace {

__attribute__((constructor)) void onLoad()
{
    try {
        r206::plugin::loadModule();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r206: the library could not be loaded: %s\n", e.what());
    }
}

__attribute__((destructor)) void onUnload()
{
    try {
        if (r206::plugin::moduleLoaded() && !r206::app::ComponentPack::instance().finalized())
            std::fprintf(stderr, "r206: the library is unloaded without LibExit\n");
        r206::plugin::unloadModule();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r206: error while unloading: %s\n", e.what());
    }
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
