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
    if (Input.InputWord & counter.mask) {
        counter.counts[player] += 1;
    } else {
        counter.counts[player] = 0;
    }
}

}  // namespace

void SampleInput(int player) {
    if (player < 0 || player >= kPlayerCount) return;
    const std::uint32_t live = ReadPadWord(kPadOneWithKeys);
    Input.InputWord = live;
    if (Replay.ReplayMode == 2) {
        const std::uint32_t buttons =
            SettingsAndProgress.KeyBindings[0] | SettingsAndProgress.KeyBindings[1] |
            SettingsAndProgress.KeyBindings[2] | SettingsAndProgress.KeyBindings[3];
        if ((live & buttons) != 0 && FrameLoop.SceneFrame > kPlaybackLockFrames)
            Replay.PlaybackContinues = 0;
        // The pass after the last word (and every pass of an empty replay) reads nothing.
        const bool inRange = Replay.ReplayBuffer && Replay.ReplayIndex < Replay.ReplayFrameCount;
        Input.InputWord = inRange ? Replay.ReplayBuffer[Replay.ReplayIndex] : 0;
    }
    const HoldCounter counters[] = {
        {Input.HoldDown, 1},
        {Input.HoldUp, 8},
        {Input.HoldLeft, 2},
        {Input.HoldRight, 4},
        {Input.HoldButton[0], SettingsAndProgress.KeyBindings[0]},
        {Input.HoldButton[1], SettingsAndProgress.KeyBindings[1]},
        {Input.HoldButton[2], SettingsAndProgress.KeyBindings[2]},
        {Input.HoldButton[3], SettingsAndProgress.KeyBindings[3]},
        {Input.HoldButton[4], SettingsAndProgress.KeyBindings[4]},
    };
    for (const HoldCounter& counter : counters) Count(counter, player);
}

void TickSoundCooldowns() {
    for (std::int8_t& cooldown : Input.SoundEffectCooldowns) {
        if (cooldown > 0) cooldown -= 1;
    }
}

int PlaySoundEffect(int effectId, int playType) {
    if (effectId < 0 || effectId >= kSoundEffectCount) return 0;
    if (Input.SoundEffectCooldowns[effectId] != 0) return 0;
    PlaySoundHandle(Assets.SoundEffectHandles[effectId], playType, 1);
    Input.SoundEffectCooldowns[effectId] = kEffectCooldownPasses;
    return 1;
}
