// Weak placeholders of the achievement calls in stage_calls.h: each does the least the game
// needs, and goes when the achievements land (their strong definitions replace these).
#include "game/stage/stage_calls.h"

#include "game/save_files.h"

#define QV_PLACEHOLDER __attribute__((weak))

QV_PLACEHOLDER void ResetAchievementNotice() {}
QV_PLACEHOLDER void TickAchievementNotice() {}
// Only marks the achievement as earned: no notice, no points.
QV_PLACEHOLDER void UnlockAchievement(int number) {
    if (number >= 0 && number < static_cast<int>(sizeof ProgressData.achievements)) {
        ProgressData.achievements[number] = 1;
    }
}
