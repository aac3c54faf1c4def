// The fixture of the heroine's, the companion's and the shots' tests: the stage scene in play,
// a 40 by 40 map with a floor along row 30, the heroine standing on it, the companion idle
// above her, and input fed through the hold counters as the frame loop samples it.
#pragma once

#include "game/game_state.h"
#include "game/input_word.h"
#include "tests/game/stage_fixture.h"

namespace gametest {

// Input bits as the word carries them (buttons by the default bindings).
constexpr int kDown = 1;
constexpr int kLeft = 2;
constexpr int kRight = 4;
constexpr int kUp = 8;
constexpr int kB0 = 16;
constexpr int kB1 = 32;
constexpr int kB2 = 64;

constexpr int kFloorRow = 30;
// Standing on the floor: the 54-high box ends at the floor's top edge (row 30 starts at 960).
constexpr float kStandY = 933.0f;

class PlayerTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        FrameLoop.SceneId = SceneStage;
        // 300 mod 12 is 0, so the gauge does not drain unless a test moves it
        FrameLoop.SceneFrame = 300;
        FrameLoop.StageIndex = 2;
        StageMap.SizeX = 40;
        StageMap.SizeY = 40;
        for (int column = 0; column < 40; ++column) SetTile(column, kFloorRow, 1);
        StageState.HeroineSide.CarryMode = StageState.HeroineSide.InvocationFrames =
            StageState.HeroineSide.GraceFrames = StageState.HeroineSide.JumpHoldFrames =
                StageState.HeroineSide.HeroineShotCount = 0;
        StageState.HeroineSide.BaseFelledFlag = 0;
        StageState.StageCamera.CameraFocusMode = 0;
        StageState.Laps.StageClearCounter = 0;
        FrameLoop.HitStopFrames = FrameLoop.SlowDownFrames = 0;
        StageState.ActorSide.FieldCreatureLive = 0;
        SpecialTune.SpecialMusicHandle = -1;
        PlaceHeroine(400.0f, kStandY);
        StagePools.HeroineRecord.value = 500;
        StagePools.CompanionRecord.state = 1;
        StagePools.CompanionRecord.owner = 1;
        StagePools.CompanionRecord.x = 400.0f;
        StagePools.CompanionRecord.y = kStandY - 72.0f;
    }

    static void PlaceHeroine(float x, float y) {
        ActorRecord& h = StagePools.HeroineRecord;
        h.x = x;
        h.y = y;
        for (int i = 0; i < 8; ++i) {
            h.trailX[i] = static_cast<std::int16_t>(x);
            h.trailY[i] = static_cast<std::int16_t>(y);
        }
    }

    // The hold counters of one pass with the bits of `mask` held, as SampleInput counts them.
    static void Hold(int mask) {
        auto count = [mask](int* counter, int bit) {
            counter[0] = (mask & bit) ? counter[0] + 1 : 0;
        };
        count(Input.HoldDown, kDown);
        count(Input.HoldUp, kUp);
        count(Input.HoldLeft, kLeft);
        count(Input.HoldRight, kRight);
        count(Input.HoldButton[0], kB0);
        count(Input.HoldButton[1], kB1);
        count(Input.HoldButton[2], kB2);
    }

    // One heroine frame with `mask` held.
    static void Step(int mask) {
        Hold(mask);
        UpdateHeroine(&StagePools.HeroineRecord);
    }
    static void Steps(int mask, int frames) {
        for (int i = 0; i < frames; ++i) Step(mask);
    }

    static int LiveShots(int kind) {
        int live = 0;
        for (const ActorRecord& s : StagePools.ShotPool) live += s.state != 0 && s.kind == kind;
        return live;
    }
    static void FillShots(int free) {
        for (int i = 0; i < kShotCount; ++i) {
            StagePools.ShotPool[i] = ActorRecord{};
            StagePools.ShotPool[i].state = i < kShotCount - free ? 1 : 0;
            StagePools.ShotPool[i].kind = 9;
            StagePools.ShotPool[i].age = 0;
        }
    }
};

}  // namespace gametest
