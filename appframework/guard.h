#pragma once
// The guard around event handlers: an exception that escapes a handler goes to the
// application object's error event and never crosses Qt's event loop.
//
//   r206::app::connectGuarded(button, &QPushButton::clicked, this, [this] { run(); });
//   QTimer::singleShot(0, this, r206::app::guarded([this] { refresh(); }));
//   class TF_Window : public r206::app::GuardedWindow<QDialog> { ... };   // event overrides
//
// A guarded slot may take fewer arguments than the signal sends, as with QObject::connect.

#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace r206::app {

/// Hands the exception being handled to the application object. Call only inside a catch.
void handleCurrentException() noexcept;

/// Runs f; an escaping exception goes to the application object. True when f returned.
template <class F> bool runGuarded(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        handleCurrentException();
        return false;
    }
}

namespace detail {

inline constexpr std::size_t noPrefix = static_cast<std::size_t>(-1);

template <class F, class Tuple, class Seq> struct InvocableWithPrefix;
template <class F, class Tuple, std::size_t... I>
struct InvocableWithPrefix<F, Tuple, std::index_sequence<I...>>
    : std::is_invocable<F, std::tuple_element_t<I, Tuple>...> {
};

// The largest N such that F can be called with the first N arguments.
template <class F, class Tuple, std::size_t N> constexpr std::size_t prefixArity()
{
    if constexpr (InvocableWithPrefix<F, Tuple, std::make_index_sequence<N>>::value)
        return N;
    else if constexpr (N == 0)
        return noPrefix;
    else
        return prefixArity<F, Tuple, N - 1>();
}

template <class F, class Tuple, std::size_t... I> void invokePrefix(F& f, Tuple&& args, std::index_sequence<I...>)
{
    std::invoke(f, std::get<I>(std::forward<Tuple>(args))...);
}

// A member function bound to its object, callable only with arguments the member accepts.
template <class Object, class Method> struct MemberSlot {
    Object* object;
    Method method;
    template <class... Args>
    requires std::is_invocable_v<Method, Object*, Args...>
    void operator()(Args&&... args) const { std::invoke(method, object, std::forward<Args>(args)...); }
};

} // namespace detail

/// A callable that runs f inside the guard.
template <class F> class Guarded {
public:
    explicit Guarded(F f) : f_(std::move(f)) {}

    template <class... Args> void operator()(Args&&... args) const
    {
        using Tuple = std::tuple<Args&&...>;
        constexpr std::size_t n = detail::prefixArity<F&, Tuple, sizeof...(Args)>();
        static_assert(n != detail::noPrefix, "the slot cannot be called with these arguments");
        runGuarded([&] {
            detail::invokePrefix(f_, std::forward_as_tuple(std::forward<Args>(args)...), std::make_index_sequence<n>{});
        });
    }

private:
    mutable F f_;
};

template <class F> Guarded<std::decay_t<F>> guarded(F&& f)
{
    return Guarded<std::decay_t<F>>(std::forward<F>(f));
}

/// QObject::connect with the slot run inside the guard; context ends the connection.
template <class Sender, class Signal, class Slot>
requires(!std::is_member_function_pointer_v<std::decay_t<Slot>>) QMetaObject::Connection
    connectGuarded(const Sender* sender, Signal signal, const QObject* context, Slot&& slot,
                   Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(sender, signal, context, guarded(std::forward<Slot>(slot)), type);
}

/// The same for a member function of the receiver.
template <class Sender, class Signal, class Receiver, class Method>
requires std::is_member_function_pointer_v<Method> QMetaObject::Connection
connectGuarded(const Sender* sender, Signal signal, Receiver* receiver, Method method,
               Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(sender, signal, receiver, guarded(detail::MemberSlot<Receiver, Method>{receiver, method}),
                            type);
}

/// Base for library windows: every event handler (keyPressEvent, showEvent, closeEvent,
/// focus events, ...) and event filter runs inside the guard. A close whose handler failed is refused, so the
/// window stays open.
template <class Base> class GuardedWindow : public Base {
public:
    using Base::Base;

protected:
    bool event(QEvent* e) override
    {
        bool result = true;
        if (!runGuarded([&] { result = Base::event(e); })) {
            if (e->type() == QEvent::Close)
                e->ignore();
            return true;
        }
        return result;
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        bool result = false;
        if (!runGuarded([&] { result = Base::eventFilter(watched, e); }))
            return true; // the failed handler consumed the event
        return result;
    }
};

using GuardedWidget = GuardedWindow<QWidget>;
using GuardedDialog = GuardedWindow<QDialog>;

} // namespace r206::app
