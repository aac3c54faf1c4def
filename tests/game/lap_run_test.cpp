// A stage played by a bot through the stage driver: on a fixture map with bases in every lap,
// the bot walks to each standing base and drains it until it falls, shoots down lap 6's field
// creature with the companion's help, the laps advance and open their gates, the last-lap gate
// brings the guardian, the bot downs it under the invocation, drains the last base and the
// stage clears into the results scene. The bot's words, played back, give the same digest of
// every pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/replay.h"
#include "game/scenes/results.h"
#include "game/stage/event_engine.h"
#include "game/stage/stage_driver.h"
#include "tests/game/stage_fixture.h"
#include "tests/support/process_per_test.h"

namespace gametest::lap_run_test {
namespace {

constexpr int kStage = 0;
constexpr int kPassLimit = 40000;
constexpr int kStallPasses = 3000;

// Input bits: directions, then the buttons as the default bindings place them.
constexpr std::uint32_t kDown = 1;
constexpr std::uint32_t kLeft = 2;
constexpr std::uint32_t kRight = 4;
constexpr std::uint32_t kUp = 8;
constexpr std::uint32_t kAction = 16;  // button 0
constexpr std::uint32_t kJump = 32;    // button 1
constexpr std::uint32_t kOrder = 64;   // button 2
constexpr std::uint32_t kSkip = 128;   // button 3

// The fixture: a floor along row 31 (the heroine of stage 0 starts at (128, 950) and lands on
// it at y 965), the bases of laps 0 to 3 left of a wall of gate-0 tiles at column 20 (stage 0
// opens gate 0 in lap 4), those of laps 4 to 7 between it and a wall of gate-1 tiles at column
// 34 (opened in lap 7 once one base is left), and the last-lap gate beyond.
constexpr int kColumns = 45;
constexpr int kRows = 34;
constexpr int kFloorRow = 31;
constexpr int kGate0Column = 20;
constexpr int kGate1Column = 34;
constexpr int kLastLapGateColumn = 37;
constexpr int kBaseY = 965;  // the heroine's y on the floor

// Lap l has 1 + l % 3 groups; each group's list holds two places.
int GroupsOfLap(int lap) {
    return 1 + lap % 3;
}

StageMapBlock FixtureMap() {
    StageMapBlock map{};
    map.SizeX = kColumns;
    map.SizeY = kRows;
    auto tile = [&](int column, int row) -> std::uint8_t& {
        return map.Tiles[column + kMapCells * row];
    };
    for (int c = 0; c < kColumns; ++c) tile(c, kFloorRow) = 5;
    for (int r = 20; r < kFloorRow; ++r) {
        tile(kGate0Column, r) = kTileClosedGate;
        tile(kGate1Column, r) = kTileClosedGate + 1;
    }
    for (int r = 27; r < kFloorRow; ++r) tile(kLastLapGateColumn, r) = kTileLastLapGate;
    for (int lap = 0; lap < kMapLaps; ++lap) {
        const int groups = GroupsOfLap(lap);
        map.GroupCount[lap][0] = static_cast<std::uint8_t>(groups);
        // Left room 100 to 560, right room 720 to 1000.
        const int left = lap < 4 ? 100 : 720;
        const int span = lap < 4 ? 460 : 280;
        for (int g = 0; g < groups; ++g) {
            map.BaseCount[lap][g] = 2;
            map.GroupBaseType[lap][g] = static_cast<std::uint8_t>((lap + g) % 8);
            for (int k = 0; k < 2; ++k) {
                // The last lap's last base stands mid-field, where the guardian's fight keeps
                // her near it.
                const bool lastBase = lap == 7 && g == groups - 1;
                const int x = lastBase ? 480 + 40 * k : left + (span * (g * 2 + k)) / 5;
                map.BaseRecords[lap][g][k] =
                    BaseRecord{1, x - 16, kBaseY + 16, BaseCircle, x, kBaseY, 180, 180};
            }
        }
    }
    return map;
}

bool GuardianLives() {
    if (StageState.ActorSide.GuardianSlot < 0 || StageState.ActorSide.GuardianSlot >= kActorCount)
        return false;
    const ActorRecord& guardian = StagePools.ActorPool[StageState.ActorSide.GuardianSlot];
    return guardian.state != 0 && guardian.special == 2;
}

std::uint32_t Toward(float targetX, float slack) {
    const float dx = targetX - StagePools.HeroineRecord.x;
    if (dx > slack) return kRight;
    if (dx < -slack) return kLeft;
    return 0;
}

// The field creature or the guardian, while one lives.
const ActorRecord* LiveBoss() {
    if (GuardianLives()) return &StagePools.ActorPool[StageState.ActorSide.GuardianSlot];
    const ActorRecord& field =
        StagePools.ActorPool[StageState.ActorSide.FieldCreatureSlot % kActorCount];
    if (StageState.ActorSide.FieldCreatureLive && field.state != 0 && field.special == 1)
        return &field;
    return nullptr;
}

// Keeps out of the boss's reach (it hurts within 90 pixels) and shoots at it with the aim
// nearest its direction: straight up, up and to the side, or level (the last two need her to
// face it). With a wall at her back she runs the other way, under it.
std::uint32_t FightWord(const ActorRecord& h, const ActorRecord& boss) {
    const float dx = boss.x - h.x;
    const float above = h.y - boss.y;
    const float across = std::fabs(dx);
    const std::uint32_t toward = dx > 0 ? kRight : kLeft;
    const bool busy = h.state >= HeroineGroundAction;
    const bool facesIt = (h.facing == 1) == (dx < 0);
    // The companion's blast whenever it is ready and the boss near: in front of her (order 3)
    // for the field creature, the stronger one (order 2) for the guardian.
    if (!busy && facesIt && StagePools.CompanionRecord.cooldown <= 0 && across < 300 &&
        std::fabs(above) < 240) {
        return boss.special == 1 ? kOrder | kDown : kOrder;
    }
    if (across < 200 && std::fabs(above) < 200) {
        std::uint32_t away = dx > 0 ? kLeft : kRight;
        const bool cornered =
            (away == kLeft && h.x < 100) || (away == kRight && h.x > 32 * kGate1Column - 100);
        if (cornered) away = toward;
        return busy ? 0 : away;
    }
    const double degrees = std::atan2(std::max(above, 0.0f), across) * 180.0 / 3.14159265;
    if (degrees > 70) return kUp | kAction;
    if (!facesIt) return busy ? 0 : toward;
    if (degrees > 35) return kUp | toward | kAction;
    // Level: closing in while firing when it is far.
    return across > 350 ? toward | kAction : kAction;
}

// The guardian: the invocation as soon as the gate is passed (untouchable, with straight shots
// of long reach and homing ones); after it, jump, hang at the top of the jump beside it and
// shoot straight up.
std::uint32_t GuardianWord(const ActorRecord& h, const ActorRecord& guardian, int pass) {
    if (StageState.HeroineSide.InvocationFrames == 0 && h.value > 1000) {
        if (h.state >= HeroineGroundAction) return 0;
        // Not before it is awake and near: shots pass through it until then.
        if (StageState.Laps.LastLapState < 2 || std::fabs(guardian.x - h.x) > 400) {
            return Toward(guardian.x, 300);
        }
        return pass % 2 ? kAction | kJump : 0;
    }
    if (StageState.HeroineSide.InvocationFrames > 0) {
        if (h.state == HeroineGroundAction && h.kind == ActionInvoke) return 0;
        // Untouchable: under it, straight up (diagonally while catching up).
        return Toward(guardian.x, 40) | kUp | kAction;
    }
    const float side = h.x < guardian.x ? -60.0f : 60.0f;
    const std::uint32_t follow = Toward(guardian.x + side, 16);
    const float above = h.y - guardian.y;
    if (StageState.HeroineSide.AirStopMode == 1) {
        // Climbing by air jumps from the hang while it is out of reach, else shooting.
        if (above > 130 && h.special < 3) return pass % 2 ? kJump : 0;
        return follow | kUp | kAction;
    }
    if (h.state == HeroineGroundAction) return 0;
    if (h.flag == 0) {
        if (std::fabs(guardian.x + side - h.x) > 40) return follow;
        return pass % 2 ? kJump : 0;
    }
    // Rising: keep the jump held; at the top, a fresh press with down hangs.
    if (h.vy < 0) return kJump;
    return pass % 2 ? kDown | kJump : kDown;
}

// The bot's word for the coming pass, from the state alone.
std::uint32_t BotWord(int pass) {
    const ActorRecord& h = StagePools.HeroineRecord;
    if (StageState.Events.EventState.active && StageState.Events.EventState.freeze)
        return pass % 2 ? kSkip : 0;
    if (h.state == HeroineGroundAction && h.kind == ActionDrainBase) return kDown | kAction;
    if (h.state >= HeroineKnockback) return 0;
    // An order: held through the menu's first frames, then let go to give it.
    if (h.state == HeroineGroundAction && h.kind == ActionChooseOrder) {
        const bool field = !GuardianLives();
        return h.age < 18 ? kOrder | (field ? kDown : 0) : 0;
    }
    if (GuardianLives())
        return GuardianWord(h, StagePools.ActorPool[StageState.ActorSide.GuardianSlot], pass);
    if (const ActorRecord* boss = LiveBoss()) return FightWord(h, *boss);
    // Still hanging where the fight left her: let go (a fresh jump with down held).
    if (StageState.HeroineSide.AirStopMode == 1) return pass % 2 ? kDown | kJump : kDown;
    if (h.state >= HeroineGroundAction) return 0;
    int standing = 0;  // bases not yet felled
    const LiveBase* target = nullptr;
    for (const LiveBase& base : StagePools.LiveBases) {
        if (base.state < 1 || base.state > 3) continue;
        ++standing;
        if (!target) target = &base;
    }
    // The last base of the last lap waits for the guardian: to the gate first.
    if (StageState.Laps.LapIndex == 7 && standing == 1 && StageState.Laps.LastLapState == 0) {
        return Toward(32 * kLastLapGateColumn + 16, 4);
    }
    if (!target) return 0;
    const std::uint32_t walk = Toward(target->x, 16);
    if (walk) return walk;
    ActorRecord probe = h;
    return FindBaseInReach(&probe, 42, true) ? kDown | kAction : 0;
}

class LapRunTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        std::filesystem::create_directory(scratch_->File("MapData"));
        const StageMapBlock map = FixtureMap();
        std::vector<std::uint8_t> bytes(kStageMapFileSize);
        EncodeStageMap(map, bytes.data());
        qvtest::WriteFileBytes(scratch_->File("MapData/00.lhm"),
                               std::string(bytes.begin(), bytes.end()));
    }
};

struct RunTrace {
    std::vector<std::uint32_t> words;
    std::vector<std::uint64_t> digests;
    std::vector<int> lapStarts;        // the pass at which each lap began
    std::vector<int> gateOpenedInLap;  // the lap in which gates 0 and 1 opened
    int guardianAt = -1;               // the pass the guardian came
    int guardianDownAt = -1;           // the pass it was gone
    int fieldCreatureAt = -1;          // the pass the field creature of lap 6 came
    int fieldCreatureDownAt = -1;      // and went
    int clearedAt = -1;
    int lastLapState = 0;  // at the end
    int resultsAt = -1;
    int basesFelled = 0;
    std::vector<std::string> firstDump;
};

// Plays the stage; with `words` empty the bot decides each pass's word, else the words are
// played back as they stand.
RunTrace Play(const std::vector<std::uint32_t>& words, int dumpAt = 0) {
    RunTrace trace;
    const bool bot = words.empty();
    // The stand-in's generator state is the count of draws it has logged.
    standin::S().calls.clear();
    // The stage start leaves the last flash's length as it was; it shows only while a flash
    // runs, but the digest counts it.
    StageState.StageCamera.FlashLength = 0;
    // So is the field creature's side state.
    StageState.ActorSide.FieldCreatureSlot = StageState.ActorSide.FieldCreatureBase = 0;
    // A playback that ends early (a defeat) hands back the live player's bindings, progress and
    // events switch, which the driver never took: each run starts from the same ones.
    const std::uint32_t bindings[kButtonCount] = {16, 32, 64, 128, 256};
    std::copy(std::begin(bindings), std::end(bindings), SettingsAndProgress.KeyBindings);
    SettingsAndProgress.ProgressData = ProgressRecord{};
    SettingsAndProgress.ConfigData.eventsOn = 0;
    // The results' timer is digested too, and the clear sets it: the runs start it alike.
    Results.ResultsTimer = 0;
    StartStageRun(kStage, 4242, words, kPassLimit);
    int lap = -1;
    int gates[2] = {-1, -1};
    // A bot that gets stuck ends the run instead of playing out the pass limit.
    long long progress = 0;
    int lastProgress = 0;
    for (int pass = 0; pass < kPassLimit; ++pass) {
        if (bot && Replay.ReplayMode == 2) Replay.ReplayBuffer[Replay.ReplayIndex] = BotWord(pass);
        if (Replay.ReplayMode == 2) trace.words.push_back(Replay.ReplayBuffer[Replay.ReplayIndex]);
        StepStageRun();
        trace.digests.push_back(StageDigest());
        if (pass == dumpAt) trace.firstDump = StageDigestText();
        // The stand-in keeps every call; a long run keeps none of them.
        standin::S().calls.clear();
        if (StageState.Laps.LapIndex != lap) {
            lap = StageState.Laps.LapIndex;
            trace.lapStarts.push_back(pass);
        }
        for (int gate = 0; gate < 2; ++gate) {
            const std::uint8_t open = static_cast<std::uint8_t>(kTileOpenGate + gate);
            const int column = gate == 0 ? kGate0Column : kGate1Column;
            if (gates[gate] < 0 && StageMap.Tiles[column + kMapCells * 25] == open) {
                gates[gate] = StageState.Laps.LapIndex;
            }
        }
        if (trace.guardianAt < 0 && GuardianLives()) trace.guardianAt = pass;
        if (trace.guardianAt >= 0 && trace.guardianDownAt < 0 && !GuardianLives()) {
            trace.guardianDownAt = pass;
        }
        if (trace.fieldCreatureAt < 0 && StageState.ActorSide.FieldCreatureLive)
            trace.fieldCreatureAt = pass;
        if (trace.fieldCreatureAt >= 0 && trace.fieldCreatureDownAt < 0 &&
            !StageState.ActorSide.FieldCreatureLive) {
            trace.fieldCreatureDownAt = pass;
        }
        if (trace.clearedAt < 0 && StageState.Laps.StageClearCounter > 0) {
            trace.clearedAt = pass;
            // A cleared stage goes on to the results as a live run does (a playback would end
            // there instead).
            Replay.ReplayMode = 0;
        }
        long long now = StageState.Laps.LapIndex * 1000000LL +
                        std::min(StageState.Laps.LastLapState, 2) * 1000LL;
        for (const LiveBase& base : StagePools.LiveBases) now += base.state;
        if (GuardianLives())
            now += StagePools.ActorPool[StageState.ActorSide.GuardianSlot].value * 7LL;
        if (now != progress) {
            progress = now;
            lastProgress = pass;
        }
        if (bot && pass - lastProgress > kStallPasses) break;
        if (FrameLoop.SceneId == SceneResults) {
            trace.resultsAt = pass;
            break;
        }
        if (FrameLoop.SceneId != SceneStage) break;
    }
    for (const LiveBase& base : StagePools.LiveBases) trace.basesFelled += base.state == 5;
    trace.lastLapState = StageState.Laps.LastLapState;
    trace.gateOpenedInLap.assign(gates, gates + 2);
    EndStageRun();
    return trace;
}

QV_TEST_NEEDS_SECONDS("LapRunTest.BotFellsEveryBaseAndTheGuardianAndTheStageClearsIntoTheResults",
                      180);
TEST_F(LapRunTest, BotFellsEveryBaseAndTheGuardianAndTheStageClearsIntoTheResults) {
    const RunTrace run = Play({});
    int expectedBases = 0;
    for (int lap = 0; lap < kMapLaps; ++lap) expectedBases += GroupsOfLap(lap);
    EXPECT_EQ(run.lapStarts.size(), 8u);
    EXPECT_EQ(run.gateOpenedInLap, (std::vector<int>{4, 7}));
    // Lap 6's single base brings the field creature at lap frame 72; it has to go before its
    // base can be reached.
    ASSERT_GE(run.fieldCreatureAt, run.lapStarts[6]);
    EXPECT_GT(run.fieldCreatureDownAt, run.fieldCreatureAt);
    EXPECT_LT(run.fieldCreatureDownAt, run.lapStarts[7]);
    // The last-lap gate brings the guardian in lap 7; its fall opens the last base to her.
    ASSERT_GT(run.guardianAt, run.lapStarts[7]);
    EXPECT_GT(run.guardianDownAt, run.guardianAt);
    EXPECT_EQ(run.lastLapState, -1);
    // Every base has fallen, the last after the guardian, and the clear leads to the results:
    // the clear's pass already counts 1 up to 2, the results follow at 180.
    EXPECT_EQ(run.basesFelled, expectedBases);
    EXPECT_GT(run.clearedAt, run.guardianDownAt);
    EXPECT_EQ(run.resultsAt, run.clearedAt + 178);

    // Played back from its words, every pass digests the same.
    const RunTrace replay = Play(run.words);
    EXPECT_EQ(FirstDifference(run.firstDump, replay.firstDump), "");
    EXPECT_EQ(replay.digests.size(), run.digests.size());
    for (std::size_t pass = 0; pass < std::min(run.digests.size(), replay.digests.size()); ++pass) {
        if (replay.digests[pass] != run.digests[pass]) {
            const RunTrace a = Play({}, static_cast<int>(pass));
            const RunTrace b = Play(run.words, static_cast<int>(pass));
            ADD_FAILURE() << "pass " << pass << ": " << FirstDifference(a.firstDump, b.firstDump);
            break;
        }
    }
}

}  // namespace
}  // namespace gametest::lap_run_test
