// Calls the stage makes into scenes and engines that other issues are building at the same
// time (events, results and statistics, replays, achievements). Until each lands, a weak
// placeholder in stage_calls.cpp stands in, and the real definition wins at link time.
#pragma once

#include <cstdint>

// FIXME: the event engine (issue 31) defines these in game/stage/event_engine.cpp.
void InitStageEvents();
void StartEvent(std::uint8_t kind, std::uint8_t index);
void UpdateEvent();
// FIXME: the results scene and play statistics (issue 32) define these.
extern int ResultsTimer;
extern std::uint32_t StageStatisticsFrames;  // the statistics' frame counter of the stage
void ResetStageRunState();
void UpdateStageStatistics();
// FIXME: the replays (issue 32) define it in game/replay.cpp.
// Ends a recording or playback and sets *mode to 0.
void EndReplay(int* mode);
// FIXME: the achievements' issue defines these.
void ResetAchievementNotice();
void TickAchievementNotice();
void UnlockAchievement(int id);
