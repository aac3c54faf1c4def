// The input word, hold counters, playback words and sound-effect cool-downs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace input_word_test {
namespace {

using gametest::GameTest;
using standin::S;

// Feeds words[i] as the only pad word on pass i, samples player 0, and records counter[0] after
// each pass. words must hold at least `passes` entries because it is indexed without a check.
std::vector<int> Counts(const int* counter, int passes, const std::vector<int>& words) {
    std::vector<int> out;
    for (int i = 0; i < passes; ++i) {
        S().padWords = {words[i]};
        SampleInput(0);
        out.push_back(counter[0]);
    }
    return out;
}

TEST_F(GameTest, AHeldDirectionCountsUpAndDropsToZeroOnRelease) {
    struct Case {
        const int* counter;
        int bit;
    };
    const Case cases[] = {
        {Input.HoldDown, 1}, {Input.HoldLeft, 2}, {Input.HoldRight, 4}, {Input.HoldUp, 8}};
    for (const Case& c : cases) {
        // The second word adds 0x30 beside the direction bit and the count still rises to 2, so
        // other bits do not break a hold. Only the all-zero fourth word drops the counter to 0.
        EXPECT_EQ(Counts(c.counter, 4, {c.bit, c.bit | 0x30, c.bit, 0}),
                  (std::vector<int>{1, 2, 3, 0}))
            << c.bit;
    }
}

TEST_F(GameTest, ButtonsCountByTheirBindingMasks) {
    SettingsAndProgress.KeyBindings[0] = 0x10;
    SettingsAndProgress.KeyBindings[1] = 0x10;          // bound like button 0: counts with it
    SettingsAndProgress.KeyBindings[2] = 0x0;           // no mask: never counts
    SettingsAndProgress.KeyBindings[3] = 0x1000 | 0x2;  // any bit of the mask will do
    SettingsAndProgress.KeyBindings[4] = 0x8000000;
    // 0x10 hits masks 0 and 1; 0x12 also meets the 0x2 of mask 3; 0xFFFFFFF covers every bit below
    // 0x10000000, so mask 4 counts too; 0 releases them all.
    const int words[] = {0x10, 0x12, 0xFFFFFFF, 0x0};
    const int expected[4][5] = {
        {1, 1, 0, 0, 0},
        {2, 2, 0, 1, 0},
        {3, 3, 0, 2, 1},
        {0, 0, 0, 0, 0},
    };
    for (int pass = 0; pass < 4; ++pass) {
        S().padWords = {words[pass]};
        SampleInput(0);
        for (int b = 0; b < 5; ++b)
            EXPECT_EQ(Input.HoldButton[b][0], expected[pass][b]) << pass << b;
    }
    // After the final all-zero word the input word is 0.
    EXPECT_EQ(Input.InputWord, 0u);
    // Each pass queries the pad exactly once, with the same argument for player 0.
    EXPECT_EQ(standin::CallsOf("QueryPadInput"),
              std::vector<std::string>(4, "QueryPadInput(4097)"));
}

TEST_F(GameTest, EachPlayerIndexHasItsOwnCounters) {
    S().padWords = {1, 1};
    SampleInput(2);
    SampleInput(2);
    // Player 2 counted both of its samples, and player 0's counter stayed untouched.
    EXPECT_EQ(Input.HoldDown[2], 2);
    EXPECT_EQ(Input.HoldDown[0], 0);
    SampleInput(4);  // not a player: nothing read, nothing counted
    SampleInput(-1);
    // Only the two samples for index 2 read the pad: indices 4 and -1 are turned away before any
    // query.
    EXPECT_EQ(standin::CountOf("QueryPadInput"), 2);
}

// Playback reads the word at ReplayIndex while it is below N, and 0 after the last word.
TEST_F(GameTest, PlaybackReadsRecordedWordsAndZeroPastTheEnd) {
    std::uint32_t words[3] = {0x1, 0x10, 0x8};
    Replay.ReplayMode = 2;
    Replay.ReplayBuffer = words;
    Replay.ReplayFrameCount = 3;
    // 0x4 is the HoldRight bit, so a live word that reached the counters would show up there.
    S().padWord = 0x4;  // the live pad is read but not used
    std::vector<std::uint32_t> seen;
    for (std::uint32_t index = 0; index < 5; ++index) {
        Replay.ReplayIndex = index;
        SampleInput(0);
        seen.push_back(Input.InputWord);
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x1, 0x10, 0x8, 0, 0}));
    // The live 0x4 never reached the counters while playback supplied the words.
    EXPECT_EQ(Input.HoldRight[0], 0);
    Replay.ReplayFrameCount = 0;  // an empty replay reads nothing from the start
    Replay.ReplayIndex = 0;
    SampleInput(0);
    EXPECT_EQ(Input.InputWord, 0u);
    // The buffer points at a local array, so it is cleared before the test ends.
    Replay.ReplayBuffer = nullptr;
}

TEST_F(GameTest, ALivePressEndsPlaybackOnlyAfterFrame180) {
    std::uint32_t words[1] = {0};
    Replay.ReplayMode = 2;
    Replay.ReplayBuffer = words;
    Replay.ReplayFrameCount = 1;
    struct Case {
        int sceneFrame;
        std::uint32_t live;
        int continues;
    };
    // Frame 180 is still too early. From 181, any of 0x10 to 0x80 ends playback, while 0x100 and a
    // direction bit such as 0x1 do not.
    const Case cases[] = {
        {180, 0x10, 1}, {181, 0x10, 0}, {181, 0x20, 0},
        {181, 0x40, 0}, {181, 0x80, 0}, {181, 0x100, 1} /* button 4 does not end it */,
        {500, 0x1, 1},
    };
    for (const Case& c : cases) {
        // Reset on every case, because an earlier case may have cleared it.
        Replay.PlaybackContinues = 1;
        FrameLoop.SceneFrame = c.sceneFrame;
        S().padWords = {static_cast<int>(c.live)};
        SampleInput(0);
        EXPECT_EQ(Replay.PlaybackContinues, c.continues) << c.sceneFrame << " " << c.live;
    }
    Replay.ReplayBuffer = nullptr;
}

TEST_F(GameTest, AnEffectSoundsOnceInFourPasses) {
    Assets.SoundEffectHandles[7] = 0x10000007;
    std::vector<int> results;
    for (int pass = 0; pass < 6; ++pass) {
        // The tick runs before the play on each pass. A play sets the cool-down to 4 and each tick
        // lowers it by one: passes 1 to 3 see 3, 2 and 1 and are refused, and pass 4 reaches 0 and
        // sounds again.
        TickSoundCooldowns();
        results.push_back(PlaySoundEffect(7, 1));
    }
    EXPECT_EQ(results, (std::vector<int>{1, 0, 0, 0, 1, 0}));
    // 268435463 is 0x10000007 in decimal, so both plays passed the stored handle unchanged.
    EXPECT_EQ(standin::CallsOf("PlaySoundHandle"),
              std::vector<std::string>(2, "PlaySoundHandle(268435463,1,1)"));
}

TEST_F(GameTest, AnEffectIdOutsideTheTableDoesNothing) {
    for (int id : {-1, 34, 1000}) EXPECT_EQ(PlaySoundEffect(id, 1), 0) << id;
    EXPECT_EQ(standin::CountOf("PlaySoundHandle"), 0);
    // A rejected id starts no cool-down either.
    for (std::int8_t cooldown : Input.SoundEffectCooldowns) EXPECT_EQ(cooldown, 0);
}

TEST_F(GameTest, AnInvalidEffectHandleStillStartsTheCooldown) {
    EXPECT_EQ(PlaySoundEffect(0, 1), 1);  // the handle is -1: the library refuses it
    EXPECT_EQ(standin::CallsOf("PlaySoundHandle"),
              std::vector<std::string>{"PlaySoundHandle(-1,1,1)"});
    // The cool-down starts at 4 even though the library refused the handle.
    EXPECT_EQ(Input.SoundEffectCooldowns[0], 4);
}

TEST_F(GameTest, SamplingAndTheTickRunEveryPassBeforeTheScene) {
    // A scene with no handler leaves GamePass doing only the sampling and the tick.
    FrameLoop.SceneId = gametest::kSceneWithoutHandler;
    Input.SoundEffectCooldowns[3] = 2;
    S().padWord = 8;
    GamePass();
    GamePass();
    EXPECT_EQ(Input.HoldUp[0], 2);
    // Two passes ticked the cool-down from 2 down to 0, and the held Up bit 8 was counted twice.
    EXPECT_EQ(Input.SoundEffectCooldowns[3], 0);
}

TEST_F(GameTest, TheReplayStepRecordsWordsUpToItsLimit) {
    std::vector<std::uint32_t> buffer(kReplayWordLimit);
    Replay.ReplayMode = 1;
    Replay.ReplayBuffer = buffer.data();
    // Recording writes InputWord at ReplayFrameCount and then advances the count.
    Input.InputWord = 0x55;
    RunReplayStep();
    EXPECT_EQ(Replay.ReplayFrameCount, 1u);
    EXPECT_EQ(buffer[0], 0x55u);
    // At the limit nothing is written: the count stays put and the overflow flag is raised.
    Replay.ReplayFrameCount = kReplayWordLimit;
    RunReplayStep();
    EXPECT_EQ(Replay.ReplayFrameCount, kReplayWordLimit);
    EXPECT_EQ(Replay.ReplayOverflow, 1);
    Replay.ReplayBuffer = nullptr;
}

TEST_F(GameTest, TheReplayStepEndsPlaybackAfterTheLastWord) {
    Replay.ReplayMode = 2;
    Replay.ReplayFrameCount = 2;
    Replay.ReplayIndex = 0;
    // The first step moves the index from 0 to 1, still below the count of 2, so playback goes on.
    // The second step reaches 2 and ends it.
    RunReplayStep();
    EXPECT_EQ(Replay.PlaybackContinues, 1);
    RunReplayStep();
    EXPECT_EQ(Replay.ReplayIndex, 2u);
    EXPECT_EQ(Replay.PlaybackContinues, 0);
}

}  // namespace
}  // namespace input_word_test
