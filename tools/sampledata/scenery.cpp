// Backgrounds and full-screen pictures: landscapes of the eight stage themes drawn per pixel
// (sky gradients, ridges from value noise, glows) with a few shapes on top, blend ramps, the
// menu background and the wallpapers, all resolution-independent so the wallpaper exports
// enlarge the same picture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sampledata/characters.h"
#include "tools/sampledata/pictures.h"
#include "tools/sampledata/random.h"
#include "tools/sampledata/stroke_font.h"

namespace sampledata {

namespace {

// Colours are values for Hex. skyTop and skyBottom span the sky gradient, far, mid and near colour
// the three ridges back to front, sun tints the glow, night adds stars, and props picks the shapes
// stood on the near ridge.
struct Theme {
    std::uint32_t skyTop, skyBottom, far, mid, near, sun;
    bool night;
    int props;  // 0 none, 1 trees, 2 towers, 3 chimneys, 4 columns, 5 spikes (ice/rock)
};

// clang-format off
constexpr Theme kThemes[8] = {
    {0x4C9BE8, 0xCDEBFF, 0x8FB8D8, 0x5DAE5A, 0x2E7D32, 0xFFF4C0, false, 1},  // meadow
    {0x1A1020, 0x4A3040, 0x3A2A38, 0x2A1E2A, 0x180E16, 0xFF9050, true, 5},   // cavern
    {0x5FB8A8, 0xE0F8E0, 0x80B8A0, 0x3E8A5E, 0x1E5A3A, 0xFFF8D0, false, 1},  // forest
    {0x2A1850, 0xE08070, 0x604070, 0x402850, 0x201030, 0xFFD0A0, false, 2},  // castle
    {0x603020, 0xF0A050, 0x805040, 0x503028, 0x281810, 0xFFE080, false, 3},  // factory
    {0x7AB0E0, 0xF0FAFF, 0xC8DCF0, 0x98B8D8, 0x6A8AB0, 0xFFFFFF, false, 5},  // glacier
    {0xD8A060, 0xFFE8B0, 0xC89060, 0xA06A40, 0x704828, 0xFFF0C0, false, 4},  // ruins
    {0x6A50C0, 0xFFC0E0, 0xE0B0E8, 0xC090D8, 0x9068B8, 0xFFF8E0, true, 0},   // sky garden
};
// clang-format on

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// A landscape in the frame; `u` is the frame's size in 640-wide units (1 at 640 x 480).
void Landscape(Canvas& canvas, const Frame& f, int themeIndex, std::uint32_t seed) {
    // The index wraps, so 8 or more reuses a theme; for example, 9 draws the cavern.
    const Theme& t = kThemes[themeIndex % 8];
    const float u = f.w / 640.0f;
    // The sun sits 72% across and 22% down; a 640 x 480 frame at the origin puts it at (460.8,
    // 105.6).
    const Point sun{f.x + f.w * 0.72f, f.y + f.h * 0.22f};
    // The ridges are height fields over x: one height per column and ridge.
    const std::uint32_t colours[3] = {t.far, t.mid, t.near};
    // The table covers only the clip's columns, x0 to x1, and the shader below looks heights up by
    // x - x0, so the clip must be set before this call.
    const int x0 = canvas.clipX0, x1 = canvas.clipX1;
    std::vector<float> ridges(static_cast<std::size_t>(3 * (x1 - x0)));
    for (int k = 0; k < 3; ++k)
        for (int x = x0; x < x1; ++x) {
            // The pixel centre in 640-wide units, so a larger frame samples the same noise
            // positions and enlarges the same ridge shapes.
            const float xs = (static_cast<float>(x) + 0.5f - f.x) / u;
            // Each ridge has its own frequency (0.006 far to 0.014 near), noise row and seed, and
            // a fine 0.03 layer adds 30% detail; n stays in 0..1.
            const float n =
                ValueNoise(xs * (0.006f + 0.004f * k), static_cast<float>(k) * 7.0f, seed + k) *
                    0.7f +
                ValueNoise(xs * 0.03f, static_cast<float>(k) * 3.0f, seed + 9 + k) * 0.3f;
            // Baselines sit at 42%, 58% and 74% of the height and move by up to 9% of it; n = 1 on
            // the near ridge puts it at 0.83 of the height.
            ridges[static_cast<std::size_t>(k * (x1 - x0) + x - x0)] =
                f.y + f.h * (0.42f + 0.16f * k) + f.h * 0.18f * (n - 0.5f);
        }
    Color hills[3];
    for (int k = 0; k < 3; ++k)
        hills[k] = Mix(Hex(colours[k]), Hex(t.skyBottom), 0.25f * (2 - k) * 0.5f);
    const float glowReach = f.w * 0.35f;
    ShadePixels(canvas, [&](float x, float y) {
        const float v = (y - f.y) / f.h;
        // The gradient reaches skyBottom at v = 1/1.3, about 77% down, and stays flat below that.
        Color c = Mix(Hex(t.skyTop), Hex(t.skyBottom), Clamp01(v * 1.3f));
        // d measures distance from the sun in units of 35% of the frame width; inside d < 1 the
        // glow weight is 0.55 (1 - d)^2, so it is 0.1375 at d = 0.5.
        const float d = std::hypot(x - sun.x, y - sun.y) / glowReach;
        if (d < 1) c = Mix(c, Hex(t.sun), 0.55f * (1 - d) * (1 - d));
        // Stars appear only in the upper 60% of night skies. The noise is taken in 640-wide units
        // so stars keep their places at any size, and only values over 0.985 show, mixed toward
        // white by at most 0.9.
        if (t.night && v < 0.6f) {
            const float star = ValueNoise(x / u * 0.9f, y / u * 0.9f, seed);
            if (star > 0.985f) c = Mix(c, Hex(0xFFFFFF), (star - 0.985f) * 60);
        }
        const int column = static_cast<int>(x) - x0;
        // Ridges are laid far to near so nearer ones cover farther ones. Cover ramps from 0 at the
        // ridge line to 1 one unit u (at least one pixel) below it, softening the edge, and the
        // fill darkens toward 0.8 over the next 30% of the height.
        for (int k = 0; k < 3; ++k) {
            const float ridge = ridges[static_cast<std::size_t>(k * (x1 - x0) + column)];
            const float cover = Clamp01((y - ridge) / std::max(1.0f, u));
            if (cover > 0)
                c = Mix(c,
                        Mix(hills[k], Scale(hills[k], 0.8f), Clamp01((y - ridge) / (f.h * 0.3f))),
                        cover);
        }
        // Every landscape pixel comes out fully opaque.
        c.a = 1;
        return c;
    });
    // Clouds take their draws first, so changing the cloud count shifts every prop's place and
    // size.
    Rng rng(seed ^ 0xC10D);
    // Clouds.
    for (int i = 0; i < 5; ++i) {
        const Point c{f.x + rng.Unit() * f.w, f.y + f.h * rng.Range(0.08f, 0.35f)};
        const float r = rng.Range(14, 26) * u;
        Color cloud = Mix(Hex(0xFFFFFF), Hex(t.skyTop), t.night ? 0.6f : 0.1f);
        cloud.a = 0.9f;
        const Style puff = Filled(cloud);
        // Five puffs form an arch: the middle one is lifted 0.7 r and has radius 1.1 r, the outer
        // ones sit on the line at 0.8 r, and they are spaced 0.9 r apart.
        for (int k = -2; k <= 2; ++k)
            FillCircle(
                canvas,
                {c.x + static_cast<float>(k) * r * 0.9f, c.y - (2 - std::abs(k)) * r * 0.35f},
                r * (1.1f - 0.15f * std::abs(k)), puff);
    }
    // Props along the near ridge line.
    const Color dark = Scale(Hex(t.near), 0.6f);
    // Nine props stand 5%, 16% and on up to 93% across, each jittered by up to 10 units, on a base
    // line at 86% of the height. With props 0 the loop never runs and takes no draws.
    for (int i = 0; i < 9 && t.props != 0; ++i) {
        const float x =
            f.x + f.w * (0.05f + 0.11f * static_cast<float>(i)) + rng.Range(-10, 10) * u;
        const float base = f.y + f.h * 0.86f;
        // Prop scale is 0.7 to 1.3, in 640-wide units.
        const float s = rng.Range(0.7f, 1.3f) * u;
        switch (t.props) {
            // A trunk with a two-circle crown.
            case 1:
                FillCapsule(canvas, {x, base}, {x, base - 40 * s}, 4 * s, Filled(Hex(0x5A3A20)));
                FillCircle(canvas, {x, base - 50 * s}, 22 * s,
                           Filled(Mix(Hex(t.near), Hex(0x80C060), 0.3f)));
                FillCircle(canvas, {x - 12 * s, base - 38 * s}, 15 * s, Filled(Hex(t.near)));
                break;
            // A tower with a pointed roof and a lit window.
            case 2:
                FillRoundBox(canvas, x - 12 * s, base - 90 * s, x + 12 * s, base, 2 * s,
                             Filled(dark));
                FillPolygon(
                    canvas,
                    {{x - 16 * s, base - 90 * s}, {x + 16 * s, base - 90 * s}, {x, base - 125 * s}},
                    Filled(Scale(dark, 0.8f)));
                FillRoundBox(canvas, x - 3 * s, base - 70 * s, x + 3 * s, base - 60 * s, 1 * s,
                             Filled(Hex(0xFFD080)));
                break;
            // A chimney with four smoke puffs that grow and drift right as they rise.
            case 3:
                FillRoundBox(canvas, x - 9 * s, base - 110 * s, x + 9 * s, base, 1 * s,
                             Filled(dark));
                for (int k = 0; k < 4; ++k)
                    FillCircle(canvas,
                               {x + static_cast<float>(k) * 9 * s, base - (125 + 18.0f * k) * s},
                               (8 + 4.0f * k) * s, Filled(Hex(0x807070, 0.45f)));
                break;
            // A column with a wider capital.
            case 4:
                FillRoundBox(canvas, x - 8 * s, base - 80 * s, x + 8 * s, base, 1 * s,
                             Filled(Mix(dark, Hex(0xE0C090), 0.4f)));
                FillRoundBox(canvas, x - 13 * s, base - 86 * s, x + 13 * s, base - 78 * s, 1 * s,
                             Filled(Mix(dark, Hex(0xE0C090), 0.5f)));
                break;
            // A spike, whiter on the glacier (theme 5).
            case 5:
                FillPolygon(canvas,
                            {{x - 14 * s, base}, {x + 14 * s, base}, {x + 2 * s, base - 70 * s}},
                            Filled(Mix(dark, Hex(0xFFFFFF), themeIndex == 5 ? 0.5f : 0.1f)));
                break;
        }
    }
}

// Writes a grey mask. The linear ramp runs from 0 at the left edge to 1 at the right. The radial
// one grows from the centre, from at most 0.2 there to between 0.8 and 1 at a corner, with
// pixel-scale noise on the fixed seed 42.
void BlendRamp(Canvas& canvas, const Frame& f, bool radial) {
    ShadePixels(canvas, [&](float x, float y) {
        float v;
        if (!radial) {
            v = (x - f.x) / f.w;
        } else {
            // A soft dissolve: distance from the centre roughened by noise.
            const float d =
                std::hypot(x - f.x - f.w / 2, y - f.y - f.h / 2) / std::hypot(f.w / 2, f.h / 2);
            v = Clamp01(d * 0.8f + 0.2f * ValueNoise(x * 0.05f, y * 0.05f, 42));
        }
        return Color{v, v, v, 1};
    });
}

// Uses fixed pixel sizes, not frame units. The stripe pass returns white at alpha 0.12 where (x/2
// + y) mod 40 is under 2, which gives bands 2 rows high every 40 rows, leaning with x, and alpha 0
// elsewhere.
void MenuBackground(Canvas& canvas, const Frame& f) {
    FillAll(canvas, Linear(Hex(0xFFD6E8), Hex(0xB8D8FF), {f.x, f.y}, {f.x + f.w, f.y + f.h}));
    Rng rng(1234);
    for (int i = 0; i < 40; ++i) {
        const Point c{f.x + rng.Unit() * f.w, f.y + rng.Unit() * f.h};
        FillCircle(canvas, c, rng.Range(6, 40), Filled(Hex(0xFFFFFF, rng.Range(0.15f, 0.35f))));
    }
    ShadePixels(canvas, [&](float x, float y) {
        const float k = std::fmod(x * 0.5f + y, 40.0f) < 2 ? 0.12f : 0.0f;
        return Hex(0xFFFFFF, k);
    });
}

// The fixed seed 99 gives the same star pattern on every run, for both atom and xx.
void StarField(Canvas& canvas, const Frame& f) {
    FillAll(canvas, Radial(Hex(0x203070), Hex(0x02040C), f.Centre(), f.w * 0.7f));
    Rng rng(99);
    for (int i = 0; i < 180; ++i) {
        const Point c{f.x + rng.Unit() * f.w, f.y + rng.Unit() * f.h};
        FillCircle(canvas, c, rng.Range(0.4f, 1.6f), Filled(Hex(0xFFFFFF, rng.Range(0.4f, 1.0f))));
    }
}

// Sixty slightly tilted streaks cross the full width. The heroine is then scaled to the frame's
// height, f.h / 110.
void CutIn(Canvas& canvas, const Frame& f) {
    FillAll(canvas, Linear(Hex(0xFF5080), Hex(0x601040), {f.x, f.y}, {f.x + f.w, f.y + f.h}));
    Rng rng(5);
    for (int i = 0; i < 60; ++i) {
        const float y = f.y + rng.Unit() * f.h;
        FillCapsule(canvas, {f.x, y}, {f.x + f.w, y + rng.Range(-8, 8)}, rng.Range(0.5f, 2.5f),
                    Filled(Hex(0xFFFFFF, rng.Range(0.2f, 0.5f))));
    }
    Pose pose;
    pose.armFront = 1.4f, pose.wand = true, pose.hairFlow = 1, pose.skirtFlare = 0.6f;
    DrawHeroine(canvas, {f.x + f.w * 0.5f, f.y + f.h * 0.55f}, f.h / 110.0f, pose);
}

// Everything scales with u, and the theme (n % 8), the seed (1000 + n) and the pose depend only on
// n. A Wall export therefore redraws its view picture enlarged. Even and odd n swap the sides of
// the heroine and the companion.
void Wallpaper(Canvas& canvas, const Frame& f, int n) {
    Landscape(canvas, f, n % 8, 1000 + static_cast<std::uint32_t>(n));
    const float u = f.w / 640.0f;
    Pose pose;
    pose.armFront = 0.4f + 0.2f * static_cast<float>(n % 3);
    pose.legFront = 0.2f, pose.legBack = -0.25f, pose.hairFlow = 0.5f, pose.skirtFlare = 0.3f;
    pose.eyes = n % 4 == 1 ? 1 : 0;
    pose.wand = n % 2 == 0;
    const float side = n % 2 ? 0.3f : 0.7f;
    DrawHeroine(canvas, {f.x + f.w * side, f.y + f.h * 0.6f}, 3.2f * u, pose);
    Pose buddy;
    DrawCompanion(canvas, {f.x + f.w * (1 - side), f.y + f.h * 0.4f}, 1.8f * u, buddy, 0.5f);
    TextStyle s;
    s.height = 22 * u;
    s.outlineWidth = 3 * u;
    char text[16];
    // Labels count from 1, so wallpaper 0 reads NO.01.
    std::snprintf(text, sizeof text, "NO.%02d", n + 1);
    DrawTextLeft(canvas, text, f.x + 20 * u, f.y + f.h - 28 * u, s);
}

// The stage pick's picture of a stage, centred at (320, 160) with the pick's heading, the
// stage's names and the arrows over it. The page's caption above it reaches down to y 81 and the
// pick's first row below it starts at y 231, so the picture keeps to rows 8 to 149 of its frame
// (y 84 to 225) and leaves the rest clear.
constexpr int kStagePictureTop = 8;
// This is an exclusive bound, so the picture is 150 - 8 = 142 rows tall.
constexpr int kStagePictureBottom = 150;

// Frame index i picks theme i and seed 500 + i. The picture is clipped first because Landscape
// sizes its ridge table from the clip and must not draw on the rest of the frame.
void StagePicture(Canvas& canvas, const Frame& f) {
    const Frame picture{f.index, f.x, f.y + kStagePictureTop, f.w,
                        static_cast<float>(kStagePictureBottom - kStagePictureTop)};
    canvas.Clip(static_cast<int>(picture.x), static_cast<int>(picture.y),
                static_cast<int>(picture.w), static_cast<int>(picture.h));
    Landscape(canvas, picture, f.index, 500 + static_cast<std::uint32_t>(f.index));
    // A white frame line.
    const Style edge = Filled(Hex(0xFFFFFF));
    const float x0 = picture.x, y0 = picture.y, x1 = picture.x + picture.w,
                y1 = picture.y + picture.h;
    // Four bars, each 3 pixels thick, along the picture's edges.
    FillRoundBox(canvas, x0, y0, x1, y0 + 3, 0, edge);
    FillRoundBox(canvas, x0, y1 - 3, x1, y1, 0, edge);
    FillRoundBox(canvas, x0, y0, x0 + 3, y1, 0, edge);
    FillRoundBox(canvas, x1 - 3, y0, x1, y1, 0, edge);
    // Restores the frame clip that DrawSheet set.
    canvas.Clip(static_cast<int>(f.x), static_cast<int>(f.y), static_cast<int>(f.w),
                static_cast<int>(f.h));
}

}  // namespace

void DrawWallpaper(Canvas& canvas, const Frame& f, int n) {
    Wallpaper(canvas, f, n);
}

Output DrawSceneryFrame(const Sheet& sheet, Canvas& canvas, const Frame& f) {
    const std::string& n = sheet.name;
    // A bgN name has four characters, and its last digit picks the theme; bg03, for example, draws
    // theme 3 with seed 203.
    if (n.size() == 4 && n.rfind("bg", 0) == 0) {
        Landscape(canvas, f, n[3] - '0', 200 + static_cast<std::uint32_t>(n[3] - '0'));
    } else if (n == "bld00" || n == "bld01") {
        BlendRamp(canvas, f, n == "bld01");
    } else if (n.size() == 3 && n[0] == 'w') {
        Wallpaper(canvas, f, std::stoi(n.substr(1)));
    } else if (n == "back") {
        MenuBackground(canvas, f);
    } else if (n == "atom" || n == "xx") {
        StarField(canvas, f);
        if (n == "xx") {
            TextStyle s;
            s.height = 28;
            // The text height is fixed and not scaled to the frame.
            DrawTextCentred(canvas, "THANK YOU FOR PLAYING", f.x + f.w / 2, f.y + f.h / 2, s);
        }
    } else if (n == "cut") {
        CutIn(canvas, f);
    } else if (n == "ed") {
        // The sky garden theme with seed 808; the figures use fixed scales.
        Landscape(canvas, f, 7, 808);
        Pose pose;
        pose.eyes = 1, pose.armFront = 2.4f, pose.armBack = -0.6f;
        DrawHeroine(canvas, {f.x + f.w * 0.35f, f.y + f.h * 0.62f}, 2.6f, pose);
        DrawCompanion(canvas, {f.x + f.w * 0.6f, f.y + f.h * 0.5f}, 1.6f, Pose{}, 0.8f);
    } else if (n == "tef02") {
        StagePicture(canvas, f);
        // Only the stage picture comes out keyed, and every other scenery sheet comes out opaque.
        return Output::kKeyed;
    } else {
        // Any other name gets a flat dark grey fill.
        FillAll(canvas, Flat(Hex(0x404040)));
    }
    return Output::kOpaque;
}

}  // namespace sampledata
