// The heroine (a shrine maiden: black hair with a red ribbon, white top with wide sleeves,
// red skirt, wand with paper streamers) and her companion (a round, fluffy spirit). Parts are
// drawn back to front in figure units through one transform: lean about the hips, bob, spin.
#include "tools/sampledata/characters.h"

#include <cmath>
#include <vector>

namespace sampledata {

namespace {

// kInk outlines every Ink() style and draws the fine lines; the two skirt colours are the ends of
// its waist-to-hem gradient.
const Color kInk = Hex(0x2A1A22);
const Color kSkin = Hex(0xFFE2CC);
const Color kHair = Hex(0x2B2238);
const Color kRibbon = Hex(0xE8304A);
const Color kWhite = Hex(0xFAFAFF);
const Color kShade = Hex(0xC8CCE8);
const Color kSkirt = Hex(0xD8283C);
const Color kSkirtDark = Hex(0x8E1428);

// Maps figure units to canvas pixels in order: the hip lean for points marked upper, then bob
// along the figure's own vertical, then the spin about the figure origin, then scale and centre.
// With no lean or spin, bob 2, scale 1 and centre (48, 48), the point (0, -20) lands at (48, 30).
struct Xf {
    Point centre;
    float scale, cs, sn;  // whole-figure spin
    float lean, bob;
    Point operator()(Point p, bool upper = true) const {
        if (upper) {  // lean the upper body about the hips (0, 6)
            // Rotating by -lean moves points above the hips to the left, the forward side: lean
            // 0.1 takes (0, -14) to about (-2.0, -13.9).
            const float c = std::cos(-lean), s = std::sin(-lean);
            const float x = p.x, y = p.y - 6;
            p = {x * c - y * s, x * s + y * c + 6};
        }
        p.y += bob;
        return {centre.x + scale * (p.x * cs - p.y * sn), centre.y + scale * (p.x * sn + p.y * cs)};
    }
    float L(float v) const { return v * scale; }
};

// Example: from (0, 0), length 9 and angle pi/2 give (-9, 0); a negative length reaches back past
// `from`.
Point Polar(Point from, float length, float angle) {
    // angle 0 hangs straight down; positive swings forward (to the left).
    return {from.x - length * std::sin(angle), from.y + length * std::cos(angle)};
}

Style Ink(Color fill, const Xf& xf, float width = 1.2f) {
    return Filled(fill, kInk, xf.L(width));
}

// Legs pass upper false, so hips, knees and feet ignore the lean while the torso tilts.
void Limb(Canvas& canvas, const Xf& xf, Point a, Point b, float r, Color c, bool upper) {
    FillCapsule(canvas, xf(a, upper), xf(b, upper), xf.L(r), Ink(c, xf));
}

// The forearm angle is 1.1 times the upper arm's, so the arm bends slightly further the same way.
void Arm(Canvas& canvas, const Xf& xf, Point shoulder, float angle, bool front, bool wand) {
    const Point elbow = Polar(shoulder, 9, angle);
    const Point hand = Polar(elbow, 8, angle * 1.1f);
    // Wide sleeve: a fat capsule ending in a red trim line.
    FillCapsule(canvas, xf(shoulder), xf(elbow), xf.L(4.5f), Ink(front ? kWhite : kShade, xf));
    // The cuff runs from 1 unit before the elbow to 3 past it, with radius 5.2 against the
    // sleeve's 4.5, so the sleeve widens at its end.
    FillCapsule(canvas, xf(Polar(elbow, -1, angle)), xf(Polar(elbow, 3, angle)), xf.L(5.2f),
                Ink(front ? kWhite : kShade, xf));
    FillCapsule(canvas, xf(Polar(elbow, 3, angle)), xf(Polar(elbow, 3.6f, angle)), xf.L(5.0f),
                Filled(kRibbon));
    // The hand, 8 units past the elbow, overlaps the end of the cuff, so it is drawn after it.
    FillCircle(canvas, xf(hand), xf.L(2.6f), Ink(kSkin, xf));
    if (wand && front) {
        // The wand points 0.9 rad further forward than the upper arm.
        const Point tip = Polar(hand, 20, angle + 0.9f);
        FillCapsule(canvas, xf(hand), xf(tip), xf.L(1.1f), Ink(Hex(0xC89050), xf, 0.8f));
        // Paper streamers: two zigzags hanging from the tip.
        for (int k = 0; k < 2; ++k) {
            std::vector<Point> zig;
            for (int i = 0; i < 4; ++i) {
                // The x offsets alternate -1 and 2.5 with rows 3 units apart, and the second
                // streamer is shifted 2.5: k 0 gives -1, 2.5, -1, 2.5 and k 1 gives 1.5, 5, 1.5,
                // 5, laid along the figure's axes whatever the arm angle.
                const float dx = (i % 2 ? 2.5f : -1.0f) + 2.5f * static_cast<float>(k);
                zig.push_back(xf({tip.x + dx, tip.y + 3.0f * static_cast<float>(i)}));
            }
            FillCapsule(canvas, zig[0], zig[1], xf.L(1.1f), Filled(kWhite, kInk, xf.L(0.6f)));
            FillCapsule(canvas, zig[1], zig[2], xf.L(1.1f), Filled(kWhite, kInk, xf.L(0.6f)));
            FillCapsule(canvas, zig[2], zig[3], xf.L(1.1f), Filled(kWhite, kInk, xf.L(0.6f)));
        }
    }
}

// kind follows Pose::eyes; 3 and any other value take the default case.
void Eyes(Canvas& canvas, const Xf& xf, int kind) {
    for (float ex : {-7.5f, 0.5f}) {
        const Point e = xf({ex, -20});
        switch (kind) {
            case 0:
                FillEllipse(canvas, e, xf.L(1.8f), xf.L(2.8f), xf.lean, Filled(Hex(0x3A2060)));
                // The highlight offset is in canvas pixels, so it stays up and to the left however
                // the figure spins.
                FillCircle(canvas, {e.x - xf.L(0.5f), e.y - xf.L(1.0f)}, xf.L(0.8f),
                           Filled(kWhite));
                break;
            case 1:
                FillCapsule(canvas, xf({ex - 1.8f, -19.5f}), xf({ex + 1.8f, -19.5f}), xf.L(0.7f),
                            Filled(Hex(0x3A2060)));
                break;
            case 2:
                FillCapsule(canvas, xf({ex - 1.6f, -21.5f}), xf({ex + 1.6f, -18.5f}), xf.L(0.6f),
                            Filled(kInk));
                FillCapsule(canvas, xf({ex - 1.6f, -18.5f}), xf({ex + 1.6f, -21.5f}), xf.L(0.6f),
                            Filled(kInk));
                break;
            default:
                FillCircle(canvas, e, xf.L(2.2f), Filled(kWhite, kInk, xf.L(0.6f)));
                FillCircle(canvas, e, xf.L(0.9f), Filled(kInk));
                break;
        }
    }
}

}  // namespace

// Parts are drawn back to front, so later ones cover earlier ones: hair, back arm and leg, front
// leg, skirt, torso, head, ribbon, front arm.
void DrawHeroine(Canvas& canvas, Point centre, float scale, const Pose& pose) {
    const Xf xf{centre, scale, std::cos(pose.spin), std::sin(pose.spin), pose.lean, pose.bob};
    // Long hair behind, lifted by the flow.
    const Point nape{4, -16};
    // hairFlow 0 puts the end at (10, 6) behind the hips; 1 lifts it to (20, -8).
    const Point hairEnd{10 + 10 * pose.hairFlow, 6 - 14 * pose.hairFlow};
    FillCapsule(canvas, xf(nape), xf(hairEnd), xf.L(6.5f), Ink(kHair, xf));
    // Back arm and leg.
    Arm(canvas, xf, {3, -6}, pose.armBack, false, false);
    const float knee = pose.kneeBend;
    const Point hipB{2, 14}, hipF{-3, 14};
    const Point kneeB = Polar(hipB, 11, pose.legBack), kneeF = Polar(hipF, 11, pose.legFront);
    // Feet use the leg angle minus kneeBend, so a positive bend swings the lower leg backward.
    const Point footB = Polar(kneeB, 10, pose.legBack - knee),
                footF = Polar(kneeF, 10, pose.legFront - knee);
    Limb(canvas, xf, hipB, kneeB, 2.8f, kShade, false);
    Limb(canvas, xf, kneeB, footB, 2.6f, kShade, false);
    FillEllipse(canvas, xf({footB.x - 2, footB.y + 1}, false), xf.L(4), xf.L(2.2f), pose.spin,
                Ink(Hex(0x8A5A3A), xf));
    Limb(canvas, xf, hipF, kneeF, 2.8f, kWhite, false);
    Limb(canvas, xf, kneeF, footF, 2.6f, kWhite, false);
    FillEllipse(canvas, xf({footF.x - 2, footF.y + 1}, false), xf.L(4), xf.L(2.2f), pose.spin,
                Ink(Hex(0x8A5A3A), xf));
    // Skirt: a flared trapezoid with pleat lines.
    const float flare = 12 + 5 * pose.skirtFlare;
    // Waist corners lean and hem corners do not, so the skirt stretches between them; skirtFlare 1
    // gives a hem half-width of 17 at y 19 instead of 12 at y 22.
    std::vector<Point> skirt{xf({-8, 2}), xf({8, 2}), xf({flare, 22 - 3 * pose.skirtFlare}, false),
                             xf({-flare, 22 - 3 * pose.skirtFlare}, false)};
    FillPolygon(
        canvas, skirt,
        {Linear(kSkirt, kSkirtDark, xf({0, 2}), xf({0, 22}, false)), kInk, xf.L(1.2f), false});
    // The pleats fan out from 0.6 to 1.4 times the offset: -5 runs from -3 at the waist to -7 at
    // the hem.
    for (float px : {-5.0f, 0.0f, 5.0f})
        FillCapsule(canvas, xf({px * 0.6f, 5}), xf({px * 1.4f, 19}, false), xf.L(0.5f),
                    Filled(kSkirtDark));
    // Torso: white top crossed at the collar.
    std::vector<Point> torso{xf({-7, -11}), xf({7, -11}), xf({8, 4}), xf({-8, 4})};
    FillPolygon(canvas, torso,
                {Linear(kWhite, kShade, xf({0, -11}), xf({0, 4})), kInk, xf.L(1.2f), false});
    // The two red lines cross at (0, -5.4), making the crossed collar.
    FillCapsule(canvas, xf({-4, -11}), xf({1, -4}), xf.L(0.8f), Filled(kRibbon));
    FillCapsule(canvas, xf({4, -11}), xf({-1, -4}), xf.L(0.8f), Filled(kRibbon));
    // Head: face, fringe, ribbon.
    FillCircle(canvas, xf({-2, -20}), xf.L(11), Ink(kSkin, xf));
    // Eyes are drawn before the fringe so the hair can overlap their tops.
    Eyes(canvas, xf, pose.eyes);
    FillCircle(canvas, xf({-9.5f, -15.5f}), xf.L(1.6f), Filled(Hex(0xFF9AA8, 0.7f)));
    std::vector<Point> fringe{xf({-13, -20}), xf({-11, -29}), xf({-2, -33}),
                              xf({9, -29}),   xf({10, -18}),  xf({5, -23}),
                              xf({-1, -24}),  xf({-6, -22}),  xf({-10, -24})};
    FillPolygon(canvas, fringe, Ink(kHair, xf));
    FillCapsule(canvas, xf({8, -24}), xf({10, -8}), xf.L(3.5f), Ink(kHair, xf));
    // The big ribbon on the back of the head.
    FillEllipse(canvas, xf({7, -35}), xf.L(7), xf.L(4), -0.6f + pose.lean, Ink(kRibbon, xf));
    FillEllipse(canvas, xf({14, -28}), xf.L(7), xf.L(4), 0.9f + pose.lean, Ink(kRibbon, xf));
    FillCircle(canvas, xf({9, -30}), xf.L(2.8f), Ink(Hex(0xFF6070), xf));
    // Front arm last.
    Arm(canvas, xf, {-4, -6}, pose.armFront, true, pose.wand);
}

void DrawCompanion(Canvas& canvas, Point centre, float scale, const Pose& pose, float glow) {
    const Xf xf{centre, scale, std::cos(pose.spin), std::sin(pose.spin), 0, pose.bob};
    // The glow is added before the body so the body covers its centre; its alpha is 0.35 times
    // glow, and a glow of 0 or less skips it.
    if (glow > 0) AddGlow(canvas, xf({0, 0}, false), xf.L(30), Hex(0xFFE0F0, 0.35f * glow), 2);
    // Little wings.
    const float flap = pose.armFront;
    // Each unit of flap lifts the wing 4 units and turns it a further -1 rad.
    FillEllipse(canvas, xf({12, -8 - 4 * flap}, false), xf.L(9), xf.L(5), -0.6f - flap,
                Ink(Hex(0xE0F0FF), xf));
    // Fluffy body: a ring of puffs around a round core.
    for (int i = 0; i < 10; ++i) {
        // 0.6283185 is 2 pi / 10, spacing ten puffs evenly at radius 16 around (0, 2).
        const float a = static_cast<float>(i) * 0.6283185f;
        FillCircle(canvas, xf({16 * std::cos(a), 2 + 16 * std::sin(a)}, false), xf.L(6),
                   Ink(Hex(0xFFF4FA), xf));
    }
    // The core has no outline and covers the puffs' inner halves, so only their outer rims show.
    FillCircle(canvas, xf({0, 2}, false), xf.L(16),
               {Radial(Hex(0xFFFFFF), Hex(0xFFD0E4), xf({-5, -4}, false), xf.L(20)), {}, 0, false});
    // Ears with pink insides.
    FillEllipse(canvas, xf({-9, -16}, false), xf.L(4), xf.L(7), -0.4f, Ink(Hex(0xFFF4FA), xf));
    FillEllipse(canvas, xf({-9, -16}, false), xf.L(2), xf.L(4), -0.4f, Filled(Hex(0xFF9AC0)));
    FillEllipse(canvas, xf({5, -17}, false), xf.L(4), xf.L(7), 0.3f, Ink(Hex(0xFFF4FA), xf));
    FillEllipse(canvas, xf({5, -17}, false), xf.L(2), xf.L(4), 0.3f, Filled(Hex(0xFF9AC0)));
    // Face on the left side.
    const int eyes = pose.eyes;
    for (float ex : {-9.0f, -1.0f}) {
        // Only 1 (a dash) and 3 (a larger dot) differ; 0, 2 and any other value draw the plain
        // dot.
        if (eyes == 1)
            FillCapsule(canvas, xf({ex - 1.5f, 0}, false), xf({ex + 1.5f, 0}, false), xf.L(0.7f),
                        Filled(kInk));
        else
            FillCircle(canvas, xf({ex, 0}, false), xf.L(eyes == 3 ? 2.6f : 2.0f), Filled(kInk));
    }
    FillCircle(canvas, xf({-5, 4}, false), xf.L(1.2f), Filled(Hex(0xFF6080)));
    FillCircle(canvas, xf({-12, 3}, false), xf.L(2), Filled(Hex(0xFFA0C0, 0.7f)));
}

}  // namespace sampledata
