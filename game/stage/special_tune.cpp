// The one handle of the stage's single-file tunes.
#include "game/stage/special_tune.h"

#include <cstdio>

#include "game/assets.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/heroine.h"

SpecialTuneBlock SpecialTune;

// Both fields go back to -1 even when the handle was already empty, so a repeated call makes no
// library calls.
void StopSpecialTune() {
    if (SpecialTune.SpecialMusicHandle != -1) {
        StopSoundHandle(SpecialTune.SpecialMusicHandle);
        DeleteSoundHandle(SpecialTune.SpecialMusicHandle);
    }
    SpecialTune.SpecialMusicHandle = -1;
    SpecialTune.HeldTune = -1;
}

void PlaySpecialTune(int tune) {
    // Stopping first deletes the previous handle before its number is overwritten, so these calls
    // keep one tune's handle at a time.
    StopSpecialTune();
    char path[64];
    std::snprintf(path, sizeof path, "Resource\\BGM\\%02d.bgm", tune);
    SpecialTune.SpecialMusicHandle = LoadSoundHandle(path, 3, -1);
    SpecialTune.HeldTune = tune;
    SetSoundHandleVolume(VolumeOfStep(SettingsAndProgress.ConfigData.bgmVolume),
                         SpecialTune.SpecialMusicHandle);
    PlaySoundHandle(SpecialTune.SpecialMusicHandle, 1, 1);
}

void EndInvocationTune() {
    if (SpecialTune.HeldTune != kInvocationTune) return;
    // The handle is stopped but not deleted, and HeldTune stays 14, so the next PlaySpecialTune or
    // StopSpecialTune deletes it.
    StopSoundHandle(SpecialTune.SpecialMusicHandle);
    PlaySoundHandle(Assets.BgmHandle, 1, 0);
}
