// The one handle of the stage's single-file tunes.
#include "game/stage/special_tune.h"

#include <cstdio>

#include "game/assets.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/heroine.h"

namespace {

int g_heldTune = -1;  // the tune SpecialMusicHandle holds, -1 for none

}  // namespace

void StopSpecialTune() {
    if (SpecialMusicHandle != -1) {
        StopSoundHandle(SpecialMusicHandle);
        DeleteSoundHandle(SpecialMusicHandle);
    }
    SpecialMusicHandle = -1;
    g_heldTune = -1;
}

void PlaySpecialTune(int tune) {
    StopSpecialTune();
    char path[64];
    std::snprintf(path, sizeof path, "Resource\\BGM\\%02d.bgm", tune);
    SpecialMusicHandle = LoadSoundHandle(path, 3, -1);
    g_heldTune = tune;
    SetSoundHandleVolume(VolumeOfStep(ConfigData.bgmVolume), SpecialMusicHandle);
    PlaySoundHandle(SpecialMusicHandle, 1, 1);
}

void EndInvocationTune() {
    if (g_heldTune != kInvocationTune) return;
    StopSoundHandle(SpecialMusicHandle);
    PlaySoundHandle(BgmHandle, 1, 0);
}
