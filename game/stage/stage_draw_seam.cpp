// The seam of the stage's drawing: sheets by row and frame through one checked accessor, the
// draw state the stage sets, and the trace a test hangs on it.
#include <cmath>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/stage/camera.h"
#include "game/stage/stage_draw.h"

namespace stagedraw {

namespace {

// Wraps each library draw call. A sheet call checks its row and frame, resolves the handle,
// records a trace row when a test has set Trace, then calls the library. Blend, Bright, Filter and
// Region mirror the state they set into one shared SeamState, so each trace row carries the blend,
// strength, tint, filter and clip in force at that draw. ResetState restores that mirror only. A
// sheet call with an out-of-range row or frame returns before recording, so it leaves no trace and
// draws nothing.
constexpr double kRadiansPerStep = 0.0245436875;

// Defaults are blend 0 at 255, tint 0xFFFFFF, filter 0 and region 0,0 to 640,480; ResetState
// restores them.
struct SeamState {
    int blend = 0;
    int strength = 255;
    std::uint32_t bright = 0xFFFFFF;
    int filter = 0;
    int region[4] = {0, 0, 640, 480};
};
SeamState g_state;

// Does nothing without a trace. Row and frame are narrowed to int, and a to d hold call-specific
// extras such as a box's far corner, colour and fill or a number's value, pad and style.
void Record(DrawCall call, long long row, long long frame, float x, float y, double scale,
            double angle, int mirror, int world, int a = 0, int b = 0, int c = 0, int d = 0) {
    if (Trace == nullptr) return;
    DrawTraceRow r{};
    r.call = call;
    r.row = static_cast<int>(row);
    r.frame = static_cast<int>(frame);
    r.x = x;
    r.y = y;
    r.scale = scale;
    r.angle = angle;
    r.mirror = mirror;
    r.world = world;
    r.blend = g_state.blend;
    r.strength = g_state.strength;
    r.bright = g_state.bright;
    r.filter = g_state.filter;
    for (int i = 0; i < 4; ++i) r.region[i] = g_state.region[i];
    r.a = a;
    r.b = b;
    r.c = c;
    r.d = d;
    Trace->push_back(r);
}

}  // namespace

std::vector<DrawTraceRow>* Trace = nullptr;

// Negative frames are always out. The large glyph row takes frames below kGlyphSheetLargeCount,
// the background row only frame 0, and any other row must be within 0 to kAssetRowCount - 1 with
// frame below kAssetFramesPerRow.
bool SheetInRange(long long row, long long frame) {
    if (frame < 0) return false;
    if (row == kSheetGlyphLarge) return frame < kGlyphSheetLargeCount;
    if (row == kSheetBackground) return frame == 0;
    return row >= 0 && row < kAssetRowCount && frame < kAssetFramesPerRow;
}

// Returns -1 when out of range; the sheet calls here check first, so they never pass -1 on.
int SheetHandle(long long row, long long frame) {
    if (!SheetInRange(row, frame)) return -1;
    if (row == kSheetGlyphLarge) return TextHandles.GlyphSheetLarge[frame];
    if (row == kSheetBackground) return Assets.StageBackground;
    return Assets.AssetGraphs[row][frame];
}

void ResetState() {
    g_state = SeamState{};
}

int Blend(int mode, int parameter) {
    g_state.blend = mode;
    g_state.strength = parameter;
    return ChangeBlendMode(mode, parameter);
}

void Bright(int red, int green, int blue) {
    // Packs each channel's low 8 bits as 0xRRGGBB, e.g. (255, 64, 64) gives 0xFF4040. The library
    // receives the values unmasked.
    g_state.bright = (static_cast<std::uint32_t>(red & 0xFF) << 16) |
                     (static_cast<std::uint32_t>(green & 0xFF) << 8) |
                     static_cast<std::uint32_t>(blue & 0xFF);
    ChangeBrightColor(red, green, blue);
}

void Filter(int mode) {
    g_state.filter = mode;
    ChangeFilterMode(mode);
}

void Region(int x1, int y1, int x2, int y2) {
    const int corners[4] = {x1, y1, x2, y2};
    for (int i = 0; i < 4; ++i) g_state.region[i] = corners[i];
    ChangeDrawRegion(x1, y1, x2, y2);
}

void Sprite(long long row, long long frame, float x, float y, double scale, double angle,
            int mirror, int world) {
    if (!SheetInRange(row, frame)) return;
    const int handle = SheetHandle(row, frame);
    Record(DrawCall::Sprite, row, frame, x, y, scale, angle, mirror, world);
    DrawRotatedGraphAt(x, y, scale, angle, handle, 1, mirror, world);
}

void Graph(long long row, long long frame, float x, float y, int world) {
    if (!SheetInRange(row, frame)) return;
    const int handle = SheetHandle(row, frame);
    Record(DrawCall::Graph, row, frame, x, y, 1.0, 0.0, 0, world);
    DrawGraphAt(x, y, handle, 1, world);
}

void PutGraphAt(long long row, long long frame, int x, int y) {
    if (!SheetInRange(row, frame)) return;
    const int handle = SheetHandle(row, frame);
    Record(DrawCall::PutGraph, row, frame, static_cast<float>(x), static_cast<float>(y), 1.0, 0.0,
           0, 0);
    PutGraph(x, y, handle, 1);
}

// Records the background row and frame 0 without a range check.
void Parallax(float x, float y) {
    Record(DrawCall::Parallax, kSheetBackground, 0, x, y, 1.0, 0.0, 0, 0);
    DrawParallaxGraph(x, y, Assets.StageBackground, 1, 1);
}

// Row and frame -1 mark a call without a sheet.
void Box(int x1, int y1, int x2, int y2, unsigned int colour, int fill, int world) {
    Record(DrawCall::Box, -1, -1, static_cast<float>(x1), static_cast<float>(y1), 1.0, 0.0, 0,
           world, x2, y2, static_cast<int>(colour), fill);
    DrawBoxAt(x1, y1, x2, y2, colour, fill, world);
}

void Circle(int x, int y, int radius, unsigned int colour, int fill, int world) {
    Record(DrawCall::Circle, -1, -1, static_cast<float>(x), static_cast<float>(y), 1.0, 0.0, 0,
           world, radius, static_cast<int>(colour), fill);
    DrawCircleAt(x, y, radius, colour, fill, world);
}

void Pie(long long row, long long frame, float x, float y, double percent, int world) {
    if (!SheetInRange(row, frame)) return;
    const int handle = SheetHandle(row, frame);
    Record(DrawCall::Pie, row, frame, x, y, percent, 0.0, 0, world);
    DrawPrimitiveAt(x, y, percent, handle, world);
}

// The value is traced as an int.
void Number(float x, float y, std::uint32_t value, int pad, int style, int world) {
    Record(DrawCall::Number, -1, -1, x, y, 1.0, 0.0, 0, world, static_cast<int>(value), pad, style);
    DrawNumber(x, y, value, pad, style, world);
    // The numbers leave the filter at nearest.
    g_state.filter = 0;
}

void Part(long long row, long long frame, int x, int y, int sourceX, int sourceY, int width,
          int height) {
    if (!SheetInRange(row, frame)) return;
    const int handle = SheetHandle(row, frame);
    Record(DrawCall::Part, row, frame, static_cast<float>(x), static_cast<float>(y), 1.0, 0.0, 0, 0,
           sourceX, sourceY, width, height);
    PutGraphPart(x, y, sourceX, sourceY, width, height, handle, 1, 0);
}

void Blended(long long row, long long frame, int x, int y, int blendHandle, int border, int range) {
    if (!SheetInRange(row, frame)) return;
    const int handle = SheetHandle(row, frame);
    Record(DrawCall::Blended, row, frame, static_cast<float>(x), static_cast<float>(y), 1.0, 0.0, 0,
           0, blendHandle, border, range);
    PutGraphBlended(x, y, handle, 1, blendHandle, border, range);
}

double ByteAngle(int angleByte) {
    return angleByte * kRadiansPerStep;
}

// C++ keeps the sign of %, so n = -5 gives 261 steps, while n = 300 gives 256 - 44 = 212.
double Spin(int n) {
    return ByteAngle(256 - n % 256);
}

}  // namespace stagedraw
