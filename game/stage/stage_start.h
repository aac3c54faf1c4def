// Stage start and the stage's frame: StartStage empties every pool and record of play and sets
// the stage up; StageFrame (game/stage_frame.cpp) runs the updates and timers in their fixed
// order and then DrawStage.
#pragma once

#include <cstdint>

#include "game/save_files.h"  // kStageCount
#include "game/stage/stage_state.h"

constexpr int kIntroFrames = 180;
constexpr int kIntroMusicFrame = 60;

void StartStage();
// The start of every stage frame's draw: blend, shake count-down, camera, leaving the stage.
void DrawStage();
