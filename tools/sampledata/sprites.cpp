// Sprite sheets: the heroine's and companion's animations (poses by frame), the creatures
// (one body plan, a look per kind), the stage guardians, items, life icons, emote balloons
// and portraits. Everything faces left; the game mirrors.
#include <cmath>
#include <string>

#include "tools/sampledata/characters.h"
#include "tools/sampledata/pictures.h"
#include "tools/sampledata/stroke_font.h"

namespace sampledata {

namespace {

// The single outline and mark colour. Every shape in the file strokes or fills with it, so all
// sprites share one line colour.
const Color kInk = Hex(0x2A1A22);

// Treats frame/period as a fraction of a full turn, offset by phase in turns, so the value repeats
// every period frames. With period 4, frames 0 to 3 give 0, 1, 0 and -1; a phase of 0.25 shifts
// this a quarter turn, into a cosine.
float Wave(int frame, int period, float phase = 0) {
    return std::sin(6.2831853f * (static_cast<float>(frame) / static_cast<float>(period) + phase));
}

// Picks pose fields from the sheet name and frame index. A sheet name that matches no branch
// returns the default Pose unchanged.
Pose HeroinePose(const std::string& sheet, int i) {
    Pose p;
    if (sheet == "pl00") {  // standing, breathing
        p.bob = 0.6f * Wave(i, 4);
        p.armFront = 0.15f + 0.05f * Wave(i, 4);
        // Only the fourth frame of the four-frame breath uses eye state 1.
        p.eyes = i == 3 ? 1 : 0;
    } else if (sheet == "pl01") {  // walking cycle
        // Legs and arms swing in opposite pairs from one sine. Front leg and back arm share a
        // sign, so arms counter the legs.
        const float s = Wave(i, 6);
        p.legFront = 0.55f * s, p.legBack = -0.55f * s;
        p.armFront = -0.45f * s, p.armBack = 0.45f * s;
        // The absolute value of the quarter-shifted wave dips the body twice per six-frame stride.
        // Frame 0 gives -1.2 with the legs together; frame 1 gives about -0.6 with the legs 0.87
        // apart.
        p.bob = -1.2f * std::fabs(Wave(i, 6, 0.25f));
        p.lean = 0.08f, p.hairFlow = 0.3f, p.kneeBend = 0.2f;
    } else if (sheet == "pl02") {  // rising, falling
        // Frame 0 is the rising pose; every later frame takes the falling values.
        p.legFront = i == 0 ? 0.6f : 0.2f, p.legBack = i == 0 ? -0.1f : -0.4f, p.kneeBend = 0.6f;
        p.armFront = i == 0 ? 2.4f : 1.0f, p.armBack = i == 0 ? -0.8f : -1.4f;
        p.hairFlow = i == 0 ? 0.2f : 1.0f, p.skirtFlare = i == 0 ? 0.2f : 1.0f;
    } else if (sheet == "pl03") {  // ground actions: shooting, gathering, throwing, draining
        // The sheet is read as groups of six frames. Frame 14, for example, is group 2, step 2.
        // Every frame from 18 up falls into the last group.
        const int group = i / 6, k = i % 6;
        p.wand = true;
        if (group == 0) {
            p.armFront = 1.5f + 0.15f * Wave(k, 3), p.lean = 0.05f;
        } else if (group == 1) {
            p.armFront = 0.6f + 0.4f * Wave(k, 6), p.armBack = 0.5f, p.lean = 0.25f,
            p.kneeBend = 0.5f;
            p.legFront = 0.5f, p.legBack = -0.2f, p.eyes = 1;
        } else if (group == 2) {
            // Across steps 0 to 5, the throwing arm sweeps from -1.0 to 2.0 and the lean goes from
            // -0.1 to 0.15.
            p.armFront = -1.0f + 0.6f * static_cast<float>(k),
            p.lean = -0.1f + 0.05f * static_cast<float>(k);
            p.legFront = 0.4f, p.legBack = -0.4f, p.hairFlow = 0.5f;
        } else {
            p.armFront = 1.2f, p.armBack = 1.0f, p.hairFlow = 0.6f + 0.3f * Wave(k, 4);
            // The eye state alternates: 3 on even steps and 1 on odd ones.
            p.skirtFlare = 0.5f + 0.3f * Wave(k, 4, 0.5f), p.eyes = k % 2 ? 1 : 3;
        }
    } else if (sheet == "pl04") {  // air actions
        p.wand = true, p.armFront = 1.3f + 0.2f * Wave(i, 5), p.legFront = 0.5f, p.kneeBend = 0.5f;
        p.skirtFlare = 0.8f, p.hairFlow = 0.8f;
    } else if (sheet == "pl05") {  // knocked back
        p.lean = -0.45f, p.armFront = -1.6f, p.armBack = -2.2f, p.legFront = 0.7f, p.eyes = 2;
        p.hairFlow = 1, p.skirtFlare = 0.8f;
    } else if (sheet == "pl06") {  // defeated, tumbling
        p.spin = 2.4f, p.eyes = 2, p.armFront = 2.6f, p.armBack = -2.6f, p.legFront = 0.9f;
        p.legBack = -0.6f, p.hairFlow = 1, p.skirtFlare = 1;
    }
    return p;
}

// One creature: a round body with feet, eyes facing left, and the kind's marks.
void Creature(Canvas& canvas, Point c, float s, int kind, int look, float hurt) {
    constexpr std::uint32_t kBodies[10] = {0xE8E0F0, 0xFF7355, 0xFFF57D, 0x5F5F69, 0x5FA5FF,
                                           0x87D755, 0x965096, 0xFFAAC8, 0xFFD040, 0xB0B0B0};
    // With hurt 0.5, the body colour lies halfway between its own colour and white.
    const Color body = Mix(Hex(kBodies[kind % 10]), Hex(0xFFFFFF), hurt);
    // Width is divided by squash and height multiplied. With a look, radii 0.7 and 0.62 become
    // about 0.78 and 0.56, giving a flatter blob.
    const float squash = look ? 0.9f : 1.0f;
    const Style ink = Filled(body, kInk, s * 0.09f);
    // Feet.
    FillEllipse(canvas, {c.x - 0.35f * s, c.y + 0.72f * s}, 0.22f * s, 0.13f * s, 0,
                Filled(Mix(body, Hex(0), 0.35f), kInk, s * 0.07f));
    FillEllipse(canvas, {c.x + 0.35f * s, c.y + 0.72f * s - (look ? 0.08f * s : 0)}, 0.22f * s,
                0.13f * s, 0, Filled(Mix(body, Hex(0), 0.35f), kInk, s * 0.07f));
    // Kind marks behind the body.
    switch (kind % 10) {
        case 2:  // wings
            FillEllipse(canvas, {c.x + 0.6f * s, c.y - 0.35f * s - (look ? 0.15f * s : 0)},
                        0.4f * s, 0.2f * s, -0.5f, Filled(Hex(0xFFFFFF), kInk, s * 0.07f));
            break;
        case 3:  // spikes
            for (int k = 0; k < 4; ++k) {
                // Four spikes fan from angle -2.6 to -0.95 radians, across the upper left to the
                // top. Each is a triangle from radius 0.5 out to a tip at 0.95.
                const float a = -2.6f + 0.55f * static_cast<float>(k);
                FillPolygon(
                    canvas,
                    {{c.x + 0.5f * s * std::cos(a - 0.2f), c.y + 0.5f * s * std::sin(a - 0.2f)},
                     {c.x + 0.95f * s * std::cos(a), c.y + 0.95f * s * std::sin(a)},
                     {c.x + 0.5f * s * std::cos(a + 0.2f), c.y + 0.5f * s * std::sin(a + 0.2f)}},
                    Filled(Hex(0x9090A0), kInk, s * 0.06f));
            }
            break;
        case 6:  // horns
            FillPolygon(canvas,
                        {{c.x - 0.45f * s, c.y - 0.5f * s},
                         {c.x - 0.7f * s, c.y - 1.0f * s},
                         {c.x - 0.2f * s, c.y - 0.62f * s}},
                        Filled(Hex(0xF0E0C0), kInk, s * 0.06f));
            FillPolygon(canvas,
                        {{c.x + 0.2f * s, c.y - 0.62f * s},
                         {c.x + 0.5f * s, c.y - 1.0f * s},
                         {c.x + 0.45f * s, c.y - 0.5f * s}},
                        Filled(Hex(0xF0E0C0), kInk, s * 0.06f));
            break;
        case 1:  // ears
        case 7:
            FillEllipse(canvas, {c.x - 0.35f * s, c.y - 0.65f * s}, 0.16f * s, 0.3f * s, -0.3f,
                        ink);
            FillEllipse(canvas, {c.x + 0.3f * s, c.y - 0.68f * s}, 0.16f * s, 0.3f * s, 0.3f, ink);
            break;
        default:
            break;
    }
    // The radial highlight centres up and to the left of the body's middle, so the upper-left
    // bulges light.
    FillEllipse(canvas, {c.x, c.y}, 0.7f * s / squash, 0.62f * s * squash, 0,
                {Radial(Mix(body, Hex(0xFFFFFF), 0.45f), body, {c.x - 0.25f * s, c.y - 0.25f * s},
                        0.8f * s),
                 kInk, s * 0.09f, false});
    if (kind % 10 == 4)
        FillEllipse(canvas, {c.x, c.y + 0.25f * s}, 0.4f * s, 0.22f * s, 0, Filled(Hex(0xD0E8FF)));
    if (kind % 10 == 5)
        FillCircle(canvas, {c.x + 0.1f * s, c.y - 0.7f * s}, 0.14f * s,
                   Filled(Hex(0x60C040), kInk, s * 0.05f));
    if (kind % 10 == 8)
        FillCircle(canvas, {c.x + 0.3f * s, c.y - 0.3f * s}, 0.1f * s, Filled(Hex(0xFFFFFF)));
    // Eyes on the left half; the second look blinks.
    for (float ex : {-0.38f, -0.05f}) {
        // The closed-eye test uses the full kind, not kind modulo 10. Any kind divisible by 3 (0,
        // 3, 6, 9, 12 and so on) draws eyes as short lines on its second look.
        if (look && kind % 3 == 0)
            FillCapsule(canvas, {c.x + ex * s - 0.07f * s, c.y - 0.1f * s},
                        {c.x + ex * s + 0.07f * s, c.y - 0.1f * s}, 0.035f * s, Filled(kInk));
        else
            FillEllipse(canvas, {c.x + ex * s, c.y - 0.12f * s}, 0.07f * s, 0.11f * s, 0,
                        Filled(kInk));
    }
    // The mouth sits left of centre, on the side the eyes face.
    FillCapsule(canvas, {c.x - 0.28f * s, c.y + 0.15f * s}, {c.x - 0.14f * s, c.y + 0.18f * s},
                0.03f * s, Filled(kInk));
}

// Frames 10 to 14 are attacks and get a red glow; frames from 15 up are hurt, half whitened. Kind
// 1 + stage % 7 maps stages 0 to 6 onto kinds 1 to 7 and wraps stage 7 back to kind 1. Odd frames
// use the second look.
void Guardian(Canvas& canvas, const Frame& f, int stage) {
    const int i = f.index;
    // The bob scales with the frame width: ±2 pixels at width 96 and ±4 at width 192.
    const Point c{f.x + f.w / 2, f.y + f.h / 2 + 2 * Wave(i, 5) * f.w / 96};
    const float s = f.w * 0.36f;
    const int kind = 1 + (stage % 7);
    const bool attack = i >= 10 && i < 15, hurt = i >= 15;
    if (attack) AddGlow(canvas, c, s * 1.5f, Hex(0xFF6040, 0.5f), 1.5f);
    Creature(canvas, c, s, kind, i % 2, hurt ? 0.5f : 0.0f);
    // A crown marks the guardian.
    const float cy = c.y - 0.72f * s;
    FillPolygon(canvas,
                {{c.x - 0.35f * s, cy},
                 {c.x - 0.4f * s, cy - 0.35f * s},
                 {c.x - 0.18f * s, cy - 0.15f * s},
                 {c.x, cy - 0.42f * s},
                 {c.x + 0.18f * s, cy - 0.15f * s},
                 {c.x + 0.4f * s, cy - 0.35f * s},
                 {c.x + 0.35f * s, cy}},
                Filled(Hex(0xFFD040), kInk, s * 0.05f));
    FillCircle(canvas, {c.x, cy - 0.12f * s}, 0.07f * s, Filled(Hex(0xE8304A)));
}

void Item(Canvas& canvas, const Frame& f) {
    const Point c = f.Centre();
    // Indices 0 to 3 each have their own shape, and every index from 4 up draws the same default
    // item.
    switch (f.index) {
        case 0:
            FillCircle(
                canvas, c, 11,
                {Radial(Hex(0xFFFFFF), Hex(0x40C0FF), {c.x - 3, c.y - 3}, 14), kInk, 1.5f, false});
            break;
        case 1:
            FillCircle(canvas, {c.x - 5, c.y - 3}, 6.5f, Filled(Hex(0xFF4070), kInk, 1.5f));
            FillCircle(canvas, {c.x + 5, c.y - 3}, 6.5f, Filled(Hex(0xFF4070), kInk, 1.5f));
            FillPolygon(canvas, {{c.x - 11, c.y - 1}, {c.x + 11, c.y - 1}, {c.x, c.y + 11}},
                        Filled(Hex(0xFF4070)));
            break;
        case 2: {
            std::vector<Point> star;
            for (int k = 0; k < 10; ++k) {
                // Ten points start straight up (-π/2) and step 36°. Even points reach radius 13
                // and odd ones dip to 5.5, so the star has five tips, shifted down 1 pixel.
                const float a = -1.5707963f + 0.6283185f * static_cast<float>(k);
                const float r = k % 2 ? 5.5f : 13.0f;
                star.push_back({c.x + r * std::cos(a), c.y + 1 + r * std::sin(a)});
            }
            FillPolygon(canvas, star, Filled(Hex(0xFFE040), kInk, 1.5f));
            break;
        }
        case 3:
            FillPolygon(
                canvas,
                {{c.x, c.y - 12}, {c.x + 10, c.y - 2}, {c.x, c.y + 12}, {c.x - 10, c.y - 2}},
                Filled(Hex(0x70FFB0), kInk, 1.5f));
            break;
        default:
            FillCircle(canvas, {c.x, c.y + 1}, 10, Filled(Hex(0xFFC040), kInk, 1.5f));
            FillCapsule(canvas, {c.x - 10, c.y + 4}, {c.x + 10, c.y + 4}, 1.5f, Filled(kInk));
            FillCircle(canvas, {c.x, c.y - 10}, 3, Filled(Hex(0xE8304A), kInk, 1));
            break;
    }
}

void Balloon(Canvas& canvas, const Frame& f, int kind, int frames) {
    // Frame 0 draws at 0.45 scale and frame 1 at 0.75. From frame 2 the 1.05 value is clamped to
    // full size, so the balloon radius ends at 17.
    const float grow = std::min(1.0f, 0.45f + 0.3f * static_cast<float>(f.index));
    const Point c{f.x + f.w / 2, f.y + f.h / 2 - 2};
    const float r = 17 * grow;
    // The tail is drawn before the circle so the circle covers its top edge.
    FillPolygon(canvas, {{c.x - 4, c.y + r - 3}, {c.x + 5, c.y + r - 3}, {c.x - 6, c.y + r + 7}},
                Filled(Hex(0xFFFFFF), kInk, 1.5f));
    FillCircle(canvas, c, r, Filled(Hex(0xFFFFFF), kInk, 1.5f));
    // On sheets of more than three frames, the first two frames show the balloon empty while it
    // grows.
    if (f.index < 2 && frames > 3) return;
    TextStyle s;
    s.height = 16 * grow;
    s.outlineWidth = 0;
    // kind indexes both seven-entry tables, so it must lie in 0 to 6.
    constexpr const char* kMarks[7] = {"!", "?", "@", "*", "~", "#", "..."};
    constexpr std::uint32_t kColours[7] = {0xFF3040, 0x3060FF, 0xFF4080, 0xFFA000,
                                           0x40A0FF, 0xE02020, 0x606060};
    s.top = s.bottom = Hex(kColours[kind]);
    // Kind 2 draws its mark as a filled heart from two circles and a triangle instead of text, and
    // returns before the text step.
    if (kind == 2) {  // a heart
        const Style heart = Filled(Hex(kColours[kind]));
        FillCircle(canvas, {c.x - 4 * grow, c.y - 2 * grow}, 5 * grow, heart);
        FillCircle(canvas, {c.x + 4 * grow, c.y - 2 * grow}, 5 * grow, heart);
        FillPolygon(canvas, {{c.x - 9 * grow, c.y}, {c.x + 9 * grow, c.y}, {c.x, c.y + 9 * grow}},
                    heart);
        return;
    }
    // The "..." mark for kind 6 shifts right by 0, 1 or 2 pixels as the frame index cycles.
    DrawTextCentred(canvas, kMarks[kind], c.x + (kind == 6 ? static_cast<float>(f.index % 3) : 0),
                    c.y, s);
}

// Frames 0 to 6 show the heroine, clipped to a box inset 3 pixels inside the frame. Frames 7 to 9
// show the companion, and later frames show a creature of kind index - 9, so frame 10 shows kind
// 1.
void Portrait(Canvas& canvas, const Frame& f) {
    const Point c = f.Centre();
    FillRoundBox(
        canvas, f.x + 1, f.y + 1, f.x + f.w - 1, f.y + f.h - 1, 6,
        {Linear(Hex(0xFFE8F0), Hex(0xC8D8FF), {0, f.y}, {0, f.y + f.h}), kInk, 1.5f, false});
    if (f.index < 7) {
        Pose p;
        // The eye state cycles 0 to 3 and the lean cycles 0, 0.05, 0.1 over the frame index.
        p.eyes = f.index % 4;
        p.lean = 0.05f * static_cast<float>(f.index % 3);
        canvas.Clip(static_cast<int>(f.x) + 3, static_cast<int>(f.y) + 3, static_cast<int>(f.w) - 6,
                    static_cast<int>(f.h) - 6);
        // The heroine is drawn at 1.9 scale and 42 pixels below the centre, so the clip keeps the
        // rest of her out of the frame.
        DrawHeroine(canvas, {c.x + 4, c.y + 42}, 1.9f, p);
    } else if (f.index < 10) {
        Pose p;
        p.eyes = (f.index - 7) % 4;
        DrawCompanion(canvas, {c.x, c.y + 4}, 1.4f, p, 0);
    } else {
        Creature(canvas, {c.x, c.y + 4}, 22, f.index - 9, 0, 0);
    }
}

}  // namespace

Output DrawHeroineFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame) {
    const Pose pose = HeroinePose(sheet.name, frame.index);
    // The figure is centred 2 pixels above the frame's centre. Like every frame function here, it
    // reports the frame as kKeyed.
    DrawHeroine(canvas, {frame.x + frame.w / 2, frame.y + frame.h / 2 - 2}, 1.0f, pose);
    return Output::kKeyed;
}

Output DrawCompanionFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame) {
    Pose p;
    const int i = frame.index;
    // The state is read from the fourth character of the name as a digit, so pl50 gives 0 and pl53
    // gives 3.
    const int state = sheet.name[3] - '0';  // pl50 to pl53
    p.bob = 2.0f * Wave(i, 4);
    p.armFront = 0.8f * Wave(i, 4, 0.25f);
    if (state == 1) p.spin = 0.15f * Wave(i, 4);
    if (state == 2) p.eyes = 3;
    float glow = 0;
    if (state == 3) {
        p.eyes = 1;
        // The glow ramps 0.4, 0.5, 0.6, 0.7, 0.8 over each run of five frames, then restarts.
        glow = 0.4f + 0.4f * static_cast<float>(i % 5) / 4;
        p.spin = 0.2f * Wave(i, 25);
    }
    DrawCompanion(canvas, {frame.x + frame.w / 2, frame.y + frame.h / 2 + 4}, 1.15f, p, glow);
    return Output::kKeyed;
}

Output DrawCreatureFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame) {
    // On en01, frame 7 is kind 3 in its second look. Every other name is taken as a guardian
    // sheet, with the stage read from its fourth character.
    if (sheet.name == "en01") {
        // Row k is kind k; the two columns are its two looks.
        Creature(canvas, {frame.x + frame.w / 2, frame.y + frame.h / 2 - 1}, 12, frame.index / 2,
                 frame.index % 2, 0);
    } else {
        Guardian(canvas, frame, sheet.name[3] - '0');
    }
    return Output::kKeyed;
}

// Names match exactly, except any name beginning with "emo"; rfind at position 0 only tests a
// prefix. These names match the branches of DrawSmallSpriteFrame.
bool IsSmallSpriteSheet(const std::string& n) {
    return n == "it" || n == "life" || n == "dl" || n == "ky" || n == "ky2" || n == "pl02b" ||
           n.rfind("emo", 0) == 0 || n == "face";
}

Output DrawSmallSpriteFrame(const Sheet& sheet, Canvas& canvas, const Frame& f) {
    const std::string& n = sheet.name;
    const Point c = f.Centre();
    if (n == "it") {
        Item(canvas, f);
    } else if (n == "life") {
        // Life icons: a heart filled by sixths.
        const float fill = static_cast<float>(f.index + 1) / 6.0f;
        FillCircle(canvas, {c.x - 5, c.y - 3}, 6.5f,
                   Filled(Mix(Hex(0x603040), Hex(0xFF4070), fill), kInk, 1.5f));
        FillCircle(canvas, {c.x + 5, c.y - 3}, 6.5f,
                   Filled(Mix(Hex(0x603040), Hex(0xFF4070), fill), kInk, 1.5f));
        FillPolygon(canvas, {{c.x - 11, c.y - 1}, {c.x + 11, c.y - 1}, {c.x, c.y + 11}},
                    Filled(Mix(Hex(0x603040), Hex(0xFF4070), fill)));
    } else if (n == "dl") {  // a captured creature in a bubble
        FillCircle(canvas, c, 27, Filled(Hex(0xC0E8FF, 0.9f), Hex(0x4080C0), 2));
        // The captured creature is always kind 8, and any nonzero frame index switches it to its
        // second look.
        Creature(canvas, c, 15, 8, f.index, 0);
        FillCircle(canvas, {c.x - 10, c.y - 12}, 4, Filled(Hex(0xFFFFFF)));
    } else if (n == "ky") {  // the companion's carried load, three sizes
        // Frame n draws n + 1 creatures, stepping 10 pixels right, with odd ones raised 8 pixels.
        // Frame 2 gives three, the middle one higher.
        for (int k = 0; k <= f.index; ++k)
            Creature(canvas,
                     {c.x - 10 + 10.0f * static_cast<float>(k),
                      c.y + 8 - 8.0f * static_cast<float>(k % 2)},
                     11, 8, k % 2, 0);
    } else if (n == "ky2") {
        // Four creatures in a row, 21 pixels apart, starting 16 pixels in from the frame's left
        // edge, with alternating looks.
        for (int k = 0; k < 4; ++k)
            Creature(canvas, {f.x + 16 + 21.0f * static_cast<float>(k), c.y + 4}, 11, 8, k % 2, 0);
    } else if (n == "pl02b") {  // a paper charm that spins beside her jumps
        FillRoundBox(canvas, c.x - 6, c.y - 12, c.x + 6, c.y + 12, 1.5f,
                     Filled(Hex(0xFFF8E8), kInk, 1.2f));
        FillRoundBox(canvas, c.x - 3, c.y - 8, c.x + 3, c.y + 8, 1, Filled(Hex(0xE8304A)));
    } else if (n.rfind("emo", 0) == 0) {
        // The fifth character of the name, counted from '1', picks the mark, so '1' gives kind 0.
        // The sheet's frame count decides whether early frames hold back the mark.
        Balloon(canvas, f, n[4] - '1', sheet.count);
    } else if (n == "face") {
        Portrait(canvas, f);
    }
    return Output::kKeyed;
}

}  // namespace sampledata
