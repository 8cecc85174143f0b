#pragma once
// The component pack's initialise and finalise calls. The pack's units register their steps
// (usually during static initialisation, see ComponentPackUnit); the library runs
// initialize() when it loads and finalize() in LibExit. The unload path checks
// finalizePending(): the pack must be finalised before the library goes away.

#include <functional>
#include <vector>

namespace r206::app {

class ComponentPack {
public:
    using Step = std::function<void()>;

    /// The library's pack.
    static ComponentPack& instance();

    void addInitialization(Step step);
    void addFinalization(Step step);

    /// Runs the initialisation steps in registration order. Does nothing while already
    /// initialised. A failing step stops the run and raises; the pack is then not initialised.
    void initialize();
    /// Runs the finalisation steps in reverse order of registration, once per initialize();
    /// further calls do nothing. Every step runs even when one fails; the first failure is
    /// raised afterwards. Before any initialize() it only records that it ran.
    void finalize();

    bool initialized() const { return initialized_; }
    /// True once finalize() has run (and no initialize() came after it).
    bool finalized() const { return finalized_; }
    /// True while initialize() ran and finalize() has not.
    bool finalizePending() const { return initialized_ && !finalized_; }

private:
    std::vector<Step> initialization_;
    std::vector<Step> finalization_;
    bool initialized_ = false;
    bool finalized_ = false;
};

/// Registers a unit's steps with the library's pack when constructed:
///   static const r206::app::ComponentPackUnit unit{[] { ... }, [] { ... }};
/// Keep such objects in a translation unit the library references, or the linker drops them.
struct ComponentPackUnit {
    ComponentPackUnit(ComponentPack::Step initialization, ComponentPack::Step finalization);
};

} // namespace r206::app
