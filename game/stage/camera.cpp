// Camera, screen shake, world draw wrappers and numbers.
#include "game/stage/camera.h"

#include <cmath>
#include <numbers>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/bases.h"
#include "game/stage/companion.h"
#include "game/stage/heroine.h"
#include "game/stage/map_editor.h"
#include "game/stage/stage_map.h"

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// The screen is 20 by 15 tiles of 32 pixels, 640 by 480, the same width and height the parallax
// draw maps the background into.
constexpr int kScreenTilesX = 20;
constexpr int kScreenTilesY = 15;
constexpr int kTile = 32;
// Larger values are drawn as this nine-digit value.
constexpr std::uint32_t kLargestNumber = 999999999;
constexpr int kFirstLetterGlyph = 26;
constexpr std::uint32_t kLastLetterValue = 51;

// How each number style draws a digit.
enum class Placement { TopLeft, Centred };
// `step` is how many pixels each following digit is drawn to the left of the one before, so x is
// the right end of the number.
struct NumberStyle {
    bool smallSheet;
    Placement placement;
    double scale;  // centred styles; style 3 pulses instead
    int step;
};
// Indexed by DrawNumber's `style`, 0 to 6.
constexpr NumberStyle kNumberStyles[7] = {
    {false, Placement::TopLeft, 1.0, 16},  {true, Placement::TopLeft, 1.0, 9},
    {false, Placement::Centred, 0.75, 11}, {false, Placement::Centred, 1.2, 12},
    {false, Placement::TopLeft, 1.0, 12},  {false, Placement::Centred, 0.5, 8},
    {false, Placement::Centred, 1.0, 16},
};
// Its scale comes from the scene frame in DrawDigitGlyph, not from the table.
constexpr int kPulsingStyle = 3;
constexpr int kLetterStyle = 4;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

// A negative coordinate becomes 0, then one past the largest becomes the largest: a map
// smaller than the screen has a negative largest, so the camera goes negative.
void ClampTarget() {
    // The largest camera position is the map's size past one screen, in pixels: a map 30 tiles
    // wide gives (30 - 20) x 32 = 320.
    const int largestX = (StageMap.SizeX - kScreenTilesX) * kTile;
    const int largestY = (StageMap.SizeY - kScreenTilesY) * kTile;
    if (StageState.StageCamera.CameraTargetX < 0) StageState.StageCamera.CameraTargetX = 0;
    if (StageState.StageCamera.CameraTargetX > largestX)
        StageState.StageCamera.CameraTargetX = static_cast<float>(largestX);
    if (StageState.StageCamera.CameraTargetY < 0) StageState.StageCamera.CameraTargetY = 0;
    if (StageState.StageCamera.CameraTargetY > largestY)
        StageState.StageCamera.CameraTargetY = static_cast<float>(largestY);
}

// Each frame the camera covers 1/divisor of the gap, at least 0.25 pixels. A gap of 100 with
// divisor 16 moves 6.25; a gap of 2 moves 0.25 rather than 0.125. Once the gap is below snapBelow
// the camera lands on the target.
void EaseAxis(float& camera, float target, float divisor, float snapBelow) {
    if (camera != target) {
        float d = (target - camera) / divisor;
        if (d > 0 && d < 0.25f) d = 0.25f;
        if (d < 0 && d > -0.25f) d = -0.25f;
        camera += d;
    }
    if (std::fabs(target - camera) < snapBelow) camera = target;
}

// Heroine focus: false when the camera has jumped and the frame is done.
bool FollowHeroine(int lookAhead, float* divisor) {
    // On defeat the target stays where it is. In the unlocked map editor the target follows the
    // heroine only while the pointer is outside; otherwise the old target eases in at divisor 4.
    const ActorRecord& h = StagePools.HeroineRecord;
    *divisor = 16;
    if (h.state == HeroineDefeat) return true;
    if (FrameLoop.SceneId == SceneMapEditor && MapEditor.locked == 0) {
        if (MapEditor.pointerOutside != 0) {
            StageState.StageCamera.CameraTargetX = h.x - 250;
            StageState.StageCamera.CameraTargetY = h.y - 280;
        } else {
            *divisor = 4;
        }
        return true;
    }
    // The camera leads by 64 pixels on the side the heroine faces.
    const int facing = h.facing == 0 ? 64 : -64;
    StageState.StageCamera.CameraTargetX = h.x + facing - 250 - lookAhead;
    StageState.StageCamera.CameraTargetY = h.y - 280;
    // On the stage's first two frames the camera jumps straight to the clamped target. The false
    // return makes UpdateCamera skip easing for that frame.
    if (FrameLoop.SceneId == SceneStage &&
        (FrameLoop.SceneFrame == 0 || FrameLoop.SceneFrame == 1)) {
        ClampTarget();
        StageState.StageCamera.CameraX = StageState.StageCamera.CameraTargetX;
        StageState.StageCamera.CameraY = StageState.StageCamera.CameraTargetY;
        return false;
    }
    return true;
}

int Truncated(float v) {
    return TruncToInt32(v);
}

int DrawDigitGlyph(const NumberStyle& style, int styleIndex, float x, float y, int glyph,
                   int world) {
    if (style.placement == Placement::TopLeft) return DrawGraphAt(x, y, glyph, 1, world);
    double scale = style.scale;
    // The phase advances 8 of 256 per frame, so the pulse repeats every 32 frames. The scale
    // swings between 1.0 and 1.4. The filter mode is set to 0 here, after DrawNumber set it to 1.
    if (styleIndex == kPulsingStyle) {
        ChangeFilterMode(0);
        const unsigned phase = (8u * static_cast<unsigned>(FrameLoop.SceneFrame)) % 256u;
        scale = 1.2 - 0.2 * std::sin(2 * std::numbers::pi * phase / 256);
    }
    return DrawRotatedGraphAt(x, y, scale, 0.0, glyph, 1, 0, world);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void UpdateCamera() {
    // For the scene's first 140 frames, and once the clear counter passes 40, every mode aims 70
    // pixels further left.
    const int lookAhead =
        FrameLoop.SceneFrame < 140 || StageState.Laps.StageClearCounter > 40 ? 70 : 0;
    float divisor = 16;
    // Modes 1 to 3 aim at the heroine without lead, the companion, or the heroine's linked base,
    // each easing faster than mode 0. Any other mode keeps the old target at divisor 16.
    switch (StageState.StageCamera.CameraFocusMode) {
        case 0:
            if (!FollowHeroine(lookAhead, &divisor)) return;
            break;
        case 1:
            StageState.StageCamera.CameraTargetX = StagePools.HeroineRecord.x - 250 - lookAhead;
            StageState.StageCamera.CameraTargetY = StagePools.HeroineRecord.y - 240;
            divisor = 12;
            break;
        case 2:
            StageState.StageCamera.CameraTargetX = StagePools.CompanionRecord.x - 250 - lookAhead;
            StageState.StageCamera.CameraTargetY = StagePools.CompanionRecord.y - 240;
            divisor = 8;
            break;
        case 3:
            // A link outside the table leaves the target where it was.
            if (StagePools.HeroineRecord.baseLink < kLiveBaseCount) {
                const LiveBase& base = StagePools.LiveBases[StagePools.HeroineRecord.baseLink];
                StageState.StageCamera.CameraTargetX = base.x - 250 - lookAhead;
                StageState.StageCamera.CameraTargetY = base.y - 240;
            }
            divisor = 8;
            break;
        default:
            break;
    }
    ClampTarget();
    // The unlocked editor snaps within a whole pixel, so easing at divisor 4 settles sooner.
    const float snapBelow =
        FrameLoop.SceneId == SceneMapEditor && MapEditor.locked == 0 ? 1.0f : 0.25f;
    EaseAxis(StageState.StageCamera.CameraX, StageState.StageCamera.CameraTargetX, divisor,
             snapBelow);
    EaseAxis(StageState.StageCamera.CameraY, StageState.StageCamera.CameraTargetY, divisor,
             snapBelow);
}

int ScreenShakeOffset() {
    const int a = StageState.StageCamera.ShakeAmplitude;
    if (a <= 0) return 0;
    // Half-rate presentation flips every second frame, so each presented frame moves.
    const int sign =
        SettingsAndProgress.ScreenSettings.halfRate == 0 ? 1 - 2 * (a % 2) : 1 - 2 * ((a / 2) % 2);
    return static_cast<int>(sign * a * 0.5);
}

// World coordinates (world 1) are shifted by the camera; any other value draws at screen
// coordinates.
int DrawGraphAt(float x, float y, int graphHandle, int transparent, int world) {
    if (world == 1)
        return PutGraphFloat(x - StageState.StageCamera.CameraX, y - StageState.StageCamera.CameraY,
                             graphHandle, transparent);
    return PutGraphFloat(x, y, graphHandle, transparent);
}

int DrawParallaxGraph(float x, float y, int graphHandle, int transparent, int parallax) {
    if (parallax != 1) return PutGraphFloat(x, y, graphHandle, transparent);
    // The size is always the stage background's, whatever graphHandle is drawn.
    int width = 0;
    int height = 0;
    QueryGraphSize(Assets.StageBackground, &width, &height);
    // A map exactly one screen wide (or tall) has no scrolling range: that axis stays at 0.
    const int rangeX = (StageMap.SizeX - kScreenTilesX) * kTile;
    const int rangeY = (StageMap.SizeY - kScreenTilesY) * kTile;
    // The camera's place in the scrolling range is mapped onto the background's spare size. With a
    // background 960 wide, a range of 320 and the camera at 160, px = (640 - 960) x 160 / 320 =
    // -160.
    const float px =
        rangeX == 0 ? 0.0f : (640 - width) * (StageState.StageCamera.CameraX + x) / rangeX;
    const float py =
        rangeY == 0 ? 0.0f : (480 - height) * (StageState.StageCamera.CameraY + y) / rangeY;
    return PutGraphFloat(px, py, graphHandle, transparent);
}

int DrawRotatedGraphAt(float x, float y, double scale, double angle, int graphHandle,
                       int transparent, int mirror, int world) {
    if (world == 1) {
        x -= StageState.StageCamera.CameraX;
        y -= StageState.StageCamera.CameraY;
    }
    return PutGraphRotated(Truncated(x), Truncated(y), scale, angle, graphHandle, transparent,
                           mirror);
}

int DrawBoxAt(int x1, int y1, int x2, int y2, unsigned int color, int fill, int world) {
    if (world == 1) {
        // The integer corners are shifted by the float camera and then truncated toward zero.
        x1 = Truncated(x1 - StageState.StageCamera.CameraX);
        y1 = Truncated(y1 - StageState.StageCamera.CameraY);
        x2 = Truncated(x2 - StageState.StageCamera.CameraX);
        y2 = Truncated(y2 - StageState.StageCamera.CameraY);
    }
    return PaintBox(x1, y1, x2, y2, color, fill);
}

int DrawCircleAt(int x, int y, int radius, unsigned int color, int fill, int world) {
    if (world == 1) {
        x = Truncated(x - StageState.StageCamera.CameraX);
        y = Truncated(y - StageState.StageCamera.CameraY);
    }
    return PaintCircle(x, y, radius, color, fill);
}

int DrawPrimitiveAt(float x, float y, double percent, int graphHandle, int world) {
    if (world == 1) {
        x -= StageState.StageCamera.CameraX;
        y -= StageState.StageCamera.CameraY;
    }
    return PutGraphPieGauge(Truncated(x), Truncated(y), percent, graphHandle);
}

void DrawNumber(float x, float y, std::uint32_t value, int pad, int style, int world) {
    if (style < 0 || style > 6) return;
    const NumberStyle& rule = kNumberStyles[style];
    if (value > kLargestNumber) value = kLargestNumber;
    int digits = 1;
    for (std::uint32_t rest = value / 10; rest != 0; rest /= 10) ++digits;
    // Padding makes at least pad + 1 digits: value 7 with pad 2 draws 007. A pad below 1 adds
    // none.
    if (pad >= 1 && pad + 1 > digits) digits = pad + 1;
    ChangeFilterMode(1);
    if (style == kLetterStyle) {
        // One glyph from the letters; values come from save and replay files, and past 51 the
        // frame would lie beyond the sheet's 78 glyphs.
        if (value <= kLastLetterValue) {
            DrawGraphAt(x, y, TextHandles.GlyphSheetLarge[kFirstLetterGlyph + value], 1, world);
        }
    } else {
        // Digits are drawn from the rightmost at x, moving left by `step`. Once the value runs out
        // the remaining digits draw as zeros, and a value of 0 draws one 0.
        const int* sheet =
            rule.smallSheet ? TextHandles.GlyphSheetSmall : TextHandles.GlyphSheetLarge;
        int offset = 0;
        for (int i = 0; i < digits; ++i) {
            DrawDigitGlyph(rule, style, x + offset, y, sheet[value % 10], world);
            offset -= rule.step;
            value /= 10;
        }
    }
    // Every style leaves filter mode 0 behind.
    ChangeFilterMode(0);
}
