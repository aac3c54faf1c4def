// Replay state and the per-pass replay step.
#include "game/replay.h"

#include "game/input_word.h"

int ReplayMode = 0;
std::uint32_t* ReplayBuffer = nullptr;
std::uint32_t ReplayFrameCount = 0;
std::uint32_t ReplayIndex = 0;
std::uint32_t ReplaySeed = 0;
int ReplayOverflow = 0;
int ReplaySlot = 1;
int PlaybackContinues = 1;

void RunReplayStep() {
    if (ReplayMode == 1) {
        if (ReplayFrameCount == kReplayWordLimit) {
            ReplayOverflow = 1;
        } else if (ReplayOverflow == 0 && ReplayBuffer) {
            ReplayBuffer[ReplayFrameCount] = InputWord;
            ReplayFrameCount += 1;
        }
    } else if (ReplayMode == 2) {
        ReplayIndex += 1;
        if (ReplayIndex == ReplayFrameCount) PlaybackContinues = 0;
    }
}

void StartReplay(int* mode, const char*) {
    *mode = 0;
}
