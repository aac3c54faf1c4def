// The number of members of an aggregate, for the tests that check a field list against the
// block it lists.
#pragma once

#include <cstddef>
#include <type_traits>

namespace gametest {

struct AnyMember {
    template <class T>
    operator T() const;
};

// The most initialisers the aggregate takes, an array's elements counting one by one (as a
// list walks them).
template <class T, class... Taken>
constexpr std::size_t MemberCount() {
    if constexpr (requires { T{Taken{}..., AnyMember{}}; }) {
        return MemberCount<T, Taken..., AnyMember>();
    } else {
        return sizeof...(Taken);
    }
}

// The members a field stands for in MemberCount: an array one per element.
template <class T>
constexpr std::size_t Elements() {
    if constexpr (std::is_array_v<T>) {
        return std::extent_v<T> * Elements<std::remove_extent_t<T>>();
    } else {
        return 1;
    }
}

}  // namespace gametest
