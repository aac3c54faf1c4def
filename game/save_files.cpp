// Settings and save files. Every block is read and written field by field in its file order
// through one visitor per direction, so the layout is written down once per block and the
// file sizes are checked by the compiler.
#include "game/save_files.h"

#include <cstring>
#include <string>

#include "platform/files.h"

// ---------------------------------------------------------------------------------------------
// State: the five blocks and the record of the run being played.

SettingsAndProgressBlock SettingsAndProgress;

namespace {

// "POM" in the glyph codes of the large glyph sheet (A to Z are 26 to 51).
constexpr std::uint8_t kDefaultName[3] = {26 + 15, 26 + 14, 26 + 12};

// ---------------------------------------------------------------------------------------------
// The layouts: each block's fields in file order.

template <class V>
constexpr void VisitFields(V& v, std::uint8_t& field) {
    v.Field(field);
}
template <class V>
constexpr void VisitFields(V& v, std::uint32_t& field) {
    v.Field(field);
}
template <class V>
constexpr void VisitFields(V& v, std::int32_t& field) {
    v.Field(field);
}
template <class V, class T, std::size_t N>
constexpr void VisitFields(V& v, T (&items)[N]) {
    for (T& item : items) VisitFields(v, item);
}

template <class V>
constexpr void VisitFields(V& v, ScreenSettingsRecord& r) {
    VisitFields(v, r.windowMode);
    VisitFields(v, r.color16);
    VisitFields(v, r.noVSyncWait);
    VisitFields(v, r.halfRate);
}

template <class V>
constexpr void VisitFields(V& v, ConfigRecord& r) {
    VisitFields(v, r.smoothDrawing);
    VisitFields(v, r.bgmVolume);
    VisitFields(v, r.seVolume);
    VisitFields(v, r.eventsOn);
}

template <class V>
constexpr void VisitFields(V& v, StageScoreRecord& r) {
    VisitFields(v, r.runScore);
    VisitFields(v, r.runBestGauge);
    VisitFields(v, r.runAverageGauge);
    VisitFields(v, r.runGrade);
    v.Pad(3);
    VisitFields(v, r.scores);
    VisitFields(v, r.bestGauges);
    VisitFields(v, r.averageGauges);
    VisitFields(v, r.grades);
    VisitFields(v, r.names);
    VisitFields(v, r.cleared);
    v.Pad(3);
}

template <class V>
constexpr void VisitFields(V& v, ProgressRecord& r) {
    VisitFields(v, r.achievements);
    VisitFields(v, r.points);
    VisitFields(v, r.wallpapers);
    VisitFields(v, r.extraEntry1);
    VisitFields(v, r.extraEntry2);
    VisitFields(v, r.baseBonusSwitch);
    VisitFields(v, r.fastPlaySwitch);
    VisitFields(v, r.newsSwitch);
    v.Pad(1);
    VisitFields(v, r.playTimeFrames);
    VisitFields(v, r.articlesRead);
    VisitFields(v, r.articlesReadCount);
}

// ---------------------------------------------------------------------------------------------
// The visitors.

struct SizeCounter {
    std::size_t at = 0;
    constexpr void Field(std::uint8_t&) { at += 1; }
    constexpr void Field(std::uint32_t&) { at += 4; }
    constexpr void Field(std::int32_t&) { at += 4; }
    constexpr void Pad(std::size_t n) { at += n; }
};

struct Encoder {
    std::uint8_t* out;
    std::size_t at = 0;
    void Field(std::uint8_t& value) { out[at++] = value; }
    void Field(std::uint32_t& value) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void Field(std::int32_t& value) {
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        Field(bits);
    }
    void Pad(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out[at++] = 0;
    }
};

struct Decoder {
    const std::uint8_t* in;
    std::size_t at = 0;
    void Field(std::uint8_t& value) { value = in[at++]; }
    void Field(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[at++]) << (8 * i);
    }
    void Field(std::int32_t& value) {
        std::uint32_t bits = 0;
        Field(bits);
        value = static_cast<std::int32_t>(bits);
    }
    void Pad(std::size_t n) { at += n; }
};

template <class T>
constexpr std::size_t FileSizeOf() {
    T block{};
    SizeCounter counter;
    VisitFields(counter, block);
    return counter.at;
}

static_assert(FileSizeOf<ScreenSettingsRecord>() == kScreenSettingsFileSize);
static_assert(FileSizeOf<std::uint32_t[kButtonCount]>() == kKeyBindingsFileSize);
static_assert(FileSizeOf<StageScoreRecord>() == 100);
static_assert(FileSizeOf<StageScoreRecord[kStageCount]>() == kScoreTableFileSize);
static_assert(FileSizeOf<ConfigRecord>() == kConfigDataFileSize);
static_assert(FileSizeOf<ProgressRecord>() == kProgressDataFileSize);

// Calls `f` with the field of SettingsAndProgress that the list marks as `block`'s.
template <class F>
struct SavedFieldFinder {
    SaveBlock block;
    F& f;
    template <class T>
    void Saved(const char*, T& field, SaveBlock of) {
        if (of == block) f(field);
    }
    template <class T>
    void Kept(const char*, T&) {}
};

template <class F>
void WithBlock(SaveBlock block, F&& f) {
    SavedFieldFinder<F> finder{block, f};
    VisitFields(finder, SettingsAndProgress);
}

// The two kind tables, as the callers pair them with their files. Writing kind 3 writes
// nothing: config.sav goes out as kind 0, and cnf.dat is never written.
constexpr SaveBlock kReadKinds[] = {SaveBlock::kScreenSettings, SaveBlock::kKeyBindings,
                                    SaveBlock::kScoreTable, SaveBlock::kConfigData,
                                    SaveBlock::kProgressData};
struct WriteKind {
    bool writes;
    SaveBlock block;
};
constexpr WriteKind kWriteKinds[] = {{true, SaveBlock::kConfigData},
                                     {true, SaveBlock::kKeyBindings},
                                     {true, SaveBlock::kScoreTable},
                                     {false, SaveBlock::kConfigData},
                                     {true, SaveBlock::kProgressData}};

// Puts the default ranks into one record; the names too when asked.
void ResetScoreRecord(StageScoreRecord& record, bool names) {
    record.runScore = 0;
    record.runBestGauge = 0;
    record.runAverageGauge = 0;
    record.runGrade = 0;
    record.cleared = 0;
    for (int k = 0; k < 5; ++k) {
        record.scores[k] = 100000 - 10000 * k;
        record.bestGauges[k] = 0;
        record.averageGauges[k] = 0;
        record.grades[k] = 0;
        if (names) std::memcpy(record.names[k], kDefaultName, 3);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

std::size_t SaveBlockFileSize(SaveBlock block) {
    std::size_t size = 0;
    WithBlock(block, [&](auto& value) {
        SizeCounter counter;
        VisitFields(counter, value);
        size = counter.at;
    });
    return size;
}

void EncodeSaveBlock(SaveBlock block, std::uint8_t* out) {
    WithBlock(block, [&](auto& value) {
        Encoder encoder{out};
        VisitFields(encoder, value);
    });
}

void ApplySaveBytes(SaveBlock block, const std::uint8_t* data, std::size_t size) {
    std::uint8_t image[kLargestSaveBlockSize];
    const std::size_t blockSize = SaveBlockFileSize(block);
    EncodeSaveBlock(block, image);
    std::memcpy(image, data, size < blockSize ? size : blockSize);
    WithBlock(block, [&](auto& value) {
        Decoder decoder{image};
        VisitFields(decoder, value);
    });
}

void ReadSaveFile(const char* path, int kind) {
    if (kind < 0 || kind >= static_cast<int>(std::size(kReadKinds))) return;
    const SaveBlock block = kReadKinds[kind];
    const platform::FileHandle file = platform::OpenFileForRead(path, platform::FileShare::kRead);
    if (file == platform::kNoFile) return;
    std::uint8_t bytes[kLargestSaveBlockSize];
    const std::int64_t got = platform::ReadFile(file, bytes, SaveBlockFileSize(block));
    platform::CloseFile(file);
    if (got > 0) ApplySaveBytes(block, bytes, static_cast<std::size_t>(got));
}

void WriteSaveFile(const char* path, int kind) {
    if (kind < 0 || kind >= static_cast<int>(std::size(kWriteKinds))) return;
    if (!kWriteKinds[kind].writes) return;
    const SaveBlock block = kWriteKinds[kind].block;
    std::uint8_t bytes[kLargestSaveBlockSize];
    const std::size_t size = SaveBlockFileSize(block);
    EncodeSaveBlock(block, bytes);

    // The new contents replace the old file only once whole: a full disk, a crash or a power
    // cut never leaves a truncated save. No folder is ever created here.
    platform::WriteFileAtomically(path, bytes, size);
}

void ResetScoreTable() {
    for (StageScoreRecord& record : SettingsAndProgress.ScoreTable) ResetScoreRecord(record, true);
    ResetScoreRecord(SettingsAndProgress.CurrentRunRecord, false);
}
