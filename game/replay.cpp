// Replay state, starting and ending a recording or a playback, and the per-pass replay step.
#include "game/replay.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/replay_file.h"
#include "game/save_files.h"
#include "game/scenes/results.h"
#include "platform/files.h"
#include "system/log.h"

ReplayBlock Replay;

namespace {

// What a playback changes of the live state, taken when it starts and put back at its end, so
// that unsaved progress survives it and nothing depends on the Data folder.
struct LiveCopy {
    std::uint32_t keys[kButtonCount];
    ProgressRecord progress;
    std::int32_t eventsOn;
};

// What this file keeps behind the replay block.
struct ReplayKeeping {
    // The words the replay buffer points into; ReplayBuffer is null whenever this holds none.
    std::vector<std::uint32_t> words;
    // Set by StartReplay: the replay step of that pass aligns the hold counters.
    bool startingPass = false;
    LiveCopy live{};
    // Whether `live` holds a copy to put back: a playback's words can also be set up without
    // StartReplay (the stage driver's runs), and ending those must not put back zeros.
    bool liveTaken = false;
};
ReplayKeeping g_keeping;

void FreeWords() {
    std::vector<std::uint32_t>().swap(g_keeping.words);
    Replay.ReplayBuffer = nullptr;
}

// Holds counters from one word alone: 1 where it has the bit or mask, else 0. Counters outlive
// scenes, so without this a key held across the starting pass would be a fresh press in one
// run and not in the other.
void SetHoldsFromWord(std::uint32_t word) {
    const auto held = [&](std::uint32_t mask) { return (word & mask) != 0 ? 1 : 0; };
    Input.HoldDown[0] = held(1);
    Input.HoldLeft[0] = held(2);
    Input.HoldRight[0] = held(4);
    Input.HoldUp[0] = held(8);
    for (int b = 0; b < kButtonCount; ++b)
        Input.HoldButton[b][0] = held(SettingsAndProgress.KeyBindings[b]);
}

// The whole file, or nothing: a file larger than the largest replay is not read in.
bool ReadReplayBytes(const std::string& path, std::vector<std::uint8_t>* bytes) {
    const platform::FileHandle file = platform::OpenFileForRead(path, platform::FileShare::kRead);
    if (file == platform::kNoFile) return false;
    const std::int64_t size = platform::FileSize(file);
    const std::int64_t largest = kReplayFixedSize + 4 * std::int64_t{kReplayMaxWords};
    // One byte over the largest is enough to refuse it by its size.
    const std::int64_t take = size < 0 ? 0 : (size > largest ? largest + 1 : size);
    bytes->resize(static_cast<std::size_t>(take));
    const std::int64_t got = take > 0 ? platform::ReadFile(file, bytes->data(), bytes->size()) : 0;
    platform::CloseFile(file);
    bytes->resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return true;
}

void LogReplayFailure(const char* reason, const std::string& path) {
    WriteLogFormat("%s : %s\n", reason, path.c_str());
}

// A playback that cannot start ends as a playback does: back to the title, nothing stored.
void AbandonPlayback(int* mode) {
    *mode = 0;
    FrameLoop.HitStopFrames = 0;
    FrameLoop.SceneId = SceneTitle;
    FrameLoop.SceneFrame = 0;
    Replay.PlaybackContinues = 1;
    Replay.ReplayOverflow = 1;
}

void StartRecording() {
    g_keeping.words.assign(kReplayWordLimit, 0);
    Replay.ReplayBuffer = g_keeping.words.data();
    Replay.ReplayFrameCount = 0;
    Replay.ReplaySeed = static_cast<std::uint32_t>(ReadFrameClock());
}

bool StartPlayback(int* mode, const char* name) {
    const std::string path = std::string("Replay\\") + (name ? name : "");
    std::vector<std::uint8_t> bytes;
    if (!ReadReplayBytes(path, &bytes)) {
        LogReplayFailure("動作保存ファイルがありません", path);
        AbandonPlayback(mode);
        return false;
    }
    ReplayContents contents;
    const ReplayRefusal refusal = ParseReplayFile(bytes, &contents);
    if (refusal != ReplayRefusal::kNone) {
        LogReplayFailure(ReplayRefusalText(refusal), path);
        AbandonPlayback(mode);
        return false;
    }

    WriteSaveFile("Data\\key.inf", 1);
    std::memcpy(g_keeping.live.keys, SettingsAndProgress.KeyBindings, sizeof g_keeping.live.keys);
    g_keeping.live.progress = SettingsAndProgress.ProgressData;
    g_keeping.live.eventsOn = SettingsAndProgress.ConfigData.eventsOn;
    g_keeping.liveTaken = true;

    FrameLoop.StageIndex = static_cast<int>(contents.header.stageIndex);
    Replay.ReplaySeed = contents.header.seed;
    Replay.ReplayFrameCount = contents.header.wordCount;
    g_keeping.words = std::move(contents.words);
    Replay.ReplayBuffer = g_keeping.words.empty() ? nullptr : g_keeping.words.data();
    ApplySaveBytes(SaveBlock::kProgressData, contents.progress, kReplayProgressSize);
    ApplySaveBytes(SaveBlock::kKeyBindings, contents.keys, kReplayKeysSize);
    const std::uint8_t events = contents.progress[kReplayEventsOptionByte];
    if (events == 1 || events == 2) SettingsAndProgress.ConfigData.eventsOn = events == 2 ? 1 : 0;
    Replay.ReplayIndex = 0;
    return true;
}

void WriteRecording() {
    ReplayContents contents;
    for (int i = 0; i < 3; ++i)
        contents.header.name[i] = static_cast<std::uint8_t>(Results.ResultsName[i]);
    contents.header.score = Results.ResultsScore;
    contents.header.stageIndex = static_cast<std::uint32_t>(FrameLoop.StageIndex);
    contents.header.seed = Replay.ReplaySeed;
    const std::uint32_t count = Replay.ReplayFrameCount < g_keeping.words.size()
                                    ? Replay.ReplayFrameCount
                                    : static_cast<std::uint32_t>(g_keeping.words.size());
    contents.words.assign(g_keeping.words.begin(), g_keeping.words.begin() + count);
    EncodeSaveBlock(SaveBlock::kProgressData, contents.progress);
    contents.progress[kReplayEventsOptionByte] =
        SettingsAndProgress.ConfigData.eventsOn == 1 ? 2 : 1;
    EncodeSaveBlock(SaveBlock::kKeyBindings, contents.keys);

    char path[32];
    std::snprintf(path, sizeof path, "Replay\\mxr_%02d.rep", Replay.ReplaySlot);
    const std::vector<std::uint8_t> bytes = WriteReplayFile(contents);
    // The old replay of the slot stays until the new one is whole on the disk.
    if (!platform::WriteFileAtomically(path, bytes.data(), bytes.size())) {
        LogReplayFailure("動作保存ファイルを書き込めませんでした", path);
    }
}

}  // namespace

void RunReplayStep() {
    const bool starting = g_keeping.startingPass;
    g_keeping.startingPass = false;
    if (Replay.ReplayMode == 1) {
        if (Replay.ReplayFrameCount == kReplayWordLimit) {
            Replay.ReplayOverflow = 1;
        } else if (Replay.ReplayOverflow == 0 && Replay.ReplayBuffer) {
            Replay.ReplayBuffer[Replay.ReplayFrameCount] = Input.InputWord;
            Replay.ReplayFrameCount += 1;
        }
        if (starting) SetHoldsFromWord(Input.InputWord);
    } else if (Replay.ReplayMode == 2) {
        if (starting)
            SetHoldsFromWord(
                Replay.ReplayBuffer && Replay.ReplayFrameCount > 0 ? Replay.ReplayBuffer[0] : 0);
        Replay.ReplayIndex += 1;
        // Reaching or passing N ends it, so an empty replay ends at once.
        if (Replay.ReplayIndex >= Replay.ReplayFrameCount) Replay.PlaybackContinues = 0;
    }
}

void StartReplay(int* mode, const char* name) {
    // A recording left unsaved still holds its buffer.
    FreeWords();
    if (*mode == 1) {
        StartRecording();
    } else if (*mode == 2) {
        if (!StartPlayback(mode, name)) return;
    } else {
        return;
    }
    SeedRandom(Replay.ReplaySeed);
    Replay.ReplayOverflow = 0;
    g_keeping.startingPass = true;
}

void EndReplay(int* mode) {
    if (*mode == 1) {
        WriteRecording();
    } else if (*mode == 2) {
        Replay.ReplayIndex = 0;
        if (g_keeping.liveTaken) {
            std::memcpy(SettingsAndProgress.KeyBindings, g_keeping.live.keys,
                        sizeof g_keeping.live.keys);
            SettingsAndProgress.ProgressData = g_keeping.live.progress;
            SettingsAndProgress.ConfigData.eventsOn = g_keeping.live.eventsOn;
            g_keeping.liveTaken = false;
        }
    }
    *mode = 0;
    FreeWords();
}
