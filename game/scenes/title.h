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

extern int MenuCursor;  // -1 the opening prompt, 0 to 5 the items, 6 the stage pick
extern int MenuDecideDelay;
extern int MenuCursorAge;
extern int MenuCursorSlide;
extern int TitleIdleFrames;
extern ReplayListEntry ReplayList[kReplayListSize];
extern int ReplayListCount;

// The highest stage the stage pick offers: the stages cleared in a row from stage 0, at most 7.
int HighestSelectableStage();
// Fills ReplayList from "Replay\mxr_*.rep".
void ScanReplayFolder();
