// Stage start and the stage's frame: the fixed order of the play updates and stage timers.
#include <cstring>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/map_editor.h"
#include "game/stage/radar.h"
#include "game/stage/shots.h"
#include "game/stage/special_tune.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_pools.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_state.h"
#include "game/stage/start_places.h"
#include "system/log.h"

namespace {

constexpr int kStartGauge = 500;
constexpr int kStageParticles = 16;
constexpr int kStageClearFrames = 180;
// The defeat age after which every actor is dismissed on each timer frame.
constexpr int kDefeatDismissAge = 60;
constexpr int kInvocationCost = 1000;
constexpr int kLongPlayFrames = 1080000;
constexpr int kAchievementLongPlay = 18;

// Runs each frame while InvocationFrames is above 0. On the frame it reaches 0 it charges the
// invocation cost. If the gauge would go negative, it is clamped to 0 and the grace frames and
// timer are cleared. Setting -1 stops RunStageTimers calling again.
void EndInvocation() {
    StageState.HeroineSide.InvocationFrames -= 1;
    if (StageState.HeroineSide.InvocationFrames != 0) return;
    StagePools.HeroineRecord.value -= kInvocationCost;
    if (StagePools.HeroineRecord.value < 0) {
        StagePools.HeroineRecord.value = 0;
        StageState.HeroineSide.GraceFrames = 0;
        StagePools.HeroineRecord.timer = 0;
    }
    StageState.HeroineSide.InvocationFrames = -1;
    EndInvocationTune();
    // Only stage index 1 starts event (1, 4) when an invocation ends.
    if (FrameLoop.StageIndex == 1) StartEvent(1, 4);
}

// Heroine and companion move first so shots, bases and actors react to their new positions. Radar
// blips are collected only on odd scene frames.
void RunPlayUpdates() {
    UpdateHeroine(&StagePools.HeroineRecord);
    UpdateCompanion(&StagePools.CompanionRecord);
    UpdateShots();
    UpdateBaseDirector();
    UpdateActors();
    UpdateItems();
    UpdateEffects();
    TickEmotes();
    UpdateStageStatistics();
    TickAchievementNotice();
    UpdateEvent();
    if (FrameLoop.SceneFrame % 2 != 0) CollectRadarBlips();
}

void RunStageTimers() {
    if (StageState.StageCamera.FlashTimer > 0) StageState.StageCamera.FlashTimer -= 1;
    if (StageState.HeroineSide.InvocationFrames > 0) EndInvocation();
    if (StagePools.HeroineRecord.state == HeroineDefeat &&
        StagePools.HeroineRecord.age >= kDefeatDismissAge) {
        DismissAllActors();
    }
    // States 0 and 1 hold still; once past 1 the state counts up every frame.
    if (StageState.Laps.LastLapState > 1) StageState.Laps.LastLapState += 1;
    // 0 means not cleared. Once set positive elsewhere, the counter rises every frame and passes
    // 180 exactly once. That frame ends replay playback in mode 2, or switches to the results
    // scene otherwise.
    if (StageState.Laps.StageClearCounter > 0) {
        StageState.Laps.StageClearCounter += 1;
        if (StageState.Laps.StageClearCounter == kStageClearFrames) {
            if (Replay.ReplayMode == 2) {
                Replay.PlaybackContinues = 0;
            } else {
                FrameLoop.SceneId = SceneResults;
                Results.ResultsTimer = 0;
            }
        }
    }
    // Checked on every timer frame, so the unlock call repeats on each frame once the total
    // reaches the threshold.
    if (SettingsAndProgress.ProgressData.playTimeFrames >= kLongPlayFrames)
        UnlockAchievement(kAchievementLongPlay);
}

// Ties the table to the stage count, so the kStageCount bound in StartStage also bounds
// kStartPlaces.
static_assert(kStartPlaceCount == kStageCount);

}  // namespace

void StartStage() {
    // Reset comes first so the start places and gauge written next are not wiped. An unknown stage
    // keeps the reset positions.
    ResetListedFields(StagePools);

    const bool knownStage = FrameLoop.StageIndex >= 0 && FrameLoop.StageIndex < kStageCount;
    if (knownStage) {
        const StartPlace& place = kStartPlaces[FrameLoop.StageIndex];
        StagePools.HeroineRecord.x = place.heroineX;
        StagePools.HeroineRecord.y = place.heroineY;
        StagePools.HeroineRecord.facing = place.heroineFacing;
        StagePools.CompanionRecord.x = place.companionX;
        StagePools.CompanionRecord.y = place.companionY;
    }
    // Set for every stage index, known or not.
    StagePools.HeroineRecord.value = kStartGauge;
    StagePools.CompanionRecord.state = 1;
    StagePools.CompanionRecord.owner = 1;

    // Every stage field by its list: a field carried over from the last stage once broke the
    // replays of the next.
    ResetStageBlocks();
    FrameLoop.HitStopFrames = 0;

    ResetStageRunState();
    ResetAchievementNotice();

    // i % 4 gives kinds 0 to 3, four particles each.
    for (int i = 0; i < kStageParticles; ++i) SpawnBackgroundParticleB(i % 4, i);

    bool mapLoaded = false;
    if (knownStage) {
        mapLoaded = LoadStageMap(FrameLoop.StageIndex);
    } else {
        // Clears the block so no earlier stage's map survives.
        StageMap = StageMapBlock{};
        WriteLogFormat("stage %d has no map", FrameLoop.StageIndex);
    }
    // The editor edits an empty map; play on one would clear itself at once, so it leaves.
    if (!mapLoaded && FrameLoop.SceneId != SceneMapEditor)
        StageState.StageRun.StageLeaveRequested = 1;
    // Runs even when a leave is requested, on whatever map block is present.
    SpawnActorsFromMap();
    InitStageEvents();
}

void StageFrame() {
    // Scene frame 1 is the stage's first frame. The editor jumps straight to kIntroFrames, so it
    // skips the intro and its music.
    if (FrameLoop.SceneFrame == 1) {
        StartStage();
        if (FrameLoop.SceneId == SceneMapEditor) FrameLoop.SceneFrame = kIntroFrames;
    }
    if (FrameLoop.SceneFrame < kIntroFrames) {
        UpdateHeroine(&StagePools.HeroineRecord);
        UpdateCompanion(&StagePools.CompanionRecord);
        UpdateEffects();
        // The flag keeps the music from starting twice if frame kIntroMusicFrame comes around
        // again.
        if (FrameLoop.SceneFrame == kIntroMusicFrame &&
            StageState.StageRun.IntroMusicStarted == 0) {
            PlaySoundHandle(Assets.BgmHandle, 1, 1);
            StageState.StageRun.IntroMusicStarted = 1;
        }
    } else {
        const bool editorFollowing = FrameLoop.SceneId == SceneMapEditor && MapEditor.locked == 0;
        // Hit stop, or an unlocked editor, freezes play and timers. DrawStage still runs every
        // frame.
        if (FrameLoop.HitStopFrames == 0 && !editorFollowing) {
            RunPlayUpdates();
            RunStageTimers();
        }
    }
    DrawStage();
}
