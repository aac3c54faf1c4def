// The tile sheet: frame v is the picture of tile value v. Solid families by value range
// (earth, rock, brick, marble, wood, metal, ice, sandstone, crystal), the breakable cracked
// blocks, gates, four-step animations, walls, marks, translucent gate and barrier cells and
// plain decorations.
#include <cmath>
#include <string>

#include "tools/sampledata/pictures.h"
#include "tools/sampledata/random.h"

namespace sampledata {

namespace {

// Draws the tile sheet frame for tile value f.index inside a 32 by 32 cell. DrawTileFrame
// dispatches on the value: 0 is left empty, fixed specials (cracked blocks, closed gates,
// animations, two lone cells) are checked first, the remaining values below 192 go to Block with
// the family whose range holds them, and higher values become marks, open gates, barriers, two
// plain cells and decorations. Random details come from an Rng seeded by the value, so a given
// value draws the same picture on every run. Every frame returns Output::kKeyed.
const Color kInk = Hex(0x1A1418);

// A range of tile values sharing a cap colour, a body colour and a line colour used for patterns
// and the rim. The ranges leave gaps (16, 34, 35, 57, 64–66, 80–95, 166–169, 178) that
// DrawTileFrame handles before reaching Block.
struct Family {
    int first, last;
    std::uint32_t top, body, line;
    int pattern;  // 0 soil, 1 bricks, 2 planks, 3 plates, 4 smooth
};

// clang-format off
constexpr Family kFamilies[] = {
    {1, 15, 0x58C040, 0x9A6A3A, 0x6A4424, 0},
    {17, 33, 0x8A7A8A, 0x5A4A5A, 0x3A2A3A, 0},
    {36, 56, 0xB07A6A, 0x8A5A4A, 0x5A3228, 1},
    {58, 63, 0xF4F0FF, 0xD8D0F0, 0xA098C0, 4},
    {67, 79, 0x9A9A90, 0x7A7A70, 0x54544A, 1},
    {96, 111, 0x70B050, 0x9A6A38, 0x5E3C1C, 2},
    {112, 127, 0xB8C4D0, 0x8090A0, 0x4A5866, 3},
    {128, 143, 0xE8F8FF, 0xA8D8F0, 0x6AA0C8, 4},
    {144, 159, 0xF0D8A0, 0xD0A868, 0x9A7040, 1},
    {160, 165, 0xE0E0F0, 0xC0C0D8, 0x8888A8, 4},
    {170, 177, 0xA0A0A8, 0x787880, 0x505058, 1},
    {179, 191, 0xE0A0FF, 0xA060D0, 0x6A3090, 4},
};
// clang-format on

void Block(Canvas& canvas, const Frame& f, const Family& fam, int v) {
    // The first value of a family and every fourth one after it get a cap; for 36–56 these are 36,
    // 40, 44, 48, 52 and 56.
    const bool top = v == fam.first || (v - fam.first) % 4 == 0;
    const Color body = Hex(fam.body), line = Hex(fam.line);
    // The body runs from slightly lighter at the top to slightly darker at the bottom of the
    // frame.
    FillAll(canvas, Linear(Mix(body, Hex(0xFFFFFF), 0.12f), Mix(body, Hex(0), 0.15f), {0, f.y},
                           {0, f.y + f.h}));
    // The seed depends on v alone, so repeated runs give the same speckles while neighbouring
    // values differ.
    Rng rng(static_cast<std::uint32_t>(v) * 2654435761u);
    switch (fam.pattern) {
        case 0:
            // Soil: five random ellipses with y between 10 and 28, mostly below the cap's lower
            // edge at about 7.
            for (int k = 0; k < 5; ++k)
                FillEllipse(canvas, {f.x + rng.Range(4, 28), f.y + rng.Range(10, 28)},
                            rng.Range(1.5f, 3.5f), rng.Range(1, 2.5f), 0,
                            Filled(Mix(line, body, 0.4f)));
            break;
        case 1:
            // Bricks: two courses 16 px tall, each with a mortar line along its bottom and one
            // vertical joint, at x 24 in the upper course and x 8 in the lower, so the joints
            // stagger.
            for (int row = 0; row < 2; ++row) {
                const float y = f.y + 16.0f * static_cast<float>(row);
                FillRoundBox(canvas, f.x, y + 15, f.x + 32, y + 16.5f, 0, Filled(line));
                const float x = f.x + (row ? 8.0f : 24.0f);
                FillRoundBox(canvas, x, y, x + 1.5f, y + 16, 0, Filled(line));
            }
            break;
        case 2:
            // Planks: seams at y 8, 16 and 24, plus one nail.
            for (int k = 1; k < 4; ++k)
                FillRoundBox(canvas, f.x, f.y + 8.0f * k, f.x + 32, f.y + 8.0f * k + 1.2f, 0,
                             Filled(line));
            FillCircle(canvas, {f.x + 6, f.y + 20}, 1.2f, Filled(line));
            break;
        case 3:
            // Plates: an inset outline with a transparent fill, then a rivet at each corner.
            FillRoundBox(canvas, f.x + 2, f.y + 2, f.x + 30, f.y + 30, 3,
                         Filled({0, 0, 0, 0}, line, 1.2f));
            for (Point p : {Point{6, 6}, Point{26, 6}, Point{6, 26}, Point{26, 26}})
                FillCircle(canvas, {f.x + p.x, f.y + p.y}, 1.6f, Filled(Hex(0xE0E8F0), line, 0.8f));
            break;
        // Pattern 4, and any unlisted pattern, gets a translucent white highlight streak.
        default:
            FillCapsule(canvas, {f.x + 6, f.y + 8}, {f.x + 14, f.y + 4}, 1.5f,
                        Filled(Hex(0xFFFFFF, 0.5f)));
            break;
    }
    if (top) {
        // A lighter cap with a wavy lower edge (grass, moss, snow, polish).
        std::vector<Point> cap{{f.x, f.y}, {f.x + 32, f.y}};
        // After the two top corners the points run from x 32 back to x 0 along a sine edge near y
        // 7 (±2), so the polygon closes without crossing; adding v to the phase makes each capped
        // value's edge differ.
        for (int k = 8; k >= 0; --k)
            cap.push_back(
                {f.x + 4.0f * k,
                 f.y + 7 + 2.0f * std::sin(static_cast<float>(k) * 1.7f + static_cast<float>(v))});
        FillPolygon(canvas, cap, Filled(Hex(fam.top)));
        FillRoundBox(canvas, f.x, f.y, f.x + 32, f.y + 2, 0,
                     Filled(Mix(Hex(fam.top), Hex(0xFFFFFF), 0.4f)));
    }
    // A dark rim so neighbouring blocks read as separate.
    FillRoundBox(canvas, f.x, f.y + 31, f.x + 32, f.y + 32, 0, Filled(Mix(line, Hex(0), 0.3f)));
}

// A framed block with a vertical zigzag crack from y 3 to y 29 (3 + 6.5 × 4), each point jittered
// up to 7 px sideways, plus a branch from the third point.
void Cracked(Canvas& canvas, const Frame& f, int v) {
    FillAll(canvas, Linear(Hex(0xC8A070), Hex(0x8A6438), {0, f.y}, {0, f.y + f.h}));
    FillRoundBox(canvas, f.x + 1, f.y + 1, f.x + 31, f.y + 31, 3,
                 Filled({0, 0, 0, 0}, Hex(0x5A3A18), 1.2f));
    Rng rng(static_cast<std::uint32_t>(v) * 977u);
    std::vector<Point> crack{{f.x + 16, f.y + 3}};
    for (int k = 1; k < 5; ++k) crack.push_back({f.x + 16 + rng.Range(-7, 7), f.y + 3 + 6.5f * k});
    StrokePolyline(canvas, crack, 0.9f, Filled(Hex(0x3A2008)));
    StrokePolyline(canvas, {crack[2], {crack[2].x + 9, crack[2].y + 3}}, 0.8f,
                   Filled(Hex(0x3A2008)));
}

// Indexed by gate number 0–2: closed gates come from values 64–66 and open ones from 208–210, with
// the base subtracted.
constexpr std::uint32_t kGateColours[3] = {0xFF6090, 0x60A0FF, 0xFFD040};

void Gate(Canvas& canvas, const Frame& f, int g, bool open) {
    const Color c = Hex(kGateColours[g]);
    // An open gate is a single lighter slab, without the posts or keyhole.
    if (open) {
        FillRoundBox(canvas, f.x + 2, f.y, f.x + 30, f.y + 32, 2,
                     Filled(Mix(c, Hex(0xFFFFFF), 0.3f)));
        return;
    }
    FillAll(canvas,
            Linear(Mix(c, Hex(0xFFFFFF), 0.25f), Mix(c, Hex(0), 0.4f), {0, f.y}, {0, f.y + f.h}));
    FillRoundBox(canvas, f.x + 1, f.y, f.x + 4, f.y + 32, 0, Filled(Mix(c, Hex(0), 0.5f)));
    FillRoundBox(canvas, f.x + 28, f.y, f.x + 31, f.y + 32, 0, Filled(Mix(c, Hex(0), 0.5f)));
    // A keyhole.
    FillCircle(canvas, {f.x + 16, f.y + 13}, 4, Filled(kInk));
    FillPolygon(
        canvas,
        {{f.x + 14, f.y + 14}, {f.x + 18, f.y + 14}, {f.x + 19, f.y + 23}, {f.x + 13, f.y + 23}},
        Filled(kInk));
}

void Animated(Canvas& canvas, const Frame& f, int v) {
    // Values 80–95 form four groups of four frames; v 86 gives group 1, step 2.
    const int step = (v - 80) % 4, group = (v - 80) / 4;
    if (group <= 1) {  // conveyors, moving the opposite ways
        FillAll(canvas, Linear(Hex(0x707884), Hex(0x40444C), {0, f.y}, {0, f.y + f.h}));
        FillRoundBox(canvas, f.x, f.y, f.x + 32, f.y + 5, 0, Filled(Hex(0x2A2A30)));
        const float dir = group == 0 ? -1.0f : 1.0f;
        for (int k = -1; k < 3; ++k) {
            // Each step moves the chevrons 4 px in the belt's direction, so after four steps they
            // have moved one 16 px spacing and the loop repeats seamlessly; k starting at -1 feeds
            // a chevron in from the left edge.
            const float x =
                f.x + 16.0f * static_cast<float>(k) + dir * 4.0f * static_cast<float>(step) + 4;
            FillPolygon(canvas,
                        {{x + 4 - 4 * dir, f.y + 10},
                         {x + 4 + 4 * dir, f.y + 16},
                         {x + 4 - 4 * dir, f.y + 22}},
                        Filled(Hex(0xFFD040)));
        }
        FillCircle(canvas, {f.x + 6, f.y + 27}, 3, Filled(Hex(0x202024)));
        FillCircle(canvas, {f.x + 26, f.y + 27}, 3, Filled(Hex(0x202024)));
    } else if (group == 2) {  // a crystal pulsing
        FillAll(canvas, Flat(Hex(0x302050)));
        // Glow rises 0.4, 0.6, 0.8, 1.0 over the four steps.
        const float glow = 0.4f + 0.2f * static_cast<float>(step);
        FillPolygon(
            canvas,
            {{f.x + 16, f.y + 3}, {f.x + 27, f.y + 16}, {f.x + 16, f.y + 29}, {f.x + 5, f.y + 16}},
            Filled(Mix(Hex(0x8060FF), Hex(0xFFFFFF), glow), Hex(0x140830), 1.2f));
    } else {  // rolling waves
        FillAll(canvas, Linear(Hex(0xFF8030), Hex(0xA02010), {0, f.y}, {0, f.y + f.h}));
        for (int k = 0; k < 3; ++k) {
            // The phase advances 1.5708 per step, so four steps make one full sine period; the k
            // term offsets the three blobs from each other.
            const float phase = static_cast<float>(step) * 1.5708f + static_cast<float>(k) * 2.1f;
            FillCircle(canvas, {f.x + 5 + 11.0f * k, f.y + 10 + 3 * std::sin(phase)}, 3,
                       Filled(Hex(0xFFE080, 0.8f)));
        }
    }
}

void Decoration(Canvas& canvas, const Frame& f, int v) {
    // Decorations are anchored at the middle of the bottom edge, so they stand on the floor below
    // them.
    const float bx = f.x + 16, by = f.y + 32;
    Rng rng(static_cast<std::uint32_t>(v) * 131u);
    // The kind cycles with v mod 6; for example 217 gives a flower and 222 a grass tuft.
    switch (v % 6) {
        case 0:  // grass tuft
            for (int k = -2; k <= 2; ++k)
                FillCapsule(canvas, {bx + 3.0f * k, by}, {bx + 5.0f * k, by - rng.Range(8, 14)},
                            1.3f, Filled(Hex(0x48A838), kInk, 0.8f));
            break;
        case 1:  // flower
            FillCapsule(canvas, {bx, by}, {bx, by - 12}, 1, Filled(Hex(0x48A838)));
            // Five petals 1.2566 rad apart around the flower head.
            for (int k = 0; k < 5; ++k)
                FillCircle(
                    canvas,
                    {bx + 3.5f * std::cos(1.2566f * k), by - 14 + 3.5f * std::sin(1.2566f * k)},
                    2.4f, Filled(Hex(0xFF90C0), kInk, 0.6f));
            FillCircle(canvas, {bx, by - 14}, 1.8f, Filled(Hex(0xFFE040)));
            break;
        case 2:  // mushroom
            FillRoundBox(canvas, bx - 2.5f, by - 10, bx + 2.5f, by, 1,
                         Filled(Hex(0xF0E8D8), kInk, 0.8f));
            FillEllipse(canvas, {bx, by - 11}, 8, 5, 0, Filled(Hex(0xE84040), kInk, 0.8f));
            FillCircle(canvas, {bx - 3, by - 12}, 1.3f, Filled(Hex(0xFFFFFF)));
            break;
        case 3:  // pebbles
            FillEllipse(canvas, {bx - 5, by - 3}, 5, 3, 0, Filled(Hex(0x9A9AA8), kInk, 0.8f));
            FillEllipse(canvas, {bx + 5, by - 2.5f}, 4, 2.5f, 0, Filled(Hex(0xB0B0C0), kInk, 0.8f));
            break;
        case 4:  // a small shrine lantern
            FillRoundBox(canvas, bx - 2, by - 8, bx + 2, by, 0.5f,
                         Filled(Hex(0x808080), kInk, 0.8f));
            FillRoundBox(canvas, bx - 5, by - 16, bx + 5, by - 8, 1.5f,
                         Filled(Hex(0xFFE8A0), kInk, 0.8f));
            FillPolygon(canvas, {{bx - 7, by - 16}, {bx + 7, by - 16}, {bx, by - 21}},
                        Filled(Hex(0x606060), kInk, 0.8f));
            break;
        default:  // fern
            for (int k = 0; k < 3; ++k)
                FillEllipse(canvas, {bx - 6 + 6.0f * k, by - 7}, 3, 7, -0.5f + 0.5f * k,
                            Filled(Hex(0x3A9050), kInk, 0.8f));
            break;
    }
}

}  // namespace

// The order of the branches matters: specials inside the range below 192 must be caught before the
// family lookup.
Output DrawTileFrame(const Sheet&, Canvas& canvas, const Frame& f) {
    const int v = f.index;
    // Value 0 is empty, so nothing is drawn.
    if (v == 0) return Output::kKeyed;
    if (v == 16 || v == 34 || v == 35 || v == 57) {
        Cracked(canvas, f, v);
    } else if (v >= 64 && v <= 66) {
        Gate(canvas, f, v - 64, false);
    } else if (v >= 80 && v <= 95) {
        Animated(canvas, f, v);
    } else if (v >= 166 && v <= 169) {
        FillAll(canvas, Linear(Hex(0x3A3050), Hex(0x1A1428), {0, f.y}, {0, f.y + f.h}));
        FillCircle(canvas, f.Centre(), 5, Filled(Hex(0xC080FF, 0.8f)));
        FillRoundBox(canvas, f.x + 1, f.y + 1, f.x + 31, f.y + 31, 2,
                     Filled({0, 0, 0, 0}, Hex(0x6A5A90), 1.2f));
    } else if (v == 178) {
        FillAll(canvas, Linear(Hex(0xFFE070), Hex(0xC08020), {0, f.y}, {0, f.y + f.h}));
        FillRoundBox(canvas, f.x + 2, f.y + 2, f.x + 30, f.y + 30, 3,
                     Filled({0, 0, 0, 0}, Hex(0x805010), 1.5f));
    } else if (v < 192) {
        // The first family is only a fallback; with the table above, every value below 192 that
        // reaches here lies in exactly one range.
        const Family* fam = &kFamilies[0];
        for (const Family& candidate : kFamilies)
            if (v >= candidate.first && v <= candidate.last) fam = &candidate;
        Block(canvas, f, *fam, v);
    } else if (v <= 207) {
        // Placement marks: a faint sparkle (the actor placed there draws itself).
        AddGlow(canvas, f.Centre(), 6, Hex(0xFFFFFF, 0.5f));
    } else if (v <= 210) {
        Gate(canvas, f, v - 208, true);
    } else if (v <= 214) {
        // Barriers: an energy hatch, shifted per value so neighbours differ.
        FillAll(canvas, Flat(Hex(0x60C0FF)));
        // Barriers 211–214 shift the stripes by 0, 8, 16 or 24 px; k from -2 to 3 keeps diagonals
        // covering the whole cell for every shift.
        const float shift = 8.0f * static_cast<float>(v - 211);
        for (int k = -2; k < 4; ++k) {
            const float x = f.x + 16.0f * static_cast<float>(k) + shift;
            FillCapsule(canvas, {x, f.y + 32}, {x + 16, f.y}, 2, Filled(Hex(0xFFFFFF)));
        }
    } else if (v == 215) {
        // The gradient runs horizontally, because its end points differ in x only.
        FillAll(canvas, Linear(Hex(0xFFF0A0), Hex(0xFFB020), {f.x, 0}, {f.x + f.w, 0}));
        FillCapsule(canvas, {f.x + 16, f.y + 2}, {f.x + 16, f.y + 30}, 3, Filled(Hex(0xFFFFFF)));
    } else if (v == 216) {
        FillAll(canvas, Flat(Hex(0xFFE070)));
    } else {
        Decoration(canvas, f, v);
    }
    return Output::kKeyed;
}

}  // namespace sampledata
