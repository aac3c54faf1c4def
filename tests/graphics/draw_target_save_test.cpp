// Saving a rectangle of the draw target, locking and capturing it: the files decoded by libpng,
// libjpeg and a BMP reader of the test's own hold exactly the drawn pixels, on both drawing
// paths, at 16 and 32 bits, from the screen, the sub back buffer and a handle.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/device/lights_d3d.h"
#include "graphics/device/present_internal.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "pixels/color_format.h"
#include "pixels/graph_image.h"
#include "softrender/mem_img_fill.h"
#include "softrender/render_state.h"
#include "tests/graphics/screen_support.h"

namespace draw_target_save_test {
namespace {

using qvtest::g_recording;

// The drawn pattern, 0xRRGGBB, as a gradient (so JPEG keeps it close) that still differs at
// every pixel of a 32 x 16 rectangle.
std::uint32_t Drawn(int x, int y) {
    // Red is x * 8, green is y * 16 and blue is (x + y) * 4, each kept to a byte. For x < 32 and y
    // < 16, red and green alone identify the pixel, so no two pixels match. Example: Drawn(1, 2) =
    // 0x08200C.
    return std::uint32_t(x * 8 & 255) << 16 | std::uint32_t(y * 16 & 255) << 8 |
           std::uint32_t((x + y) * 4 & 255);
}
// The surround colour outside the pattern, also checked where a capture reaches past the pattern.
constexpr std::uint32_t kAround = 0x2040C0;

// What a pixel of a 16-bit target keeps of a colour: the top 5, 6, 5 bits of each channel.
std::uint32_t Kept(std::uint32_t rgb, int depth) {
    // Example: at 16 bits, 0x08200C keeps 0x082008, because blue 0x0C loses its low three bits.
    return depth == 16 ? rgb & 0xF8FCF8 : rgb;
}

struct Decoded {
    int width = 0, height = 0;
    // Row-major, with width times height entries once read.
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, top row first
};

// Uses libpng's simplified read API. On any failure the result stays empty with width 0, so
// ExpectPattern fails on the size.
Decoded ReadPng(const std::string& path) {
    Decoded out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // Asking for RGB makes libpng convert whatever format the file holds to 3 bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return out;
    out.width = int(image.width);
    out.height = int(image.height);
    // Three bytes per pixel, red first.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        out.rgb.push_back(std::uint32_t(bytes[i]) << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    return out;
}

Decoded ReadJpeg(const std::string& path) {
    Decoded out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Requests RGB output, so the decoder converts from the file's own colour space.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    std::vector<std::uint8_t> row(std::size_t(out.width) * 3);
    // One scanline per call, appended in order, so the rows end up top row first.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out.width; ++x)
            out.rgb.push_back(std::uint32_t(row[x * 3]) << 16 | row[x * 3 + 1] << 8 |
                              row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return out;
}

// An uncompressed 24-bit bottom-up BMP.
Decoded ReadBmp(const std::string& path) {
    Decoded out;
    const std::string bytes = qvtest::ReadFileBytes(path);
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return out;
    if ((std::uint8_t(bytes[28]) | std::uint8_t(bytes[29]) << 8) != 24) return out;
    const std::uint32_t offset = u32(10);
    const int width = int(u32(18)), height = int(u32(22));
    // Rows are padded to a multiple of 4 bytes: 32 pixels take exactly 96 bytes, while 33 pixels
    // would take 99, padded to 100.
    const std::size_t rowSize = (std::size_t(width) * 3 + 3) / 4 * 4;
    if (bytes.size() < offset + rowSize * std::size_t(height)) return out;
    out.width = width;
    out.height = height;
    out.rgb.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        // The file is bottom-up, so image row y is stored at file row height - 1 - y.
        const auto* row = reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset +
                          (height - 1 - y) * rowSize;
        for (int x = 0; x < width; ++x)
            out.rgb[std::size_t(y) * width + x] =
                std::uint32_t(row[x * 3 + 2]) << 16 | row[x * 3 + 1] << 8 | row[x * 3];
    }
    return out;
}

// Starts the library on one of three paths, draws a known pattern into a target, and checks what
// saves, locks and captures give back. depth_ remembers the screen depth, so the comparisons drop
// what a 16-bit target cannot hold.
class DrawTargetSave : public qvtest::ScreenTest {
protected:
    // hardware 2: the OpenGL device (llvmpipe) in place of the recording one.
    void Start(int hardware, int depth) {
        // Path 2 drops the recording device; clearing g_recording leaves the test no recording
        // log.
        if (hardware == 2) {
            ResetGraphicsDeviceFactory();
            g_recording = nullptr;
        } else {
            qvtest::UseRecordingDevice();
        }
        // Paths 1 and 2 both turn hardware use on and differ only in the device factory. Like the
        // mode change, this must come before StartLibrary.
        ASSERT_EQ(ChangeHardwareUse(hardware ? 1 : 0), 0);
        ChangeScreenMode(640, 480, depth, 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsDirect3DInUse(), hardware ? 1 : 0);
        depth_ = depth;
    }
    // Fills a rectangle of the current draw target, device surface or software image.
    void Fill(gpu::SurfaceId surface, int x1, int y1, int x2, int y2, std::uint32_t rgb) {
        // On the device path the fill goes to the given surface. On the software path the surface
        // is ignored and the current software draw target is filled, with the colour matched to
        // its format at full alpha.
        if (IsDirect3DInUse()) {
            const gpu::Rect r{x1, y1, x2, y2};
            ASSERT_TRUE(gpu::Succeeded(GraphicsDevice()->ColorFill(surface, &r, rgb)));
            return;
        }
        MEMIMG* image = g_softRender.drawTarget;
        const IntRect r{x1, y1, x2, y2};
        FillMemImgRect(image, &r,
                       MatchColorValue(image->base->colorFormat, int(rgb >> 16),
                                       int(rgb >> 8 & 255), int(rgb & 255), 255));
    }
    // The pattern at (100, 50), 32 x 16, on a plain surround.
    void DrawPattern(gpu::SurfaceId surface, int width, int height) {
        // The whole target gets the surround first; then 512 one-pixel fills lay the pattern over
        // x 100..131 and y 50..65.
        Fill(surface, 0, 0, width, height, kAround);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                Fill(surface, 100 + x, 50 + y, 101 + x, 51 + y, Drawn(x, y));
    }
    void ExpectPattern(const Decoded& d) {
        ASSERT_EQ(d.width, 32);
        ASSERT_EQ(d.height, 16);
        // Every wrong pixel is counted, but only the first three are reported, so a broken save
        // does not flood the output.
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                if (Kept(d.rgb[std::size_t(y) * 32 + x], depth_) != Kept(Drawn(x, y), depth_) &&
                    ++wrong < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex
                                  << d.rgb[std::size_t(y) * 32 + x] << " drawn " << Drawn(x, y);
        EXPECT_EQ(wrong, 0);
    }
    // Saves the rectangle as PNG, BMP and JPEG and checks each file.
    void SaveAndCheck() {
        const std::string png = dir_.File("shot.png"), bmp = dir_.File("shot.bmp"),
                          jpg = dir_.File("shot.jpg");
        // Right and bottom are exclusive, so 100..132 by 50..66 gives 32 x 16, exactly the
        // pattern.
        ASSERT_EQ(SaveDrawTargetPng(100, 50, 132, 66, png.c_str(), -1), 0);
        ExpectPattern(ReadPng(png));
        // File type 0 makes a BMP here and type 1 makes a JPEG below, with qualities 80 and 95.
        ASSERT_EQ(SaveDrawTargetRect(100, 50, 132, 66, bmp.c_str(), 0, 80, 0, -1), 0);
        ExpectPattern(ReadBmp(bmp));
        ASSERT_EQ(SaveDrawTargetRect(100, 50, 132, 66, jpg.c_str(), 1, 95, 0, -1), 0);
        const Decoded j = ReadJpeg(jpg);
        ASSERT_EQ(j.width, 32);
        ASSERT_EQ(j.height, 16);
        // Quality 95 keeps a smooth gradient within a few steps on average per channel.
        double total = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint32_t a = j.rgb[std::size_t(y) * 32 + x],
                                    b = Kept(Drawn(x, y), depth_);
                for (int shift : {16, 8, 0})
                    total += std::abs(int(a >> shift & 255) - int(b >> shift & 255));
            }
        // The mean absolute difference over 32 x 16 pixels x 3 channels, compared against the
        // colour the target can hold.
        EXPECT_LT(total / (32 * 16 * 3), 4.0);
    }
    // A blank handle that can be a draw target, and the surface of its first tile.
    static int DrawableGraph(int width, int height) {
        // The drawable flag is set only around this creation, so other handles the tests make stay
        // plain.
        ChangeGraphDrawableOnCreate(1);
        const int handle = CreateBlankGraph(width, height);
        ChangeGraphDrawableOnCreate(0);
        return handle;
    }
    static gpu::SurfaceId FirstTile(int handle) {
        return LookupGraphEntry(handle)->drawPieces[0].tile->surface;
    }
    static std::string Id(gpu::SurfaceId surface) {
        // Matches the way the recording device logs a surface: "#" followed by its number.
        return "#" + std::to_string(std::uint32_t(surface));
    }
    int depth_ = 16;
};

TEST_F(DrawTargetSave, RectangleFromTheScreenOnBothPathsAndDepths) {
    for (int hardware : {0, 1, 2})
        for (int depth : {16, 32}) {
            // Labels any failure with the path and depth, since each round shares the same
            // assertions.
            SCOPED_TRACE(testing::Message() << "hardware " << hardware << " depth " << depth);
            Start(hardware, depth);
            DrawPattern(ScreenSurface(), 640, 480);
            SaveAndCheck();
            EndLibrary();
        }
}

TEST_F(DrawTargetSave, HandleAsTargetOnBothPaths) {
    for (int hardware : {0, 1, 2}) {
        SCOPED_TRACE(hardware);
        Start(hardware, 32);
        const int target = DrawableGraph(200, 100);
        ASSERT_NE(target, -1);
        ASSERT_EQ(ChangeDrawTarget(target), 0);
        // The software path passes no surface; Fill draws into the current software target, which
        // is now the handle.
        DrawPattern(hardware ? FirstTile(target) : gpu::SurfaceId::None, 200, 100);
        SaveAndCheck();
        // The handle's own size bounds the rectangle, not the screen's.
        EXPECT_EQ(SaveDrawTargetPng(0, 0, 201, 100, dir_.File("wide.png").c_str(), -1), -1);
        // Switches back to the back screen before ending, so the handle is not the target when the
        // library ends.
        ChangeDrawTarget(kBackScreen);
        EndLibrary();
    }
}

TEST_F(DrawTargetSave, ReadsTheSubBackBufferOnceItExists) {
    // Only paths 1 and 2 run, because the sub back buffer is a device surface.
    for (int hardware : {1, 2}) {
        SCOPED_TRACE(hardware);
        Start(hardware, 32);
        ASSERT_EQ(EnsureSubBackBuffer(), 0);
        ASSERT_NE(g_device.subBackBuffer, gpu::SurfaceId::None);
        DrawPattern(g_device.subBackBuffer, 640, 480);
        // The back buffer holds something else: the file must not come from it.
        Fill(g_device.backBuffer, 0, 0, 640, 480, 0xFF00FF);
        SaveAndCheck();
        EndLibrary();
    }
}

TEST_F(DrawTargetSave, RefusedRectanglesAndUnwritablePlacesLeaveNoFile) {
    for (int hardware : {0, 1}) {
        SCOPED_TRACE(hardware);
        Start(hardware, 32);
        const std::string name = dir_.File("bad.png");
        struct Case {
            int x1, y1, x2, y2;
        };
        // Each rectangle either reaches outside 640 x 480 or has zero width or height.
        for (const Case& c : {Case{0, 0, 641, 480}, Case{10, 0, 10, 480}, Case{-1, 0, 20, 20},
                              Case{0, 0, 20, 481}, Case{0, 30, 20, 30}})
            EXPECT_EQ(SaveDrawTargetPng(c.x1, c.y1, c.x2, c.y2, name.c_str(), -1), -1)
                << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        // Type 3 is no file type.
        EXPECT_EQ(SaveDrawTargetRect(0, 0, 10, 10, name.c_str(), 3, 80, 0, -1), -1);
        // A file where a folder should be: no user, not even root, can write below it.
        qvtest::WriteFileBytes(dir_.File("plain"), "x");
        // A file named "plain" sits where the path needs a folder, so the write must fail.
        EXPECT_EQ(SaveDrawTargetPng(0, 0, 640, 480, dir_.File("plain/shot.png").c_str(), -1), -1);
        std::filesystem::remove(dir_.File("plain"));
        // Only the library's Log.txt and lock files may remain; none of the refused saves may
        // leave a file behind.
        for (const auto& file : std::filesystem::directory_iterator(dir_.path()))
            EXPECT_TRUE(file.path().filename() == "Log.txt" || file.path().extension() == ".lock")
                << "left behind: " << file.path();
        EndLibrary();
    }
}

TEST_F(DrawTargetSave, FailedReadBackReleasesTheSystemSurface) {
    // Each round makes one device call fail during the read-back.
    for (const char* failing : {"GetRenderTargetData", "LockRect"}) {
        SCOPED_TRACE(failing);
        Start(1, 32);
        g_recording->ClearLog();
        g_recording->FailCall(failing);
        // The save fails, yet the one offscreen surface it created must be released exactly once,
        // and no file may be written.
        EXPECT_EQ(SaveDrawTargetPng(0, 0, 64, 64, dir_.File("x.png").c_str(), -1), -1);
        const auto created = qvtest::CallsStartingWith("CreateOffscreenPlainSurface(");
        ASSERT_EQ(created.size(), 1u);
        // The surface id is the "#n" at the end of the creation line, in the same form Release
        // logs it.
        const std::string id = created[0].substr(created[0].rfind('#'));
        EXPECT_EQ(qvtest::CallsStartingWith("Release(" + id + ")").size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(dir_.File("x.png")));
        EndLibrary();
    }
}

// ---- Lock and capture ---------------------------------------------------------------------

TEST_F(DrawTargetSave, LockOfAHandleTargetShowsItsPixels) {
    for (int hardware : {0, 1, 2}) {
        SCOPED_TRACE(hardware);
        Start(hardware, 32);
        const int target = DrawableGraph(200, 100);
        ASSERT_EQ(ChangeDrawTarget(target), 0);
        DrawPattern(hardware ? FirstTile(target) : gpu::SurfaceId::None, 200, 100);
        // The log is cleared after drawing, so only the lock's own device calls are counted.
        if (hardware == 1) g_recording->ClearLog();
        GraphImage image{};
        const LockRectangle outside{0, 0, 201, 100};
        // 201 lies past the 200-wide handle, so the lock is refused.
        EXPECT_EQ(LockDrawTarget(&outside, &image), -1);
        const LockRectangle r{100, 50, 132, 66};
        ASSERT_EQ(LockDrawTarget(&r, &image), 0);
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 16);
        if (hardware == 1) {
            // The recording device's copies move no pixels: the copy must come from the tile.
            const auto copies = qvtest::CallsStartingWith("StretchRect(");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(copies[0].rfind(
                          "StretchRect(" + Id(FirstTile(target)) + ", (100, 50, 132, 66), ", 0),
                      0u)
                << copies[0];
            UnlockDrawTarget();
            ChangeDrawTarget(kBackScreen);
            EndLibrary();
            continue;
        }
        // Samples every fifth row and every seventh column of the locked copy, read as RGBA.
        for (int y = 0; y < 16; y += 5)
            for (int x = 0; x < 32; x += 7) {
                int red = 0, green = 0, blue = 0, alpha = 0;
                GetGraphImagePixelRgba(&image, x, y, &red, &green, &blue, &alpha);
                EXPECT_EQ(std::uint32_t(red << 16 | green << 8 | blue), Drawn(x, y))
                    << x << "," << y;
            }
        UnlockDrawTarget();
        ChangeDrawTarget(kBackScreen);
        EndLibrary();
    }
}

TEST_F(DrawTargetSave, CaptureIntoAPlainHandleConvertsEachTile) {
    for (int hardware : {0, 1, 2}) {
        SCOPED_TRACE(hardware);
        Start(hardware, 32);
        DrawPattern(ScreenSurface(), 640, 480);
        // 32 x 16 fits one tile; a 600-wide capture spans tiles of 512, 64 and 32 (or one
        // 1024-wide texture): its pieces each get their part.
        const int small = CreateBlankGraph(32, 16);
        ASSERT_NE(small, -1);
        // y from 50 to 67 gives 17 rows, not the handle's 16, so it is refused; -5 is not a
        // handle.
        EXPECT_EQ(CaptureDrawTarget(100, 50, 132, 67, small), -1);  // size differs
        EXPECT_EQ(CaptureDrawTarget(100, 50, 132, 66, -5), -1);
        ASSERT_EQ(CaptureDrawTarget(100, 50, 132, 66, small), 0);
        const int wide = CreateBlankGraph(600, 16);
        ASSERT_EQ(CaptureDrawTarget(0, 50, 600, 66, wide), 0);
        // Read back through a lock of each handle's tiles (or its software view).
        auto stored = [&](int handle, int x, int y) -> std::uint32_t {
            const GraphEntry* e = LookupGraphEntry(handle);
            if (!e->texture->textures) {
                std::uint32_t v = 0;
                std::memcpy(&v, e->softImage.pixels + y * e->softImage.base->pitch + x * 4, 4);
                return v & 0xFFFFFF;
            }
            for (int i = 0; i < e->drawPieceCount; ++i) {
                const GraphDrawPiece& p = e->drawPieces[i];
                if (x < p.destX || x >= p.destX + p.width || y < p.destY || y >= p.destY + p.height)
                    continue;
                gpu::LockedRect locked;
                GraphicsDevice()->LockRect(p.tile->texture, 0, locked, nullptr, gpu::kLockReadOnly);
                std::uint32_t v = 0;
                std::memcpy(&v,
                            static_cast<std::uint8_t*>(locked.bits) +
                                (p.sourceY + y - p.destY) * locked.pitch +
                                (p.sourceX + x - p.destX) * 4,
                            4);
                GraphicsDevice()->UnlockRect(p.tile->texture, 0);
                return v & 0xFFFFFF;
            }
            return 0xDEAD;
        };
        for (int y = 0; y < 16; y += 3)
            for (int x = 0; x < 32; x += 5) {
                EXPECT_EQ(stored(small, x, y), Drawn(x, y)) << x << "," << y;
                // The wide capture starts at x 0, so the pattern sits at 100 + x within it.
                EXPECT_EQ(stored(wide, 100 + x, y), Drawn(x, y)) << x << "," << y;
            }
        // Both points lie outside the pattern: one at the far right edge, the other in the last
        // rows past 512.
        EXPECT_EQ(stored(wide, 599, 0), kAround);
        EXPECT_EQ(stored(wide, 520, 15), kAround);
        EndLibrary();
    }
}

TEST_F(DrawTargetSave, CaptureIntoADrawTargetHandleCopiesOnTheDevice) {
    Start(1, 32);
    const int target = DrawableGraph(64, 32);
    g_recording->ClearLog();
    // The 64 x 32 source rectangle equals the handle's size.
    ASSERT_EQ(CaptureDrawTarget(10, 20, 74, 52, target), 0);
    const auto copies = qvtest::CallsStartingWith("StretchRect(");
    ASSERT_EQ(copies.size(), 1u);
    // A single device copy from the screen surface straight into the whole first tile, with no
    // filtering.
    EXPECT_EQ(copies[0], "StretchRect(" + Id(ScreenSurface()) + ", (10, 20, 74, 52), " +
                             Id(FirstTile(target)) + ", (0, 0, 64, 32), None)");
}

TEST_F(DrawTargetSave, ClearOfAHandleTargetFillsItsTile) {
    Start(1, 32);
    const int target = DrawableGraph(64, 32);
    ASSERT_EQ(ChangeDrawTarget(target), 0);
    g_recording->ClearLog();
    // The fill carries a null rectangle, meaning the whole tile.
    ClearDrawTarget();
    const auto fills = qvtest::CallsStartingWith("ColorFill(");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rfind("ColorFill(" + Id(FirstTile(target)) + ", null", 0), 0u) << fills[0];
    ChangeDrawTarget(kBackScreen);
}

}  // namespace

namespace {

TEST_F(DrawTargetSave, BlendImageHeldInTexturesGivesItsFirstTile) {
    Start(1, 32);
    const int blend = CreateBlankGraph(300, 40);  // tiles 256 and 64 wide (or one of 512)
    ASSERT_NE(blend, -1);
    const GraphTile& first = LookupGraphEntry(blend)->texture->tiles[0];
    // In the cache, 300 becomes parameter 255 and -4 becomes range 0. The texture, its size and
    // the reciprocals of that size all come from the first tile.
    ASSERT_EQ(ChangeBlendGraph(blend, 300, -4), 0);
    EXPECT_EQ(g_stateCache.blendTexture, first.texture);
    EXPECT_EQ(g_stateCache.blendParam, 255);
    EXPECT_EQ(g_stateCache.blendRange, 0);
    EXPECT_FLOAT_EQ(g_drawSettings.blendTexWidth, float(first.textureWidth));
    EXPECT_FLOAT_EQ(g_drawSettings.blendTexHeight, float(first.textureHeight));
    EXPECT_FLOAT_EQ(g_drawSettings.blendTexInvWidth, 1.0f / float(first.textureWidth));
    EXPECT_FLOAT_EQ(g_drawSettings.blendTexInvHeight, 1.0f / float(first.textureHeight));
    // Handle -1 removes the blend image and clears the cached texture.
    ASSERT_EQ(ChangeBlendGraph(-1, 0, 0), 0);
    EXPECT_EQ(g_stateCache.blendTexture, gpu::TextureId::None);
}

}  // namespace
}  // namespace draw_target_save_test
