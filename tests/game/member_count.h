// The number of members of an aggregate, for the tests that check a field list against the
// block it lists.
#pragma once

#include <cstddef>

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

}  // namespace gametest
