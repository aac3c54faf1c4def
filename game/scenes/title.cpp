// Title scene: the opening prompt, the six-item menu, the stage pick, the hand-over to the
// other menu scenes, the replay folder scan and the attract demo.
#include "game/scenes/title.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/field_lists.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/menu_background.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/scenes/menu_input.h"
#include "game/stage/effects.h"
#include "platform/files.h"

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

constexpr int kInputOpensAfter = 180;
constexpr int kDemoIdleFrames = 1800;
constexpr int kSlideStep = 12;
constexpr int kFirstDecideDelay = 32;
constexpr int kItemDecideDelay = 12;
constexpr int kStagePickDelay = 32;
constexpr int kReplayHeaderBytes = 11;

enum MenuItem : int { ItemStart, ItemRanking, ItemReplays, ItemOptions, ItemExtras, ItemExit };

}  // namespace

// ---------------------------------------------------------------------------------------------
// State

TitleBlock Title;

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

using menu::Fresh;

void StartScene() {
    ChangeCursorVisible(0);
    std::memset(StagePools.BackgroundParticlePool, 0, sizeof StagePools.BackgroundParticlePool);
    ResetListedFields(Title);
    for (int i = 0; i < 16; ++i) SpawnBackgroundParticleA(i % 4, i);
}

void MoveUp(int highestStage) {
    Title.TitleIdleFrames = Title.MenuCursorAge = 0;
    Title.MenuCursorSlide = -kSlideStep;
    if (Title.MenuCursor == kMenuStagePick) {
        FrameLoop.StageIndex = FrameLoop.StageIndex == 0 ? highestStage : FrameLoop.StageIndex - 1;
    } else {
        Title.MenuCursor = Title.MenuCursor == 0 ? kMenuItemCount - 1 : Title.MenuCursor - 1;
    }
    menu::PlaySound(kSoundSelect);
}

void MoveDown(int highestStage) {
    Title.TitleIdleFrames = Title.MenuCursorAge = 0;
    Title.MenuCursorSlide = kSlideStep;
    if (Title.MenuCursor == kMenuStagePick) {
        FrameLoop.StageIndex += 1;
        if (FrameLoop.StageIndex > highestStage) FrameLoop.StageIndex = 0;
    } else {
        Title.MenuCursor = Title.MenuCursor == kMenuItemCount - 1 ? 0 : Title.MenuCursor + 1;
    }
    menu::PlaySound(kSoundSelect);
}

void Cancel() {
    Title.TitleIdleFrames = Title.MenuCursorAge = Title.MenuCursorSlide = 0;
    Title.MenuCursor = Title.MenuCursor == kMenuStagePick ? ItemStart : ItemExit;
    menu::PlaySound(kSoundCancel);
}

void StartDemo() {
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 0;
    menu::PlaySound(kSoundEnter);
    Replay.ReplayMode = 2;
    StartReplay(&Replay.ReplayMode, "demo1.dat");
    Title.TitleIdleFrames = 0;
    Title.MenuDecideDelay = 0;  // a choice still pending is dropped
    LoadAssets(1);
}

void Decide() {
    switch (Title.MenuCursor) {
        case kMenuPrompt:
            Title.MenuDecideDelay = kFirstDecideDelay;
            break;
        case ItemExtras:
            Title.MenuDecideDelay = kItemDecideDelay;
            WriteSaveFile("Data\\data.sav", 4);
            break;
        case ItemExit:
            FrameLoop.SceneId = SceneExit;
            FrameLoop.SceneFrame = 0;
            FrameLoop.TransitionCaptureRequest = 1;
            break;
        case kMenuStagePick:
            Title.MenuDecideDelay = kStagePickDelay;
            break;
        default:
            Title.MenuDecideDelay = kItemDecideDelay;
            break;
    }
    menu::PlaySound(kSoundEnter);
}

void OpenScene(int scene) {
    FrameLoop.SceneId = scene;
    Title.MenuCursorAge = Title.MenuCursorSlide = 0;
}

// Acts on the cursor when its delay has run out; false when the frame ends at once (drawn, but
// without the cursor's ageing).
bool DelayRanOut() {
    switch (Title.MenuCursor) {
        case kMenuPrompt:
            Title.MenuCursor = ItemStart;
            Title.MenuCursorAge = Title.MenuCursorSlide = 0;
            break;
        case ItemStart:
            Title.MenuCursor = kMenuStagePick;
            Title.MenuCursorAge = Title.MenuCursorSlide = 0;
            break;
        case ItemRanking:
            OpenScene(SceneRanking);
            return false;
        case ItemReplays:
            OpenScene(SceneReplayBrowser);
            ScanReplayFolder();
            break;
        case ItemOptions:
            OpenScene(SceneOptions);
            return false;
        case ItemExtras:
            OpenScene(SceneExtrasRoom);
            return false;
        case kMenuStagePick:
            FrameLoop.SceneId = SceneStage;
            FrameLoop.SceneFrame = 0;
            Title.TitleIdleFrames = 0;
            // After SceneId, so the stage's music is the one loaded.
            LoadAssets(1);
            Replay.ReplayMode = 1;
            StartReplay(&Replay.ReplayMode, nullptr);
            break;
        default:
            break;
    }
    return true;
}

// Reads the replay header's first 11 bytes; false for a file that cannot be opened or is short.
bool ReadReplayHeader(const std::string& name, ReplayListEntry* entry) {
    const std::string path = "Replay\\" + name;
    platform::FileHandle file = platform::OpenFileForRead(path, platform::FileShare::kRead);
    if (file == platform::kNoFile) return false;
    std::uint8_t bytes[kReplayHeaderBytes];
    const std::int64_t got = platform::ReadFile(file, bytes, sizeof bytes);
    platform::CloseFile(file);
    if (got != kReplayHeaderBytes) return false;
    std::snprintf(entry->fileName, sizeof entry->fileName, "%s", name.c_str());
    for (int i = 0; i < 3; ++i) entry->nameChars[i] = bytes[i];
    const auto u32 = [&](int at) {
        return static_cast<std::uint32_t>(bytes[at]) |
               static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    entry->score = u32(3);
    entry->stageIndex = u32(7);
    return true;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

int HighestSelectableStage() {
    int count = 0;
    while (count < kStageCount && SettingsAndProgress.ScoreTable[count].cleared != 0) ++count;
    return count < kStageCount - 1 ? count : kStageCount - 1;
}

void ScanReplayFolder() {
    // The replays are taken in the order of a folder listing sorted by name; Linux lists a
    // folder unsorted, so the names are gathered and put in name order (ignoring case) first.
    std::vector<std::string> names;
    platform::FindEntry found;
    if (platform::FindState* find = platform::FindFirstFile("Replay\\mxr_*.rep", &found)) {
        do {
            if (!found.directory) names.push_back(found.name);
        } while (platform::FindNextFile(find, &found));
        platform::FindClose(find);
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    Title.ReplayListCount = 0;
    for (const std::string& name : names) {
        if (Title.ReplayListCount == kReplayListSize) break;
        // A name that does not fit the entry, or a file that cannot be read, is skipped.
        if (name.size() >= kReplayNameSize) continue;
        ReplayListEntry entry{};
        if (!ReadReplayHeader(name, &entry)) continue;
        Title.ReplayList[Title.ReplayListCount++] = entry;
    }
}

void TitleFrame() {
    const int highestStage = HighestSelectableStage();
    if (FrameLoop.SceneFrame == 1) StartScene();
    UpdateEffects();
    if (FrameLoop.SceneFrame == 1) PlaySoundHandle(Assets.BgmHandle, 1, 1);

    if (FrameLoop.SceneFrame > kInputOpensAfter) {
        Title.TitleIdleFrames += 1;
        if (Title.MenuCursor >= 0 && Title.MenuDecideDelay == 0) {
            if (Fresh(Input.HoldUp) || Fresh(Input.HoldLeft)) MoveUp(highestStage);
            if (Fresh(Input.HoldDown) || Fresh(Input.HoldRight)) MoveDown(highestStage);
            if (Fresh(Input.HoldButton[1])) Cancel();
        }
        // The demo starts from the title alone: a choice still pending, or a decide in this
        // very pass, would otherwise take effect under the demo's playback and let its words
        // drive the options (and save them) or the exit.
        if (Title.TitleIdleFrames >= kDemoIdleFrames) {
            StartDemo();
        } else if (Title.MenuDecideDelay == 0 && Fresh(Input.HoldButton[0])) {
            Decide();
        }
        if (Title.MenuDecideDelay > 0) {
            Title.MenuDecideDelay -= 1;
            if (Title.MenuDecideDelay == 1 && Title.MenuCursor == kMenuStagePick)
                FrameLoop.TransitionCaptureRequest = 1;
            if (Title.MenuDecideDelay == 0 && !DelayRanOut()) {
                DrawMenuBackground();
                return;
            }
        }
    }

    if (FrameLoop.SceneId == SceneTitle && Title.MenuCursor != kMenuStagePick)
        Title.MenuCursorAge += 1;
    if (Title.MenuCursorSlide > 0) Title.MenuCursorSlide -= 1;
    if (Title.MenuCursorSlide < 0) Title.MenuCursorSlide += 1;
    DrawMenuBackground();
}
