// The stage's draw: the start of every frame (blend, shake count-down, camera, leaving the
// stage). The layers come with the stage drawing's issue.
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
    HitStopFrames = 0;
    SceneId = SceneTitle;
    SceneFrame = 0;
    PlaybackContinues = 1;
    ReplayOverflow = 1;
    StageLeaveRequested = 0;
    StopSoundHandle(BgmHandle);
    StopSoundFromFile();
    LoadAssets(1);
    EventState.freeze = 0;
    EventState.active = 0;
    TransitionCaptureRequest = 1;
    PaintBox(0, 0, 640, 480, ColorBlack, 1);
    if (ReplayMode == 2) EndReplay(&ReplayMode);
}

}  // namespace

void DrawStage() {
    ChangeBlendMode(0, 255);
    if (ShakeAmplitude > 0) ShakeAmplitude -= 1;
    const int shake = ScreenShakeOffset();
    UpdateCamera();
    if (IsKeyDown(kKeyF1) || PlaybackContinues == 0 || StageLeaveRequested != 0) {
        LeaveStage();
        return;
    }
    // FIXME: the stage drawing's issue (issue 30) draws the layers here with the shake offset.
    (void)shake;
    // Last of the overlays.
    DrawAchievementNotice();
}
