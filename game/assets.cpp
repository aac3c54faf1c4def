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

constexpr AssetEntry kAssetTable[] = {
    {"atom", 1, 1, 1, 640, 480},    {"win1", 1, 1, 1, 160, 480},     {"win2", 1, 1, 1, 160, 480},
    {"win3", 1, 1, 1, 160, 480},    {"win4", 1, 1, 1, 160, 480},     {"win5", 1, 1, 1, 160, 480},
    {"win6", 1, 1, 1, 160, 480},    {"win7", 1, 1, 1, 512, 64},      {"win8", 1, 1, 1, 672, 512},
    {"font01", 6, 1, 6, 128, 26},   {"font02", 10, 10, 1, 60, 64},   {"font03", 2, 1, 2, 348, 54},
    {"font04", 3, 1, 3, 430, 54},   {"font05", 6, 1, 6, 160, 32},    {"font07", 6, 1, 6, 180, 60},
    {"font08", 1, 1, 1, 140, 16},   {"font09", 8, 1, 8, 150, 60},    {"font10", 9, 1, 9, 60, 24},
    {"font12", 13, 1, 13, 256, 26}, {"font13", 10, 10, 1, 160, 160}, {"font14", 2, 1, 2, 68, 28},
    {"font15", 2, 1, 2, 72, 18},    {"font16", 6, 1, 6, 256, 32},    {"font17", 6, 1, 6, 136, 36},
    {"font18", 8, 1, 8, 128, 24},   {"font19", 1, 1, 1, 72, 18},     {"font20", 17, 1, 17, 154, 22},
    {"font21", 1, 1, 1, 360, 40},   {"font22", 4, 4, 1, 150, 146},   {"cut", 1, 1, 1, 640, 480},
    {"c_logo", 1, 1, 1, 203, 47},   {"c_logo2", 1, 1, 1, 170, 10},   {"back", 1, 1, 1, 640, 480},
    {"back2", 2, 2, 1, 320, 480},   {"tit1", 1, 1, 1, 420, 96},      {"tit2", 1, 1, 1, 420, 64},
    {"tit3", 1, 1, 1, 420, 32},     {"csl", 2, 2, 1, 24, 24},        {"rank", 13, 5, 3, 192, 180},
    {"rank2", 13, 1, 13, 200, 32},  {"block", 256, 16, 16, 32, 32},  {"pl00", 4, 4, 1, 96, 96},
    {"pl01", 6, 6, 1, 96, 96},      {"pl02", 2, 2, 1, 96, 96},       {"pl03", 22, 6, 4, 96, 96},
    {"pl04", 5, 5, 1, 96, 96},      {"pl05", 1, 1, 1, 96, 96},       {"pl06", 1, 1, 1, 96, 96},
    {"pl02b", 1, 1, 1, 32, 32},     {"pl50", 4, 4, 1, 96, 96},       {"pl51", 4, 4, 1, 96, 96},
    {"pl52", 4, 4, 1, 96, 96},      {"pl53", 25, 5, 5, 96, 96},      {"dl", 2, 1, 2, 64, 64},
    {"ky", 3, 3, 1, 64, 64},        {"ky2", 1, 1, 1, 96, 48},        {"it", 5, 3, 2, 32, 32},
    {"en01", 18, 2, 9, 32, 32},     {"en10", 20, 5, 4, 96, 96},      {"ef01", 1, 1, 1, 128, 128},
    {"ef02", 2, 1, 2, 128, 128},    {"ef03", 18, 5, 4, 64, 64},      {"ef04", 1, 1, 1, 128, 128},
    {"ef05", 1, 1, 1, 64, 64},      {"ef06", 20, 5, 4, 48, 48},      {"ef07", 1, 1, 1, 320, 240},
    {"ef08", 12, 6, 2, 256, 256},   {"ef09", 1, 1, 1, 32, 32},       {"ef10", 1, 1, 1, 256, 256},
    {"ef11", 2, 2, 1, 128, 128},    {"ef12", 2, 1, 2, 128, 128},     {"ef13", 2, 2, 1, 64, 64},
    {"ef14", 1, 1, 1, 256, 256},    {"ef15", 1, 1, 1, 256, 256},     {"ef16", 1, 1, 1, 512, 512},
    {"ef17", 1, 1, 1, 64, 64},      {"ef18", 16, 1, 16, 100, 36},    {"ef19", 1, 1, 1, 16, 16},
    {"ef20", 1, 1, 1, 256, 256},    {"ef20b", 1, 1, 1, 256, 256},    {"ef21", 1, 1, 1, 256, 256},
    {"ef22", 2, 1, 2, 256, 64},     {"ef23", 1, 1, 1, 360, 360},     {"ef24", 1, 1, 1, 256, 256},
    {"ef25", 1, 1, 1, 256, 256},    {"ef26", 1, 1, 1, 64, 64},       {"ef27", 4, 4, 1, 42, 48},
    {"ef28", 18, 5, 4, 64, 64},     {"ef29", 18, 5, 4, 64, 64},      {"ef30", 20, 5, 4, 48, 48},
    {"ef31", 20, 5, 4, 48, 48},     {"ef32", 1, 1, 1, 128, 128},     {"ef33", 1, 1, 1, 32, 32},
    {"ef34", 1, 1, 1, 64, 64},      {"ef35", 1, 1, 1, 128, 128},     {"ef36", 1, 1, 1, 48, 48},
    {"ef37", 2, 1, 2, 364, 10},     {"ef38", 16, 4, 4, 64, 64},      {"ef39", 3, 3, 1, 64, 32},
    {"ef40", 3, 3, 1, 32, 32},      {"ef41", 1, 1, 1, 512, 512},     {"ef42", 4, 4, 1, 32, 32},
    {"ef43", 3, 3, 1, 96, 96},      {"ef44", 10, 10, 1, 64, 64},     {"ef45", 2, 1, 2, 266, 154},
    {"ef46", 3, 3, 1, 80, 82},      {"emo01", 4, 4, 1, 48, 48},      {"emo02", 8, 8, 1, 48, 48},
    {"emo03", 6, 6, 1, 48, 48},     {"emo04", 6, 6, 1, 48, 48},      {"emo05", 6, 6, 1, 48, 48},
    {"emo06", 6, 6, 1, 48, 48},     {"emo07", 6, 6, 1, 48, 48},      {"tef01", 1, 1, 1, 1280, 256},
    {"tef02", 8, 1, 8, 300, 168},   {"face", 14, 7, 2, 64, 64},      {"life", 6, 6, 1, 32, 32},
    {"ed", 1, 1, 1, 640, 480},      {"xx", 1, 1, 1, 640, 480},       {"xx2", 3, 1, 3, 600, 180},
    {"xx3", 12, 1, 12, 350, 32},    {"w_list", 20, 10, 2, 108, 128}, {"w_list2", 1, 1, 1, 108, 128},
    {"", -1, 0, 0, 0, 0},
};

// The stage whose enemy sheet is cut into larger frames.
constexpr int kLargeEnemyStage = 3;
constexpr int kLargeEnemyFrame = 160;
constexpr int kPathSize = 64;

// ---------------------------------------------------------------------------------------------
// State

int AssetGraphs[kAssetRowCount][kAssetFramesPerRow];
int StageBackground = -1;
int BlendImages[kBlendImageCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
int BgmHandle = -1;
int SoundEffectHandles[kSoundEffectCount] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

namespace {

// Every slot starts empty.
const bool g_assetGraphsEmptied = [] {
    for (auto& row : AssetGraphs) {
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
    for (auto& row : AssetGraphs) {
        for (int& handle : row) Release(handle);
    }
    for (int& handle : BlendImages) Release(handle);
    Release(StageBackground);
    Release(WallpaperViewGraph);
    DeleteAllSoundHandles();
    BgmHandle = -1;
    for (int& handle : SoundEffectHandles) handle = -1;
}

void LoadMusic() {
    const int number = IsInPlay() ? StageIndex + 1 : 0;
    char head[kPathSize];
    char loop[kPathSize];
    std::snprintf(head, sizeof head, "Resource\\BGM\\%02da.bgm", number);
    std::snprintf(loop, sizeof loop, "Resource\\BGM\\%02db.bgm", number);
    BgmHandle = LoadTwoPartSoundHandle(head, loop);
    SetSoundHandleVolume(VolumeOfStep(ConfigData.bgmVolume), BgmHandle);
}

void LoadSheets() {
    for (int row = 0; kAssetTable[row].count != -1; ++row) {
        AssetEntry entry = kAssetTable[row];
        if (entry.count <= 0) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%s", entry.name);
        if (std::strcmp(entry.name, "en10") == 0) {
            std::snprintf(name, sizeof name, "en1%d", StageIndex);
            if (StageIndex == kLargeEnemyStage) entry.width = entry.height = kLargeEnemyFrame;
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
        std::memcpy(AssetGraphs[row], handles, sizeof(int) * entry.count);
    }
}

void LoadPictures() {
    char path[kPathSize];
    std::snprintf(path, sizeof path, "Resource\\bg%02d.dat", StageIndex);
    StageBackground = ReadGraphFile(path, 0);
    BlendImages[0] = ReadBlendGraphFile("Resource\\bld00.dat");
    BlendImages[1] = ReadBlendGraphFile("Resource\\bld01.dat");
}

void LoadSoundEffects() {
    SetSoundLoadMode(0);
    for (int id = 0; id < kSoundEffectCount; ++id) {
        if (kSoundEffectNames[id][0] == '\0') continue;
        char path[kPathSize];
        std::snprintf(path, sizeof path, "Resource\\SE\\%s.wav", kSoundEffectNames[id]);
        SoundEffectHandles[id] = LoadSoundHandle(path, 3, -1);
        SetSoundHandleVolume(VolumeOfStep(ConfigData.seVolume), SoundEffectHandles[id]);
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
