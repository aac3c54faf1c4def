// Weak placeholders of the calls in stage_calls.h: each does the least the stage needs, and
// goes when its issue lands (the real, strong definition replaces it at link time).
#include "game/stage/stage_calls.h"

#define QV_PLACEHOLDER __attribute__((weak))

QV_PLACEHOLDER int ResultsTimer = 0;
QV_PLACEHOLDER std::uint32_t StageStatisticsFrames = 0;

QV_PLACEHOLDER void InitStageEvents() {}
QV_PLACEHOLDER void StartEvent(std::uint8_t, std::uint8_t) {}
QV_PLACEHOLDER void UpdateEvent() {}
QV_PLACEHOLDER void ResetStageRunState() {}
QV_PLACEHOLDER void UpdateStageStatistics() {}
QV_PLACEHOLDER void EndReplay(int* mode) {
    *mode = 0;
}
QV_PLACEHOLDER void ResetAchievementNotice() {}
QV_PLACEHOLDER void TickAchievementNotice() {}
QV_PLACEHOLDER void UnlockAchievement(int) {}
