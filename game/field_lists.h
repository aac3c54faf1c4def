// The reset that the blocks' field lists drive. A block lists its fields once, in its
// VisitFields: Reset (name, field, start value) for a field set anew when its owner starts (a
// stage, a scene), Kept (name, field) for one that carries over, and Record (name, record) for
// a record with a list of its own.
#pragma once

#include <algorithm>
#include <iterator>
#include <type_traits>

// The start value of a record or a pool that starts empty: every entry value-initialised.
struct Emptied {};

struct StartValueReset {
    template <class T, class U>
    void Reset(const char*, T& field, const U& start) {
        if constexpr (std::is_same_v<U, Emptied> && std::is_array_v<T>) {
            for (auto& entry : field) entry = std::remove_extent_t<T>{};
        } else if constexpr (std::is_same_v<U, Emptied>) {
            field = T{};
        } else if constexpr (std::is_array_v<T>) {
            std::copy(std::begin(start), std::end(start), std::begin(field));
        } else {
            field = static_cast<T>(start);
        }
    }
    template <class T>
    void Kept(const char*, T&) {}
    template <class R>
    void Record(const char*, R& record) {
        VisitFields(*this, record);
    }
};

// Sets every field the block's list marks Reset to its start value.
template <class B>
void ResetListedFields(B& block) {
    StartValueReset reset;
    VisitFields(reset, block);
}
