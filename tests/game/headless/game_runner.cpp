// The headless runner's seams: scripted words and the virtual clock go in through the game's
// harness hooks; everything else is the real library.
#include "tests/game/headless/game_runner.h"

#include <cstdio>
#include <cstring>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/scenes/title.h"
#include "game/stage/event_engine.h"
#include "graphics/screen.h"
#include "platform/input.h"

namespace gamerun {

namespace {

RunOptions g_options;
std::size_t g_pass = 0;
int g_virtualNow = 0;
int g_padDevice = -1;

std::uint32_t ScriptedWord(int) {
    return g_pass < g_options.words.size() ? g_options.words[g_pass] : 0;
}
int VirtualNow() {
    return g_virtualNow;
}
int VirtualWait(int milliseconds) {
    // Unsigned, so the clock wraps at 2^31 as the millisecond clock does, without overflow.
    const std::uint32_t now =
        static_cast<std::uint32_t>(g_virtualNow) + static_cast<std::uint32_t>(milliseconds);
    g_virtualNow = static_cast<int>(now & 0x7FFFFFFFu);
    return 0;
}

// FNV-1a over bytes.
struct Hash {
    std::uint64_t value = 1469598103934665603ull;
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    template <class T>
    void AddValue(const T& v) {
        Add(&v, sizeof v);
    }
};

}  // namespace

int Start(const RunOptions& options) {
    g_options = options;
    g_pass = 0;
    g_virtualNow = options.virtualClockStart & 0x7FFFFFFF;
    GameHarness = GameHarnessHooks{};
    if (options.scriptedWords) GameHarness.padInput = ScriptedWord;
    if (options.virtualClock) {
        GameHarness.milliseconds = VirtualNow;
        GameHarness.wait = VirtualWait;
    }
    if (options.virtualPad) g_padDevice = platform::AttachVirtualPad(6, 24, 0);
    ChangeHardwareUse(options.hardware ? 1 : 0);
    const int started = GameStart();
    // A run that asked for the device and got the software path would compare the software
    // path with itself: it fails instead.
    if (started != -1 && options.hardware && IsDirect3DInUse() == 0) {
        std::fprintf(stderr, "gamerun: the OpenGL device did not start\n");
        return -1;
    }
    // The library seeds its generator from the clock; runs compare from here on.
    if (started != -1) SeedRandom(options.seed);
    return started;
}

int Step(PassDigest* digest) {
    // As the program's loop: it also ends before the next pass once the quit flag is set.
    const int result = GamePass() != 0 || FrameLoop.QuitRequested != 0 ? 1 : 0;
    ++g_pass;
    if (digest) *digest = Digest();
    return result;
}

int Teardown() {
    const int result = GameTeardown();
    GameHarness = GameHarnessHooks{};
    if (g_padDevice >= 0) platform::DetachVirtualPad(g_padDevice);
    g_padDevice = -1;
    return result;
}

void SetPadWord(std::uint32_t word) {
    if (g_padDevice < 0) return;
    const int x = (word & 2) ? -32768 : (word & 4) ? 32767 : 0;
    const int y = (word & 8) ? -32768 : (word & 1) ? 32767 : 0;
    platform::SetVirtualPadAxis(g_padDevice, 0, x);
    platform::SetVirtualPadAxis(g_padDevice, 1, y);
    for (int button = 0; button < 24; ++button) {
        platform::SetVirtualPadButton(g_padDevice, button, (word >> (4 + button)) & 1);
    }
}

int Screenshot(const char* path) {
    return SaveDrawTargetPng(0, 0, 640, 480, path, -1);
}

PassDigest Digest() {
    PassDigest d{};
    d.sceneId = FrameLoop.SceneId;
    d.sceneFrame = FrameLoop.SceneFrame;
    d.globalFrame = FrameLoop.GlobalFrame;
    const int holds[9] = {Input.HoldDown[0],      Input.HoldLeft[0],      Input.HoldRight[0],
                          Input.HoldUp[0],        Input.HoldButton[0][0], Input.HoldButton[1][0],
                          Input.HoldButton[2][0], Input.HoldButton[3][0], Input.HoldButton[4][0]};
    std::memcpy(d.holds, holds, sizeof holds);

    // The save blocks in their file images, and the frame loop's state that is not a clock.
    Hash hash;
    for (SaveBlock block :
         {SaveBlock::kScreenSettings, SaveBlock::kKeyBindings, SaveBlock::kScoreTable,
          SaveBlock::kConfigData, SaveBlock::kProgressData}) {
        std::uint8_t image[kLargestSaveBlockSize];
        EncodeSaveBlock(block, image);
        hash.Add(image, SaveBlockFileSize(block));
    }
    for (int value :
         {FrameLoop.SceneId, FrameLoop.SceneFrame, FrameLoop.GlobalFrame, FrameLoop.StageIndex,
          FrameLoop.HitStopFrames, FrameLoop.SlowDownFrames, FrameLoop.QuitRequested,
          FrameLoop.PauseKeyHold, FrameLoop.PauseCount, FrameLoop.TransitionFadeFrames,
          Replay.ReplayMode, Replay.ReplayOverflow, Replay.PlaybackContinues}) {
        hash.AddValue(value);
    }
    hash.AddValue(FrameLoop.DoubleSpeedActive);
    hash.AddValue(FrameLoop.TransitionCaptureRequest);
    hash.AddValue(Input.InputWord);
    hash.Add(Input.SoundEffectCooldowns, sizeof Input.SoundEffectCooldowns);
    hash.AddValue(Replay.ReplayFrameCount);
    hash.AddValue(Replay.ReplayIndex);
    hash.AddValue(StageState.Events.EventState.freeze);
    hash.AddValue(StageState.Events.EventState.active);
    for (int value : {Title.MenuCursor, Title.MenuDecideDelay, Title.MenuCursorAge,
                      Title.MenuCursorSlide, Title.TitleIdleFrames, Title.ReplayListCount}) {
        hash.AddValue(value);
    }
    d.stateHash = hash.value;
    return d;
}

std::string DigestText(const PassDigest& d) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "scene %d frame %d global %d holds %d %d %d %d %d %d %d %d %d hash %016llx",
                  d.sceneId, d.sceneFrame, d.globalFrame, d.holds[0], d.holds[1], d.holds[2],
                  d.holds[3], d.holds[4], d.holds[5], d.holds[6], d.holds[7], d.holds[8],
                  static_cast<unsigned long long>(d.stateHash));
    return text;
}

}  // namespace gamerun
