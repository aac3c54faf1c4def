// Title scene: its menu state (read by the menu background and the other menu scenes) and the
// list of replay files found by the last scan of the Replay folder.
#pragma once

#include <cstdint>

constexpr int kReplayListSize = 30;
constexpr int kReplayNameSize = 32;
constexpr int kMenuItemCount = 6;
constexpr int kMenuStagePick = 6;
constexpr int kMenuPrompt = -1;

// The first 11 bytes of a replay file's header and the name it was found under.
struct ReplayListEntry {
    char fileName[kReplayNameSize];  // zero-terminated, without the folder
    std::int32_t nameChars[3];       // one byte of the file each
    std::uint32_t score;
    std::uint32_t stageIndex;
};

// The title's state. Its list says what the title's first frame sets anew (Reset) and what
// carries over from the scenes before it (Kept).
struct TitleBlock {
    int MenuCursor = kMenuPrompt;  // -1 the opening prompt, 0 to 5 the items, 6 the stage pick
    int MenuDecideDelay = 0;       // frames until a decided item takes effect
    int MenuCursorAge = 0;         // frames since the cursor last moved
    int MenuCursorSlide = 0;       // +12 or -12 after a move, easing back to 0
    int TitleIdleFrames = 0;       // frames without a move, toward the attract demo
    ReplayListEntry ReplayList[kReplayListSize] = {};
    int ReplayListCount = 0;
};

extern TitleBlock Title;

template <class V>
void VisitFields(V& v, TitleBlock& b) {
    v.Reset("MenuCursor", b.MenuCursor, kMenuPrompt);
    // 0 whenever the title is left: each way out runs the delay down or drops it.
    v.Kept("MenuDecideDelay", b.MenuDecideDelay);
    v.Reset("MenuCursorAge", b.MenuCursorAge, 0);
    v.Reset("MenuCursorSlide", b.MenuCursorSlide, 0);
    // Counted on from the last visit; a move, the demo's start and a stage pick set it to 0.
    v.Kept("TitleIdleFrames", b.TitleIdleFrames);
    // Filled by the replay browser's opening scan.
    v.Kept("ReplayList", b.ReplayList);
    v.Kept("ReplayListCount", b.ReplayListCount);
}

// The highest stage the stage pick offers: the stages cleared in a row from stage 0, at most 7.
int HighestSelectableStage();
// Fills ReplayList from "Replay\mxr_*.rep".
void ScanReplayFolder();
