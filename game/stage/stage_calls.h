// Calls the stage makes into the event engine, the results and statistics, the replays, and
// the achievements.
#pragma once

#include <cstdint>

#include "game/achievements.h"        // UnlockAchievement, the notice
#include "game/replay.h"              // EndReplay
#include "game/scenes/results.h"      // ResultsTimer, statistics, ResetStageRunState
#include "game/stage/event_engine.h"  // InitStageEvents, StartEvent, UpdateEvent
