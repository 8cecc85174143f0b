/*
 * Runs registered start-up steps in order and clean-up steps in reverse, with two flags that turn
 * a repeated call of either run into a no-op.
 */
#include "appframework/componentpack.h"

#include <exception>

namespace r206::app {

ComponentPack& ComponentPack::instance()
{
    // Built on the first call, so units that register during static initialisation find it ready
    // whatever order they are constructed in.
    static ComponentPack pack;
    return pack;
}

void ComponentPack::addInitialization(Step step)
{
    if (step)
        initialization_.push_back(std::move(step));
}

void ComponentPack::addFinalization(Step step)
{
    if (step)
        finalization_.push_back(std::move(step));
}

void ComponentPack::initialize()
{
    if (initialized_)
        return;
    for (const auto& step : initialization_)
        step();
    // Reached when no step threw; after a throw the next call starts again from the first step.
    initialized_ = true;
    finalized_ = false;
}

void ComponentPack::finalize()
{
    if (finalized_)
        return;
    // Set before the steps run, so a step that calls finalize() returns at once.
    finalized_ = true;
    if (!initialized_)
        return;
    initialized_ = false;
    std::exception_ptr first;
    for (auto it = finalization_.rbegin(); it != finalization_.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

ComponentPackUnit::ComponentPackUnit(ComponentPack::Step initialization, ComponentPack::Step finalization)
{
    auto& pack = ComponentPack::instance();
    pack.addInitialization(std::move(initialization));
    pack.addFinalization(std::move(finalization));
}

} // namespace r206::app
