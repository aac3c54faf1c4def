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

// The bytes of the fields a block's list names, for a block with too many members to count one
// by one: the block's size when the list names every field and no padding lies between them.
struct ByteWalk {
    std::size_t bytes = 0;
    template <class T, class U>
    void Reset(const char*, T& field, const U&) {
        bytes += sizeof field;
    }
    template <class T>
    void Kept(const char*, T& field) {
        bytes += sizeof field;
    }
};

template <class B>
std::size_t ListedBytes(B& block) {
    ByteWalk walk;
    VisitFields(walk, block);
    return walk.bytes;
}

}  // namespace gametest
