// Stage start and the stage frame: every reset and start place for all eight stages, the
// stage blocks' and pools' field lists against the digest, the intro music, the timers in play, the
// hit-stop, and leaving the stage for the title.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/frame_loop.h"
#include "game/scene_handlers.h"
#include "game/stage/map_editor.h"
#include "game/stage/radar.h"
#include "game/stage/special_tune.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_driver.h"
#include "game/stage/stage_pools.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_state.h"
#include "tests/game/member_count.h"
#include "tests/game/stage_fixture.h"

namespace gametest::stage_frame_test {
namespace {

class StageFrameTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        std::filesystem::create_directory(scratch_->File("MapData"));
        for (int stage = 0; stage < 8; ++stage) WriteMap(stage, std::string(30984, '\0'));
        FrameLoop.SceneId = SceneStage;
        Assets.BgmHandle = 0x10000042;
        SpecialTune.SpecialMusicHandle = 0x10000043;
        StageState.HeroineSide.InvocationFrames = 0;
        StageState.Laps.StageClearCounter = 0;
        StagePools.HeroineRecord.value = 500;
    }
    void WriteMap(int stage, const std::string& bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
        qvtest::WriteFileBytes(scratch_->File(name), bytes);
    }
};

void PoisonEveryGlobal() {
    for (auto* pool :
         {&StagePools.ActorPool[0], &StagePools.ShotPool[0], &StagePools.ItemPool[0],
          &StagePools.EffectPool[0], &StagePools.BackgroundParticlePool[0],
          &StagePools.EmoteSlots[0], &StagePools.HeroineRecord, &StagePools.CompanionRecord}) {
        pool->state = 7;
        pool->x = 99;
        pool->age = 5;
    }
    StagePools.ActorPool[511].state = 1;
    StagePools.EffectPool[2047].state = 1;
    StagePools.LiveBases[79].state = 3;
    StagePools.RadarBlip[549].type = 2;
    StageState.HeroineSide.JumpHoldFrames = 20;
    StageState.HeroineSide.HeroineShotCount = StageState.HeroineSide.AirStopMode =
        StageState.HeroineSide.CarryMode = StageState.HeroineSide.InvocationFrames =
            StageState.HeroineSide.GraceFrames = 3;
    StageState.Laps.StageClearCounter = 50;
    StageState.StageRun.StageStatisticsFrames = 9;
    StageState.ActorSide.MarkedSpawnCounter = 4;
    StageState.Laps.LastLapState = 2;
    StageState.ActorSide.GuardianSlot = 12;
    StageState.StageCamera.ShakeAmplitude = 9;
    FrameLoop.HitStopFrames = 6;
    StageState.Laps.LapTimer = 700;
    StageState.Laps.LapIndex = 5;
    StageState.Events.EventState.freeze = 1;
    StageState.ActorSide.FieldCreatureLive = 1;
    StageState.HeroineSide.BaseFelledFlag = 1;
    StageState.ActorSide.HurtThisStage = 1;
    StageState.StageCamera.CameraFocusMode = 3;
    StageState.StageRun.IntroMusicStarted = 1;
}

// Walks the blocks' field lists: changes each field in turn and notes the ones whose change
// leaves the digest equal, and every block or record whose list names fewer or more entries
// than it has members.
struct FieldWalk {
    std::string where;
    std::size_t entries = 0;
    std::vector<std::string>* unseen;
    std::vector<std::string>* miscounted;
    std::size_t* fields;

    template <class T>
    static T Changed(T value) {
        if constexpr (std::is_floating_point_v<T>) {
            return value + 1.5f;
        } else {
            return static_cast<T>(value ^ 1);
        }
    }
    template <class T>
    void Change(const char* name, T& field) {
        ++entries;
        ++*fields;
        const std::uint64_t before = StageDigest();
        const T kept = field;
        field = Changed(field);
        if (StageDigest() == before) unseen->push_back(where + name);
        field = kept;
        EXPECT_EQ(StageDigest(), before) << where << name;
    }
    template <class T>
    void Field(const char* name, T& field) {
        Change(name, field);
    }
    template <class T, std::size_t N>
    void Items(const char* name, T (&items)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            Change((std::string(name) + "[" + std::to_string(i) + "]").c_str(), items[i]);
        }
    }
    template <class T, class U>
    void Reset(const char* name, T& field, U) {
        Kept(name, field);
    }
    template <class T>
    void Kept(const char* name, T& field) {
        if constexpr (std::is_array_v<T>) {
            // A pool: its first and last slot, the digest reading free slots too.
            ++entries;
            constexpr std::size_t last = std::extent_v<T> - 1;
            Walk(std::string(name) + "[0]", field[0]);
            Walk(std::string(name) + "[" + std::to_string(last) + "]", field[last]);
        } else if constexpr (std::is_class_v<T>) {
            Record(name, field);
        } else {
            Change(name, field);
        }
    }
    template <class R>
    void Record(const char* name, R& record) {
        ++entries;
        Walk(name, record);
    }
    template <class R>
    void Walk(const std::string& name, R& record) {
        FieldWalk inner{where + name + ".", 0, unseen, miscounted, fields};
        VisitFields(inner, record);
        if (inner.entries != MemberCount<R>()) {
            miscounted->push_back(where + name + ": " + std::to_string(inner.entries) +
                                  " listed of " + std::to_string(MemberCount<R>()));
        }
    }
};

TEST(StageBlocks, TheDigestSeesEveryFieldOfEveryBlockAndTheListsNameEveryMember) {
    std::vector<std::string> unseen;
    std::vector<std::string> miscounted;
    std::size_t fields = 0;
    FieldWalk walk{"", 0, &unseen, &miscounted, &fields};
    VisitStageBlocks(walk);
    EXPECT_EQ(unseen, std::vector<std::string>{});
    EXPECT_EQ(miscounted, std::vector<std::string>{});
    // Six blocks; the event state record counts as one member of its block.
    EXPECT_EQ(walk.entries, 6u);
    EXPECT_EQ(fields, 8u + 7 + 6 + 4 + (8 + 3) + 3);
}

TEST(StageBlocks, TheBlockListNamesEveryBlockOfTheStageState) {
    // The list of blocks walked as a record of its own: a block left out of the list that the
    // reset and the digest walk, or added to the stage's state without it, is miscounted here,
    // and a list the digest does not read leaves its fields unseen.
    std::vector<std::string> unseen;
    std::vector<std::string> miscounted;
    std::size_t fields = 0;
    FieldWalk walk{"", 0, &unseen, &miscounted, &fields};
    walk.Record("StageState", StageState);
    EXPECT_EQ(unseen, std::vector<std::string>{});
    EXPECT_EQ(miscounted, std::vector<std::string>{});
}

// Hands each block of the stage's state to f with its name, found from the record's layout and
// not from any list. A block added to the record fails this binding until it is named here too.
template <class F>
void ForEachStageBlock(F&& f) {
    auto& [camera, heroine, actors, laps, events, run] = StageState;
    f("StageCamera", camera);
    f("HeroineSide", heroine);
    f("ActorSide", actors);
    f("Laps", laps);
    f("Events", events);
    f("StageRun", run);
}

using NamedBlock = std::pair<std::string, const void*>;

// Notes the records that the stage's walk visits at its top level, and the fields it visits
// outside any block.
struct TopLevelWalk {
    std::vector<NamedBlock> blocks;
    std::size_t looseFields = 0;
    template <class T, class U>
    void Reset(const char*, T&, const U&) {
        ++looseFields;
    }
    template <class T>
    void Kept(const char*, T&) {
        ++looseFields;
    }
    template <class R>
    void Record(const char* name, R& record) {
        blocks.emplace_back(name, &record);
    }
};

void FillBytes(void* block, std::size_t size) {
    std::memset(block, 0xA5, size);
}

bool AllBytesFilled(const void* block, std::size_t size) {
    const std::vector<unsigned char> filled(size, 0xA5);
    return std::memcmp(block, filled.data(), size) == 0;
}

TEST(StageBlocks, TheStageWalkTheResetAndTheDigestReachEveryBlock) {
    // A block left out of the walk (VisitStageBlocks) or of the reset would keep its fields
    // from both with every block's own list still complete: here each block is found without
    // the lists, and must be visited, read by the digest and reached by the reset.
    std::vector<NamedBlock> blocks;
    ForEachStageBlock([&](const char* name, auto& block) { blocks.emplace_back(name, &block); });
    TopLevelWalk walk;
    VisitStageBlocks(walk);
    EXPECT_EQ(walk.blocks, blocks);
    EXPECT_EQ(walk.looseFields, 0u);

    const StageStateBlocks kept = StageState;
    const std::uint64_t before = StageDigest();
    ForEachStageBlock([&](const char* name, auto& block) {
        FillBytes(&block, sizeof block);
        EXPECT_NE(StageDigest(), before) << name;
        StageState = kept;
    });

    // Every block has a field its list marks Reset.
    ForEachStageBlock([](const char*, auto& block) { FillBytes(&block, sizeof block); });
    ResetStageBlocks();
    ForEachStageBlock([](const char* name, auto& block) {
        EXPECT_FALSE(AllBytesFilled(&block, sizeof block)) << name;
    });
    StageState = kept;
}

TEST(StageBlocks, TheDigestSeesEveryFieldOfThePoolsAndTheirListCoversTheBlock) {
    std::vector<std::string> unseen;
    std::vector<std::string> miscounted;
    std::size_t fields = 0;
    FieldWalk walk{"", 0, &unseen, &miscounted, &fields};
    VisitFields(walk, StagePools);
    EXPECT_EQ(unseen, std::vector<std::string>{});
    EXPECT_EQ(miscounted, std::vector<std::string>{});
    // Two records and eight pools, each pool by its first and last slot. A record: 19 fields
    // and two trails of 8; a base 20; a blip 3.
    EXPECT_EQ(walk.entries, 10u);
    EXPECT_EQ(fields, 14u * (19 + 16) + 2 * 20 + 2 * 3);
    // Too many slots to count as members: the listed pools fill the block, whose records'
    // sizes are multiples of their alignment, so a pool left out of the list falls short.
    EXPECT_EQ(ListedBytes(StagePools), sizeof(StagePoolsBlock));
}

TEST(StageBlocks, TheDigestSeesTheEventEnginesState) {
    // What the event engine keeps between frames: the next random event's clock, kind and
    // index, the running event and its line.
    const std::uint64_t before = StageDigest();
    struct Change {
        const char* field;
        void (*apply)();
    };
    const Change changes[] = {
        {"timer", [] { StageState.Events.EventState.timer += 1; }},
        {"kind", [] { StageState.Events.EventState.kind ^= 1; }},
        {"index", [] { StageState.Events.EventState.index ^= 1; }},
        {"lineIndex", [] { StageState.Events.EventState.lineIndex ^= 1; }},
        {"nextKind", [] { StageState.Events.EventState.nextKind ^= 1; }},
        {"nextIndex", [] { StageState.Events.EventState.nextIndex ^= 1; }},
        {"EventLineTimer", [] { StageState.Events.EventLineTimer += 1; }},
    };
    for (const Change& change : changes) {
        const EventsBlock kept = StageState.Events;
        change.apply();
        EXPECT_NE(StageDigest(), before) << change.field;
        StageState.Events = kept;
        EXPECT_EQ(StageDigest(), before) << change.field;
    }
}

TEST_F(StageFrameTest, StartStagePlacesAndResetsForEveryStage) {
    struct Place {
        float hx, hy;
        int facing;
        float cx, cy;
    };
    const Place places[8] = {
        {128, 950, 0, 596, 410},     {128, 160, 0, -72, -140}, {3200, 275, 1, 3400, -25},
        {1750, 420, 1, 1950, 120},   {84, 1060, 0, -116, 760}, {628, 480, 0, 428, 180},
        {1900, 1700, 1, 2100, 1400}, {1040, 300, 0, 840, 0},
    };
    for (int stage = 0; stage < 8; ++stage) {
        standin::Reset();
        PoisonEveryGlobal();
        FrameLoop.StageIndex = stage;
        StartStage();
        const Place& p = places[stage];
        EXPECT_EQ(StagePools.HeroineRecord.x, p.hx) << stage;
        EXPECT_EQ(StagePools.HeroineRecord.y, p.hy) << stage;
        EXPECT_EQ(StagePools.HeroineRecord.facing, p.facing) << stage;
        EXPECT_EQ(StagePools.HeroineRecord.value, 500);
        EXPECT_EQ(StagePools.HeroineRecord.state, 0);
        EXPECT_EQ(StagePools.HeroineRecord.age, 0);
        EXPECT_EQ(StagePools.CompanionRecord.x, p.cx) << stage;
        EXPECT_EQ(StagePools.CompanionRecord.y, p.cy) << stage;
        EXPECT_EQ(StagePools.CompanionRecord.state, 1);
        EXPECT_EQ(StagePools.CompanionRecord.owner, 1);
        EXPECT_EQ(StagePools.CompanionRecord.age, 0);
        for (const ActorRecord* r :
             {&StagePools.ActorPool[0], &StagePools.ActorPool[511], &StagePools.ShotPool[0],
              &StagePools.ItemPool[0], &StagePools.EffectPool[0], &StagePools.EffectPool[2047],
              &StagePools.EmoteSlots[0]}) {
            EXPECT_EQ(r->state, 0);
            EXPECT_EQ(r->x, 0);
        }
        EXPECT_EQ(StagePools.LiveBases[79].state, 0);
        EXPECT_EQ(StagePools.RadarBlip[549].type, 0);
        EXPECT_EQ(StageState.HeroineSide.JumpHoldFrames, 0);
        EXPECT_EQ(StageState.HeroineSide.HeroineShotCount + StageState.HeroineSide.AirStopMode +
                      StageState.HeroineSide.CarryMode + StageState.HeroineSide.InvocationFrames +
                      StageState.HeroineSide.GraceFrames,
                  0);
        EXPECT_EQ(StageState.Laps.StageClearCounter, 0);
        EXPECT_EQ(StageState.StageRun.StageStatisticsFrames, 0);
        EXPECT_EQ(StageState.ActorSide.MarkedSpawnCounter, 0);
        EXPECT_EQ(StageState.Laps.LastLapState, 0);
        EXPECT_EQ(StageState.ActorSide.GuardianSlot, 9999);
        EXPECT_EQ(StageState.StageCamera.ShakeAmplitude, 0);
        EXPECT_EQ(FrameLoop.HitStopFrames, 0);
        EXPECT_EQ(StageState.Laps.LapTimer, 48);
        EXPECT_EQ(StageState.Laps.LapIndex, 0);
        EXPECT_EQ(StageState.Events.EventState.freeze, 0);
        EXPECT_EQ(StageState.ActorSide.FieldCreatureLive, 0);
        EXPECT_EQ(StageState.HeroineSide.BaseFelledFlag, 0);
        EXPECT_EQ(StageState.ActorSide.HurtThisStage, 0);
        EXPECT_EQ(StageState.StageCamera.CameraFocusMode, 0);
        EXPECT_EQ(StageState.StageRun.IntroMusicStarted, 0);
        EXPECT_EQ(StageState.StageRun.StageLeaveRequested, 0);
        // Sixteen stage particles, layer i aged 600 - 32 i, the rest free.
        for (int i = 0; i < 64; ++i) {
            const ActorRecord& particle = StagePools.BackgroundParticlePool[i];
            if (i < 16) {
                EXPECT_EQ(particle.state, 1);
                EXPECT_EQ(particle.kind, 0);
                EXPECT_EQ(particle.age, 600 - 32 * i);
                EXPECT_EQ(particle.cooldown, 600 - 32 * i);
                // The scripted draws are 0: x = 960 (cell / 2), y = 480 (cell mod 2).
                EXPECT_EQ(particle.x, 960.0f * ((i % 4) / 2));
                EXPECT_EQ(particle.y, 480.0f * ((i % 4) % 2));
                EXPECT_EQ(particle.value, 64);
            } else {
                EXPECT_EQ(particle.state, 0) << i;
            }
        }
        std::vector<int> draws;
        for (int i = 0; i < 16; ++i) draws.insert(draws.end(), {255, 32, 32, 960, 480, 128});
        // Then the event engine arms its first random news: its own draws, tested with it.
        const std::vector<int> all = Draws();
        ASSERT_GT(all.size(), draws.size());
        EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + draws.size()), draws);
        EXPECT_EQ(all[draws.size()], 16);
        EXPECT_EQ(standin::CountOf("WriteLog"), 0);
    }
}

TEST_F(StageFrameTest, AnEventLeftFromTheLastStageDoesNotReachTheNext) {
    // A conversation cut off mid-line, sliding out, when the last stage was left.
    StageState.Events.EventState = EventStateRecord{5, 1, 9, 2, 1, 77, 6, 3};
    StageState.Events.EventLineTimer = 40;
    StageState.Events.EventSlideIn = 0;
    StageState.Events.EventSlideOut = 12;
    FrameLoop.StageIndex = 2;
    StartStage();
    EXPECT_EQ(StageState.Events.EventState.kind, 0);
    EXPECT_EQ(StageState.Events.EventState.active, 0);
    EXPECT_EQ(StageState.Events.EventState.index, 0);
    EXPECT_EQ(StageState.Events.EventState.freeze, 0);
    EXPECT_EQ(StageState.Events.EventState.lineIndex, 0);
    EXPECT_EQ(StageState.Events.EventLineTimer, 0u);
    EXPECT_EQ(StageState.Events.EventSlideIn, 0u);
    EXPECT_EQ(StageState.Events.EventSlideOut, 0u);
    // The stage's own first event: an article, 30 minutes plus the draw away.
    EXPECT_EQ(StageState.Events.EventState.nextKind, 4);
    EXPECT_EQ(StageState.Events.EventState.timer % 60, 0u);
    EXPECT_GE(StageState.Events.EventState.timer, 30u * 60);
}

TEST_F(StageFrameTest, AMissingMapOrAnUnknownStageLeavesForTheTitleLogged) {
    for (int stage : {3, 8, -1}) {
        standin::Reset();
        std::filesystem::remove(scratch_->File("MapData/03.lhm"));
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 1;
        FrameLoop.StageIndex = stage;
        StageFrame();
        EXPECT_EQ(FrameLoop.SceneId, SceneTitle) << stage;
        EXPECT_EQ(FrameLoop.SceneFrame, 0);
        // A missing map logs once; an unknown stage also gets one line from each of the event
        // engine's two per-stage tables, which it leaves empty.
        EXPECT_EQ(standin::CountOf("WriteLog"), stage == 3 ? 1 : 3) << stage;
        EXPECT_EQ(standin::CallsOf("PaintBox").size(), 1u);
        EXPECT_EQ(FrameLoop.TransitionCaptureRequest, 1);
        EXPECT_EQ(StageState.StageRun.StageLeaveRequested, 0);
    }
    // The editor keeps its empty map and skips the intro.
    standin::Reset();
    FrameLoop.SceneId = SceneMapEditor;
    FrameLoop.SceneFrame = 1;
    FrameLoop.StageIndex = 3;
    StageFrame();
    EXPECT_EQ(FrameLoop.SceneId, SceneMapEditor);
    EXPECT_EQ(FrameLoop.SceneFrame, 180);
    EXPECT_EQ(StageMap.SizeX, 0);
}

TEST_F(StageFrameTest, TheIntroMusicStartsOnceAtFrameSixtyThroughAHitStop) {
    FrameLoop.SceneFrame = 1;
    FrameLoop.StageIndex = 0;
    for (int pass = 0; pass < 70; ++pass) {
        // A hit-stop set at frame 60 holds SceneFrame there for four passes.
        if (FrameLoop.SceneFrame == 60 && pass < 62) FrameLoop.HitStopFrames = 4;
        RunGameSteps(nullptr);
    }
    EXPECT_GE(FrameLoop.SceneFrame, 64);
    EXPECT_EQ(standin::CallsOf("PlaySoundHandle"),
              std::vector<std::string>{"PlaySoundHandle(268435522,1,1)"});
}

TEST_F(StageFrameTest, InvocationEndTakesTheGaugeAndResumesTheMusic) {
    struct Case {
        int gauge;
        int expectedGauge;
        int expectedGrace;
    };
    // The heroine's update runs first: the invocation holds her timer at 16, and it and the
    // grace count down once before the invocation ends.
    for (const Case& c : {Case{700, 0, 0}, Case{1500, 500, 76}}) {
        standin::Reset();
        PlaySpecialTune(kInvocationTune);
        const int tuneHandle = SpecialTune.SpecialMusicHandle;
        standin::Reset();
        FrameLoop.SceneFrame = 300;
        StageState.HeroineSide.InvocationFrames = 1;
        StageState.HeroineSide.GraceFrames = 77;
        StagePools.HeroineRecord.timer = 5;
        StagePools.HeroineRecord.value = c.gauge;
        StageFrame();
        EXPECT_EQ(StagePools.HeroineRecord.value, c.expectedGauge);
        EXPECT_EQ(StageState.HeroineSide.GraceFrames, c.expectedGrace);
        EXPECT_EQ(StagePools.HeroineRecord.timer, c.gauge < 1000 ? 0 : 15);
        EXPECT_EQ(StageState.HeroineSide.InvocationFrames, -1);
        EXPECT_EQ(standin::CallsNamed({"StopSoundHandle", "PlaySoundHandle"}),
                  (std::vector<std::string>{"StopSoundHandle(" + std::to_string(tuneHandle) + ")",
                                            "PlaySoundHandle(268435522,1,0)"}));
    }
    // A clear during the invocation put its own tune in the handle: the end of the invocation
    // neither stops it nor restarts the stage music.
    PlaySpecialTune(kClearTune);
    standin::Reset();
    StageState.HeroineSide.InvocationFrames = 1;
    StageFrame();
    EXPECT_EQ(StageState.HeroineSide.InvocationFrames, -1);
    EXPECT_TRUE(standin::CallsNamed({"StopSoundHandle", "PlaySoundHandle"}).empty());
    // Counting down without ending it.
    StageState.HeroineSide.InvocationFrames = 5;
    StageFrame();
    EXPECT_EQ(StageState.HeroineSide.InvocationFrames, 4);
    // -1 stays.
    StageState.HeroineSide.InvocationFrames = -1;
    StageFrame();
    EXPECT_EQ(StageState.HeroineSide.InvocationFrames, -1);
}

TEST_F(StageFrameTest, StageClearReachesTheResultsAfter179UnfrozenFrames) {
    FrameLoop.SceneFrame = 400;
    StageState.Laps.StageClearCounter = 1;
    int passes = 0;
    while (FrameLoop.SceneId == SceneStage && passes < 400) {
        // One hit-stop on the way holds the counter for its frames.
        if (passes == 10) FrameLoop.HitStopFrames = 3;
        RunGameSteps(nullptr);
        ++passes;
    }
    EXPECT_EQ(FrameLoop.SceneId, SceneResults);
    EXPECT_EQ(StageState.Laps.StageClearCounter, 180);
    EXPECT_EQ(passes, 179 + 3);
    EXPECT_EQ(Results.ResultsTimer, 0);

    // In playback the playback ends instead, and that frame's draw leaves for the title: no
    // results scene.
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 400;
    StageState.Laps.StageClearCounter = 179;
    Replay.ReplayMode = 2;
    Replay.ReplayOverflow = 0;
    StageFrame();
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(Replay.ReplayOverflow, 1);
    EXPECT_EQ(Replay.PlaybackContinues, 1);
}

TEST_F(StageFrameTest, PlayTimersAndTheHitStop) {
    FrameLoop.SceneFrame = 300;
    StageState.StageCamera.FlashTimer = 8;
    StageState.Laps.LastLapState = 2;
    FrameLoop.HitStopFrames = 2;
    StageFrame();
    EXPECT_EQ(StageState.StageCamera.FlashTimer, 8);
    EXPECT_EQ(StageState.Laps.LastLapState, 2);
    FrameLoop.HitStopFrames = 0;
    StageFrame();
    EXPECT_EQ(StageState.StageCamera.FlashTimer, 7);
    EXPECT_EQ(StageState.Laps.LastLapState, 3);
    StageState.Laps.LastLapState = 1;  // 1 waits for the guardian; only above 1 counts
    StageFrame();
    EXPECT_EQ(StageState.Laps.LastLapState, 1);
    // The editor with the heroine following the mouse runs no play update.
    FrameLoop.SceneId = SceneMapEditor;
    MapEditor.locked = 0;
    StageFrame();
    EXPECT_EQ(StageState.StageCamera.FlashTimer, 6);  // the frame above counted; this one did not
    MapEditor.locked = 1;
    StageFrame();
    EXPECT_EQ(StageState.StageCamera.FlashTimer, 5);
    MapEditor.locked = 0;
}

TEST_F(StageFrameTest, DrawStartCountsTheShakeDownAndF1LeavesForTheTitle) {
    FrameLoop.SceneFrame = 300;
    StageState.StageCamera.ShakeAmplitude = 3;
    StageFrame();
    EXPECT_EQ(StageState.StageCamera.ShakeAmplitude, 2);
    EXPECT_EQ(FrameLoop.SceneId, SceneStage);
    standin::Reset();
    standin::S().keysHeld = {0x3B};
    FrameLoop.HitStopFrames = 4;
    Replay.ReplayOverflow = 0;
    TextHandles.ColorBlack = 0x123;
    StageFrame();
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(FrameLoop.SceneFrame, 0);
    EXPECT_EQ(FrameLoop.HitStopFrames, 0);
    EXPECT_EQ(Replay.ReplayOverflow, 1);
    EXPECT_EQ(Replay.PlaybackContinues, 1);
    EXPECT_EQ(standin::CallsNamed({"StopSoundHandle", "StopSoundFromFile", "PaintBox"}),
              (std::vector<std::string>{"StopSoundHandle(268435522)", "StopSoundFromFile()",
                                        "PaintBox(0,0,640,480,291,1)"}));
}

std::string WithInt32(std::string bytes, std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
    return bytes;
}

TEST_F(StageFrameTest, HostileMapsLoadClampedAndPlay600PassesThroughTheDriver) {
    // A floor and a few of every kind of tile, so the play has something to stand on.
    std::string base(30984, '\0');
    base = WithInt32(WithInt32(base, 0, 40), 4, 40);
    for (int c = 0; c < 40; ++c) base[8 + c + 120 * 30] = 5;
    for (int v : {16, 64, 65, 66, 80, 84, 211, 215})
        base[8 + v / 4 + 120 * 29] = static_cast<char>(v);
    std::string counts = base;
    for (int i = 0; i < 64; ++i) counts[14408 + i] = static_cast<char>(9);
    for (int l = 0; l < 8; ++l) counts[14472 + 8 * l] = static_cast<char>(255);
    std::string far = base;
    for (int k = 0; k < 512; ++k) {
        for (int field : {4, 8, 16, 20, 24, 28}) {
            far = WithInt32(far, 14600 + 32 * k + field, k % 2 ? 2147483647 : -2147483647 - 1);
        }
    }
    const std::string maps[] = {
        WithInt32(base, 0, 121),
        WithInt32(base, 4, -1),
        WithInt32(WithInt32(base, 0, 2147483647), 4, 2147483647),
        counts,
        far,
        base.substr(0, 5000),
        std::string(),
        base + std::string(100, '\x7f'),
    };
    for (const std::string& map : maps) {
        standin::Reset();
        WriteMap(0, map);
        StartStageRun(0, 5, {4, 4, 4, 32, 16, 0, 2, 2, 8, 1}, 600);
        for (int pass = 0; pass < 600; ++pass) StepStageRun();
        EXPECT_EQ(FrameLoop.SceneId, SceneStage) << map.size();
        EXPECT_EQ(FrameLoop.SceneFrame, 601);
        EXPECT_GE(standin::CountOf("WriteLog"), 1) << map.size();
        EXPECT_LE(StageMap.SizeX, 120);
        EXPECT_GE(StageMap.SizeY, 0);
        EndStageRun();
    }
    // A missing map leaves for the title at the stage's first pass, logged.
    standin::Reset();
    std::filesystem::remove(scratch_->File("MapData/00.lhm"));
    StartStageRun(0, 5, {}, 10);
    StepStageRun();
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(standin::CallsOf("WriteLog"),
              std::vector<std::string>{
                  "WriteLog(\"MapData\\00.lhm: the stage map could not be opened\")"});
    EndStageRun();
    EXPECT_EQ(Replay.ReplayMode, 0);
}

}  // namespace
}  // namespace gametest::stage_frame_test
