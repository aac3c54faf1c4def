// Opening logo, failed-stage and ending scenes: short scenes that run on SceneFrame alone.
#include "game/assets.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/scene_handlers.h"

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Decide is ignored for the first 21 frames; from then until the fade-out begins, a press jumps
// straight to the fade-out.
constexpr int kLogoSkipFirst = 21;
constexpr int kLogoFadeOut = 350;
constexpr int kLogoEnd = 450;

constexpr int kFailedFadeStart = 10;
// The failed picture fades over frames 10 to 69 with alpha (70 - f) * 255 / 60, for example 255 at
// frame 10 and 4 at frame 69.
constexpr int kFailedFadeEnd = 70;
constexpr int kFailedEnd = 100;

constexpr int kEndingLength = 4000;
constexpr int kEndingWhiteOpen = 60;
constexpr int kEndingFade = 16;
constexpr int kCreditsFrom = 951;
constexpr int kCreditLines = 12;
constexpr int kCreditFirstStart = 966;
constexpr int kCreditSpacing = 240;
constexpr int kEndingWhiteCloseFrom = 3880;

// The three pictures of the ending: frame of xx2, first and last frame shown (-1: to the end).
struct EndingPicture {
    int frame;
    int first;
    int last;
};
constexpr EndingPicture kEndingPictures[] = {{0, 151, 499}, {1, 501, 949}, {2, 951, -1}};

// ---------------------------------------------------------------------------------------------
// Internal helpers

void FillScreen(unsigned int color) {
    PaintBox(0, 0, kScreenWidth, kScreenHeight, color, 1);
}

void FillScreenAtAlpha(unsigned int color, int alpha) {
    // Blend mode 1 with the given alpha, then back to 0 at 255 so that later draws are opaque
    // again.
    ChangeBlendMode(1, alpha);
    FillScreen(color);
    ChangeBlendMode(0, 255);
}

// A centred, unscaled, unturned draw of a sheet frame.
void PutCentred(int x, int y, int graph) {
    PutGraphRotated(x, y, 1.0, 0.0, graph, 1, 0);
}

void PutCentredAtAlpha(int x, int y, int graph, int alpha) {
    ChangeBlendMode(1, alpha);
    PutCentred(x, y, graph);
    ChangeBlendMode(0, 255);
}

void SwitchToTitle() {
    FrameLoop.SceneId = SceneTitle;
    FrameLoop.SceneFrame = 0;
    FrameLoop.TransitionCaptureRequest = 1;
}

bool DecidePressed() {
    // Only a hold count of exactly 1 counts, so keeping decide held never acts twice.
    return Input.HoldButton[0][0] == 1;
}

void DrawEndingPictures(int f) {
    for (const EndingPicture& picture : kEndingPictures) {
        if (f < picture.first || (picture.last != -1 && f > picture.last)) continue;
        const int graph = Assets.AssetGraphs[AssetXx2][picture.frame];
        // The picture fades in over its first 15 frames; at 151 the first picture has alpha 0, and
        // at 165 it has 223.
        if (f < picture.first + kEndingFade - 1) {
            PutCentredAtAlpha(320, 200, graph, (f - picture.first) * 255 / kEndingFade);
        } else if (picture.last != -1 && f > picture.last - kEndingFade) {
            // The picture fades out over its last 15 frames; at frame 499 the first picture
            // reaches alpha 0.
            PutCentredAtAlpha(320, 200, graph, (picture.last - f) * 255 / kEndingFade);
        } else {
            PutCentred(320, 200, graph);
        }
    }
}

void DrawCredits(int f) {
    if (f < kCreditsFrom) return;
    for (int k = 0; k < kCreditLines; ++k) {
        const int s = kCreditFirstStart + kCreditSpacing * k;
        if (f > s + kCreditSpacing) continue;
        const int graph = Assets.AssetGraphs[AssetXx3][k];
        // Example: 4 frames before the start, x is 16 + 220 = 236 and alpha is 12 * 255 / 16 =
        // 191.
        if (f < s) {
            // Slides in from the right; the blend call clamps the alpha, so the line shows from
            // 16 frames before its start.
            PutCentredAtAlpha((s - f) * (s - f) + 220, 450, graph, (f - s + 16) * 255 / 16);
        } else if (f < s + kCreditSpacing - kEndingFade) {
            PutCentred(220, 450, graph);
        } else {
            // The line fades out over its last 16 frames, from 255 at s + 224 to 0 at s + 240.
            PutCentredAtAlpha(220, 450, graph, (s + kCreditSpacing - f) * 255 / 16);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void OpeningLogoFrame() {
    // The end is checked before f is read, so the switch happens in a frame that is still drawn.
    if (FrameLoop.SceneFrame == kLogoEnd) {
        SwitchToTitle();
    } else if (FrameLoop.SceneFrame >= kLogoSkipFirst && FrameLoop.SceneFrame < kLogoFadeOut &&
               DecidePressed()) {
        // At frame 350 the fade-out formula gives 1655 - 1400 = 255, so the skip starts from a
        // fully shown logo.
        FrameLoop.SceneFrame = kLogoFadeOut;
    }
    const int f = FrameLoop.SceneFrame;
    FillScreen(TextHandles.ColorBlack);
    // The logo fades in from frame 5 until about frame 69, and fades out to 0 by frame 414; values
    // outside 0 to 255 are handed to the blend call as they are.
    const int alpha = f < kLogoFadeOut ? 4 * f - 20 : 1655 - 4 * f;
    ChangeBlendMode(1, alpha);
    PutCentred(320, 260, Assets.AssetGraphs[AssetCLogo2][0]);
    PutCentred(320, 225, Assets.AssetGraphs[AssetCLogo][0]);
    ChangeBlendMode(0, 255);
}

void StageFailedFrame() {
    const int f = FrameLoop.SceneFrame;
    FillScreen(TextHandles.ColorBlack);
    if (f < 2) {
        // The scene waits on its picture until a fresh press.
        FrameLoop.SceneFrame = 0;
        PutGraph(0, 0, Assets.AssetGraphs[AssetEd][0], 1);
        // A press moves to frame 10, where the fade starts.
        if (DecidePressed()) FrameLoop.SceneFrame = kFailedFadeStart;
    }
    // From frame 70 to 99 only black is shown; at frame 100 the scene returns to the title.
    if (f == kFailedEnd) {
        SwitchToTitle();
        LoadAssets(1);
        return;
    }
    if (f >= kFailedFadeStart && f < kFailedFadeEnd) {
        ChangeBlendMode(1, (kFailedFadeEnd - f) * 255 / 60);
        PutGraph(0, 0, Assets.AssetGraphs[AssetEd][0], 1);
        ChangeBlendMode(0, 255);
    }
}

void EndingFrame() {
    FillScreen(TextHandles.ColorBlack);
    if (FrameLoop.SceneFrame == 1) PlaySoundHandle(Assets.BgmHandle, 1, 1);
    // Decide held runs the roll four times as fast: the frame loop adds the fourth.
    if (Input.HoldButton[0][0] > 0) FrameLoop.SceneFrame += 3;
    // A held decide adds 3 each frame, so the frame count can jump past 4000; that is why the test
    // is >= and not ==.
    if (FrameLoop.SceneFrame >= kEndingLength) {
        SwitchToTitle();
        LoadAssets(1);
        return;
    }
    const int f = FrameLoop.SceneFrame;
    PutGraph(0, 0, Assets.AssetGraphs[AssetXx][0], 1);
    if (f < kEndingWhiteOpen)
        FillScreenAtAlpha(TextHandles.ColorWhite, (kEndingWhiteOpen - f) * 255 / 60);
    DrawEndingPictures(f);
    DrawCredits(f);
    // The closing white grows from frame 3881; at frame 3999, the last frame drawn, it is 119 *
    // 255 / 120 = 252.
    if (f > kEndingWhiteCloseFrom)
        FillScreenAtAlpha(TextHandles.ColorWhite, (f - kEndingWhiteCloseFrom) * 255 / 120);
}
