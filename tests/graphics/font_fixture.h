// Font tests run on the fixed-box glyph provider, whose glyphs the tests know pixel by pixel:
// this header restates its rule (from platform/fonts.h) and the cache geometry, independently
// of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/font_state.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "system/log.h"
#include "system/system_state.h"
#include "tests/support/scratch_dir.h"

namespace fonttest {

// One glyph as the reference sees it: box, origin, advance, and its bits and levels by row.
struct BoxGlyph {
    bool fails = false;
    int width = 0, height = 0;  // 0 for an empty glyph
    int originX = 0, originY = 0;
    int advance = 0;
    std::vector<std::uint8_t> bits, levels;  // width * height each

    int Bit(int x, int y) const { return bits[y * width + x]; }
    int Level(int x, int y) const { return levels[y * width + x]; }
};

// The fixed-box provider's glyph for a face of `height`, by face code (lead * 256 + trail).
inline BoxGlyph FixedBox(int faceHeight, unsigned code) {
    BoxGlyph g;
    int ascent = faceHeight - faceHeight / 4;
    if (code == 0x7F) {
        g.fails = true;
        return g;
    }
    if (code == 0x20 || code == 0x8140) {
        g.advance = code == 0x20 ? faceHeight / 2 : faceHeight;
        return g;
    }
    int c = static_cast<int>(code);
    bool full = code == 0x23;
    g.width = full ? faceHeight + 4 : 1 + c % (faceHeight / 2);
    g.height = full ? faceHeight + 4 : 1 + (c / 3) % faceHeight;
    g.originX = full ? -2 : c % 2;
    g.originY = full ? ascent + 2 : ascent - c % 3;
    g.advance = code < 0x100 ? faceHeight / 2 : faceHeight;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            g.bits.push_back(full || (x + y + c) % 3 != 0);
            g.levels.push_back(static_cast<std::uint8_t>(full ? 16 : 1 + (x + 2 * y + c) % 16));
        }
    return g;
}

// A glyph as a face gives it in one format, unpacked.
inline BoxGlyph FromFace(platform::FontFace* face, unsigned code, bool gray) {
    BoxGlyph g;
    for (auto format : {gray ? platform::GlyphFormat::kGray4 : platform::GlyphFormat::kBitmap}) {
        platform::GlyphMetrics m{};
        std::int64_t size = platform::QueryGlyph(face, code, format, &m, nullptr, 0);
        std::vector<std::uint8_t> image(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0) platform::QueryGlyph(face, code, format, &m, image.data(), image.size());
        g.advance = m.cellIncX;
        if (size <= 0 || code == 0x20 || code == 0x8140) continue;
        g.width = m.blackBoxX;
        g.height = m.blackBoxY;
        g.originX = m.originX;
        g.originY = m.originY;
        std::size_t rowBytes =
            static_cast<std::size_t>(size) / static_cast<std::size_t>(m.blackBoxY);
        auto& values = format == platform::GlyphFormat::kBitmap ? g.bits : g.levels;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const std::uint8_t* row = image.data() + y * rowBytes;
                values.push_back(format == platform::GlyphFormat::kBitmap
                                     ? (row[x / 8] >> (7 - x % 8)) & 1
                                     : row[x]);
            }
    }
    return g;
}

// Cell size and line height of a font of the fixed-box provider.
struct FontGeometry {
    int cell;
    int lineHeight;
};

inline FontGeometry GeometryOf(int size, int edge) {
    // cell = max char width + 2 (+ 2e), up to a multiple of 8; line = text height (+ 2e), even.
    int cell = (size + 2 + 2 * edge + 7) / 8 * 8;
    int line = size + 2 * edge;
    if (line % 2) ++line;
    return FontGeometry{cell < line ? line : cell, line};
}

// Edge shapes: offsets (i, j) round a glyph pixel, for edge sizes 1 to 6.
inline std::vector<std::pair<int, int>> EdgeShape(int e) {
    std::vector<std::pair<int, int>> offsets;
    if (e == 1) return {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static const std::vector<int> half2{1, 2, 2, 2, 1}, half3{0, 2, 2, 3, 2, 2, 0},
        half4{2, 3, 4, 4, 4, 4, 4, 3, 2};
    for (int j = -e; j <= e; ++j) {
        int half = e == 2 ? half2[j + 2] : e == 3 ? half3[j + 3] : e == 4 ? half4[j + 4] : e;
        for (int i = -half; i <= half; ++i) offsets.push_back({i, j});
    }
    return offsets;
}

// A scratch folder with the log open and the fixed-box provider in place; every font left is
// released at the end.
class FixedBoxFonts : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseFontProvider(&platform::FixedBoxFontProvider());
        g_fonts.checkCounter = 0;
        g_system.startDirectory = platform::FromHostName(scratch_.path());
        StartLogFile();
    }
    void TearDown() override {
        for (int slot = 0; slot < kFontHandleLimit; ++slot) {
            if (FontEntry* font = g_fonts.slots[slot]) {
                ReleaseFontHandle(((font->check | (kHandleKindFontBits)) << 16) | slot);
            }
        }
        platform::UseFontProvider(nullptr);
        g_system.startDirectory.clear();
    }
    std::vector<std::string> LogLines() const {
        return qvtest::ReadLogLinesMasked(scratch_.File("Log.txt"));
    }
    static constexpr unsigned kHandleKindFontBits = 4u << 11;
    qvtest::ScratchDir scratch_;
};

}  // namespace fonttest
