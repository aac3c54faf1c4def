// Achievements (キセキ): twenty flags of ProgressData, a point for each newly held one, and the
// notice banner at the top of the play field that names the latest.
#pragma once

#include <cstddef>

constexpr int kAchievementCount = 20;
// The twentieth comes by itself once the other nineteen are held.
constexpr int kAchievementOfAll = 19;
constexpr int kAchievementNoticeFrames = 300;

// The notice's state; the stage start puts the notice away through the list.
struct AchievementNoticeBlock {
    int AchievementNoticeTimer = 0;  // frames left of the notice, 0 when none shows
    int AchievementNoticeIndex = 0;  // the achievement the notice names
};

extern AchievementNoticeBlock AchievementNotice;

template <class V>
void VisitFields(V& v, AchievementNoticeBlock& b) {
    v.Reset("AchievementNoticeTimer", b.AchievementNoticeTimer, 0);
    // Read only while the timer runs, which an unlock sets together with it.
    v.Kept("AchievementNoticeIndex", b.AchievementNoticeIndex);
}

// Holds achievement `number` (0 to 19; any other number is ignored) and, when that makes 19
// of the 20, the last one too. Nothing happens during a replay playback; nothing is saved.
void UnlockAchievement(int number);
void ResetAchievementNotice();
// Once a frame of the stage scene.
void TickAchievementNotice();
// The banner; the stage drawing calls it last of its overlays.
void DrawAchievementNotice();
// Write the name or the condition of achievement `number` into `buffer` (at most `size` bytes
// with the terminator); for a number outside 0 to 19 the buffer is left as it was.
void AchievementName(char* buffer, std::size_t size, int number);
void AchievementCondition(char* buffer, std::size_t size, int number);
