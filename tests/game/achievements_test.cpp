// Achievements over the stand-in: the unlock rule with its twentieth, the notice's band and
// text through its 300 frames, and the two text tables.
#include "game/achievements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace achievements_test {
namespace {

using gametest::GameTest;
using standin::CallsNamed;
using standin::CallsOf;

// Distinct numbers, so recorded calls show which colour was passed: 11 white, 12 black, 13 pink.
constexpr unsigned kWhite = 11, kBlack = 12, kPink = 13;

class AchievementsTest : public GameTest {
protected:
    // The three colour handles are saved here and restored in TearDown, so other tests see the
    // originals.
    void SetUp() override {
        GameTest::SetUp();
        saved_[0] = TextHandles.ColorWhite;
        saved_[1] = TextHandles.ColorBlack;
        saved_[2] = TextHandles.ColorPink;
        TextHandles.ColorWhite = kWhite;
        TextHandles.ColorBlack = kBlack;
        TextHandles.ColorPink = kPink;
        AchievementNotice.AchievementNoticeTimer = AchievementNotice.AchievementNoticeIndex = 0;
    }
    void TearDown() override {
        TextHandles.ColorWhite = saved_[0];
        TextHandles.ColorBlack = saved_[1];
        TextHandles.ColorPink = saved_[2];
        GameTest::TearDown();
    }
    unsigned saved_[3] = {};
};

void Hold(std::initializer_list<int> numbers) {
    for (int n : numbers) SettingsAndProgress.ProgressData.achievements[n] = 1;
}

// Every one of 0 to 18 except `missing`.
void HoldAllBelowNineteenBut(int missing) {
    // n != missing stores 1 or 0, so -1 holds all nineteen and 5 holds all but 5.
    for (int n = 0; n < 19; ++n) SettingsAndProgress.ProgressData.achievements[n] = n != missing;
}

TEST_F(AchievementsTest, UnlockTable) {
    struct Case {
        const char* what;
        void (*setup)();
        int replayMode;
        int number;
        // Added onto the snapshot taken before the call; every other flag must come out unchanged.
        std::vector<int> gained;  // flags that go from 0 to 1
        int points;               // points after, from 5 before
        int timer, index;         // the notice after (from 0 and 0)
    };
    const Case cases[] = {
        {"a fresh one", [] {}, 0, 3, {3}, 6, 300, 3},
        {"while recording", [] {}, 1, 0, {0}, 6, 300, 0},
        {"during playback nothing", [] {}, 2, 3, {}, 5, 0, 0},
        {"playback never gives the twentieth",
         [] { HoldAllBelowNineteenBut(5); },
         2,
         5,
         {},
         5,
         0,
         0},
        {"already held",
         [] {
             // Unlocking a held number gives no flag, no point and no notice.
             Hold({3, 8});
         },
         0,
         3,
         {},
         5,
         0,
         0},
        {"the last of 0 to 18 also gives 19",
         [] { HoldAllBelowNineteenBut(5); },
         0,
         5,
         {5, 19},
         7,
         300,
         19},
        {"with 19 held the missing 5 gives itself",
         [] {
             HoldAllBelowNineteenBut(5);
             Hold({19});
         },
         0,
         5,
         {5},
         6,
         300,
         5},
        {"a held one still checks for the twentieth",
         [] { HoldAllBelowNineteenBut(-1); },
         0,
         3,
         {19},
         6,
         300,
         19},
        {"19 alone with 18 of the others",
         [] { HoldAllBelowNineteenBut(18); },
         0,
         19,
         {19},
         6,
         300,
         19},
        {"18 of 19 held: no twentieth yet",
         [] {
             // With both 5 and 6 missing, unlocking 5 still leaves 6 open, so 19 is not given.
             HoldAllBelowNineteenBut(5);
             SettingsAndProgress.ProgressData.achievements[6] = 0;
         },
         0,
         5,
         {5},
         6,
         300,
         5},
        {"below 0", [] {}, 0, -1, {}, 5, 0, 0},
        {"past 19", [] {}, 0, 20, {}, 5, 0, 0},
        {"far past", [] {}, 0, 1 << 30, {}, 5, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty record with 5 points, then applies its own setup.
        SettingsAndProgress.ProgressData = ProgressRecord{};
        SettingsAndProgress.ProgressData.points = 5;
        c.setup();
        // The snapshot is taken after setup, so only the flags named in gained may differ
        // afterwards.
        ProgressRecord before = SettingsAndProgress.ProgressData;
        Replay.ReplayMode = c.replayMode;
        // The notice is reset per case, so a timer of 0 afterwards means no notice was started.
        AchievementNotice.AchievementNoticeTimer = AchievementNotice.AchievementNoticeIndex = 0;
        UnlockAchievement(c.number);
        for (int n : c.gained) before.achievements[n] = 1;
        for (int n = 0; n < 20; ++n) {
            EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[n], before.achievements[n])
                << c.what << " " << n;
        }
        EXPECT_EQ(SettingsAndProgress.ProgressData.points, static_cast<unsigned>(c.points))
            << c.what;
        EXPECT_EQ(AchievementNotice.AchievementNoticeTimer, c.timer) << c.what;
        EXPECT_EQ(AchievementNotice.AchievementNoticeIndex, c.index) << c.what;
        // Nothing else of the block moves.
        EXPECT_EQ(SettingsAndProgress.ProgressData.wallpapers[0], 0) << c.what;
    }
}

TEST_F(AchievementsTest, ANewUnlockRestartsTheNoticeAndTheTimerCountsDownToZero) {
    UnlockAchievement(2);
    // A hundred ticks from 300 leave 200: one per tick.
    for (int i = 0; i < 100; ++i) TickAchievementNotice();
    EXPECT_EQ(AchievementNotice.AchievementNoticeTimer, 200);
    UnlockAchievement(9);
    EXPECT_EQ(AchievementNotice.AchievementNoticeTimer, 300);
    EXPECT_EQ(AchievementNotice.AchievementNoticeIndex, 9);
    // Three ticks from 2 stop at 0; the timer does not go negative.
    AchievementNotice.AchievementNoticeTimer = 2;
    TickAchievementNotice();
    TickAchievementNotice();
    TickAchievementNotice();
    EXPECT_EQ(AchievementNotice.AchievementNoticeTimer, 0);
    AchievementNotice.AchievementNoticeTimer = 150;
    ResetAchievementNotice();
    EXPECT_EQ(AchievementNotice.AchievementNoticeTimer, 0);
}

// The band's height h: 24 - (t - 270)^2 x 24 / 900 above 270, 24 - (30 - t)^2 x 24 / 900 at 30
// and below, 24 between. The text: x = 48 + d, with d = (t - 254)^2 x 240 / 256 at alpha
// (270 - t) x 255 / 16 from 270 to 255, plain from 254 to 47, and d = -(46 - t)^2 x 240 / 256
// at alpha (t - 30) x 255 / 16 from 46 to 31.
TEST_F(AchievementsTest, NoticeBandAndTextThroughItsFrames) {
    struct Case {
        int t;
        int h;
        int textX;  // -1 for no text
        int blendMode, alpha;
    };
    const Case cases[] = {
        {300, 0, -1, 0, 0},          // (30^2 x 24 / 900) = 24
        {285, 18, -1, 0, 0},         // 15^2 x 24 / 900 = 6
        {271, 24, -1, 0, 0},         // 1 x 24 / 900 = 0
        {270, 24, 48 + 240, 1, 0},   // 16^2 x 240 / 256 = 240, alpha 0
        {262, 24, 48 + 60, 1, 127},  // 64 x 240 / 256 = 60, 8 x 255 / 16 = 127
        {255, 24, 48 + 0, 1, 239},   // 240 / 256 = 0, 15 x 255 / 16 = 239
        {254, 24, 48, 0, 255},      {47, 24, 48, 0, 255},
        {46, 24, 48, 1, 255},                          // d = 0, 16 x 255 / 16
        {31, 24, 48 - 210, 1, 15},                     // 15^2 x 240 / 256 = 210, 255 / 16 = 15
        {30, 24, -1, 0, 0},         {1, 2, -1, 0, 0},  // 29^2 x 24 / 900 = 22
    };
    // Number 0 is held, and its notice text is the one expected below.
    SettingsAndProgress.ProgressData.achievements[0] = 1;
    AchievementNotice.AchievementNoticeIndex = 0;
    const std::string text = "\"＊キセキ「翠雲原の祓い手」を顕現しました＊\"";
    for (const Case& c : cases) {
        standin::Reset();
        AchievementNotice.AchievementNoticeTimer = c.t;
        // Frame 0 gives pink (13), as the colour test shows, which is why every expected print
        // uses 13.
        FrameLoop.SceneFrame = 0;
        DrawAchievementNotice();
        // The band is h tall, and the white line below it runs from h to h + 2.
        const std::string h = std::to_string(c.h), h2 = std::to_string(c.h + 2);
        // The band is drawn on every non-zero frame: a strip in 12 at alpha 96, then a line in 11
        // at alpha 160, then the blend reset.
        std::vector<std::string> want = {
            "ChangeBlendMode(1,96)",  "PaintBox(0,0,640," + h + ",12,1)",
            "ChangeBlendMode(1,160)", "PaintBox(0," + h + ",640," + h2 + ",11,1)",
            "ChangeBlendMode(0,255)",
        };
        if (c.textX != -1) {
            // Only the fade ranges switch blending on; plain frames print at the default blend.
            if (c.blendMode == 1)
                want.push_back("ChangeBlendMode(1," + std::to_string(c.alpha) + ")");
            want.push_back("PrintFormattedText(" + std::to_string(c.textX) + ",4,13," + text + ")");
            want.push_back("ChangeBlendMode(0,255)");
        }
        EXPECT_EQ(CallsNamed({"ChangeBlendMode", "PaintBox", "PrintFormattedText"}), want)
            << "t = " << c.t;
    }
    // A timer of 0 draws nothing at all, not even the band.
    standin::Reset();
    AchievementNotice.AchievementNoticeTimer = 0;
    DrawAchievementNotice();
    EXPECT_TRUE(standin::S().calls.empty());
}

TEST_F(AchievementsTest, NoticeColourAlternatesEveryTwoFrames) {
    AchievementNotice.AchievementNoticeTimer = 200;
    AchievementNotice.AchievementNoticeIndex = 19;
    // The colour follows frame / 2: frames 0 and 1 pink, 2 and 3 white, and so on.
    const unsigned want[] = {kPink, kPink, kWhite, kWhite, kPink, kPink, kWhite};
    for (int frame = 0; frame < 7; ++frame) {
        standin::Reset();
        FrameLoop.SceneFrame = frame;
        DrawAchievementNotice();
        const std::vector<std::string> calls = CallsOf("PrintFormattedText");
        ASSERT_EQ(calls.size(), 1u);
        // rfind with position 0 equals 0 only when the call starts with this prefix, so x, y and
        // colour are all checked.
        EXPECT_EQ(calls[0].rfind("PrintFormattedText(48,4," + std::to_string(want[frame]) + ",", 0),
                  0u)
            << frame << ": " << calls[0];
    }
}

TEST_F(AchievementsTest, TextsFitTheirFieldsAndOutsideNumbersLeaveTheBuffer) {
    for (int n = 0; n < 20; ++n) {
        char name[64] = "", condition[128] = "";
        AchievementName(name, sizeof name, n);
        AchievementCondition(condition, sizeof condition, n);
        EXPECT_GT(std::strlen(name), 0u) << n;
        EXPECT_LE(std::strlen(name), 32u) << n;
        EXPECT_GT(std::strlen(condition), 0u) << n;
        EXPECT_LE(std::strlen(condition), 76u) << n;
        // With no '%', the texts print unchanged when passed on as format text.
        EXPECT_EQ(std::strchr(name, '%'), nullptr) << n;
        EXPECT_EQ(std::strchr(condition, '%'), nullptr) << n;
    }
    // The tables are indexed by number: 7 is the last stage's, 19 the one of all.
    char name[64];
    AchievementName(name, sizeof name, 7);
    EXPECT_STREQ(name, "琴音の社の祓い手");
    AchievementName(name, sizeof name, 19);
    EXPECT_STREQ(name, "キセキの体現者");
    // Numbers outside 0 to 19 must leave both buffers exactly as they were.
    for (int n : {-1, 20, 255}) {
        std::strcpy(name, "untouched");
        AchievementName(name, sizeof name, n);
        EXPECT_STREQ(name, "untouched") << n;
        AchievementCondition(name, sizeof name, n);
        EXPECT_STREQ(name, "untouched") << n;
    }
    // A short buffer takes what fits, terminated.
    char tiny[5];
    // Filling with 'x' ensures the terminator that the length check finds was written by the call:
    // 4 characters plus the terminator fill 5 bytes.
    std::memset(tiny, 'x', sizeof tiny);
    AchievementName(tiny, sizeof tiny, 0);
    EXPECT_EQ(std::strlen(tiny), 4u);
}

}  // namespace
}  // namespace achievements_test
