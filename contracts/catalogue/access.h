#pragma once
// Accessors that the generated contract classes give the serialiser. A contract class's
// published property is reached through the offset of its value field (and of its _Specified
// boolean) inside the object: properties of the same C++ type at the same offset share one
// accessor, whatever their class, which keeps the generated code to a few thousand small
// functions for the whole catalogue. Every contract class derives from ws::TRemotable alone,
// along a single chain, so the TRemotable& the serialiser passes is the object's address.

#include "contracts/runtime/remotable.h"

#include <cstddef>
#include <new>
#include <utility>

namespace r206::contracts::access {

template <class T, std::size_t Offset>
T& field(const ws::TRemotable& object)
{
    auto* base = reinterpret_cast<char*>(const_cast<ws::TRemotable*>(&object));
    return *std::launder(reinterpret_cast<T*>(base + Offset));
}

template <class T, std::size_t Offset>
ws::Value get(const ws::TRemotable& object)
{
    return ws::detail::get(field<T, Offset>(object));
}

template <class T, std::size_t Offset>
void set(ws::TRemotable& object, ws::Value&& value)
{
    ws::detail::set(field<T, Offset>(object), std::move(value));
}

template <std::size_t Offset>
bool specified(const ws::TRemotable& object)
{
    return field<bool, Offset>(object);
}

template <std::size_t Offset>
void markSpecified(ws::TRemotable& object)
{
    field<bool, Offset>(object) = true;
}

/// The storage test of a property without the optional flag: always written.
inline bool always(const ws::TRemotable&) { return true; }

} // namespace r206::contracts::access
