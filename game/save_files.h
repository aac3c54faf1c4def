// Settings and save files: the five blocks the game keeps under Data, and their reading and
// writing. Each file is the little-endian image of its block, with no header.
#pragma once

#include <cstddef>
#include <cstdint>

// "Data\cnf.dat": read at start-up only; all 0 when missing.
struct ScreenSettingsRecord {
    std::uint32_t windowMode;   // non-zero runs in a window
    std::uint32_t color16;      // non-zero asks for a 16-bit screen
    std::uint32_t noVSyncWait;  // exactly 1 switches the vertical-blank wait off
    std::uint32_t halfRate;     // non-zero presents only every second pass
};

// "Data\config.sav".
struct ConfigRecord {
    std::int32_t smoothDrawing;
    std::int32_t bgmVolume;
    std::int32_t seVolume;
    std::int32_t eventsOn;
};

// One stage's entry of "Data\score.sav" (100 bytes in the file).
struct StageScoreRecord {
    std::uint32_t runScore;  // the run fields serve CurrentRunRecord only
    std::uint32_t runBestGauge;
    std::uint32_t runAverageGauge;
    std::uint8_t runGrade;
    std::uint32_t scores[5];  // ranks 1 to 5, highest first
    std::uint32_t bestGauges[5];
    std::uint32_t averageGauges[5];
    std::uint8_t grades[5];
    std::uint8_t names[5][3];  // glyph codes of GlyphSheetLarge
    std::uint8_t cleared;
};

// "Data\data.sav".
struct ProgressRecord {
    std::uint8_t achievements[20];
    std::uint32_t points;
    std::uint8_t wallpapers[10];
    std::uint8_t extraEntry1;
    std::uint8_t extraEntry2;
    std::uint8_t baseBonusSwitch;
    std::uint8_t fastPlaySwitch;  // double speed at exactly 1
    std::uint8_t newsSwitch;
    std::uint32_t playTimeFrames;
    std::uint8_t articlesRead[200];
    std::uint32_t articlesReadCount;
};

constexpr int kStageCount = 8;
constexpr int kButtonCount = 5;

// The blocks that have a file image (the replay files embed two of them).
enum class SaveBlock { kScreenSettings, kKeyBindings, kScoreTable, kConfigData, kProgressData };

// Settings and progress: the five save blocks and the record of the run being played.
struct SettingsAndProgressBlock {
    ScreenSettingsRecord ScreenSettings{};
    std::uint32_t KeyBindings[kButtonCount] = {16, 32, 64, 128, 256};
    ConfigRecord ConfigData{};  // the defaults are put in by the start-up
    StageScoreRecord ScoreTable[kStageCount]{};
    StageScoreRecord CurrentRunRecord{};
    ProgressRecord ProgressData{};
};

extern SettingsAndProgressBlock SettingsAndProgress;

// The list: Saved (name, field, the save block whose file image it is), or Kept (name, field)
// for one that no file holds. Reading and writing find a save block's field through it.
template <class V>
void VisitFields(V& v, SettingsAndProgressBlock& b) {
    v.Saved("ScreenSettings", b.ScreenSettings, SaveBlock::kScreenSettings);
    v.Saved("KeyBindings", b.KeyBindings, SaveBlock::kKeyBindings);
    v.Saved("ConfigData", b.ConfigData, SaveBlock::kConfigData);
    v.Saved("ScoreTable", b.ScoreTable, SaveBlock::kScoreTable);
    // The run being played: the results copy what stays of it into ScoreTable.
    v.Kept("CurrentRunRecord", b.CurrentRunRecord);
    v.Saved("ProgressData", b.ProgressData, SaveBlock::kProgressData);
}

// Reads the file into the block of the read kind (0 cnf.dat, 1 key.inf, 2 score.sav,
// 3 config.sav, 4 data.sav); a missing file leaves the block as it is, a short one fills the
// leading bytes.
void ReadSaveFile(const char* path, int kind);
// Writes the block of the write kind (0 config.sav, 1 key.inf, 2 score.sav, 4 data.sav; any
// other kind writes nothing). The old file is replaced only by a complete new one; a failure
// leaves it and says nothing.
void WriteSaveFile(const char* path, int kind);
void ResetScoreTable();

// The blocks' file images, shared with the replay files that embed two of them.
constexpr std::size_t kScreenSettingsFileSize = 16;
constexpr std::size_t kKeyBindingsFileSize = 20;
constexpr std::size_t kScoreTableFileSize = 800;
constexpr std::size_t kConfigDataFileSize = 16;
constexpr std::size_t kProgressDataFileSize = 248;
constexpr std::size_t kLargestSaveBlockSize = kScoreTableFileSize;

std::size_t SaveBlockFileSize(SaveBlock block);
// Writes the block's file image into `out` (SaveBlockFileSize bytes).
void EncodeSaveBlock(SaveBlock block, std::uint8_t* out);
// Replaces the leading `size` bytes of the block's file image (bytes beyond it are ignored),
// partial fields included, and takes the result as the block's new value.
void ApplySaveBytes(SaveBlock block, const std::uint8_t* data, std::size_t size);
