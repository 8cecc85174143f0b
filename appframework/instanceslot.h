#pragma once
// A module-level slot holding one of the library's long-lived windows (the search dialogs,
// the error window). The instance is created at load, owned by the application object, and
// released by LibExit; its window (and with it the process's QApplication, when the host has
// none) is built on first use: the first access through the slot that needs the window.
// Asking whether the slot is filled never builds anything.
//
//   app::InstanceSlot<TF_Erro> F_Erro;           // constant-initialised, empty
//   F_Erro.create("F_Erro");                     // load: filled, nothing built yet
//   if (F_Erro) F_Erro->Translate(nullptr, e);   // first use builds the window
//   F_Erro.release();                            // LibExit: emptied first, then destroyed
//
// A window built on first use is a window like any other from then on: it binds to the
// translation dispatcher in its constructor and so gets the language current at that moment.

#include "appframework/application.h"

#include <QPointer>

#include <cstddef>

namespace r206::app {

template <class T> class InstanceSlot {
public:
    /// Runs once on the window just built, before anyone else uses it.
    using BuiltHook = void (*)(T&);

    constexpr InstanceSlot() = default;
    InstanceSlot(const InstanceSlot&) = delete;
    InstanceSlot& operator=(const InstanceSlot&) = delete;

    /// Load: the instance exists from now on under `name`, owned by the application object;
    /// its window is built on first use. Does nothing while the slot is filled.
    void create(const char* name, BuiltHook onBuilt = nullptr)
    {
        if (*this)
            return;
        filled_ = true;
        onBuilt_ = onBuilt;
        application().declareInstance(name);
        name_ = name;
    }

    /// True while the slot holds its instance (built or not).
    explicit operator bool() const { return filled_; }
    friend bool operator==(const InstanceSlot& slot, std::nullptr_t) { return !slot; }

    /// True once the window has been built.
    bool built() const { return filled_ && !window_.isNull(); }
    /// The window when it has been built, else nullptr; never builds.
    T* peek() const { return filled_ ? window_.data() : nullptr; }

    /// The window, built now when this is its first use; nullptr while the slot is empty.
    T* get() const
    {
        if (!filled_)
            return nullptr;
        if (window_.isNull()) {
            T* window = application().create<T>();
            window_ = window;
            if (onBuilt_)
                onBuilt_(*window);
        }
        return window_.data();
    }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    /// LibExit: empties the slot, then destroys the window if it was ever built.
    void release()
    {
        if (!filled_)
            return;
        filled_ = false;
        T* window = window_.data();
        window_.clear();
        if (applicationExists()) {
            application().forgetInstance(name_);
            application().release(window);
        } else {
            destroyObject(window);
        }
    }

private:
    bool filled_ = false;
    const char* name_ = nullptr;
    BuiltHook onBuilt_ = nullptr;
    mutable QPointer<T> window_;
};

} // namespace r206::app
