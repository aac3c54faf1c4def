// The asset loader.
#include "game/assets.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/frame_loop.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/scenes/extras_room.h"

// ---------------------------------------------------------------------------------------------
// Constants

// The stage whose enemy sheet is cut into larger frames.
constexpr int kLargeEnemyStage = 3;
constexpr int kLargeEnemyFrame = 160;
constexpr int kPathSize = 64;

// ---------------------------------------------------------------------------------------------
// State

AssetsBlock Assets;

namespace {

// Every slot starts empty.
const bool g_assetGraphsEmptied = [] {
    for (auto& row : Assets.AssetGraphs) {
        for (int& handle : row) handle = -1;
    }
    return true;
}();

// ---------------------------------------------------------------------------------------------
// Internal helpers

// Releasing sets -1, so a slot whose handle's check number has come round again is never
// released by mistake on the next load.
void Release(int& handle) {
    if (handle != -1) ReleaseGraph(handle, 0);
    handle = -1;
}

void ReleaseEverything() {
    for (auto& row : Assets.AssetGraphs) {
        for (int& handle : row) Release(handle);
    }
    for (int& handle : Assets.BlendImages) Release(handle);
    Release(Assets.StageBackground);
    Release(ExtrasRoom.WallpaperViewGraph);
    DeleteAllSoundHandles();
    Assets.BgmHandle = -1;
    for (int& handle : Assets.SoundEffectHandles) handle = -1;
}

void LoadMusic() {
    const int number = IsInPlay() ? FrameLoop.StageIndex + 1 : 0;
    char head[kPathSize];
    char loop[kPathSize];
    std::snprintf(head, sizeof head, "Resource\\BGM\\%02da.bgm", number);
    std::snprintf(loop, sizeof loop, "Resource\\BGM\\%02db.bgm", number);
    Assets.BgmHandle = LoadTwoPartSoundHandle(head, loop);
    SetSoundHandleVolume(VolumeOfStep(SettingsAndProgress.ConfigData.bgmVolume), Assets.BgmHandle);
}

void LoadSheets() {
    for (int row = 0; kAssetTable[row].count != -1; ++row) {
        AssetEntry entry = kAssetTable[row];
        if (entry.count <= 0) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%s", entry.name);
        if (std::strcmp(entry.name, "en10") == 0) {
            std::snprintf(name, sizeof name, "en1%d", FrameLoop.StageIndex);
            if (FrameLoop.StageIndex == kLargeEnemyStage)
                entry.width = entry.height = kLargeEnemyFrame;
        }
        char path[kPathSize];
        std::snprintf(path, sizeof path, "Resource\\%s.dat", name);
        // A failed load leaves the row empty rather than half-written.
        int handles[kAssetFramesPerRow];
        for (int& handle : handles) handle = -1;
        if (LoadDividedGraphFile(path, entry.count, entry.across, entry.down, entry.width,
                                 entry.height, handles, 0) == -1) {
            continue;
        }
        std::memcpy(Assets.AssetGraphs[row], handles, sizeof(int) * entry.count);
    }
}

void LoadPictures() {
    char path[kPathSize];
    std::snprintf(path, sizeof path, "Resource\\bg%02d.dat", FrameLoop.StageIndex);
    Assets.StageBackground = ReadGraphFile(path, 0);
    Assets.BlendImages[0] = ReadBlendGraphFile("Resource\\bld00.dat");
    Assets.BlendImages[1] = ReadBlendGraphFile("Resource\\bld01.dat");
}

void LoadSoundEffects() {
    SetSoundLoadMode(0);
    for (int id = 0; id < kSoundEffectCount; ++id) {
        if (kSoundEffectNames[id][0] == '\0') continue;
        char path[kPathSize];
        std::snprintf(path, sizeof path, "Resource\\SE\\%s.wav", kSoundEffectNames[id]);
        Assets.SoundEffectHandles[id] = LoadSoundHandle(path, 3, -1);
        SetSoundHandleVolume(VolumeOfStep(SettingsAndProgress.ConfigData.seVolume),
                             Assets.SoundEffectHandles[id]);
    }
    // Music loaded later streams.
    SetSoundLoadMode(2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

int VolumeOfStep(int step) {
    if (step == 1) return 1;
    // The step comes unchecked from config.sav: 255 v^2 overflows 32 bits from v = 2903, so
    // the square is taken in 64 bits and anything past step 20 is held at full volume.
    const std::int64_t square = static_cast<std::int64_t>(step) * step;
    if (square > 400) return 255;
    return static_cast<int>(255 * square / 400);
}

void LoadAssets(int) {
    (void)g_assetGraphsEmptied;
    ChangeTransColor(0, 255, 0);
    BuildTrigTables();
    ChangeImageConvertFlag(0);
    ReleaseEverything();
    LoadMusic();
    LoadSheets();
    LoadPictures();
    LoadSoundEffects();
}
