// Expected pictures of drawn strings, composed from the glyph images a face gives (not from the
// glyph cache): each character's box placed along the pen, its glyph and edge values as the
// software cache holds them, and the pixel each value writes by the table of types and depths.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/graphics/font_fixture.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace texttest {

// A pixel as channel values in the screen's own units (5, 6, 5 bits at 16 bits, 8 at 32).
struct Rgb {
    int r, g, b;
};

inline int ChannelMax(int depth, int channel) {
    return depth == 16 ? (channel == 1 ? 63 : 31) : 255;
}

inline Rgb FromRaw(std::uint32_t raw, int depth) {
    if (depth == 16) return Rgb{int(raw >> 11) & 31, int(raw >> 5) & 63, int(raw) & 31};
    return Rgb{int(raw >> 16) & 255, int(raw >> 8) & 255, int(raw) & 255};
}

// Cache values of a drawn string over a w x h picture: -1 where nothing is written, else the
// software cache's value for the type (0: 1, 1: 1 or 2, 2: level - 1, 3: edge << 4 | glyph).
struct ValueMap {
    int width, height;
    std::vector<int> values;
    int advance;  // the pen after the last character
    int At(int x, int y) const { return values[y * width + x]; }
};

using GlyphOf = std::function<fonttest::BoxGlyph(unsigned faceCode)>;

// The characters of a Shift-JIS string as face codes (lead * 256 + trail).
inline std::vector<unsigned> FaceCodes(const std::string& text) {
    std::vector<unsigned> codes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned c = static_cast<unsigned char>(text[i]);
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < text.size()) {
            codes.push_back(c << 8 | static_cast<unsigned char>(text[++i]));
        } else {
            codes.push_back(c);
        }
    }
    return codes;
}

// Places every character: box at (x + pen + originX, y + ascent - originY), the glyph e pixels
// into it; the pen grows by advance + 2e + spacing. Boxes are cut to the cell as the cache cuts
// them; later characters write over earlier ones where they hold something. The software cache
// (one cell wide) loses the last column of a full-cell box; the texture pages do not.
inline ValueMap ComposeValues(const std::string& text, int x, int y, int type, int e, int spacing,
                              int ascent, int cell, const GlyphOf& glyphOf, int width, int height,
                              bool softwareCache = true) {
    ValueMap map{width, height, std::vector<int>(std::size_t(width) * height, -1), 0};
    const auto shape = e > 0 ? fonttest::EdgeShape(e) : std::vector<std::pair<int, int>>{};
    int pen = 0;
    for (unsigned code : FaceCodes(text)) {
        fonttest::BoxGlyph g = glyphOf(code);
        bool blank = code == 0x20 || code == 0x8140 || g.width == 0;
        if (!blank) {
            int w = std::min(g.width + 2 * e, cell) - 2 * e;
            int h = std::min(g.height + 2 * e, cell) - 2 * e;
            int bw = w + 2 * e, bh = h + 2 * e;
            std::vector<int> box(std::size_t(bw) * bh, 0);
            auto glyphValue = [&](int i, int j) {
                if (i < 0 || j < 0 || i >= w || j >= h) return 0;
                return type & 2 ? g.Level(i, j) : g.Bit(i, j);
            };
            for (int j = 0; j < bh; ++j)
                for (int i = 0; i < bw; ++i) {
                    int v = glyphValue(i - e, j - e);
                    int edge = 0;  // edge: 1 for a bit, max(level - 1) + 1 for levels
                    for (auto [di, dj] : shape) {
                        int n = glyphValue(i - e - di, j - e - dj);
                        if (n > 0) edge = std::max(edge, type & 2 ? n : 1);
                    }
                    int& out = box[std::size_t(j) * bw + i];
                    switch (type) {
                        case 0:
                            out = v;
                            break;
                        case 1:
                            out = v ? 1 : edge ? 2 : 0;
                            break;
                        case 2:
                            out = v > 0 ? v - 1 : 0;
                            break;
                        default:
                            out = (edge > 0 ? (edge - 1) << 4 : 0) | (v > 0 ? v - 1 : 0);
                    }
                }
            int left = x + pen + g.originX, top = y + ascent - g.originY;
            // The software cache is one cell wide and boxes start one pixel in, so a box of the
            // full cell width keeps cell - 1 columns there (type 0 rows start at bit 0).
            int shownColumns = type == 0 || !softwareCache ? bw : std::min(bw, cell - 1);
            for (int j = 0; j < bh; ++j)
                for (int i = 0; i < shownColumns; ++i) {
                    int v = box[std::size_t(j) * bw + i];
                    int px = left + i, py = top + j;
                    if (v == 0 || px < 0 || py < 0 || px >= width || py >= height) continue;
                    map.values[std::size_t(py) * width + px] = v;
                }
        }
        pen += g.advance + 2 * e + spacing;
    }
    map.advance = pen;
    return map;
}

// Through a work image the string is drawn at (0, 0) inside its measured box (total advance by
// line height) and put at (x, y): whatever lies outside that box is not shown.
inline void KeepMeasuredBox(ValueMap& map, int x, int y, int lineHeight) {
    for (int py = 0; py < map.height; ++py)
        for (int px = 0; px < map.width; ++px)
            if (px < std::max(x, 0) || px >= x + map.advance || py < std::max(y, 0) ||
                py >= y + lineHeight)
                map.values[std::size_t(py) * map.width + px] = -1;
}

// The colour and alpha a cache value writes (alpha 255 for types 0 and 1): c and k the text and
// edge colours in screen units.
struct Written {
    Rgb color;
    int alpha;
};

inline Written WrittenPixel(int type, int v, Rgb c, Rgb k, int depth) {
    switch (type) {
        case 0:
            return {c, 255};
        case 1:
            return {v == 1 ? c : k, 255};
        case 2:
            return {c, v * 16};
    }
    int b = v & 15, e = v >> 4;
    if (b == 0) return {k, e * 16};
    if (b == 15) return {c, 255};
    int a = (15 - b) * e + 16 * b;
    int t = b * 4096 / a;
    auto mix = [&](int cc, int kk) {
        int d = (cc - kk) * t;
        // Rounded down, also below 0.
        int q = d >= 0 ? d / 256 : -((-d + 255) / 256);
        return kk + q;
    };
    (void)depth;
    return {{mix(c.r, k.r), mix(c.g, k.g), mix(c.b, k.b)}, a};
}

// Source over background as the software blit weighs it: d + (s - d) x alpha x parameter
// shifted right by 16, rounded down (an opaque pixel weighs 256, and so does parameter 255 of
// mode 0).
inline Rgb Over(Rgb background, Written w, int parameter) {
    const std::int64_t weight =
        std::int64_t(w.alpha == 255 ? 256 : w.alpha) * (parameter == 255 ? 256 : parameter);
    auto mix = [&](int bg, int fg) {
        std::int64_t step = std::int64_t(fg - bg) * weight;
        return bg + int(step >= 0 ? step >> 16 : -((-step + 65535) >> 16));
    };
    return {mix(background.r, w.color.r), mix(background.g, w.color.g),
            mix(background.b, w.color.b)};
}

// The device path's picture: per character the edge page in the edge colour, then the glyph
// page in the text colour, each blended over what is there. Glyph page alpha: one bit, or level
// L as (L - 1) x 17. Edge page: one bit set round every set bit (type 1), or levels combined in
// the cache's order, E = (256 - (16 - E)(16 - L)) >> 4 round every glyph pixel of level L
// (type 3). 8-bit channels; `parameter` scales every alpha.
inline std::vector<Rgb> DevicePicture(const std::string& text, int x, int y, int type, int e,
                                      int ascent, int cell, const GlyphOf& glyphOf, Rgb c, Rgb k,
                                      Rgb background, int parameter, int width, int height) {
    std::vector<double> canvas;
    for (int i = 0; i < width * height; ++i) {
        canvas.push_back(background.r);
        canvas.push_back(background.g);
        canvas.push_back(background.b);
    }
    auto blend = [&](int px, int py, Rgb color, int alpha) {
        if (px < 0 || py < 0 || px >= width || py >= height || alpha <= 0) return;
        double a = alpha / 255.0 * parameter / 255.0;
        double* d = &canvas[(std::size_t(py) * width + px) * 3];
        d[0] += (color.r - d[0]) * a;
        d[1] += (color.g - d[1]) * a;
        d[2] += (color.b - d[2]) * a;
    };
    const auto shape = e > 0 ? fonttest::EdgeShape(e) : std::vector<std::pair<int, int>>{};
    int pen = 0;
    for (unsigned code : FaceCodes(text)) {
        fonttest::BoxGlyph g = glyphOf(code);
        if (!(code == 0x20 || code == 0x8140 || g.width == 0)) {
            int w = std::min(g.width + 2 * e, cell) - 2 * e;
            int h = std::min(g.height + 2 * e, cell) - 2 * e;
            int bw = w + 2 * e, bh = h + 2 * e;
            std::vector<int> glyph(std::size_t(bw) * bh, 0), edge(std::size_t(bw) * bh, 0);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    int v = type & 2 ? g.Level(i, j) : g.Bit(i, j);
                    if (v == 0) continue;
                    glyph[std::size_t(j + e) * bw + i + e] = v;
                    for (auto [di, dj] : shape) {
                        int& out = edge[std::size_t(j + e + dj) * bw + i + e + di];
                        out = type & 2 ? (256 - (16 - out) * (16 - v)) >> 4 : 1;
                    }
                }
            auto alphaOf = [&](int v) {
                if (!(type & 2)) return v ? 255 : 0;
                return v > 0 ? std::min(v - 1, 15) * 17 : 0;
            };
            int left = x + pen + g.originX, top = y + ascent - g.originY;
            if (type & 1)
                for (int j = 0; j < bh; ++j)
                    for (int i = 0; i < bw; ++i)
                        blend(left + i, top + j, k, alphaOf(edge[std::size_t(j) * bw + i]));
            for (int j = 0; j < bh; ++j)
                for (int i = 0; i < bw; ++i)
                    blend(left + i, top + j, c, alphaOf(glyph[std::size_t(j) * bw + i]));
        }
        pen += g.advance + 2 * e;
    }
    std::vector<Rgb> out;
    for (std::size_t i = 0; i < canvas.size(); i += 3)
        out.push_back({int(canvas[i] + 0.5), int(canvas[i + 1] + 0.5), int(canvas[i + 2] + 0.5)});
    return out;
}

// A picture of raw screen pixels as RGB rows for a PNG.
inline void SavePicture(const std::string& name, const std::vector<Rgb>& pixels, int width,
                        int height, int depth) {
    const char* scratch = std::getenv("QV_TEST_SCRATCH");
    std::filesystem::path folder =
        std::filesystem::path(scratch ? scratch : "/tmp") / ".." / "text-pictures";
    std::filesystem::create_directories(folder);
    qvtest::PngSpec spec;
    spec.width = width;
    spec.height = height;
    for (const Rgb& p : pixels) {
        spec.rows.push_back(char(p.r * 255 / ChannelMax(depth, 0)));
        spec.rows.push_back(char(p.g * 255 / ChannelMax(depth, 1)));
        spec.rows.push_back(char(p.b * 255 / ChannelMax(depth, 2)));
    }
    qvtest::WriteFileBytes((folder / name).string(), qvtest::MakePng(spec));
}

}  // namespace texttest
