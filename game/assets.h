// The asset loader: image sheets cut into frames, the stage background, the blend images, the
// music and the sound effects. Every handle is -1 while its slot holds nothing.
#pragma once

#include "game/asset_table.h"
#include "game/sound_effects.h"

constexpr int kAssetRowCount = 128;
constexpr int kAssetFramesPerRow = 256;
constexpr int kBlendImageCount = 8;  // the block has eight; two are loaded

// The rows the scenes name. Frame k of row r is AssetGraphs[r][k].
enum AssetRow : int {
    AssetBack = 32,
    AssetBack2 = 33,
    AssetTit1 = 34,
    AssetTit2 = 35,
    AssetTit3 = 36,
    AssetCsl = 37,
    AssetRank = 38,
    AssetRank2 = 39,
    AssetCLogo = 30,
    AssetCLogo2 = 31,
    AssetFont07 = 14,
    AssetFont08 = 15,
    AssetFont09 = 16,
    AssetFont10 = 17,
    AssetFont12 = 18,
    AssetFont17 = 23,
    AssetFont18 = 24,
    AssetFont20 = 26,
    AssetFont21 = 27,
    AssetEnemySheet = 58,  // "en10", loaded as the current stage's enemy sheet
    AssetTef01 = 113,
    AssetTef02 = 114,
    AssetEd = 117,
    AssetXx = 118,
    AssetXx2 = 119,
    AssetXx3 = 120,
    AssetWallList = 121,   // "w_list": the gallery's thumbnails, locked then bought
    AssetWallList2 = 122,  // "w_list2": the gallery's cursor frame
};

// The handles of the loaded set. LoadAssets releases and replaces them all, so the list marks
// every field Kept.
struct AssetsBlock {
    int AssetGraphs[kAssetRowCount][kAssetFramesPerRow] = {};  // frame k of row n: [n][k]
    int StageBackground = -1;
    int BlendImages[kBlendImageCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int BgmHandle = -1;
    int SoundEffectHandles[kSoundEffectCount] = {
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    };
};

extern AssetsBlock Assets;

template <class V>
void VisitFields(V& v, AssetsBlock& b) {
    v.Kept("AssetGraphs", b.AssetGraphs);
    v.Kept("StageBackground", b.StageBackground);
    v.Kept("BlendImages", b.BlendImages);
    v.Kept("BgmHandle", b.BgmHandle);
    v.Kept("SoundEffectHandles", b.SoundEffectHandles);
}

// Releases the previous set and loads a fresh one: the title's music, or the stage's while in
// play; the stage background and enemy sheet of StageIndex either way. Every caller passes 1.
void LoadAssets(int mode);
// The handle volume of a volume step: 1 for step 1, else 255 v^2 / 400 clamped to 0 to 255.
int VolumeOfStep(int step);
