// blit_card: draws a labelled test card through the software blits (turned 0, 30 and 90
// degrees, scaled, mirrored, stretched and stretched mirrored) and writes the picture as PNG,
// for a person to check the geometry by eye (a positive angle turns clockwise on screen).
//   blit_card [OUTPUT.png]     (default "blit_card.png")
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/images/image_save.h"
#include "pixels/graph_image.h"
#include "platform/codepage.h"
#include "platform/help_flag.h"
#include "softrender/blend_tables.h"
#include "softrender/blit_rotate.h"
#include "softrender/blit_stretch.h"
#include "softrender/mem_img.h"
#include "softrender/render_state.h"

namespace {

constexpr int kWidth = 800, kHeight = 560;

// A 3x5 font for the labels: each glyph five rows of three bits, the top row first.
struct Glyph {
    char c;
    std::uint16_t rows[5];
};
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'3', {7, 1, 3, 1, 7}}, {'5', {7, 4, 7, 1, 7}},
    {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'C', {7, 4, 4, 4, 7}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'G', {7, 4, 5, 5, 7}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}},
    {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'O', {7, 5, 5, 5, 7}}, {'P', {7, 5, 7, 4, 4}},
    {'R', {6, 5, 6, 5, 5}}, {'S', {7, 4, 7, 1, 7}}, {'T', {7, 2, 2, 2, 2}}, {'X', {5, 5, 2, 5, 5}},
    {'.', {0, 0, 0, 0, 2}},
};

void Put(MEMIMG* img, int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= img->width || y >= img->height) return;
    std::memcpy(img->pixels + y * img->base->pitch + x * 4, &colour, 4);
}

void Box(MEMIMG* img, int x, int y, int w, int h, std::uint32_t colour) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) Put(img, xx, yy, colour);
}

// Text at (x, y) with glyph pixels of `size` x `size`.
void Text(MEMIMG* img, int x, int y, const char* text, int size, std::uint32_t colour) {
    for (; *text; ++text, x += 4 * size) {
        for (const Glyph& g : kFont) {
            if (g.c != *text) continue;
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 3; ++c)
                    if (g.rows[r] >> (2 - c) & 1)
                        Box(img, x + c * size, y + r * size, size, size, colour);
        }
    }
}

// The card: a framed field, "TOP" along its top edge, an arrow pointing up, and corner marks
// red (top-left, texel 0, 0), green (top-right), blue (bottom-left), white (bottom-right).
void DrawCard(MEMIMG* card) {
    const int w = card->width, h = card->height;
    Box(card, 0, 0, w, h, 0x00305070);
    Box(card, 0, 0, w, 2, 0x00E0E0E0);
    Box(card, 0, h - 2, w, 2, 0x00E0E0E0);
    Box(card, 0, 0, 2, h, 0x00E0E0E0);
    Box(card, w - 2, 0, 2, h, 0x00E0E0E0);
    Box(card, 0, 0, 10, 10, 0x00FF2020);
    Box(card, w - 10, 0, 10, 10, 0x0020E020);
    Box(card, 0, h - 10, 10, 10, 0x002040FF);
    Box(card, w - 10, h - 10, 10, 10, 0x00FFFFFF);
    Text(card, w / 2 - 11, 5, "TOP", 2, 0x00FFE040);
    for (int i = 0; i < 12; ++i) Box(card, w / 2 - i, 22 + i, 2 * i + 1, 1, 0x00FFE040);
    Box(card, w / 2 - 3, 34, 7, 20, 0x00FFE040);
}

struct Panel {
    const char* label;
    int x, y;  // the panel's label position; the draw sits below it
};

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: blit_card [OUTPUT.png]     (default \"blit_card.png\")\n";
    if (AnswerHelp(argc, argv, usage)) return 0;
    if (argc > 2 || AnySwitchFrom(1, argc, argv)) return RefuseArguments(usage);
    const std::string output = platform::Utf8ToCp932(argc > 1 ? argv[1] : "blit_card.png");
    BuildBlendTables();
    MEMIMG screen{}, card{};
    CreateMemImg(&screen, kWidth, kHeight, -1, 0, kMemImgXrgb, 0, 0, 0, nullptr);
    CreateMemImg(&card, 96, 64, -1, 0, kMemImgXrgb, 0, 0, 0, nullptr);
    Box(&screen, 0, 0, kWidth, kHeight, 0x00202020);
    DrawCard(&card);
    SetSoftDrawArea(0, 0, kWidth, kHeight);
    SetSoftBlendMode(0, 255);
    SetSoftBrightColor(255, 255, 255);

    // Top row: turns about each panel's centre; bottom row: scale, mirror and stretches.
    const Panel turns[] = {{"0 DEG", 20, 10}, {"30 DEG", 290, 10}, {"90 DEG", 560, 10}};
    const float angles[] = {0.0f, 30 * 3.14159265f / 180, 90 * 3.14159265f / 180};
    for (int i = 0; i < 3; ++i) {
        Text(&screen, turns[i].x, turns[i].y, turns[i].label, 3, 0x00FFFFFF);
        PutMemImgRotated(&screen, &card, turns[i].x + 110, turns[i].y + 140, angles[i], 1.0f, 0, 0,
                         nullptr);
    }
    Text(&screen, 20, 280, "SCALE 1.5 AT 30", 3, 0x00FFFFFF);
    PutMemImgRotated(&screen, &card, 130, 420, angles[1], 1.5f, 0, 0, nullptr);
    Text(&screen, 290, 280, "MIRROR AT 30", 3, 0x00FFFFFF);
    PutMemImgRotated(&screen, &card, 400, 420, angles[1], 1.5f, 0, 1, nullptr);
    Text(&screen, 560, 280, "STRETCH", 3, 0x00FFFFFF);
    const IntRect stretched{560, 320, 560 + 200, 320 + 70};
    PutMemImgStretched(&screen, &card, &stretched, 0, nullptr);
    Text(&screen, 560, 410, "STRETCH MIRROR", 3, 0x00FFFFFF);
    const IntRect mirrored{560 + 200, 450, 560, 450 + 70};
    PutMemImgStretched(&screen, &card, &mirrored, 0, nullptr);

    GraphImage image{};
    CreateXrgb8GraphImage(kWidth, kHeight, &image);
    for (int y = 0; y < kHeight; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch,
                    screen.pixels + y * screen.base->pitch, kWidth * 4);
    }
    const int saved = SavePngFile(output.c_str(), &image, 9);
    FreeGraphImage(&image);
    ReleaseMemImg(&card);
    ReleaseMemImg(&screen);
    if (saved != 0) {
        std::fprintf(stderr, "blit_card: cannot write the PNG file\n");
        return 1;
    }
    return 0;
}
