// The input word and hold counters of each pass, and the per-effect cool-downs of the sound
// effects that play code sounds.
#include "game/input_word.h"

#include "game/assets.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/save_files.h"

InputBlock Input;

namespace {

constexpr int kEffectCooldownPasses = 4;
// Live presses of buttons 0 to 3 end a playback only after this many frames of its scene.
constexpr int kPlaybackLockFrames = 180;

struct HoldCounter {
    int* counts;
    std::uint32_t mask;
};

void Count(const HoldCounter& counter, int player) {
    if (InputWord & counter.mask) {
        counter.counts[player] += 1;
    } else {
        counter.counts[player] = 0;
    }
}

}  // namespace

void SampleInput(int player) {
    if (player < 0 || player >= kPlayerCount) return;
    const std::uint32_t live = ReadPadWord(kPadOneWithKeys);
    InputWord = live;
    if (ReplayMode == 2) {
        const std::uint32_t buttons =
            KeyBindings[0] | KeyBindings[1] | KeyBindings[2] | KeyBindings[3];
        if ((live & buttons) != 0 && FrameLoop.SceneFrame > kPlaybackLockFrames)
            PlaybackContinues = 0;
        // The pass after the last word (and every pass of an empty replay) reads nothing.
        const bool inRange = ReplayBuffer && ReplayIndex < ReplayFrameCount;
        InputWord = inRange ? ReplayBuffer[ReplayIndex] : 0;
    }
    const HoldCounter counters[] = {
        {HoldDown, 1},
        {HoldUp, 8},
        {HoldLeft, 2},
        {HoldRight, 4},
        {HoldButton[0], KeyBindings[0]},
        {HoldButton[1], KeyBindings[1]},
        {HoldButton[2], KeyBindings[2]},
        {HoldButton[3], KeyBindings[3]},
        {HoldButton[4], KeyBindings[4]},
    };
    for (const HoldCounter& counter : counters) Count(counter, player);
}

void TickSoundCooldowns() {
    for (std::int8_t& cooldown : SoundEffectCooldowns) {
        if (cooldown > 0) cooldown -= 1;
    }
}

int PlaySoundEffect(int effectId, int playType) {
    if (effectId < 0 || effectId >= kSoundEffectCount) return 0;
    if (SoundEffectCooldowns[effectId] != 0) return 0;
    PlaySoundHandle(SoundEffectHandles[effectId], playType, 1);
    SoundEffectCooldowns[effectId] = kEffectCooldownPasses;
    return 1;
}
