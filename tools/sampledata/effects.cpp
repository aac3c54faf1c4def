// Effect sheets: soft glows on black, drawn added by the game. Each sheet is a shape (orb,
// ring, burst, sparkle, star flare, beam, magic circle, smoke, flame, shot, ribbon ...) in a
// colour; frames of a multi-frame sheet step the shape through its animation.
#include <cmath>
#include <string>

#include "tools/sampledata/pictures.h"
#include "tools/sampledata/random.h"

namespace sampledata {

namespace {

// Each value picks one branch of DrawEffectFrame's switch; a sheet's frames all share its shape
// and differ only through the frame index and the progress value t.
enum Shape {
    kOrb,
    kRing,
    kBurst,
    kSparkle,
    kStar,
    kBeam,
    kCircle,
    kSmoke,
    kFlame,
    kShot,
    kPanel,
    kRibbon,
    kStrip,
    kPie,
    kDisc,
    kHeart,
    kStreak,
    kCross,
    kGauge
};

// Find matches name against the sheet name, shape picks the drawing branch, and colour is a
// 0xRRGGBB value handed to Hex or Tint.
struct EffectSheet {
    const char* name;
    Shape shape;
    std::uint32_t colour;
};

// clang-format off
constexpr EffectSheet kEffects[] = {
    {"ef01", kOrb, 0x80C0FF}, {"ef02", kRing, 0xFFD080}, {"ef03", kBurst, 0xFFB060},
    {"ef04", kStar, 0xFFF0C0}, {"ef05", kOrb, 0xFF80C0}, {"ef06", kSparkle, 0xFFF080},
    {"ef07", kOrb, 0xFFFFFF}, {"ef08", kBurst, 0xFF7030}, {"ef09", kOrb, 0xFFFFA0},
    {"ef10", kRing, 0x80E0FF}, {"ef11", kCircle, 0xFF60A0}, {"ef12", kBeam, 0xA0E0FF},
    {"ef13", kOrb, 0xA0FFA0}, {"ef14", kPie, 0xFF4040}, {"ef15", kDisc, 0xFF8040},
    {"ef16", kOrb, 0xFFE0F0}, {"ef17", kStar, 0xFFFFFF}, {"ef18", kStreak, 0x80D0FF},
    {"ef19", kOrb, 0xFFFFFF}, {"ef20", kRing, 0xFF80FF}, {"ef20b", kRing, 0x80FFC0},
    {"ef21", kCircle, 0x80C0FF}, {"ef22", kStrip, 0xFFC0E0}, {"ef23", kCircle, 0xFFE080},
    {"ef24", kBurst, 0xFFF0A0}, {"ef25", kStar, 0xFFA0D0}, {"ef26", kRing, 0xFFFFC0},
    {"ef27", kFlame, 0xFF8020}, {"ef28", kBurst, 0x60C0FF}, {"ef29", kBurst, 0xA0FF60},
    {"ef30", kSparkle, 0x80E0FF}, {"ef31", kSparkle, 0xFF90D0}, {"ef32", kOrb, 0xC090FF},
    {"ef33", kCross, 0xFFFFFF}, {"ef34", kHeart, 0xFF6090}, {"ef35", kCross, 0xFFE0A0},
    {"ef36", kOrb, 0xFF6060}, {"ef37", kGauge, 0xFF4060}, {"ef38", kSmoke, 0xC0C0D0},
    {"ef39", kShot, 0xFF70A0}, {"ef40", kShot, 0x80FFFF}, {"ef41", kRing, 0xFFFFFF},
    {"ef42", kStar, 0xFFE060}, {"ef43", kOrb, 0xFF9060}, {"ef44", kOrb, 0x90A0FF},
    {"ef45", kPanel, 0xFF80C0}, {"ef46", kHeart, 0xFF80B0}, {"tef01", kRibbon, 0xFFC0E0},
};
// clang-format on

const EffectSheet* Find(const std::string& name) {
    // A linear scan where the first equal name wins; an unknown name yields nullptr, and
    // DrawEffectFrame then draws nothing and still reports kGlow.
    for (const EffectSheet& e : kEffects)
        if (name == e.name) return &e;
    return nullptr;
}

Color Tint(std::uint32_t rgb, float k) {
    return Hex(rgb, k);
}

// Draws `points` capsules through the centre, spaced pi/points apart from angle `turn`, so each
// capsule makes two opposite rays. With points 4 and turn 0 the capsules lie at 0°, 45°, 90° and
// 135°, giving eight rays. Each capsule fades radially from col at the centre to clear at radius
// r.
void StarShape(Canvas& canvas, Point c, float r, float thin, Color col, int points, float turn) {
    for (int k = 0; k < points; ++k) {
        const float a = turn + 3.1415927f * static_cast<float>(k) / static_cast<float>(points);
        const Point d{std::cos(a) * r, std::sin(a) * r};
        FillCapsule(canvas, {c.x - d.x, c.y - d.y}, {c.x + d.x, c.y + d.y}, thin,
                    {Radial(Scale(col, 1.0f), {0, 0, 0, 0}, c, r), {}, 0, true});
    }
}

}  // namespace

// Every shape except kGauge falls through to kGlow. kGauge returns kKeyed.
Output DrawEffectFrame(const Sheet& sheet, Canvas& canvas, const Frame& f) {
    const EffectSheet* e = Find(sheet.name);
    if (!e) return Output::kGlow;
    const Point c = f.Centre();
    // Half the smaller side, so round shapes fit inside non-square frames.
    const float r = std::min(f.w, f.h) / 2;
    // t runs from 0 on the first frame to 1 on the last. With count 5, frame 2 gives 2/4 = 0.5. A
    // single-frame sheet takes the midpoint 0.5, which also avoids dividing by zero.
    const float t =
        sheet.count > 1 ? static_cast<float>(f.index) / static_cast<float>(sheet.count - 1) : 0.5f;
    const Color col = Hex(e->colour);
    // The seed adds the frame index to the name's hash, so each frame scatters its random parts
    // differently but the same way on every run.
    Rng rng(HashName(e->name) + static_cast<std::uint32_t>(f.index));
    switch (e->shape) {
        case kOrb:
            // The orb's glow grows from 0.8r to r over the animation, with a fixed white core of
            // 0.35r on top.
            AddGlow(canvas, c, r * (0.8f + 0.2f * t), Tint(e->colour, 0.9f), 2.2f);
            AddGlow(canvas, c, r * 0.35f, Hex(0xFFFFFF, 0.8f), 1.5f);
            break;
        case kRing: {
            // The ring's outer radius widens from 0.55r to 0.9r. The band is 0.12r thick, and a
            // thin white line sits 0.03r to 0.07r inside its outer edge.
            const float rr = r * (0.55f + 0.35f * t);
            FillRing(canvas, c, rr - r * 0.12f, rr, {Flat(Tint(e->colour, 0.5f)), {}, 0, true});
            FillRing(canvas, c, rr - r * 0.07f, rr - r * 0.03f,
                     {Flat(Hex(0xFFFFFF, 0.6f)), {}, 0, true});
            AddGlow(canvas, c, rr, Tint(e->colour, 0.15f), 0.8f);
            break;
        }
        case kBurst: {
            // The burst grows from 0.3 to 1 of r while its strength falls from 1 to 0.2. The eight
            // sparks sit about 45° apart (0.785 rad), each jittered by up to 0.2 rad, and shrink
            // toward 0.5 pixels as they fade.
            const float grow = 0.3f + 0.7f * t, fade = 1.0f - 0.8f * t;
            AddGlow(canvas, c, r * grow, Tint(e->colour, fade), 1.6f);
            for (int k = 0; k < 8; ++k) {
                const float a = 0.785f * static_cast<float>(k) + rng.Range(-0.2f, 0.2f);
                const float d = r * grow * rng.Range(0.6f, 0.95f);
                FillCircle(canvas, {c.x + d * std::cos(a), c.y + d * std::sin(a)},
                           r * 0.08f * fade + 0.5f, {Flat(Hex(0xFFFFFF, fade)), {}, 0, true});
            }
            break;
        }
        case kSparkle: {
            // s = sin(pi·t) is 0 at both ends and 1 at mid-animation, so the sparkle swells and
            // shrinks back. The +1 keeps the glow radius above zero when s is 0, and the turn
            // rotates the cross by up to 45°.
            const float s = std::sin(3.1415927f * t);
            StarShape(canvas, c, r * (0.4f + 0.55f * s), std::max(0.7f, r * 0.06f), col, 2,
                      0.785f * t);
            AddGlow(canvas, c, r * 0.5f * s + 1, Hex(0xFFFFFF, 0.8f), 2);
            break;
        }
        case kStar:
            AddGlow(canvas, c, r * 0.7f, Tint(e->colour, 0.6f), 2);
            StarShape(canvas, c, r * 0.95f, std::max(0.8f, r * 0.05f), col, 4, 0.3f * t);
            break;
        case kBeam:
            // Stacks translucent vertical capsules, narrowing from 0.5r toward 0.05r, between 4
            // pixels inside the top and bottom edges; the overlap makes the middle brightest.
            for (float k = 0; k < 1; k += 0.1f)
                FillCapsule(canvas, {c.x, f.y + 4}, {c.x, f.y + f.h - 4}, r * (0.5f - 0.45f * k),
                            {Flat(Tint(e->colour, 0.12f)), {}, 0, true});
            break;
        case kCircle: {
            FillRing(canvas, c, r * 0.86f, r * 0.92f, {Flat(Tint(e->colour, 0.9f)), {}, 0, true});
            FillRing(canvas, c, r * 0.62f, r * 0.66f, {Flat(Tint(e->colour, 0.8f)), {}, 0, true});
            for (int k = 0; k < 5; ++k) {
                // The star runs along a circle of 0.62r, starting at the top (-pi/2) and stepping
                // 144° (4pi/5) each line, so five lines join every second point of a pentagon.
                const float a0 = -1.5708f + 2.5133f * static_cast<float>(k), a1 = a0 + 2.5133f;
                FillCapsule(canvas,
                            {c.x + r * 0.62f * std::cos(a0), c.y + r * 0.62f * std::sin(a0)},
                            {c.x + r * 0.62f * std::cos(a1), c.y + r * 0.62f * std::sin(a1)},
                            std::max(0.8f, r * 0.02f), {Flat(Tint(e->colour, 0.9f)), {}, 0, true});
            }
            // Sixteen dots sit pi/8 apart on radius 0.76r, and each frame turns them 0.2 rad
            // further so the circle appears to spin.
            for (int k = 0; k < 16; ++k) {
                const float a =
                    0.3927f * static_cast<float>(k) + 0.2f * static_cast<float>(f.index);
                FillCircle(canvas, {c.x + r * 0.76f * std::cos(a), c.y + r * 0.76f * std::sin(a)},
                           r * 0.035f, {Flat(Hex(0xFFFFFF, 0.9f)), {}, 0, true});
            }
            AddGlow(canvas, c, r * 0.5f, Tint(e->colour, 0.35f), 1.5f);
            break;
        }
        case kSmoke: {
            // Five randomly offset puffs grow from 0.35r to 0.8r, rise 0.3r and fade to nothing by
            // the last frame.
            const float fade = 1 - t;
            for (int k = 0; k < 5; ++k)
                AddGlow(canvas,
                        {c.x + rng.Range(-0.3f, 0.3f) * r,
                         c.y + rng.Range(-0.3f, 0.3f) * r - t * r * 0.3f},
                        r * (0.35f + 0.45f * t), Tint(e->colour, 0.35f * fade), 1.4f);
            break;
        }
        case kFlame: {
            // sway is sin(index·pi/2): 0, 1, 0, -1 for frames 0 to 3. Each of the six blobs climbs
            // 0.12 of the height above the last, shrinks, turns paler toward 0xFFF0A0 and is
            // pushed sideways by sway·k·0.8 pixels, so higher blobs move more.
            const float sway = std::sin(1.5708f * static_cast<float>(f.index));
            for (int k = 0; k < 6; ++k) {
                const float y = f.y + f.h * (0.85f - 0.12f * k);
                AddGlow(canvas, {c.x + sway * k * 0.8f, y}, r * (0.9f - 0.12f * k),
                        Mix(col, Hex(0xFFF0A0), 0.15f * k), 1.6f);
            }
            break;
        }
        case kShot:
            // Four stacked horizontal capsules span 15% to 85% of the width, 0.3h down to 0.12h
            // thick, each frame thickening them by 10%. A white glow marks the point at 30% of the
            // width.
            for (int k = 0; k < 4; ++k)
                FillCapsule(canvas, {f.x + f.w * 0.15f, c.y}, {f.x + f.w * 0.85f, c.y},
                            f.h * (0.3f - 0.06f * k) * (1 + 0.1f * f.index),
                            {Flat(Tint(e->colour, 0.3f)), {}, 0, true});
            AddGlow(canvas, {f.x + f.w * 0.3f, c.y}, f.h * 0.4f, Hex(0xFFFFFF, 0.8f), 1.5f);
            break;
        case kPanel:
            // Draws four nested rounded boxes inset 6, 14, 22 and 30 pixels. The strength is 0.15
            // plus 0.1 per frame index, so later frames are brighter.
            for (int k = 0; k < 4; ++k) {
                const float inset = 6.0f + 8.0f * k;
                FillRoundBox(canvas, f.x + inset, f.y + inset, f.x + f.w - inset, f.y + f.h - inset,
                             20, {Flat(Tint(e->colour, 0.15f + 0.1f * f.index)), {}, 0, true});
            }
            break;
        case kRibbon:
            // Per pixel: the centreline is a sine with two full waves across the frame and an
            // amplitude of 0.18h. Brightness falls with the square of the distance and reaches
            // zero 0.35h away from the line. Forty random white glints are then added on top.
            ShadePixels(canvas, [&](float x, float y) {
                const float mid =
                    f.y + f.h / 2 + f.h * 0.18f * std::sin((x - f.x) / f.w * 6.2831853f * 2);
                const float d = std::fabs(y - mid) / (f.h * 0.35f);
                const float k = std::max(0.0f, 1 - d);
                return Color{col.r * k * k, col.g * k * k, col.b * k * k, 1};
            });
            for (int k = 0; k < 40; ++k)
                AddGlow(canvas, {f.x + rng.Unit() * f.w, f.y + f.h * rng.Range(0.2f, 0.8f)},
                        rng.Range(2, 6), Hex(0xFFFFFF, 0.8f), 2);
            break;
        case kStrip:
            // Tiles every 256 pixels across: the pattern repeats four times in the frame.
            ShadePixels(canvas, [&](float x, float y) {
                const float u = std::fmod(x - f.x, 64.0f) / 64.0f;
                const float v = (y - f.y) / f.h;
                // band peaks at the frame's middle row and reaches 0 a third of the height away.
                const float band = std::max(0.0f, 1 - std::fabs(v - 0.5f) * 3);
                const float glyph =
                    (std::fabs(u - 0.5f) < 0.2f && std::fabs(v - 0.5f) < 0.25f) ? 0.6f : 0.0f;
                // The glyph box adds 0.6 of band inside it. Frame 0 uses 0.8 for the band and any
                // other frame 0.5, so the first frame stands as the lit state.
                const float k = band * (f.index ? 0.5f : 0.8f) + glyph * band;
                return Color{col.r * k, col.g * k, col.b * k, 1};
            });
            break;
        case kPie:
            // Draws a ring from 0.78r to 0.95r over a faint glow filling the whole radius r.
            FillRing(canvas, c, r * 0.78f, r * 0.95f, {Flat(Tint(e->colour, 0.85f)), {}, 0, true});
            AddGlow(canvas, c, r, Tint(e->colour, 0.25f), 1);
            break;
        case kDisc:
            // The radial fill goes from the 0.2 tint at the centre to the 0.7 tint at the rim,
            // leaving a bright edge around a dim middle.
            FillCircle(
                canvas, c, r * 0.75f,
                {Radial(Tint(e->colour, 0.2f), Tint(e->colour, 0.7f), c, r * 0.75f), {}, 0, true});
            break;
        case kHeart: {
            // The heart grows by 0.1r per frame: two lobes and a triangle pointing down, with a
            // soft white glow over them.
            const float s = r * (0.7f + 0.1f * f.index);
            const Style heart{Flat(Tint(e->colour, 0.85f)), {}, 0, true};
            FillCircle(canvas, {c.x - s * 0.28f, c.y - s * 0.2f}, s * 0.32f, heart);
            FillCircle(canvas, {c.x + s * 0.28f, c.y - s * 0.2f}, s * 0.32f, heart);
            FillPolygon(canvas,
                        {{c.x - s * 0.58f, c.y - s * 0.1f},
                         {c.x + s * 0.58f, c.y - s * 0.1f},
                         {c.x, c.y + s * 0.6f}},
                        heart);
            AddGlow(canvas, c, s * 0.6f, Hex(0xFFFFFF, 0.4f), 2);
            break;
        }
        case kStreak: {
            // The streak stays anchored 6 pixels inside the right edge and reaches leftward from
            // 0.2 to 0.95 of the width. Its strength drops from 0.3 to 0.15 as t goes from 0 to 1.
            const float len = f.w * (0.2f + 0.75f * t);
            for (int k = 0; k < 3; ++k)
                FillCapsule(canvas, {f.x + f.w - 6 - len, c.y}, {f.x + f.w - 6, c.y},
                            f.h * (0.35f - 0.1f * k),
                            {Flat(Tint(e->colour, 0.3f * (1 - 0.5f * t))), {}, 0, true});
            break;
        }
        case kCross:
            // With two points and no turn, StarShape lays one bar horizontal and one vertical.
            StarShape(canvas, c, r * 0.95f, std::max(0.8f, r * 0.08f), col, 2, 0);
            AddGlow(canvas, c, r * 0.6f, Hex(0xFFFFFF, 0.7f), 2);
            break;
        case kGauge:
            // The guardian's gauge, drawn plainly: frame 0 the track, frame 1 the fill.
            if (f.index == 0)
                FillRoundBox(canvas, f.x + 1, f.y + 1, f.x + f.w - 1, f.y + f.h - 1, 3,
                             Filled(Hex(0x302030), Hex(0xFFFFFF), 1));
            else
                FillRoundBox(canvas, f.x, f.y + 2, f.x + f.w, f.y + f.h - 2, 2,
                             Shaded(Hex(0xFFA0B0), Hex(0xE02040), f.y, f.y + f.h));
            // The gauge is drawn opaque with outlined and shaded boxes rather than added glows, so
            // it alone reports kKeyed.
            return Output::kKeyed;
    }
    // Every other shape, the kGlow one, ends here.
    return Output::kGlow;
}

}  // namespace sampledata
