// The press rules the menu scenes share: a fresh press of player 1, a held direction that
// repeats, and the menu sounds played from the top.
#pragma once

#include "game/assets.h"
#include "game/game_state.h"
#include "game/library_calls.h"

namespace menu {

constexpr int kRepeatAfter = 32;  // a held direction repeats after this many frames

inline bool Fresh(const int* counter) {
    return counter[0] == 1;
}

// On the press, and on every `every`-th frame once held past 32 frames.
inline bool Repeats(const int* counter, int every) {
    return Fresh(counter) || (counter[0] > kRepeatAfter && FrameLoop.SceneFrame % every == 0);
}

inline void PlaySound(int id) {
    PlaySoundHandle(Assets.SoundEffectHandles[id], 1, 1);
}

}  // namespace menu
