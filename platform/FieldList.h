// A value type's fields listed once, with their names, so that code which treats every field
// alike (comparing, copying what changed, writing or reading them by name) follows the list
// instead of naming each field again.
//
// A type T takes part by giving `static constexpr auto Fields()` that returns a tuple of
// NamedField entries, in the order its text formats write them.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

template <typename Owner, typename Value> struct NamedField {
    const char* name;
    Value Owner::*member;
    // Whether the field travels to other tools' files; false for values that only make sense
    // inside this program's own (the identifiers handed out so far).
    bool exchanged = true;
};

// Calls visit(field, value) for every field of object, in the order of the list.
template <typename T, typename Visitor> void ForEachField(T& object, Visitor&& visit)
{
    std::apply([&](const auto&... field) { (visit(field, object.*(field.member)), ...); },
               std::remove_const_t<T>::Fields());
}

// Sets each field of current in which target differs from other to target's value, and leaves
// the rest alone.
template <typename T> void CopyChangedFields(T& current, const T& target, const T& other)
{
    std::apply(
        [&](const auto&... field) {
            ((target.*(field.member) != other.*(field.member)
                  ? void(current.*(field.member) = target.*(field.member))
                  : void()),
             ...);
        },
        T::Fields());
}
