// The stage's draw, once a frame after the updates: the frame start (blend, shake count-down,
// camera, leaving the stage) and then every layer from the background to the interface.
#include "game/stage/stage_draw.h"

#include "game/assets.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/replay.h"
#include "game/stage/camera.h"
#include "game/stage/event_engine.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_start.h"

namespace {

constexpr int kKeyF1 = 0x3B;

// F1, the end of a playback, or a stage that cannot be played: back to the title.
void LeaveStage() {
    FrameLoop.HitStopFrames = 0;
    FrameLoop.SceneId = SceneTitle;
    FrameLoop.SceneFrame = 0;
    Replay.PlaybackContinues = 1;
    Replay.ReplayOverflow = 1;
    StageState.StageRun.StageLeaveRequested = 0;
    StopSoundHandle(Assets.BgmHandle);
    StopSoundFromFile();
    LoadAssets(1);
    StageState.Events.EventState.freeze = 0;
    StageState.Events.EventState.active = 0;
    FrameLoop.TransitionCaptureRequest = 1;
    stagedraw::Box(0, 0, 640, 480, TextHandles.ColorBlack, 1, 0);
    if (Replay.ReplayMode == 2) EndReplay(&Replay.ReplayMode);
}

}  // namespace

void DrawStage() {
    stagedraw::Blend(0, 255);
    if (StageState.StageCamera.ShakeAmplitude > 0) StageState.StageCamera.ShakeAmplitude -= 1;
    const int o = ScreenShakeOffset();
    UpdateCamera();
    if (IsKeyDown(kKeyF1) || Replay.PlaybackContinues == 0 ||
        StageState.StageRun.StageLeaveRequested != 0) {
        LeaveStage();
        return;
    }
    DrawStageBackground(o);
    DrawBackgroundParticles();
    DrawStageMap(0, -o);
    DrawLiveBases(o);
    DrawCompanionBackdrop(o);
    DrawFieldDarkening();
    DrawEmotes(o);
    DrawItems(o);
    DrawActors(o);
    DrawHeroine(o);
    DrawCompanion(o);
    DrawShots(o);
    DrawEffects(1, o);
    DrawEffects(2, o);
    DrawActionOverlays(o);
    DrawInterface(o);
}
