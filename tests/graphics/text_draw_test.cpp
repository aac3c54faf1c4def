// Strings drawn on the software screen: a known string of kana, kanji, ASCII, half-width
// katakana and a full-width space in every font type at 16 and 32 bits, straight and through the
// work images, against pictures composed from the face's own glyph images; and the edge cases.
#include "graphics/fonts/text_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/draw_settings.h"
#include "graphics/fonts/font_handles.h"
#include "graphics/fonts/font_state.h"
#include "pixels/graph_image.h"
#include "platform/fonts.h"
#include "softrender/mem_img_fill.h"
#include "tests/graphics/screen_support.h"
#include "tests/graphics/text_draw_support.h"

namespace text_draw_test {
namespace {

using texttest::Rgb;

constexpr int kWidth = 640, kHeight = 480;

class TextDraw : public qvtest::ScreenTest {
protected:
    // The base teardown runs first, then nullptr goes to UseFontProvider, so the fixed-box
    // provider that TextDrawCases::SetUp installs is not left in place for the next test.
    void TearDown() override {
        qvtest::ScreenTest::TearDown();
        platform::UseFontProvider(nullptr);
    }
    // Hardware use is turned off before the mode is set and the library is started. The last
    // assert checks that the device path did not come up, so every later read goes through
    // g_softScreen.primary.
    void StartSoftware(int depth) {
        ASSERT_EQ(ChangeHardwareUse(0), 0);
        ChangeScreenMode(kWidth, kHeight, depth, 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsDirect3DInUse(), 0);
        // Scale, Units, Pixel and Expected all branch on depth_, so it has to match the mode just
        // started.
        depth_ = depth;
    }
    // The colour arrives in screen units, and Scale turns each channel back to 0-255 for
    // MakeScreenColor. The null rectangle fills the whole primary surface, which every later
    // comparison against bg depends on.
    void Clear(Rgb color) {
        FillMemImgRect(&g_softScreen.primary, nullptr,
                       MakeScreenColor(Scale(color.r, 0), Scale(color.g, 1), Scale(color.b, 2)));
    }
    // A channel in screen units as the 0-255 value MakeScreenColor takes.
    int Scale(int v, int channel) const {
        // At 16 bits a channel in units runs from 0 to ChannelMax, so it is stretched to 0-255.
        // For a channel whose maximum is 31, 16 becomes 16*255/31 = 131. At 32 bits the value
        // passes through unchanged.
        return depth_ == 16 ? v * 255 / texttest::ChannelMax(16, channel) : v;
    }
    std::uint32_t Color(int r, int g, int b) const { return MakeScreenColor(r, g, b); }
    // An 8-bit colour is round-tripped through the raw screen format, so expected colours carry
    // the same loss of precision as the drawn pixels.
    Rgb Units(int r, int g, int b) const { return texttest::FromRaw(Color(r, g, b), depth_); }
    Rgb Pixel(int x, int y) const {
        const MEMIMG& p = g_softScreen.primary;
        // Rows are pitch bytes apart and pixels MemImgBytesPerPixel bytes apart, so the address
        // holds for any row padding.
        const std::uint8_t* at = p.pixels + y * p.base->pitch + x * MemImgBytesPerPixel(&p);
        std::uint32_t raw = 0;
        // raw starts at zero, so only the 2 or 4 bytes of the pixel fill it, and memcpy avoids an
        // unaligned read.
        std::memcpy(&raw, at, depth_ == 16 ? 2 : 4);
        return texttest::FromRaw(depth_ == 16 ? raw & 0xFFFF : raw, depth_);
    }
    std::vector<Rgb> Screen() const {
        // Pixels are stored row by row at index y*kWidth + x, the same order Expected uses, so the
        // two vectors compare element by element.
        std::vector<Rgb> out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) out.push_back(Pixel(x, y));
        return out;
    }
    // Expected screen: the background, and every written value over it at the parameter.
    std::vector<Rgb> Expected(const texttest::ValueMap& map, int type, Rgb c, Rgb k, Rgb bg,
                              int parameter) const {
        std::vector<Rgb> out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int v = map.At(x, y);
                // A negative map value means no glyph wrote there, and the background is expected.
                if (v < 0) {
                    out.push_back(bg);
                    continue;
                }
                // WrittenPixel maps the value to the colour and alpha that this font type writes,
                // given the text colour c and edge colour k.
                texttest::Written w = texttest::WrittenPixel(type, v, c, k, depth_);
                // Only a fully opaque write with the parameter at 255 replaces the background
                // outright. Any partial alpha, or any parameter below 255, is mixed over bg by
                // Over.
                out.push_back(parameter == 255 && w.alpha == 255
                                  ? w.color
                                  : texttest::Over(bg, w, parameter));
            }
        return out;
    }
    // Pixels further than `tolerance` from the expected picture (first few reported).
    int Differences(const std::vector<Rgb>& got, const std::vector<Rgb>& want, int tolerance) {
        int count = 0;
        // got's size drives the loop, so want must be at least as long. A tolerance of 0 demands
        // every channel match exactly.
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Rgb& a = got[i];
            const Rgb& b = want[i];
            if (std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
                std::abs(a.b - b.b) > tolerance) {
                // Only the first four mismatches are reported, but the returned count includes all
                // of them.
                if (count++ < 4)
                    ADD_FAILURE() << "at " << i % kWidth << "," << i / kWidth << ": " << a.r << ","
                                  << a.g << "," << a.b << " for " << b.r << "," << b.g << ","
                                  << b.b;
            }
        }
        return count;
    }
    int depth_ = 16;
};

// Kana, kanji, ASCII, half-width katakana, a full-width space, more kanji.
const std::string kKnown = "あいう漢字 Agy ｱｲｳ　東京!";

// For each depth, type and parameter (16 draws), the screen is checked against a picture composed
// from the face's own glyphs. Each screen is saved, and a strip of it goes into one sheet.
TEST_F(TextDraw, KnownStringInEveryTypeMatchesTheFacesGlyphs) {
    std::vector<Rgb> sheet;
    // The crop starts at row 40 so it takes in text drawn at y = 47. Each draw adds 320*40 = 12800
    // pixels, so after 16 draws the sheet is 640 rows high.
    constexpr int kCropX = 0, kCropY = 40, kCropW = 320, kCropH = 40;
    for (int depth : {16, 32}) {
        StartSoftware(depth);
        // The same face the fonts open, asked directly.
        platform::FontRequest request;
        request.height = 16;
        request.weight = 600;
        request.charset = platform::kCharsetShiftJis;
        platform::FontFace* face = platform::OpenFont(request);
        ASSERT_NE(face, nullptr);
        // The metrics start zeroed. Their ascent places glyphs in ComposeValues, and their height
        // sets the line height.
        platform::FontMetrics metrics{};
        platform::QueryFontMetrics(face, &metrics);
        for (int type = 0; type < 4; ++type) {
            // e is the edge size: 1 for type 1, 2 for type 3 and 0 otherwise. When it is 0,
            // CreateFontToHandle gets -1 in its place.
            int e = type == 1 ? 1 : type == 3 ? 2 : 0;
            int handle = CreateFontToHandle(nullptr, 16, -1, type, -1, e ? e : -1, 0, -1, -1);
            ASSERT_NE(handle, -1);
            // cellSize is read from the handle so the composed picture uses the same cells the
            // drawing does.
            const int cell = QueryFontEntry(handle)->cellSize;
            // (mode, parameter): straight at 0; through the work image at alpha 128.
            for (int parameter : {255, 128}) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << " type " << type
                                                << " parameter " << parameter);
                // Type 3 is drawn with a red edge and the other types with black. The same colour
                // goes to Expected, where types without an edge write no edge value.
                Rgb edgeColor = type == 3 ? Units(255, 0, 0) : Units(0, 0, 0);
                Rgb bg = Units(40, 90, 140);
                Clear(bg);
                // The parameter 255 draws with blend mode 0. The parameter 128 draws with mode 1
                // at that alpha.
                ChangeBlendMode(parameter == 255 ? 0 : 1, parameter);
                const int x = 13, y = 47;  // odd on purpose
                ASSERT_EQ(PrintTextWithFont(x, y, kKnown.c_str(), Color(255, 255, 255), handle,
                                            type == 3 ? Color(255, 0, 0) : Color(0, 0, 0), 0),
                          0);
                // The blend mode is reset right after the draw, so the Clear of the next round and
                // the later tests fill unblended.
                ChangeBlendMode(0, 0);
                // After x, y, type and e comes 0, matching the font's spacing;
                // SpacingMeasuresAndPlaces passes 2 there alongside SetFontSpace(2). Glyph images
                // come straight from the face through FromFace.
                texttest::ValueMap map = texttest::ComposeValues(
                    kKnown, x, y, type, e, 0, metrics.ascent, cell,
                    [&](unsigned code) { return fonttest::FromFace(face, code, type & 2); }, kWidth,
                    kHeight);
                // Types 2 and 3 and every blend go through the work image.
                bool blends = parameter != 255 || (type & 2);
                // The edge adds e above and below the line. For a face height of 16 and e = 2, the
                // line is 20.
                int lineHeight = metrics.height + 2 * e;
                // The height is rounded up to even: 19 + 1 = 20, while 20 + 0 stays 20. This is
                // done only when the draw went through the work image.
                if (blends) texttest::KeepMeasuredBox(map, x, y, lineHeight + lineHeight % 2);
                std::vector<Rgb> got = Screen();
                std::vector<Rgb> want =
                    Expected(map, type, Units(255, 255, 255), edgeColor, bg, parameter);
                // Exact where nothing blends; one step per channel where something does.
                EXPECT_EQ(Differences(got, want, blends ? 1 : 0), 0);
                // A file name such as known-16-type3-alpha128.png.
                std::string name = "known-" + std::to_string(depth) + "-type" +
                                   std::to_string(type) + "-alpha" + std::to_string(parameter) +
                                   ".png";
                texttest::SavePicture(name, got, kWidth, kHeight, depth);
                for (int row = kCropY; row < kCropY + kCropH; ++row)
                    for (int col = kCropX; col < kCropX + kCropW; ++col) {
                        Rgb p = got[std::size_t(row) * kWidth + col];
                        // The sheet is in 8-bit units.
                        sheet.push_back({p.r * 255 / texttest::ChannelMax(depth, 0),
                                         p.g * 255 / texttest::ChannelMax(depth, 1),
                                         p.b * 255 / texttest::ChannelMax(depth, 2)});
                    }
            }
            // The handle is released after each type and the face after both depths are done.
            // EndLibrary closes each depth so StartSoftware can restart at the other.
            ReleaseFontHandle(handle);
        }
        platform::CloseFont(face);
        EndLibrary();
    }
    // The sheet is already in 8-bit units, so it is saved as 32-bit with height sheet.size()/320.
    texttest::SavePicture("known-sheet.png", sheet, kCropW, int(sheet.size()) / kCropW, 32);
}

// The device path (llvmpipe) draws the same string from the cache texture: every pixel either
// path changes, the other changes too; colours agree exactly where the texture holds one bit of
// alpha, and within one step of its 4-bit alpha (17 of 255) where it holds levels.
TEST_F(TextDraw, DevicePathCoversTheSamePixelsAsTheGlyphs) {
    // The device factory is reset before hardware use is requested. IsDirect3DInUse must report 1
    // for the checks below to test the device path.
    ResetGraphicsDeviceFactory();
    ASSERT_EQ(ChangeHardwareUse(1), 0);
    ChangeScreenMode(kWidth, kHeight, 32, 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsDirect3DInUse(), 1);
    ASSERT_EQ(ChangeDrawTarget(-2), 0);
    // StartSoftware is not used here, so depth_ is set by hand for Expected and WrittenPixel.
    depth_ = 32;
    platform::FontRequest request;
    request.height = 16;
    request.weight = 600;
    request.charset = platform::kCharsetShiftJis;
    platform::FontFace* face = platform::OpenFont(request);
    ASSERT_NE(face, nullptr);
    platform::FontMetrics metrics{};
    platform::QueryFontMetrics(face, &metrics);
    std::vector<Rgb> sheet;
    for (int type = 0; type < 4; ++type) {
        int e = type == 1 ? 1 : type == 3 ? 2 : 0;
        int handle = CreateFontToHandle(nullptr, 16, -1, type, -1, e ? e : -1, 0, -1, -1);
        ASSERT_NE(handle, -1);
        ASSERT_EQ(QueryFontEntry(handle)->textureMode, 1);
        for (int parameter : {255, 128}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " parameter " << parameter);
            // The clear value 0xFF285A8C is the same background packed as ARGB: 0x28 = 40, 0x5A =
            // 90, 0x8C = 140.
            const Rgb bg{40, 90, 140};
            GraphicsDevice()->Clear(0, nullptr, gpu::kClearTarget, 0xFF285A8C, 1.0f, 0);
            ChangeBlendMode(parameter == 255 ? 0 : 1, parameter);
            const int x = 13, y = 47;
            ASSERT_EQ(PrintTextWithFont(x, y, kKnown.c_str(), Color(255, 255, 255), handle,
                                        type == 3 ? Color(255, 0, 0) : Color(0, 0, 0), 0),
                      0);
            ChangeBlendMode(0, 0);
            // The whole target is locked for reading back. Red comes from bits 16-23, green from
            // 8-15 and blue from 0-7, and alpha is dropped. The lock is released before the next
            // draw.
            const LockRectangle rect{0, 0, kWidth, kHeight};
            GraphImage image{};
            ASSERT_EQ(LockDrawTarget(&rect, &image), 0);
            std::vector<Rgb> got;
            for (int py = 0; py < kHeight; ++py)
                for (int px = 0; px < kWidth; ++px) {
                    std::uint32_t argb = GetGraphImagePixelArgb(&image, px, py);
                    got.push_back({int(argb >> 16 & 255), int(argb >> 8 & 255), int(argb & 255)});
                }
            UnlockDrawTarget();
            texttest::ValueMap map = texttest::ComposeValues(
                kKnown, x, y, type, e, 0, metrics.ascent, QueryFontEntry(handle)->cellSize,
                [&](unsigned code) { return fonttest::FromFace(face, code, type & 2); }, kWidth,
                kHeight, false);
            Rgb edgeColor = type == 3 ? Rgb{255, 0, 0} : Rgb{0, 0, 0};
            // Coverage against the software path's values: the same pixels change.
            std::vector<Rgb> software =
                Expected(map, type, Rgb{255, 255, 255}, edgeColor, bg, parameter);
            // A pixel counts as changed when any channel differs from bg. The check is symmetric:
            // a pixel the device changed but the software picture did not fails, and so does the
            // reverse.
            int covered = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                bool changed = got[i].r != bg.r || got[i].g != bg.g || got[i].b != bg.b;
                bool written =
                    software[i].r != bg.r || software[i].g != bg.g || software[i].b != bg.b;
                if (changed != written && covered++ < 4)
                    ADD_FAILURE() << "coverage at " << i % kWidth << "," << i / kWidth;
            }
            EXPECT_EQ(covered, 0);
            // Colours: the two pages blended in turn, as the GPU rounds (one step).
            std::vector<Rgb> want = texttest::DevicePicture(
                kKnown, x, y, type, e, metrics.ascent, QueryFontEntry(handle)->cellSize,
                [&](unsigned code) { return fonttest::FromFace(face, code, type & 2); },
                Rgb{255, 255, 255}, edgeColor, bg, parameter, kWidth, kHeight);
            // The tolerance of one step covers the GPU's rounding.
            EXPECT_EQ(Differences(got, want, 1), 0);
            texttest::SavePicture("device-type" + std::to_string(type) + "-alpha" +
                                      std::to_string(parameter) + ".png",
                                  got, kWidth, kHeight, 32);
            // This is the same crop as the software sheet. With 8 draws at 40 rows each, the sheet
            // is 320 rows high.
            for (int row = 40; row < 80; ++row)
                for (int col = 0; col < 320; ++col)
                    sheet.push_back(got[std::size_t(row) * kWidth + col]);
        }
        ReleaseFontHandle(handle);
    }
    platform::CloseFont(face);
    texttest::SavePicture("device-sheet.png", sheet, 320, int(sheet.size()) / 320, 32);
}

// ---- Edge cases on the fixed-box provider -----------------------------------------------------

class TextDrawCases : public TextDraw {
protected:
    // The fixed-box provider gives fixed glyphs and advances. At size 16 that is 8 for a one-byte
    // character and 16 for a double-byte one, with an ascent of 12, as the tests below rely on.
    void SetUp() override { platform::UseFontProvider(&platform::FixedBoxFontProvider()); }
    int Changed(Rgb bg) const {
        int n = 0;
        // Each comparison adds 0 or 1, so n counts the pixels that differ from bg in any channel.
        for (const Rgb& p : Screen()) n += p.r != bg.r || p.g != bg.g || p.b != bg.b;
        return n;
    }
};

TEST_F(TextDrawCases, NothingToDrawReturnsZero) {
    StartSoftware(16);
    int handle = CreateFontToHandle(nullptr, 16, -1, 0, -1, -1, 0, -1, -1);
    Rgb bg = Units(0, 0, 0);
    Clear(bg);
    // An empty string and a null pointer both draw nothing and still return 0.
    EXPECT_EQ(PrintTextWithFont(10, 10, "", Color(255, 255, 255), handle, 0, 0), 0);
    EXPECT_EQ(PrintTextWithFont(10, 10, nullptr, Color(255, 255, 255), handle, 0, 0), 0);
    // Spaces and full-width spaces advance but draw nothing.
    EXPECT_EQ(PrintTextWithFont(10, 10, " 　 ", Color(255, 255, 255), handle, 0, 0), 0);
    EXPECT_EQ(Changed(bg), 0);
    TextSize size{};
    // 8 + 16 + 8 at a face of 16: the fixed-box advances of a space and a full-width space.
    EXPECT_EQ(RenderTextCache(0, 0, 0, " 　 ", 0, nullptr, nullptr, handle, 0, -1, &size), 32);
    EXPECT_EQ(size.width, 32);
    EXPECT_EQ(size.height, 16);
    // The region set here leaves nothing visible for "AB" placed at (100,100). The call still
    // returns 0 and no pixel changes.
    ChangeDrawRegion(100, 100, 100, 200);
    EXPECT_EQ(PrintTextWithFont(100, 100, "AB", Color(255, 255, 255), handle, 0, 0), 0);
    EXPECT_EQ(Changed(bg), 0);
    // The full-screen region is restored so the draw below is not clipped.
    ChangeDrawRegion(0, 0, kWidth, kHeight);
    // -5 is not a valid handle, so the call returns -1 and a message is written to the log in
    // dir_.
    EXPECT_EQ(PrintTextWithFont(10, 10, "AB", Color(255, 255, 255), -5, 0, 0), -1);
    EXPECT_TRUE(qvtest::LogContains(dir_, "フォントハンドル値が異常です"));
}

TEST_F(TextDrawCases, SpacingMeasuresAndPlaces) {
    StartSoftware(32);
    // This handle is type 1 with an edge of 2, so e = 2 in the arithmetic below.
    int handle = CreateFontToHandle(nullptr, 16, -1, 1, -1, 2, 0, -1, -1);
    ASSERT_EQ(SetFontSpace(2, handle), 0);
    TextSize size{};
    // Advance 8 per one-byte character, + 2e = 4 for the edge, + 2 spacing; height 16 + 4.
    EXPECT_EQ(RenderTextCache(0, 0, 0, "ab", 0, nullptr, nullptr, handle, 0, -1, &size), 28);
    EXPECT_EQ(size.width, 28);
    EXPECT_EQ(size.height, 20);
    // Length cuts the string; a double-byte character counts two bytes.
    EXPECT_EQ(RenderTextCache(0, 0, 0, "ab", 0, nullptr, nullptr, handle, 0, 1, nullptr), 14);
    // The kanji takes 16 + 4 + 2 = 22 and the "a" takes 14, for 36 in all.
    EXPECT_EQ(RenderTextCache(0, 0, 0, "漢a", 0, nullptr, nullptr, handle, 0, -1, nullptr),
              16 + 4 + 2 + 14);

    Rgb bg = Units(0, 0, 0);
    Clear(bg);
    const std::string text = "ab#c";
    ASSERT_EQ(
        PrintTextWithFont(21, 33, text.c_str(), Color(255, 255, 0), handle, Color(0, 0, 255), 0),
        0);
    const int cell = QueryFontEntry(handle)->cellSize;
    // The arguments are type 1, e = 2 and spacing 2 as set above, with ascent 12 for the 16-pixel
    // fixed box.
    texttest::ValueMap map = texttest::ComposeValues(
        text, 21, 33, 1, 2, 2, 12, cell, [](unsigned code) { return fonttest::FixedBox(16, code); },
        kWidth, kHeight);
    // Nothing blends here, so the match must be exact.
    EXPECT_EQ(
        Differences(Screen(), Expected(map, 1, Units(255, 255, 0), Units(0, 0, 255), bg, 255), 0),
        0);
}

TEST_F(TextDrawCases, LongStringsDrawLikeShortOnes) {
    StartSoftware(16);
    int handle = CreateFontToHandle(nullptr, 16, -1, 0, -1, -1, 0, -1, -1);
    std::string text;
    while (text.size() < 300) text += "xyz漢字";
    Rgb bg = Units(0, 0, 0);
    Clear(bg);
    // Starting at x = -700 puts the first part of the text off screen to the left, so clipping at
    // the left edge is exercised along with the length.
    ASSERT_EQ(PrintTextWithFont(-700, 5, text.c_str(), Color(255, 255, 255), handle, 0, 0), 0);
    texttest::ValueMap map = texttest::ComposeValues(
        text, -700, 5, 0, 0, 0, 12, QueryFontEntry(handle)->cellSize,
        [](unsigned code) { return fonttest::FixedBox(16, code); }, kWidth, kHeight);
    // Type 0 writes no edge, so bg is passed as the edge colour.
    EXPECT_EQ(Differences(Screen(), Expected(map, 0, Units(255, 255, 255), bg, bg, 255), 0), 0);
}

TEST_F(TextDrawCases, FormattedTextUsesTheNewDefaultSize) {
    StartSoftware(16);
    // The size is changed before the formatted print, which must pick it up through the default
    // handle.
    ASSERT_EQ(ChangeDefaultFontSize(12), 0);
    Rgb bg = Units(0, 0, 0);
    Clear(bg);
    ASSERT_EQ(PrintFormattedText(9, 9, Color(255, 255, 255), "FPS %d.%d", 51, 7), 0);
    EXPECT_EQ(QueryFontSize(QueryDefaultFontHandle()), 12);
    // "FPS %d.%d" with 51 and 7 gives "FPS 51.7". The 12-pixel fixed box has an ascent of 9.
    texttest::ValueMap map = texttest::ComposeValues(
        "FPS 51.7", 9, 9, 0, 0, 0, 9, QueryFontEntry(QueryDefaultFontHandle())->cellSize,
        [](unsigned code) { return fonttest::FixedBox(12, code); }, kWidth, kHeight);
    EXPECT_EQ(Differences(Screen(), Expected(map, 0, Units(255, 255, 255), bg, bg, 255), 0), 0);
    // Formatting never runs past the buffer; the text is cut at a whole character.
    std::string wide(3000, 'A');
    EXPECT_EQ(PrintFormattedText(0, 200, Color(255, 255, 255), "%s", wide.c_str()), 0);
}

TEST_F(TextDrawCases, WorkImageTransparentColourDiffersFromBothWrittenValues) {
    StartSoftware(16);
    int handle = CreateFontToHandle(nullptr, 16, -1, 1, -1, -1, 0, -1, -1);
    Rgb bg = Units(0, 40, 0);
    Clear(bg);
    // The transparent colour is set to 0, the raw value of black text, so the draw must move it.
    g_softScreen.work.base->transparentColor = 0;
    // Black text and an edge of raw value 1 (the lowest blue step): both collide at first.
    ChangeBlendMode(2, 255);
    ASSERT_EQ(PrintTextWithFont(30, 30, "AB", Color(0, 0, 0), handle, 1, 0), 0);
    ChangeBlendMode(0, 0);
    // After the draw the transparent colour is 2, a raw value that neither the text (0) nor the
    // edge (1) uses.
    EXPECT_EQ(g_softScreen.work.base->transparentColor, 2u);
    texttest::ValueMap map = texttest::ComposeValues(
        "AB", 30, 30, 1, 1, 0, 12, QueryFontEntry(handle)->cellSize,
        [](unsigned code) { return fonttest::FixedBox(16, code); }, kWidth, kHeight);
    // Added: black changes nothing, the edge adds one blue step (the packed add of two pixels
    // at once drops the second one's lowest blue bit: within one step).
    texttest::KeepMeasuredBox(map, 30, 30, 18);
    std::vector<Rgb> want;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            want.push_back(map.At(x, y) == 2 ? Rgb{bg.r, bg.g, bg.b + 1} : bg);
    EXPECT_EQ(Differences(Screen(), want, 1), 0);
    // No pixel of the edge may take the transparent colour's place: most show.
    int shown = 0;
    // Counting pixels exactly one blue step up shows that the edge was not dropped as transparent.
    for (const Rgb& p : Screen()) shown += p.b == bg.b + 1;
    EXPECT_GT(shown, 10);
}

// Black text over white at alpha 128, at both depths. EndLibrary ends each round so the next depth
// starts fresh.
TEST_F(TextDrawCases, BlackTextAtHalfAlphaStaysVisible) {
    for (int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        StartSoftware(depth);
        int handle = CreateFontToHandle(nullptr, 16, -1, 0, -1, -1, 0, -1, -1);
        Rgb bg = Units(255, 255, 255);
        Clear(bg);
        ChangeBlendMode(1, 128);
        ASSERT_EQ(PrintTextWithFont(3, 3, "Hi#", Color(0, 0, 0), handle, 0, 0), 0);
        ChangeBlendMode(0, 0);
        texttest::ValueMap map = texttest::ComposeValues(
            "Hi#", 3, 3, 0, 0, 0, 12, QueryFontEntry(handle)->cellSize,
            [](unsigned code) { return fonttest::FixedBox(16, code); }, kWidth, kHeight);
        // There is no edge, so the box is the 16-pixel face height, already even.
        texttest::KeepMeasuredBox(map, 3, 3, 16);
        EXPECT_EQ(Differences(Screen(), Expected(map, 0, Units(0, 0, 0), bg, bg, 128), 1), 0);
        EndLibrary();
    }
}

}  // namespace
}  // namespace text_draw_test
