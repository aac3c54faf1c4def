// Achievements: the unlock rule, the notice's count-down and banner, and the two text tables.
#include "game/achievements.h"

#include <cstdint>
#include <cstdio>

#include "game/field_lists.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/text/label_texts.h"

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

constexpr int kBandHeight = 24;
constexpr int kBandOpenFrames =
    30;                         // the band grows over the first 30 frames, shrinks over the last
constexpr int kTextFrom = 270;  // text shows from here down to 31
constexpr int kTextPlainFrom = 254;  // plain from here down to 47
constexpr int kTextPlainTo = 47;
constexpr int kTextTo = 31;
constexpr int kTextX = 48;
constexpr int kTextY = 4;
constexpr int kScreenWidth = 640;

}  // namespace

// ---------------------------------------------------------------------------------------------
// State

AchievementNoticeBlock AchievementNotice;

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

bool IsAchievement(int number) {
    return number >= 0 && number < kAchievementCount;
}

int HeldCount() {
    int count = 0;
    for (std::uint8_t flag : SettingsAndProgress.ProgressData.achievements) count += flag != 0;
    return count;
}

// Height of the band at time t: a quadratic ease over the first and the last 30 frames.
int BandHeight(int t) {
    const int opening = t - (kAchievementNoticeFrames - kBandOpenFrames);
    if (opening > 0) return kBandHeight - opening * opening * kBandHeight / 900;
    if (t <= kBandOpenFrames) {
        const int closing = kBandOpenFrames - t;
        return kBandHeight - closing * closing * kBandHeight / 900;
    }
    return kBandHeight;
}

void WriteText(char* buffer, std::size_t size, const char* const* table, int number) {
    if (buffer == nullptr || size == 0 || !IsAchievement(number)) return;
    std::snprintf(buffer, size, "%s", table[number]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void UnlockAchievement(int number) {
    if (!IsAchievement(number) || Replay.ReplayMode == 2) return;
    for (;;) {
        if (SettingsAndProgress.ProgressData.achievements[number] == 0) {
            SettingsAndProgress.ProgressData.achievements[number] = 1;
            SettingsAndProgress.ProgressData.points += 1;
            AchievementNotice.AchievementNoticeTimer = kAchievementNoticeFrames;
            AchievementNotice.AchievementNoticeIndex = number;
        }
        if (HeldCount() != kAchievementCount - 1 || number == kAchievementOfAll) return;
        number = kAchievementOfAll;
    }
}

void ResetAchievementNotice() {
    ResetListedFields(AchievementNotice);
}

void TickAchievementNotice() {
    if (AchievementNotice.AchievementNoticeTimer > 0) AchievementNotice.AchievementNoticeTimer -= 1;
}

void DrawAchievementNotice() {
    const int t = AchievementNotice.AchievementNoticeTimer;
    if (t == 0) return;
    const int h = BandHeight(t);
    ChangeBlendMode(1, 96);
    PaintBox(0, 0, kScreenWidth, h, TextHandles.ColorBlack, 1);
    ChangeBlendMode(1, 160);
    PaintBox(0, h, kScreenWidth, h + 2, TextHandles.ColorWhite, 1);
    ChangeBlendMode(0, 255);
    if (t > kTextFrom || t < kTextTo) return;

    // The text slides in from the right and out to the left along a quadratic: 240 pixels
    // over 16 frames, fading with it.
    int offset = 0;
    if (t > kTextPlainFrom) {
        const int in = t - kTextPlainFrom;
        offset = in * in * 240 / 256;
        ChangeBlendMode(1, (kTextFrom - t) * 255 / 16);
    } else if (t < kTextPlainTo) {
        const int out = kTextPlainTo - 1 - t;
        offset = -(out * out * 240 / 256);
        ChangeBlendMode(1, (t - (kTextTo - 1)) * 255 / 16);
    }
    const unsigned int colour =
        (FrameLoop.SceneFrame / 2) % 2 != 0 ? TextHandles.ColorWhite : TextHandles.ColorPink;
    char name[64] = "";
    AchievementName(name, sizeof name, AchievementNotice.AchievementNoticeIndex);
    PrintFormattedText(kTextX + offset, kTextY, colour, "＊キセキ「%s」を顕現しました＊", name);
    ChangeBlendMode(0, 255);
}

void AchievementName(char* buffer, std::size_t size, int number) {
    WriteText(buffer, size, AchievementNameTexts, number);
}

void AchievementCondition(char* buffer, std::size_t size, int number) {
    WriteText(buffer, size, AchievementConditionTexts, number);
}
