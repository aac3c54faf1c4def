// The drawing scene's table, its images and the read-back of the frame.
#include "tools/drawscene/scene.h"

#include <cstring>

#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_calls.h"
#include "graphics/draw_settings.h"
#include "graphics/graph_textures.h"
#include "graphics/images/image_save.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"

namespace drawscene {

// A 32-bit image whose pixel (x, y) is 0xFFRRGGBB of a fixed pattern with no black pixel.
std::uint32_t PatternPixel(int x, int y) {
    // Red is (7x + 9) & 255, green (5y + 40) & 255 and blue (x + y + 1) & 255 with bit 0 forced
    // on, so blue is always odd and no pixel is ever 0x000000. For example, (0, 0) gives
    // 0xFF092801.
    return 0xFF000000u | std::uint32_t((x * 7 + 9) & 255) << 16 |
           std::uint32_t((y * 5 + 40) & 255) << 8 | std::uint32_t(((x + y + 1) & 255) | 1);
}

// The pattern is filled in a CPU-side image and turned into a handle. The image is freed right
// after building, so callers keep only the handle. It returns -1 only when the image cannot be
// created; otherwise it returns whatever BuildGraphFromGraphImage gives.
int MakePatternGraph(int w, int h) {
    GraphImage image{};
    if (CreateXrgb8GraphImage(w, h, &image) != 0) return -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = PatternPixel(x, y);
            // Rows are addressed through pitch, not w * 4, because a row's stride may be wider
            // than its pixels. The 4-byte memcpy stores the value in host byte order.
            std::memcpy(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch + x * 4, &v, 4);
        }
    const int handle = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    FreeGraphImage(&image);
    return handle;
}

// The pixel vector is sized and zero-filled before the lock, so a failed lock returns an all-black
// frame marked 32 bits.
Frame Snapshot() {
    Frame f;
    f.px.resize(std::size_t(kWidth) * kHeight);
    const LockRectangle whole{0, 0, kWidth, kHeight};
    GraphImage image{};
    // Returning here skips UnlockDrawTarget, which is only called once the lock has succeeded.
    if (LockDrawTarget(&whole, &image) != 0) return f;  // all black
    // Any depth other than 16 is read as 4 bytes a pixel and reported as 32 bits.
    const int bytes = image.format.bitDepth == 16 ? 2 : 4;
    f.bits = image.format.bitDepth == 16 ? 16 : 32;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // v starts at 0, so a 2-byte copy leaves its upper bytes zero.
            std::uint32_t v = 0;
            std::memcpy(
                &v, static_cast<const std::uint8_t*>(image.pixels) + y * image.pitch + x * bytes,
                std::size_t(bytes));
            // Sixteen-bit pixels keep their RGB565 value. Thirty-two-bit pixels drop their top
            // byte, so whatever the target holds there never enters the comparison.
            f.px[std::size_t(y) * kWidth + x] = bytes == 2 ? (v & 0xFFFF) : (v & 0xFFFFFF);
        }
    UnlockDrawTarget();
    return f;
}

// Only 16-bit frames change; a 32-bit frame comes back as it is.
Frame Widened(const Frame& f) {
    if (f.bits != 16) return f;
    Frame w = f;
    for (std::uint32_t& v : w.px) {
        const std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // Each RGB565 field is scaled to 0..255 with integer division, so 31 becomes 255 and 0
        // stays 0. For example, 0x0400 has green 32, which gives 32 * 255 / 63 = 129, producing
        // 0x008100.
        v = (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | (b * 255 / 31);
    }
    return w;
}

// The frame must already be 0x00RRGGBB, so 16-bit frames go through Widened first, as main does.
// It returns -1 if the image cannot be made; otherwise it returns SavePngFile's result.
int SavePng(const Frame& f, const std::string& path) {
    GraphImage image{};
    if (CreateXrgb8GraphImage(kWidth, kHeight, &image) != 0) return -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Alpha is forced to 0xFF so the PNG is opaque whatever the top byte held.
            const std::uint32_t v = f.At(x, y) | 0xFF000000u;
            std::memcpy(static_cast<std::uint8_t*>(image.pixels) + y * image.pitch + x * 4, &v, 4);
        }
    const int result = SavePngFile(path.c_str(), &image, 6);
    FreeGraphImage(&image);
    return result;
}

namespace {

// A blend mode and parameter for one draw, then mode 0 again.
template <class F>
void InMode(int mode, int param, F&& f) {
    // Every blended draw goes through this so the blend mode is back at (0, 255) afterwards, the
    // state DrawSceneFrame sets before the first cell. Without this, one cell's mode would leak
    // into every later cell.
    ChangeBlendMode(mode, param);
    f();
    ChangeBlendMode(0, 255);
}

template <class F>
void InBright(int r, int g, int b, F&& f) {
    // Restoring white afterwards keeps the later Exact cells drawn under white, as their agreement
    // requires.
    ChangeBrightColor(r, g, b);
    f();
    ChangeBrightColor(255, 255, 255);
}

}  // namespace

// Order is position: cell i is drawn at column i % 10, row i / 10. Inserting or removing an entry
// therefore moves every later cell to another region of the frame.
std::vector<SceneCell> SceneCells() {
    const std::uint32_t kWhite = 0, kRed = 1, kGreen = 2, kBlue = 3;  // colour indices
    // The colour is made when a cell draws, which is after the library has started, not when the
    // table is built.
    const auto colour = [](std::uint32_t i) {
        const int rgb[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        return MakeScreenColor(rgb[i][0], rgb[i][1], rgb[i][2]);
    };
    // This makes a cell that draws one of plain, keyed or alpha (which = 0, 1, 2) at (20, 12)
    // inside the cell, under the given blend mode and parameter.
    const auto put = [](int mode, int param, int which) {
        return [=](int x, int y, const SceneImages& g) {
            const int h[3] = {g.plain, g.keyed, g.alpha};
            InMode(mode, param, [&] { PutGraph(x + 20, y + 12, h[which], 1); });
        };
    };
    // The six vertices are two triangles sharing the edge from (40, 8) to (8, 40), spanning
    // texture coordinates 0 to 1. The array is static so the non-capturing lambdas below can read
    // it.
    static const DrawVertex tri[6] = {
        {4, 4, 0, 0, 255, 255, 255, 255},  {40, 8, 1, 0, 255, 255, 255, 255},
        {8, 40, 0, 1, 255, 255, 255, 255}, {40, 8, 1, 0, 255, 255, 255, 255},
        {8, 40, 0, 1, 255, 255, 255, 255}, {44, 44, 1, 1, 255, 255, 255, 255}};
    // Each call copies tri and moves it into the cell. The strip cell passes 4 as the count, where
    // the triangle cells pass 6.
    const auto list = [](int count, int type, int which) {
        return [=](int x, int y, const SceneImages& g) {
            DrawVertex v[6];
            for (int i = 0; i < 6; ++i) {
                v[i] = tri[i];
                v[i].x += float(x);
                v[i].y += float(y);
                // Colours only without an image: the software path does not reproduce them.
                if (!which) v[i].r = std::uint8_t(64 * i);
            }
            DrawPrimitiveVertices(v, count, type, which ? g.plain : -5, 1, 1);
        };
    };
    // Each row gives the name, the agreement the tests require, and the draw, which receives the
    // cell's top-left corner.
    return {
        {"PutGraph", Agree::Exact, put(0, 255, 0)},
        {"keyed", Agree::Exact, put(0, 255, 1)},
        {"alpha", Agree::AlphaImage, put(0, 255, 2)},
        {"mode 1", Agree::Blend, put(1, 128, 0)},
        {"mode 2", Agree::Blend, put(2, 128, 0)},
        {"mode 3", Agree::Blend, put(3, 128, 0)},
        {"mode 4", Agree::Blend, put(4, 128, 0)},
        {"mode 10", Agree::Blend, put(10, 128, 0)},
        {"mode 11", Agree::Blend, put(11, 128, 0)},
        {"alpha mode 1", Agree::AlphaImage, put(1, 200, 2)},
        {"keyed mode 2", Agree::Blend, put(2, 255, 1)},
        {"keyed mode 1", Agree::Blend, put(1, 100, 1)},
        {"bright", Agree::Blend,
         [](int x, int y, const SceneImages& g) {
             InBright(255, 128, 64, [&] { PutGraph(x + 20, y + 12, g.plain, 0); });
         }},
        {"bright mode 1", Agree::Blend,
         [](int x, int y, const SceneImages& g) {
             InBright(64, 255, 128,
                      [&] { InMode(1, 160, [&] { PutGraph(x + 8, y + 8, g.big, 0); }); });
         }},
        {"PutGraphFloat", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphFloat(x + 10.0f, y + 10.0f, g.plain, 0);
         }},
        {"stretched x2", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             // The image is stretched from 16 to 32 pixels a side, an exact 2x enlargement.
             PutGraphStretched(x + 8, y + 8, x + 40, y + 40, g.plain, 0);
         }},
        {"mirrored x2", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             // Swapping the x corners mirrors the image; swapping the y corners, as in the next
             // cell, turns it upside down.
             PutGraphStretched(x + 40, y + 8, x + 8, y + 40, g.plain, 0);
         }},
        {"upside down", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphStretched(x + 8, y + 40, x + 40, y + 8, g.plain, 0);
         }},
        {"stretched 37", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             // This is a 37 x 23 target from a 16 x 16 image, a non-whole scale, so only Border
             // agreement is asked.
             PutGraphStretched(x + 4, y + 4, x + 41, y + 27, g.plain, 0);
         }},
        {"stretched float", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphStretchedFloat(x + 4.0f, y + 4.0f, x + 54.0f, y + 40.0f, g.big, 0);
         }},
        {"PutGraphMirrored", Agree::Exact,
         [](int x, int y, const SceneImages& g) { PutGraphMirrored(x + 8, y + 8, g.big, 0); }},
        {"clipped", Agree::Exact,
         [](int x, int y, const SceneImages& g) { PutGraph(x + 40, y + 30, g.big, 0); }},
        {"clipped left", Agree::Exact,
         [](int x, int y, const SceneImages& g) { PutGraph(x - 20, y - 10, g.big, 1); }},
        {"rotated 0.5", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.0, 0.5, g.plain, 0, 0);
         }},
        {"rotated quarter", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.0, 1.5707963267948966, g.plain, 0, 0);
         }},
        {"rotated half", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.0, 3.141592653589793, g.plain, 0, 0);
         }},
        {"rotated scaled", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.5, 1.0, g.plain, 0, 0);
         }},
        {"rotated mirror", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.0, 0.3, g.plain, 0, 1);
         }},
        {"rotated keyed", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotatedFloat(x + 32.0f, y + 24.0f, 1.0, 2.0, g.keyed, 1, 0);
         }},
        {"about 0", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotatedAbout(x + 20, y + 12, 0, 0, 1.0, 0.0, g.plain, 0, 0);
         }},
        {"about turned", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotatedAbout(x + 32, y + 24, 4, 4, 1.0, 0.7, g.plain, 0, 0);
         }},
        {"about scaled", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotatedAbout(x + 32, y + 24, 8, 8, 2.0, 0.0, g.plain, 0, 0);
         }},
        {"about mirror", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotatedAbout(x + 32, y + 24, 8, 8, 1.0, 0.0, g.plain, 0, 1);
         }},
        {"quad rectangle", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             // These corners make the same 32 x 32 square as "stretched x2", but drawn through the
             // quad call.
             PutGraphQuad(x + 8, y + 8, x + 40, y + 8, x + 40, y + 40, x + 8, y + 40, g.plain, 0);
         }},
        {"quad trapezoid", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphQuad(x + 20, y + 4, x + 44, y + 4, x + 60, y + 44, x + 4, y + 44, g.plain, 0);
         }},
        {"quad keyed", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphQuad(x + 4, y + 10, x + 50, y + 4, x + 58, y + 40, x + 10, y + 44, g.keyed, 1);
         }},
        {"part", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphPart(x + 10, y + 10, 5, 5, 20, 15, g.big, 0, 0);
         }},
        {"part mirror", Agree::Exact,
         [](int x, int y, const SceneImages& g) {
             PutGraphPart(x + 10, y + 10, 5, 5, 20, 15, g.big, 0, 1);
         }},
        {"blended", Agree::Blend,
         [](int x, int y, const SceneImages& g) {
             PutGraphBlended(x + 20, y + 12, g.plain, 0, g.ramp, 128, 64);
         }},
        {"rect stretched", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphRectStretchedFloat(x + 4.0f, y + 4.0f, x + 44.0f, y + 34.0f, 10, 5, 20, 15,
                                        g.big, 0);
         }},
        {"gauge 0", Agree::Border,
         [](int x, int y, const SceneImages& g) { PutGraphPieGauge(x + 32, y + 24, 0, g.gauge); }},
        {"gauge 25", Agree::Border,
         [](int x, int y, const SceneImages& g) { PutGraphPieGauge(x + 32, y + 24, 25, g.gauge); }},
        {"gauge 37", Agree::Border,
         [](int x, int y, const SceneImages& g) { PutGraphPieGauge(x + 32, y + 24, 37, g.gauge); }},
        {"gauge 100", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphPieGauge(x + 32, y + 24, 100, g.gauge);
         }},
        {"box", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             PaintBox(x + 4, y + 4, x + 40, y + 30, colour(kRed), 1);
         }},
        {"box mode 1", Agree::Blend,
         [=](int x, int y, const SceneImages&) {
             InMode(1, 128, [&] { PaintBox(x + 4, y + 4, x + 60, y + 44, colour(kGreen), 1); });
         }},
        {"box mode 2 bright", Agree::Blend,
         [=](int x, int y, const SceneImages&) {
             InBright(128, 255, 64, [&] {
                 InMode(2, 200, [&] { PaintBox(x + 4, y + 4, x + 60, y + 44, colour(kWhite), 1); });
             });
         }},
        {"box mode 3", Agree::Blend,
         [=](int x, int y, const SceneImages&) {
             InMode(3, 255, [&] { PaintBox(x + 4, y + 4, x + 60, y + 44, colour(kBlue), 1); });
         }},
        {"outline", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             PaintBox(x + 4, y + 4, x + 60, y + 44, colour(kWhite), 0);
         }},
        {"outline mode 2", Agree::Blend,
         [=](int x, int y, const SceneImages&) {
             InMode(2, 128, [&] { PaintBox(x + 4, y + 4, x + 60, y + 44, colour(kWhite), 0); });
         }},
        {"outline thin", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             // These are a box one pixel wide, a box one pixel tall, and a box with equal x
             // corners, the degenerate outlines.
             PaintBox(x + 4, y + 4, x + 5, y + 44, colour(kGreen), 0);
             PaintBox(x + 8, y + 4, x + 60, y + 5, colour(kGreen), 0);
             PaintBox(x + 8, y + 8, x + 8, y + 40, colour(kGreen), 0);
         }},
        {"outline reversed", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             // The corners are given bottom-right first, to check that reversed corners draw the
             // same outline.
             PaintBox(x + 60, y + 44, x + 4, y + 4, colour(kBlue), 0);
         }},
        {"box cut", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             // The box reaches past the cell's left and bottom edges, so the draw region set by
             // DrawSceneFrame must clip it.
             PaintBox(x - 10, y + 20, x + 30, y + 90, colour(kRed), 1);
         }},
        {"outline cut", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             PaintBox(x + 30, y - 10, x + 90, y + 30, colour(kRed), 0);
         }},
        {"circles 0 to 3", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             // Radii 0 to 3 are drawn as outlines at y + 12 and filled at y + 32, with centres 14
             // apart: x + 8, 22, 36 and 50.
             for (int r = 0; r <= 3; ++r) {
                 PaintCircle(x + 8 + 14 * r, y + 12, r, colour(kWhite), 0);
                 PaintCircle(x + 8 + 14 * r, y + 32, r, colour(kWhite), 1);
             }
         }},
        {"circle 10", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             PaintCircle(x + 32, y + 24, 10, colour(kWhite), 0);
         }},
        {"disc 10", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             PaintCircle(x + 32, y + 24, 10, colour(kRed), 1);
         }},
        {"circle cut", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             PaintCircle(x + 10, y + 10, 30, colour(kGreen), 0);
         }},
        {"disc cut", Agree::Shape,
         [=](int x, int y, const SceneImages&) {
             PaintCircle(x + 50, y + 40, 30, colour(kBlue), 1);
         }},
        {"disc mode 1", Agree::Blend,
         [=](int x, int y, const SceneImages&) {
             InMode(1, 128, [&] { PaintCircle(x + 32, y + 24, 20, colour(kRed), 1); });
         }},
        {"circle mode 2", Agree::Blend,
         [=](int x, int y, const SceneImages&) {
             InMode(2, 128, [&] { PaintCircle(x + 32, y + 24, 20, colour(kWhite), 0); });
         }},
        {"triangles", Agree::Border, list(6, 4, 1)},
        {"triangles no image", Agree::DeviceOnly, list(6, 4, 0)},
        {"strip", Agree::DeviceOnly, list(4, 5, 1)},
        {"target drawn back", Agree::Exact,
         [=](int x, int y, const SceneImages& g) {
             // Boxes and an image drawn into the handle, then the handle into the cell.
             const int screen = QueryDrawTarget();
             // The current target is saved so the screen can be restored after drawing into the 40
             // x 30 canvas. The first box covers the whole canvas.
             ChangeDrawTarget(g.canvas);
             PaintBox(0, 0, 40, 30, colour(kBlue), 1);
             PaintBox(2, 2, 38, 28, colour(kWhite), 0);
             PutGraph(6, 6, g.plain, 0);
             PaintCircle(30, 20, 4, colour(kRed), 1);
             ChangeDrawTarget(screen);
             // The cell's region is set again on the screen target before the canvas is drawn, so
             // this draw is clipped to the cell like every other.
             ChangeDrawRegion(x, y, x + kCellW, y + kCellH);
             PutGraph(x + 10, y + 8, g.canvas, 0);
         }},
        {"odd", Agree::Exact,
         [](int x, int y, const SceneImages& g) { PutGraph(x + 20, y + 12, g.odd, 0); }},
        {"odd rotated", Agree::Border,
         [](int x, int y, const SceneImages& g) {
             PutGraphRotated(x + 32, y + 24, 1.0, 0.9, g.odd, 0, 0);
         }},
    };
}

// The canvas is made drawable only while drawable-on-create is on. It is turned back off at once,
// so the images made after it are ordinary handles.
SceneImages MakeSceneImages() {
    SceneImages g{};
    g.plain = MakePatternGraph(16, 16);
    g.big = MakePatternGraph(40, 30);
    g.odd = MakePatternGraph(15, 13);
    ChangeGraphDrawableOnCreate(1);
    g.canvas = CreateBlankGraph(40, 30);
    ChangeGraphDrawableOnCreate(0);
    GraphImage image{};
    // Keyed: black (the transparent colour) in a diagonal band and the corners.
    CreateXrgb8GraphImage(16, 16, &image);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // A pixel is a hole where (x + y) % 7 == 0 or in the top-left 3 x 3, for example (3,
            // 4). Elsewhere blue is 128, so no pixel outside a hole is black.
            const bool hole = (x + y) % 7 == 0 || (x < 3 && y < 3);
            SetGraphImagePixel(&image, x, y, hole ? 0 : 255 - 8 * x, hole ? 0 : 8 * y, 128, 255);
        }
    g.keyed = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    FreeGraphImage(&image);
    // The gauge: transparent outside a disc, as the game's are, so the texels past the image
    // (clamped on the device, left out by the software triangles) show nothing.
    CreateXrgb8GraphImage(16, 16, &image);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // This compares four times the squared distance from the centre (7.5, 7.5) with 196,
            // meaning radius 7. For example, (1, 7) gives 170 and is inside, while (0, 7) gives
            // 226 and is outside.
            const bool inside = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15) < 196;
            SetGraphImagePixel(&image, x, y, inside ? 40 + 12 * x : 0, inside ? 200 : 0,
                               inside ? 20 + 10 * y : 0, 255);
        }
    g.gauge = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    FreeGraphImage(&image);
    // Alpha: alpha in steps across, a hole of alpha 0.
    CreateArgb8GraphImage(16, 16, &image);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            SetGraphImagePixel(&image, x, y, 255, 16 * y, 64, x < 4 && y < 4 ? 0 : 17 * (x / 1));
    g.alpha = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    FreeGraphImage(&image);
    // The blend image: a ramp of values, made the way a blend image file is loaded (its grey
    // values become the blend factor on both paths).
    CreateXrgb8GraphImage(32, 32, &image);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The value wraps: (31, 31) gives 248 + 62 = 310, which becomes 54 after & 255.
            const int v = (x * 8 + y * 2) & 255;
            SetGraphImagePixel(&image, x, y, v, v, v, 255);
        }
    // The global is saved and restored around this one build, so only the ramp is loaded as a
    // blend image.
    const int blendLoad = g_drawSettings.blendGraphLoad;
    g_drawSettings.blendGraphLoad = 1;
    g.ramp = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
    g_drawSettings.blendGraphLoad = blendLoad;
    FreeGraphImage(&image);
    return g;
}

Frame DrawSceneFrame(const std::vector<SceneCell>& cells) {
    // The images are made on the path the library is running on, before any cell draws.
    const SceneImages g = MakeSceneImages();
    ChangeBlendMode(0, 255);
    // The grey background makes black holes, keyed pixels and clipped areas visible against it.
    PaintBoxFilled(0, 0, kWidth, kHeight, MakeScreenColor(64, 64, 64));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // For example, i = 13 gives x = 3 * 64 = 192 and y = 1 * 48 = 48.
        const int x = int(i % 10) * kCellW, y = int(i / 10) * kCellH;
        ChangeDrawRegion(x, y, x + kCellW, y + kCellH);
        cells[i].draw(x, y, g);
    }
    // The region is widened back to the whole frame so nothing drawn after the scene is clipped to
    // the last cell.
    ChangeDrawRegion(0, 0, kWidth, kHeight);
    return Snapshot();
}

}  // namespace drawscene
