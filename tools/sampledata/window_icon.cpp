// The window's icon: a pink rounded badge with the game's initial and a star, drawn on the
// canvas and written as a BMP with straight (not premultiplied) alpha.
#include "tools/sampledata/window_icon.h"

#include <algorithm>
#include <cmath>

#include "tools/sampledata/bytes.h"
#include "tools/sampledata/canvas.h"
#include "tools/sampledata/stroke_font.h"

namespace sampledata {

namespace {

// Draws the badge into a kWindowIconSize square canvas, with every size scaled from the canvas
// width, then writes it as a BMP: a 14-byte file header, a 108-byte V4 header with BGRA bit masks,
// and rows from the bottom up. Canvas colours are premultiplied, and Channel divides each one by
// alpha before quantising. The ten-point star alternates between the full radius and 0.45 of it,
// which gives five tips.
void DrawBadge(Canvas& canvas) {
    const float s = static_cast<float>(canvas.width);
    FillRoundBox(canvas, 2, 2, s - 2, s - 2, s * 0.22f,
                 Shaded(Hex(0xFFB0D8), Hex(0xD03080), 2, s - 2, Hex(0x301040), 2));
    TextStyle letter;
    letter.height = s * 0.5f;
    letter.top = Hex(0xFFFFFF);
    letter.bottom = Hex(0xFFE0F0);
    letter.outline = Hex(0x301040);
    letter.outlineWidth = 2;
    DrawTextCentred(canvas, "P", s * 0.44f, s * 0.54f, letter);
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        const float a = -1.5707963f + static_cast<float>(i) * 0.6283185f;
        const float r = (i % 2 ? 0.45f : 1.0f) * s * 0.16f;
        star.push_back({s * 0.76f + r * std::cos(a), s * 0.26f + r * std::sin(a)});
    }
    FillPolygon(canvas, star, Filled(Hex(0xFFE060), Hex(0x4A1E00), 1));
}

std::uint8_t Channel(float premultiplied, float alpha) {
    // Zero alpha gives 0 rather than dividing by zero; premultiplied 0.25 at alpha 0.5 gives 0.5,
    // stored as lround(127.5) = 128.
    const float straight = alpha > 0 ? premultiplied / alpha : 0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
}

}  // namespace

std::vector<unsigned char> MakeWindowIcon() {
    Canvas canvas(kWindowIconSize, kWindowIconSize);
    DrawBadge(canvas);
    // 48 × 48 × 4 = 9216 bytes, so the file is 122 + 9216 = 9338 bytes.
    const std::uint32_t pixelBytes = kWindowIconSize * kWindowIconSize * 4;
    constexpr std::uint32_t kHeaders = 14 + 108;
    std::vector<unsigned char> out;
    PutTag(out, "BM");
    PutU32(out, kHeaders + pixelBytes);
    PutU32(out, 0);
    PutU32(out, kHeaders);
    PutU32(out, 108);  // BITMAPV4HEADER
    PutU32(out, kWindowIconSize);
    PutU32(out, kWindowIconSize);  // positive: rows bottom up
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, 3);  // bit fields
    PutU32(out, pixelBytes);
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0x00FF0000);
    PutU32(out, 0x0000FF00);
    PutU32(out, 0x000000FF);
    PutU32(out, 0xFF000000);
    PutTag(out, "BGRs");     // LCS_sRGB, stored little-endian
    PutZeros(out, 36 + 12);  // end points and gamma, unused with sRGB
    // The last canvas row is written first, matching the positive height that marks the rows as
    // bottom up.
    for (int y = kWindowIconSize - 1; y >= 0; --y) {
        for (int x = 0; x < kWindowIconSize; ++x) {
            const Color& c = canvas.At(x, y);
            // Alpha is clamped once and used both to unpremultiply and as the stored alpha byte.
            const float a = std::clamp(c.a, 0.0f, 1.0f);
            PutU8(out, Channel(c.b, a));
            PutU8(out, Channel(c.g, a));
            PutU8(out, Channel(c.r, a));
            PutU8(out, static_cast<std::uint32_t>(std::lround(a * 255)));
        }
    }
    return out;
}

}  // namespace sampledata
