// Glyphs are polylines in a box 4 wide and 6 high (y down). Each stroke is drawn as a chain of
// round capsules; the outline pass goes first for the whole text so that neighbouring strokes
// of one letter merge.
#include "tools/sampledata/stroke_font.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace sampledata {

namespace {

// Renders text from a built-in table of glyphs, where each glyph is a character, an advance width
// in glyph units and a string of polylines ("x,y x,y | x,y") in a box six units high. Strokes
// parses that string into point lists. TextWidth sums the advances plus one gap between each pair
// of letters. DrawRun walks the text twice with a moving pen: the first pass strokes every outline
// with a widened radius and the second strokes the gradient fills, so no outline covers an earlier
// letter's fill. Characters with no entry are skipped both when measuring and when drawing, and
// HasGlyphs lets callers detect them beforehand.
struct Glyph {
    char c;
    float width;
    const char* strokes;  // "x,y x,y | x,y ..."
};

// clang-format off
constexpr Glyph kGlyphs[] = {
    {'A', 4, "0,6 2,0 4,6 | 0.7,4 3.3,4"},
    {'B', 4, "0,3 3,3 4,3.8 4,5.2 3,6 0,6 0,0 2.8,0 3.7,0.7 3.7,2.3 2.8,3"},
    {'C', 4, "4,0.8 3,0 1,0 0,1 0,5 1,6 3,6 4,5.2"},
    {'D', 4, "0,0 0,6 2.5,6 4,4.5 4,1.5 2.5,0 0,0"},
    {'E', 3.6, "3.6,0 0,0 0,6 3.6,6 | 0,3 2.8,3"},
    {'F', 3.6, "3.6,0 0,0 0,6 | 0,3 2.8,3"},
    {'G', 4, "4,0.8 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.2 2.2,3.2"},
    {'H', 4, "0,0 0,6 | 4,0 4,6 | 0,3 4,3"},
    {'I', 1.6, "0.8,0 0.8,6 | 0,0 1.6,0 | 0,6 1.6,6"},
    {'J', 3.4, "3.4,0 3.4,5 2.4,6 1,6 0,5"},
    {'K', 4, "0,0 0,6 | 4,0 0,3.6 | 1.3,2.6 4,6"},
    {'L', 3.4, "0,0 0,6 3.4,6"},
    {'M', 4.8, "0,6 0,0 2.4,3.6 4.8,0 4.8,6"},
    {'N', 4, "0,6 0,0 4,6 4,0"},
    {'O', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', 4, "0,6 0,0 3,0 4,0.9 4,2.1 3,3 0,3"},
    {'Q', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0 | 2.4,4.4 4.2,6.3"},
    {'R', 4, "0,6 0,0 3,0 4,0.9 4,2.1 3,3 0,3 | 2,3 4,6"},
    {'S', 4, "4,0.8 3,0 1,0 0,0.9 0,2.1 1,3 3,3 4,3.9 4,5.1 3,6 1,6 0,5.2"},
    {'T', 4, "0,0 4,0 | 2,0 2,6"},
    {'U', 4, "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', 4, "0,0 2,6 4,0"},
    {'W', 5, "0,0 1.2,6 2.5,2 3.8,6 5,0"},
    {'X', 4, "0,0 4,6 | 4,0 0,6"},
    {'Y', 4, "0,0 2,3 4,0 | 2,3 2,6"},
    {'Z', 4, "0,0 4,0 0,6 4,6"},
    {'0', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0 | 3.6,0.8 0.4,5.2"},
    {'1', 2.6, "0,1.2 1.6,0 1.6,6 | 0.2,6 2.6,6"},
    {'2', 4, "0,1 1,0 3,0 4,1 4,2.2 0,6 4,6"},
    {'3', 4, "0,0.8 1,0 3,0 4,0.9 4,2.1 3,3 1.6,3 | 3,3 4,3.9 4,5.1 3,6 1,6 0,5.2"},
    {'4', 4, "3,6 3,0 0,4.2 4,4.2"},
    {'5', 4, "4,0 0.4,0 0,2.8 3,2.6 4,3.6 4,5 3,6 1,6 0,5.2"},
    {'6', 4, "3.8,0.6 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.8 3,3 1,3 0,3.8"},
    {'7', 4, "0,0 4,0 1.6,6"},
    {'8', 4, "1,3 0,2.1 0,0.9 1,0 3,0 4,0.9 4,2.1 3,3 1,3 0,3.9 0,5.1 1,6 3,6 4,5.1 4,3.9 3,3"},
    {'9', 4, "4,2.2 3,3 1,3 0,2.2 0,1 1,0 3,0 4,1 4,5 3,6 1,6 0.2,5.4"},
    {'%', 4, "4,0 0,6 | 0.8,0.4 0.8,1.6 | 3.2,4.4 3.2,5.6"},
    {'/', 3, "3,0 0,6"},
    {'+', 4, "2,1.2 2,4.8 | 0.2,3 3.8,3"},
    {'-', 3, "0.3,3 2.7,3"},
    {'.', 1, "0.5,5.7 0.5,5.9"},
    {',', 1, "0.6,5.4 0.2,6.6"},
    {':', 1, "0.5,1.6 0.5,1.8 | 0.5,5.2 0.5,5.4"},
    {'!', 1, "0.5,0 0.5,3.8 | 0.5,5.7 0.5,5.9"},
    {'?', 4, "0,1 1,0 3,0 4,1 4,2 2,3.4 2,4.2 | 2,5.8 2,5.9"},
    {'\'', 1, "0.5,0 0.5,1.6"},
    {'(', 2, "2,0 0.6,1.6 0.6,4.4 2,6"},
    {')', 2, "0,0 1.4,1.6 1.4,4.4 0,6"},
    {'<', 3.4, "3.4,0.8 0,3 3.4,5.2"},
    {'>', 3.4, "0,0.8 3.4,3 0,5.2"},
    {'=', 4, "0.2,2 3.8,2 | 0.2,4 3.8,4"},
    {'*', 4, "2,1 2,5 | 0.3,2 3.7,4 | 0.3,4 3.7,2"},
    {'#', 4, "1.2,0.5 0.8,5.5 | 3.2,0.5 2.8,5.5 | 0,2 4,2 | 0,4 4,4"},
    {'&', 4.4, "4.4,6 0.8,2.4 0.8,0.9 1.6,0 2.6,0 3.2,0.9 3.2,1.8 0,4 0,5.2 1,6 2.4,6 4,3.8"},
    {'~', 4, "0,3.4 1,2.6 3,3.4 4,2.6"},
    {' ', 2.4, ""},
};
// clang-format on

const Glyph* Find(char c) {
    // Linear search in which the first match wins, so a repeated character entry would never be
    // reached; any character absent from the table, such as a lowercase letter, yields nullptr.
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

std::vector<std::vector<Point>> Strokes(const Glyph& glyph) {
    // Starts with one empty stroke so the first points have a list to go into; each '|' then opens
    // another.
    std::vector<std::vector<Point>> strokes(1);
    const char* p = glyph.strokes;
    while (*p) {
        if (*p == '|') {
            strokes.emplace_back();
            ++p;
            continue;
        }
        if (*p == ' ') {
            ++p;
            continue;
        }
        char* end = nullptr;
        // strtof reads x, and end + 1 steps over the comma to read y; "0.7,4" gives x 0.7 and y 4,
        // and the loop then resumes at the following space.
        const float x = std::strtof(p, &end);
        const float y = std::strtof(end + 1, &end);
        strokes.back().push_back({x, y});
        p = end;
    }
    // A trailing '|' or an empty string, as for space, leaves an empty last stroke; dropping it
    // makes space produce no strokes at all.
    if (strokes.back().empty()) strokes.pop_back();
    return strokes;
}

// One glyph unit is a sixth of the height, so at height 16 a unit is about 2.67 px and y 0 to 6
// spans the full cap height.
float Unit(const TextStyle& style) {
    return style.height / 6.0f;
}

// Draws the text with its left edge at x; pass 0 draws outlines, pass 1 the letters.
void DrawRun(Canvas& canvas, std::string_view text, float x, float cy, const TextStyle& style) {
    const float u = Unit(style);
    const float natural = TextWidth(text, style);
    // Squeezing scales only x offsets and advances, never y or the stroke radius; natural 200 with
    // maxWidth 150 gives 0.75.
    const float squeeze =
        style.maxWidth > 0 && natural > style.maxWidth ? style.maxWidth / natural : 1.0f;
    // Stroke radius in pixels, e.g. 0.12 × 16 = 1.92; the outline pass adds outlineWidth to it, so
    // the outline shows as a ring around the fill.
    const float radius = style.weight * style.height;
    const float top = cy - style.height / 2;
    // One gradient spans the run's cap height, so every letter shares the same colour at the same
    // y.
    Style fill{Linear(style.top, style.bottom, {0, top}, {0, top + style.height}), {}, 0, false};
    Style edge = Filled(style.outline);
    for (int pass = 0; pass < 2; ++pass) {
        float pen = x;
        for (char c : text) {
            const Glyph* glyph = Find(c);
            if (!glyph) continue;
            for (const auto& stroke : Strokes(*glyph)) {
                std::vector<Point> points;
                for (const Point& p : stroke) {
                    // The slant is proportional to height above the baseline (6 - y): baseline
                    // points stay put, and with italic 0.2 at height 16 the top points shift 3.2
                    // px before squeezing.
                    const float px = pen + (p.x * u + style.italic * (6 - p.y) * u) * squeeze;
                    points.push_back({px, top + p.y * u});
                }
                // With outlineWidth 0 the first pass draws nothing.
                if (pass == 0 && style.outlineWidth > 0)
                    StrokePolyline(canvas, points, radius + style.outlineWidth, edge);
                if (pass == 1) StrokePolyline(canvas, points, radius, fill);
            }
            // Spacing is added after every letter, including the last; only the gaps between
            // letters affect what is drawn.
            pen += (glyph->width * u + style.spacing * style.height) * squeeze;
        }
    }
}

}  // namespace

// Sum of advances in pixels plus (n - 1) gaps, unsqueezed; "HI" at height 12 gives (4 + 1.6) × 2 =
// 11.2 plus 0.28 × 12 = 3.36, total 14.56.
float TextWidth(std::string_view text, const TextStyle& style) {
    const float u = Unit(style);
    float w = 0;
    int n = 0;
    for (char c : text) {
        const Glyph* glyph = Find(c);
        if (!glyph) continue;
        w += glyph->width * u;
        ++n;
    }
    if (n > 1) w += static_cast<float>(n - 1) * style.spacing * style.height;
    return w;
}

bool HasGlyphs(std::string_view text) {
    // Empty text returns true, since all_of over nothing is true.
    return std::all_of(text.begin(), text.end(), [](char c) { return Find(c) != nullptr; });
}

void DrawTextCentred(Canvas& canvas, std::string_view text, float cx, float cy,
                     const TextStyle& style) {
    float w = TextWidth(text, style);
    // When text overflows, DrawRun squeezes it to exactly maxWidth, so capping w here gives the
    // width actually drawn and keeps the text centred on cx.
    if (style.maxWidth > 0) w = std::min(w, style.maxWidth);
    DrawRun(canvas, text, cx - w / 2, cy, style);
}

void DrawTextLeft(Canvas& canvas, std::string_view text, float x, float cy,
                  const TextStyle& style) {
    DrawRun(canvas, text, x, cy, style);
}

}  // namespace sampledata
