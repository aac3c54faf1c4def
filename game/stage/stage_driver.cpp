// The headless stage driver and the digest of the stage state.
#include "game/stage/stage_driver.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/radar.h"
#include "game/stage/shots.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_pools.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_state.h"

namespace {

// Holds one run at a time. EndStageRun resets it to its defaults.
struct DriverState {
    // Replay.ReplayBuffer points into this vector's storage, so it must not change between
    // StartStageRun and EndStageRun.
    std::vector<std::uint32_t> words;
    // The program's counters at the run's start: the digest counts them from there, so a run
    // replayed later in the same process compares equal.
    int startGlobalFrame = 0;
    std::uint32_t startPlayTime = 0;
    // Saved only on the first start. A second StartStageRun without EndStageRun keeps the hooks
    // that were in place before the driver.
    GameHarnessHooks savedHooks{};
    bool running = false;
};

DriverState g_driver;

// No live pad: nothing but the injected words reaches the pass.
std::uint32_t NoLiveInput(int) {
    return 0;
}

// Where a field sits: its group (a record, a pool slot) and its own name and index. Only the
// text dump formats it; the hash never does.
struct FieldName {
    const char* group;
    int groupIndex;  // -1: a single record
    const char* name;
    int index;  // -1: not an array
};

// Sinks of the encoding: one hashes, one writes lines.
struct HashSink {
    // The 64-bit FNV offset basis. The multiplier below is the 64-bit FNV prime.
    std::uint64_t value = 1469598103934665603ull;
    // FNV-1a over whole fields rather than bytes: each field's bits (zero-extended to 64) are
    // one step, which keeps a digest of every pass cheap.
    void Bytes(const FieldName&, std::uint64_t bits, int) {
        // Fields are folded in the order Encoder::All visits them. Reordering, adding or dropping
        // a field changes every digest.
        value ^= bits;
        value *= 1099511628211ull;
    }
};

// Keeps one line per field, in the same order as the hash. For example, field Tiles at index 5
// outside any group gives "Tiles[5] " followed by the value in hex, padded to twice its byte size.
struct TextSink {
    std::vector<std::string> lines;
    static void AppendIndex(std::string& line, int index) {
        line += '[';
        line += std::to_string(index);
        line += ']';
    }
    void Bytes(const FieldName& field, std::uint64_t bits, int size) {
        std::string line;
        if (field.group) {
            line += field.group;
            if (field.groupIndex >= 0) AppendIndex(line, field.groupIndex);
            line += ".";
        }
        line += field.name;
        if (field.index >= 0) AppendIndex(line, field.index);
        // Holds a space, at most 16 hex digits for an 8-byte field, and the terminator.
        char hex[24];
        std::snprintf(hex, sizeof hex, " %0*llx", 2 * size, static_cast<unsigned long long>(bits));
        lines.push_back(line + hex);
    }
};

// Walks the stage state in a fixed order and hands each field to the sink as zero-extended bits.
// Group and groupIndex carry the prefix of the record being walked. Hash and text share this walk,
// so text dumps locate where two digests first diverged.
template <class Sink>
struct Encoder {
    Sink& sink;
    const char* group = nullptr;
    int groupIndex = -1;

    template <class T>
    void Field(const char* name, T value, int index = -1) {
        std::uint64_t bits = 0;
        // Floats go by bit pattern, so 0.0 and -0.0 differ. Signed values go through the unsigned
        // type of their own width, so an int -1 becomes 0xffffffff, not sixty-four set bits.
        if constexpr (std::is_same_v<T, float>) {
            bits = std::bit_cast<std::uint32_t>(value);
        } else if constexpr (std::is_signed_v<T>) {
            using Unsigned = std::make_unsigned_t<T>;
            bits = static_cast<Unsigned>(value);
        } else {
            bits = static_cast<std::uint64_t>(value);
        }
        sink.Bytes(FieldName{group, groupIndex, name, index}, bits, static_cast<int>(sizeof(T)));
    }

    // The blocks through their field lists: a pool slot by slot, a record through its own list.
    template <class T, class U>
    void Reset(const char* name, T& field, const U&) {
        Kept(name, field);
    }
    template <class T>
    void Kept(const char* name, T& field) {
        if constexpr (std::is_array_v<T>) {
            Pool(name, field);
        } else if constexpr (std::is_class_v<T>) {
            Slot(name, -1, field);
        } else {
            Field(name, field);
        }
    }
    template <class R>
    void Record(const char* name, R& record) {
        // Restores the outer group name after the nested record's fields.
        const char* outer = group;
        Prefix(name, -1);
        VisitFields(*this, record);
        Prefix(outer, -1);
    }

    void Prefix(const char* name, int index) {
        group = name;
        groupIndex = index;
    }
    void NoPrefix() { group = nullptr; }

    // The records' fields through their lists.
    template <class T, std::size_t N>
    void Items(const char* name, T (&items)[N]) {
        for (std::size_t i = 0; i < N; ++i) Field(name, items[i], static_cast<int>(i));
    }
    template <class R>
    void Slot(const char* name, int index, R& record) {
        // The record's fields carry this slot's name and index, and the prefix is cleared after
        // them.
        Prefix(name, index);
        VisitFields(*this, record);
        NoPrefix();
    }
    template <class R, std::size_t N>
    void Pool(const char* name, R (&pool)[N]) {
        for (std::size_t i = 0; i < N; ++i) Slot(name, static_cast<int>(i), pool[i]);
    }

    void Map() {
        Field("SizeX", StageMap.SizeX);
        Field("SizeY", StageMap.SizeY);
        // Every cell of the kMapCells square is encoded, including cells past SizeX and SizeY.
        for (int i = 0; i < kMapCells * kMapCells; ++i) Field("Tiles", StageMap.Tiles[i], i);
        for (int i = 0; i < kMapCells * kMapCells; ++i) Field("TileHitLayer", TileHitLayer[i], i);
        for (int l = 0; l < kMapLaps; ++l) {
            for (int g = 0; g < kMapGroups; ++g) {
                Prefix("MapLapGroup", kMapGroups * l + g);
                Field("BaseCount", StageMap.BaseCount[l][g]);
                Field("GroupCount", StageMap.GroupCount[l][g]);
                Field("GroupBaseType", StageMap.GroupBaseType[l][g]);
                for (int i = 0; i < kBasePlaces; ++i) {
                    const BaseRecord& b = StageMap.BaseRecords[l][g][i];
                    // The flat index is kBasePlaces * (kMapGroups * lap + group) + place, one per
                    // record across all laps.
                    Prefix("BaseRecord", kBasePlaces * (kMapGroups * l + g) + i);
                    Field("used", b.used);
                    Field("x", b.x);
                    Field("y", b.y);
                    Field("shape", b.shape);
                    Field("centreX", b.centreX);
                    Field("centreY", b.centreY);
                    Field("rangeX", b.rangeX);
                    Field("rangeY", b.rangeY);
                }
            }
        }
        NoPrefix();
    }

    void All() {
        Field("SceneId", FrameLoop.SceneId);
        Field("SceneFrame", FrameLoop.SceneFrame);
        // GlobalFrame and play time are measured from the run's start.
        Field("GlobalFrameInRun", FrameLoop.GlobalFrame - g_driver.startGlobalFrame);
        Field("StageIndex", FrameLoop.StageIndex);
        Field("HitStopFrames", FrameLoop.HitStopFrames);
        Field("SlowDownFrames", FrameLoop.SlowDownFrames);
        Field("InputWord", Input.InputWord);
        for (int p = 0; p < kPlayerCount; ++p) {
            Field("HoldDown", Input.HoldDown[p], p);
            Field("HoldLeft", Input.HoldLeft[p], p);
            Field("HoldRight", Input.HoldRight[p], p);
            Field("HoldUp", Input.HoldUp[p], p);
            // Button b of player p is listed at index 5p + b.
            for (int b = 0; b < 5; ++b) Field("HoldButton", Input.HoldButton[b][p], 5 * p + b);
        }
        for (int i = 0; i < kSoundEffectCount; ++i) {
            Field("SoundEffectCooldowns", Input.SoundEffectCooldowns[i], i);
        }
        Field("ReplayMode", Replay.ReplayMode);
        Field("ReplayIndex", Replay.ReplayIndex);
        Field("PlaybackContinues", Replay.PlaybackContinues);
        Field("runScore", SettingsAndProgress.CurrentRunRecord.runScore);
        Field("playTimeInRun",
              SettingsAndProgress.ProgressData.playTimeFrames - g_driver.startPlayTime);

        VisitStageBlocks(*this);
        Field("ResultsTimer", Results.ResultsTimer);

        VisitFields(*this, StagePools);
        Map();

        // The random generator's index, seeded flag and words close the list, so a divergence in
        // draws shows in the digest.
        const RandomStateView random = ReadRandomState();
        Field("RandomIndex", random.index);
        Field("RandomSeeded", random.seeded);
        for (int i = 0; i < random.wordCount; ++i) Field("RandomWord", random.words[i], i);
    }
};

}  // namespace

void StartStageRun(int stage, std::uint32_t seed, const std::vector<std::uint32_t>& words,
                   int passes) {
    // Keeps the original hooks across a restart that skips EndStageRun.
    if (!g_driver.running) g_driver.savedHooks = GameHarness;
    g_driver.running = true;
    g_driver.words = words;
    // Pads with zero words up to passes. For example, 3 words with passes 10 gains 7 zeros. A
    // passes of 0 or less leaves the words as given.
    if (passes > 0 && g_driver.words.size() < static_cast<std::size_t>(passes)) {
        g_driver.words.resize(static_cast<std::size_t>(passes), 0);
    }
    g_driver.startGlobalFrame = FrameLoop.GlobalFrame;
    g_driver.startPlayTime = SettingsAndProgress.ProgressData.playTimeFrames;
    GameHarness.padInput = NoLiveInput;
    // The injected words go in as a playback's do.
    Replay.ReplayMode = 2;
    // Points into the driver's own copy, which stays valid until the next start or end.
    Replay.ReplayBuffer = g_driver.words.data();
    Replay.ReplayFrameCount = static_cast<std::uint32_t>(g_driver.words.size());
    Replay.ReplayIndex = 0;
    Replay.ReplayOverflow = 0;
    Replay.PlaybackContinues = 1;

    // A run starts with nothing held and no sound cooling down, whatever ran before it.
    Input.InputWord = 0;
    for (int p = 0; p < kPlayerCount; ++p) {
        Input.HoldDown[p] = Input.HoldLeft[p] = Input.HoldRight[p] = Input.HoldUp[p] = 0;
        for (auto& button : Input.HoldButton) button[p] = 0;
    }
    std::memset(Input.SoundEffectCooldowns, 0, sizeof Input.SoundEffectCooldowns);

    // The title's stage pick, and the end of the pass it happens in, so the first pass of the
    // run is the stage's frame 1.
    FrameLoop.StageIndex = stage;
    SeedRandom(seed);
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 0;
    AdvanceFrameCounters();
}

void StepStageRun() {
    // One game pass, then the replay step, in that order.
    RunGameSteps(nullptr);
    RunReplayStep();
}

void EndStageRun() {
    // Does nothing unless a run was started.
    if (!g_driver.running) return;
    GameHarness = g_driver.savedHooks;
    Replay.ReplayMode = 0;
    Replay.ReplayBuffer = nullptr;
    Replay.ReplayFrameCount = Replay.ReplayIndex = 0;
    Replay.PlaybackContinues = 1;
    // Resetting frees the words only after the replay buffer pointer has been cleared.
    g_driver = DriverState{};
}

std::uint64_t StageDigest() {
    // Encodes the same fields as StageDigestText, in the same order, into one 64-bit value.
    HashSink sink;
    Encoder<HashSink> encoder{sink};
    encoder.All();
    return sink.value;
}

std::vector<std::string> StageDigestText() {
    TextSink sink;
    Encoder<TextSink> encoder{sink};
    encoder.All();
    return std::move(sink.lines);
}

// Returns the first differing pair of lines joined by " | ". It returns "lengths differ" when one
// list is a prefix of the other, and an empty string when they are equal.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] + " | " + b[i];
    }
    if (a.size() != b.size()) return "lengths differ";
    return "";
}
