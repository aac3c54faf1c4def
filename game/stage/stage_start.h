// Stage start and the stage's frame: StartStage empties every pool and record of play and sets
// the stage up; StageFrame (game/stage_frame.cpp) runs the updates and timers in their fixed
// order and then DrawStage.
#pragma once

#include <cstdint>

#include "game/save_files.h"  // kStageCount

constexpr int kIntroFrames = 180;
constexpr int kIntroMusicFrame = 60;

// 1 once the intro music has started in this stage, so a hit-stop holding SceneFrame at 60
// does not start it again.
extern std::uint8_t IntroMusicStarted;
// Set when the stage cannot be played (no map, a stage index outside 0 to 7): the next draw
// leaves for the title as the reset key does.
extern std::uint8_t StageLeaveRequested;

void StartStage();
// The start of every stage frame's draw: blend, shake count-down, camera, leaving the stage.
void DrawStage();
