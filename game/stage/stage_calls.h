// Calls the stage makes into the event engine, the results and statistics, the replays, and
// the achievements. The achievements are not built yet: weak placeholders in stage_calls.cpp
// stand in for them, and the real definitions win at link time.
#pragma once

#include <cstdint>

#include "game/replay.h"              // EndReplay
#include "game/scenes/results.h"      // ResultsTimer, statistics, ResetStageRunState
#include "game/stage/event_engine.h"  // InitStageEvents, StartEvent, UpdateEvent

// FIXME: the achievements' issue (33) defines these.
void ResetAchievementNotice();
void TickAchievementNotice();
void UnlockAchievement(int id);
