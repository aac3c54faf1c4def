// PaintMemImgBox, PaintMemImgLine(s) and PaintMemImgCircle against the naive model over every
// mode, format, parameter and bright colour on random and hostile shapes; the edge values as
// tables; bad input; and a contact sheet for a person to look at.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/images/image_save.h"
#include "pixels/graph_image.h"
#include "shape_reference.h"
#include "shape_test_support.h"
#include "softrender/blend_tables.h"
#include "softrender/mem_img_shapes.h"
#include "system/alloc.h"

namespace shape_fill_test {
namespace {

// Parameters sit on both sides of 0, 128 and 255. The model treats mode 1 at 255 as mode 0, and
// modes 1 to 3 at 0 draw nothing.
constexpr int kParams[] = {0, 1, 127, 128, 129, 254, 255};
// Besides the modes the model accepts (0 to 4, 10 and 11), modes 5, 12 and -1 are ones it refuses,
// so the painters must leave the frame unchanged for them.
constexpr int kModes[] = {0, 1, 2, 3, 4, 10, 11, 5, 12, -1};

// Returns one of four kinds of coordinate: one time in eight any int, one in eight INT_MIN or
// INT_MAX, one in eight within a hundred thousand of zero, and otherwise a value within about
// eight pixels of a view of the given size. Most shapes therefore land near the area, while the
// extremes exercise overflow.
int Coordinate(ShapeRandom& rnd, int size) {
    switch (rnd.Below(8)) {
        case 0:
            return rnd.Any();
        case 1:
            return rnd.Below(2) ? INT_MIN : INT_MAX;
        case 2:
            return rnd.Range(-100000, 100000);
        default:
            return rnd.Range(-8, size + 8);
    }
}

// Every test in the suite needs the blend tables built before it paints or runs the model.
class ShapesMatchReference : public testing::TestWithParam<int> {
protected:
    void SetUp() override { BuildBlendTables(); }
};

// Runs 10 modes by 7 parameters by 3 brightness settings by 6 shape kinds by 3 rounds, 3780 draws
// per format, each checked byte for byte against the model over the whole frame.
TEST_P(ShapesMatchReference, EveryModeOnRandomShapes) {
    const int kind = GetParam();
    const bool is32 = kind == kMemImgXrgb;
    // The seed depends on the format only, so a failure repeats with the same shapes on every run.
    ShapeRandom rnd(900u + kind);
    const int w = 19, h = 15;
    // The view sits inside a larger frame with a border, so a write outside the view shows up as a
    // changed border byte.
    FramedTarget dst(w, h, kind);
    for (int mode : kModes) {
        for (int p : kParams) {
            for (int bright = 0; bright < 3; ++bright) {
                for (int shape = 0; shape < 6; ++shape) {
                    for (int round = 0; round < 3; ++round) {
                        RefSettings s;
                        s.mode = mode;
                        s.p = p;
                        // Green 254 is the smallest step away from white; the model scales the
                        // colour whenever any channel is not 255.
                        if (bright == 1) s.green = 254;
                        if (bright == 2) {
                            s.red = rnd.Byte();
                            s.green = rnd.Byte();
                            s.blue = rnd.Byte();
                        }
                        // The random draw area may reach outside the view or be empty; the model
                        // cuts it to the view.
                        s.area = RandomArea(rnd, w, h);
                        // Three times in four a colour valid for the format; otherwise any 32-bit
                        // word, whose bits above a 16-bit pixel the model drops with colour &
                        // 0xFFFF.
                        const std::uint32_t colour = rnd.Below(4) ? rnd.Pixel(is32) : rnd.Word();
                        // Random frame contents make untouched pixels as much a check as drawn
                        // ones.
                        dst.Fill(rnd);
                        const MEMIMG& frame = dst.frame.view;
                        std::vector<std::uint8_t> expected;
                        // The painters read the settings installed here, while the model reads s
                        // directly, so both see the same mode, parameter, brightness and area.
                        ApplyShapeSettings(s);
                        std::string what;
                        if (shape <= 1) {
                            IntRect r{Coordinate(rnd, w), Coordinate(rnd, h), Coordinate(rnd, w),
                                      Coordinate(rnd, h)};
                            if (rnd.Below(3) == 0) r.right = r.left;  // zero width
                            // Shape 1 passes no rectangle, which the model reads as the whole
                            // view.
                            const IntRect* box = shape == 1 ? nullptr : &r;
                            // The model runs before the painter because it starts from the frame's
                            // current bytes; painting first would feed it the painted result.
                            expected = ReferenceBox(frame, dst.view, box, colour, s);
                            PaintMemImgBox(&dst.view, box, colour);
                            what = "box " + std::to_string(r.left) + "," + std::to_string(r.top) +
                                   "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
                        } else if (shape <= 3) {
                            MemImgLineRecord lines[3];
                            // Shape 2 goes through PaintMemImgLine, shape 3 through
                            // PaintMemImgLines with three records.
                            const int count = shape == 2 ? 1 : 3;
                            expected.assign(
                                frame.pixels,
                                frame.pixels + std::size_t(frame.base->pitch) * frame.height);
                            for (int i = 0; i < count; ++i) {
                                lines[i] = {Coordinate(rnd, w), Coordinate(rnd, h),
                                            Coordinate(rnd, w), Coordinate(rnd, h),
                                            rnd.Pixel(is32),    0};
                                what += " line " + std::to_string(lines[i].x1) + "," +
                                        std::to_string(lines[i].y1) + "-" +
                                        std::to_string(lines[i].x2) + "," +
                                        std::to_string(lines[i].y2);
                            }
                            // The model reads the frame as each line leaves it.
                            std::vector<std::uint8_t> saved = dst.frame.All();
                            // Each model result is copied into the frame so the next line blends
                            // over the earlier ones, as the painter draws them one after another;
                            // expected ends as the state after all lines.
                            for (int i = 0; i < count; ++i) {
                                expected =
                                    ReferenceLine(frame, dst.view, lines[i].x1, lines[i].y1,
                                                  lines[i].x2, lines[i].y2, lines[i].colour, s);
                                std::memcpy(frame.pixels, expected.data(), expected.size());
                            }
                            // The frame goes back to the bytes saved before the model ran, so the
                            // painter starts from the same picture.
                            std::memcpy(frame.pixels, saved.data(), saved.size());
                            if (count == 1) {
                                PaintMemImgLine(&dst.view, lines[0].x1, lines[0].y1, lines[0].x2,
                                                lines[0].y2, lines[0].colour);
                            } else {
                                PaintMemImgLines(&dst.view, lines, count);
                            }
                        } else {
                            // Five times in six the centre is near the view, otherwise any int.
                            const int cx = rnd.Below(6) ? rnd.Range(-10, w + 10) : rnd.Any();
                            const int cy = rnd.Below(6) ? rnd.Range(-10, h + 10) : rnd.Any();
                            // Negative radii are kept on purpose: the model draws nothing for
                            // them.
                            int radius = rnd.Range(-2, 14);
                            // One time in eight the radius reaches up to 4096, far wider than the
                            // 19 by 15 view.
                            if (rnd.Below(8) == 0) radius = rnd.Range(0, 1 << 12);
                            // Far away: up to 2^31 - 1, the bounding square still beside the area.
                            const long long far = std::min(std::llabs(cx), std::llabs(cy)) - 64;
                            // With radius min(|cx|, |cy|) - 64, the near side of the bounding
                            // square stays at least 64 from zero on both axes. For example, cx
                            // 1000 and cy -300 give far 236, and the square spans columns 764 to
                            // 1236 and rows -536 to -64.
                            if (far > 64 && rnd.Below(2))
                                radius = int(std::min<long long>(far, INT_MAX));
                            // Shape 4 draws an outline (fill 0), and shape 5 a disc with fill 1 or
                            // 5, since any non-zero fill makes a disc.
                            const int fill = shape == 5 ? (rnd.Below(2) ? 1 : 5) : 0;
                            expected =
                                ReferenceCircle(frame, dst.view, cx, cy, radius, colour, fill, s);
                            PaintMemImgCircle(&dst.view, cx, cy, radius, colour, fill);
                            what = "circle " + std::to_string(cx) + "," + std::to_string(cy) +
                                   " r " + std::to_string(radius) + " fill " + std::to_string(fill);
                        }
                        // The whole frame is compared, border included; the message names the
                        // settings and the shape so a failing draw can be rebuilt.
                        ASSERT_EQ(dst.frame.All(), expected) << DescribeSettings(s) << what;
                    }
                }
            }
        }
    }
}

// Runs the suite once for each format the model accepts, with readable names for the two
// instances.
INSTANTIATE_TEST_SUITE_P(BothFormats, ShapesMatchReference,
                         testing::Values(kMemImgRgb565, kMemImgXrgb),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == kMemImgXrgb ? "Xrgb" : "Rgb565");
                         });

}  // namespace

namespace {

// A black 32-bit image of w x h; mode 2 at p 255 with colour 1 makes each pixel's blue count
// the times it was drawn.
struct Counter {
    // Every pixel is cleared explicitly. The default area {0, 0, 0, 0}, like any area whose right
    // is 0, stands for the whole image.
    Counter(int w, int h, IntRect area = {0, 0, 0, 0}) : image(w, h, kMemImgXrgb, 0, 0, 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.Set(x, y, 0);
        if (area.right == 0) area = {0, 0, w, h};
        ApplyShapeSettings(2, 255, 0xFFFFFF, area);
    }
    // Turns each pixel into the digit '0' + value, one string per row. This stays readable only
    // while no pixel is drawn more than nine times; since colour 1 changes only blue, the value is
    // the count.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int y = 0; y < image.view.height; ++y) {
            std::string row;
            for (int x = 0; x < image.view.width; ++x) row += char('0' + image.Get(x, y));
            rows.push_back(row);
        }
        return rows;
    }
    TestImage image;
};

using Rows = std::vector<std::string>;

TEST(BoxEdgeValues, CornersSizesAndColours) {
    BuildBlendTables();
    {
        Counter a(6, 4), b(6, 4);
        // Reversed corners are put in order first, so both boxes cover columns 1 to 3 and rows 1
        // to 2: right and bottom are exclusive.
        const IntRect forward{1, 1, 4, 3}, reversed{4, 3, 1, 1};
        PaintMemImgBox(&a.image.view, &forward, 1);
        PaintMemImgBox(&b.image.view, &reversed, 1);
        EXPECT_EQ(a.Rows(), (Rows{"000000", "011100", "011100", "000000"}));
        EXPECT_EQ(b.Rows(), a.Rows());
    }
    {
        Counter c(6, 4, {1, 1, 5, 3});
        // A box of zero width and one starting at the view's right edge (column 6) both draw
        // nothing.
        const IntRect zero{2, 1, 2, 3}, outside{6, 0, 9, 4};
        PaintMemImgBox(&c.image.view, &zero, 1);
        PaintMemImgBox(&c.image.view, &outside, 1);
        EXPECT_EQ(c.Rows(), Rows(4, "000000"));
        PaintMemImgBox(&c.image.view, nullptr, 1);  // the whole view, as far as the area allows
        // The area {1, 1, 5, 3} limits the whole-view box to columns 1 to 4 and rows 1 to 2.
        EXPECT_EQ(c.Rows(), (Rows{"000000", "011110", "011110", "000000"}));
    }
    // White stored exactly with a white bright colour; bright 254/255/255 stores 253/254/254.
    TestImage image(3, 1, kMemImgXrgb, 0, 0, 0);
    // Mode 0 at 255 with white brightness stores the colour as given, the top byte 0xAB included.
    ApplyShapeSettings(0, 255, 0xFFFFFF, {0, 0, 3, 1});
    PaintMemImgBox(&image.view, nullptr, 0xABFFFFFF);
    EXPECT_EQ(image.Get(0, 0), 0xABFFFFFFu);
    // With blue brightness 254, the model gives 255 * 254 / 256 = 253 (0xFD) for blue and 255 *
    // 255 / 256 = 254 (0xFE) for the other channels; the top byte is kept.
    ApplyShapeSettings(0, 255, 0xFFFFFE, {0, 0, 3, 1});
    PaintMemImgBox(&image.view, nullptr, 0xABFFFFFF);
    EXPECT_EQ(image.Get(1, 0), 0xABFEFEFDu);
    // A 16-bit box of odd width fills every pixel of its rows and nothing beyond.
    FramedTarget odd(7, 3, kMemImgRgb565);
    // The frame is the 7 by 3 view plus four pixels on each side, 15 by 11, all set to 0x1111.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 15; ++x) odd.frame.Set(x, y, 0x1111);
    ApplyShapeSettings(0, 255, 0xFFFFFF, {0, 0, 7, 3});
    const IntRect box{0, 0, 5, 3};
    // Only the low 16 bits of the colour, 0xF81F, become the pixel.
    PaintMemImgBox(&odd.view, &box, 0xFFFFF81F);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 15; ++x) {
            // The view starts four pixels into the frame, so box columns 0 to 4 and rows 0 to 2
            // are frame columns 4 to 8 and rows 4 to 6.
            const bool in = x >= 4 && x < 9 && y >= 4 && y < 7;
            EXPECT_EQ(odd.frame.Get(x, y), in ? 0xF81Fu : 0x1111u) << x << "," << y;
        }
    }
}

TEST(LineEdgeValues, StepsClippingAndOutlines) {
    BuildBlendTables();
    struct Case {
        int x1, y1, x2, y2;
        Rows rows;
    };
    const Case cases[] = {
        {0, 0, 3, 0, {"111000", "000000", "000000"}},
        {3, 0, 0, 0, {"011100", "000000", "000000"}},
        {0, 0, 4, 2, {"110000", "001100", "000000"}},
        {5, 2, 5, 2, {"000000", "000000", "000000"}},
        {-10, 1, 10, 1, {"000000", "111111", "000000"}},
        {-10, 5, 5, -10, {"000000", "000000", "000000"}},
        {-100, 50, 50, -100, {"000000", "000000", "000000"}},
        {-3, 1, 1, -3, {"100000", "000000", "000000"}},  // touches the grown corner
        {0, 2, 2, 0, {"000000", "010000", "100000"}},
    };
    for (const Case& c : cases) {
        // A fresh counter for each case, so each set of rows shows one line alone.
        Counter counter(6, 3);
        PaintMemImgLine(&counter.image.view, c.x1, c.y1, c.x2, c.y2, 1);
        EXPECT_EQ(counter.Rows(), c.rows) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
    // The four records of a box outline (0, 0, 4, 3) draw its ten pixels once each.
    Counter outline(6, 4);
    // Each record ends where the next begins, and end points are not drawn, so every corner comes
    // out once.
    const MemImgLineRecord records[4] = {
        {0, 0, 3, 0, 1, 255}, {3, 0, 3, 2, 1, 255}, {3, 2, 0, 2, 1, 255}, {0, 2, 0, 0, 1, 255}};
    PaintMemImgLines(&outline.image.view, records, 4);
    EXPECT_EQ(outline.Rows(), (Rows{"111100", "100100", "111100", "000000"}));
    // A count of 0 reads no record (the pointer is past the end: ASan would tell), null none.
    PaintMemImgLines(&outline.image.view, records + 4, 0);
    // A null record list with a positive count draws nothing either.
    PaintMemImgLines(&outline.image.view, nullptr, 5);
    EXPECT_EQ(outline.Rows(), (Rows{"111100", "100100", "111100", "000000"}));
}

// Adds up the digits of every row to get the total number of draws. For each non-empty row it
// records the last drawn column minus cx, the half-width right of the centre; for a disc of radius
// 2 at column 2, the row "11111" gives 4 - 2 = 2.
int HalfWidthsFrom(const Rows& rows, int cx, std::vector<int>* widths) {
    int total = 0;
    for (const std::string& row : rows) {
        int n = 0;
        for (char c : row) n += c - '0';
        total += n;
        if (n > 0) widths->push_back(int(row.find_last_not_of('0')) - cx);
    }
    return total;
}

TEST(CircleEdgeValues, OutlinesDiscsAndClipping) {
    BuildBlendTables();
    // Radius 0 outline: the walk's only step lists the four axis points, which all fall on the
    // centre, so it reads 4.
    const Rows r0{"000", "040", "000"};
    Counter c0(3, 3);
    PaintMemImgCircle(&c0.image.view, 1, 1, 0, 1, 0);
    EXPECT_EQ(c0.Rows(), r0);
    Counter d0(3, 3);
    // A radius-0 disc is one span on the centre row, drawn once.
    PaintMemImgCircle(&d0.image.view, 1, 1, 0, 1, 1);
    EXPECT_EQ(d0.Rows(), (Rows{"000", "010", "000"}));
    Counter c1(3, 3), d1(3, 3);
    // Radius 1: the walk has one step (x 0, y 1), so the outline is the four axis points, and the
    // disc adds the centre to them.
    PaintMemImgCircle(&c1.image.view, 1, 1, 1, 1, 0);
    PaintMemImgCircle(&d1.image.view, 1, 1, 1, 1, 5);  // any non-zero fill is a disc
    EXPECT_EQ(c1.Rows(), (Rows{"010", "101", "010"}));
    EXPECT_EQ(d1.Rows(), (Rows{"010", "111", "010"}));
    Counter c2(5, 5), d2(5, 5);
    PaintMemImgCircle(&c2.image.view, 2, 2, 2, 1, 0);
    PaintMemImgCircle(&d2.image.view, 2, 2, 2, 1, 1);
    EXPECT_EQ(c2.Rows(), (Rows{"01110", "10001", "10001", "10001", "01110"}));
    std::vector<int> widths;
    // 21 draws over rows of 3, 5, 5, 5 and 3 pixels, which make 21 pixels, show that no disc pixel
    // is drawn twice.
    EXPECT_EQ(HalfWidthsFrom(d2.Rows(), 2, &widths), 21);
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 2, 2, 1}));
    Counter c3(7, 7), d3(7, 7);
    PaintMemImgCircle(&c3.image.view, 3, 3, 3, 1, 0);
    PaintMemImgCircle(&d3.image.view, 3, 3, 3, 1, 1);
    // At radius 3 the walk reaches x = y = 2, where the two octant groups give the same four
    // points, so those points read 2.
    EXPECT_EQ(c3.Rows(),
              (Rows{"0011100", "0200020", "1000001", "1000001", "1000001", "0200020", "0011100"}));
    widths.clear();
    HalfWidthsFrom(d3.Rows(), 3, &widths);
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 3, 3, 3, 2, 1}));
    Counter c10(21, 21), d10(21, 21);
    PaintMemImgCircle(&c10.image.view, 10, 10, 10, 1, 0);
    PaintMemImgCircle(&d10.image.view, 10, 10, 10, 1, 1);
    widths.clear();
    HalfWidthsFrom(d10.Rows(), 10, &widths);
    // Half-widths of the radius-10 disc, symmetric about row 10, with 10 across the middle seven
    // rows.
    EXPECT_EQ(widths, (std::vector<int>{3,  5,  6,  7, 8, 9, 9, 10, 10, 10, 10,
                                        10, 10, 10, 9, 9, 8, 7, 6,  5,  3}));
    for (int y = 0; y < 21; ++y)  // every outline pixel lies inside the disc
        for (int x = 0; x < 21; ++x)
            if (c10.image.Get(x, y)) {
                EXPECT_EQ(d10.image.Get(x, y), 1u) << x << "," << y;
            }
    // Clipping: column right - 1 and row bottom - 1 drawn, right and bottom not.
    Counter clip(8, 8, {0, 0, 5, 5});
    PaintMemImgCircle(&clip.image.view, 2, 2, 2, 1, 1);
    // The outline's points at column 5 and row 5 are clipped; its points at (4, 3) and (3, 4) land
    // on the disc and read 2.
    PaintMemImgCircle(&clip.image.view, 4, 4, 1, 1, 0);
    EXPECT_EQ(clip.Rows(), (Rows{"01110000", "11111000", "11111000", "11112000", "01120000",
                                 "00000000", "00000000", "00000000"}));
}

TEST(CircleEdgeValues, ModesKindsAndMarks) {
    BuildBlendTables();
    // A disc in mode 1 at 128 over one colour is one tint: no row twice.
    TestImage image(41, 41, kMemImgXrgb, 0, 0, 0);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) image.Set(x, y, 0x00808080);
    ApplyShapeSettings(1, 128, 0xFFFFFF, {0, 0, 41, 41});
    PaintMemImgCircle(&image.view, 20, 20, 18, 0x00FFFFFF, 1);
    // A pixel blended twice would differ from 0xBF, so this check fails on any row drawn twice.
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            EXPECT_TRUE(image.Get(x, y) == 0x00808080 || image.Get(x, y) == 0x00BFBFBF) << x << y;
    EXPECT_EQ(image.Get(20, 20), 0x00BFBFBFu);
    // Bright 128s halve each byte before the mode: red 255, green 128, blue 64 gives 127, 64, 32.
    ApplyShapeSettings(0, 255, 0x808080, {0, 0, 41, 41});
    // A radius-0 disc marks only the centre, where mode 0 stores the scaled colour.
    PaintMemImgCircle(&image.view, 20, 20, 0, 0x00FF8040, 1);
    EXPECT_EQ(image.Get(20, 20), 0x007F4020u);
    // Kinds 2 and 3, modes 7 and 12, parameter 0 in modes 1 to 3: nothing, and the marks of
    // every disc call are given back.
    TestImage value8(9, 9, kMemImgValue8, 0, 0, 0), value16(9, 9, kMemImgValue16, 0, 0, 0);
    // The model refuses both kinds, so outline and disc must leave the fill of 0x5A unchanged.
    for (TestImage* t : {&value8, &value16}) {
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) t->Set(x, y, 0x5A);
        const auto before = t->All();
        ApplyShapeSettings(0, 255, 0xFFFFFF, {0, 0, 9, 9});
        PaintMemImgCircle(&t->view, 4, 4, 3, 0xFFFF, 0);
        PaintMemImgCircle(&t->view, 4, 4, 3, 0xFFFF, 1);
        EXPECT_EQ(t->All(), before);
    }
    // Allocation totals before the loop. After each call they must be back to these, so any memory
    // a call takes must be freed by its return.
    const AllocTotals start = QueryAllocTotals();
    for (const auto& [mode, p] :
         std::vector<std::pair<int, int>>{{7, 255}, {12, 255}, {1, 0}, {2, 0}, {3, 0}, {0, 255}}) {
        const auto before = image.All();
        ApplyShapeSettings(mode, p, 0xFFFFFF, {0, 0, 41, 41});
        PaintMemImgCircle(&image.view, 20, 20, 5, 0x00123456, 1);
        if (mode != 0) {
            EXPECT_EQ(image.All(), before) << mode;
        }
        const AllocTotals now = QueryAllocTotals();
        EXPECT_EQ(now.blocks, start.blocks);
        EXPECT_EQ(now.bytes, start.bytes);
    }
    // Modes 10 and 11 at 0 visit and change nothing.
    for (int mode : {10, 11}) {
        const auto before = image.All();
        ApplyShapeSettings(mode, 0, 0xFFFFFF, {0, 0, 41, 41});
        PaintMemImgCircle(&image.view, 20, 20, 9, 0x00123456, 1);
        EXPECT_EQ(image.All(), before) << mode;
    }
}

// Hostile input leaves everything outside draw area and view untouched.
TEST(ShapeBadInput, StaysInsideTheDrawArea) {
    BuildBlendTables();
    ShapeRandom rnd(11);
    // A 16 by 12 view in a frame; the checks below read the frame byte by byte.
    FramedTarget dst(16, 12, kMemImgXrgb);
    // Used at the end as the paletted destination.
    TestImage palette(16, 12, kMemImgXrgb, 1, 0, 0);
    // The whole view, an inner rectangle, a zero-width one, a reversed one, and one much larger
    // than the view.
    const IntRect areas[] = {
        {0, 0, 16, 12}, {3, 2, 9, 7}, {5, 5, 5, 9}, {9, 9, 2, 2}, {-50, -50, 100, 100}};
    for (const IntRect& area : areas) {
        for (int mode : {0, 2}) {
            dst.Fill(rnd);
            const auto before = dst.frame.All();
            // The pitch is in bytes, so x below runs over bytes, not pixels.
            const int pitch = dst.frame.view.base->pitch;
            ApplyShapeSettings(mode, 255, 0xFFFFFF, area);
            // Ends at INT_MIN and INT_MAX, whose differences overflow int.
            PaintMemImgLine(&dst.view, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0x00FFFFFF);
            PaintMemImgLine(&dst.view, INT_MAX, 3, INT_MIN, 4, 0x00FFFFFF);
            PaintMemImgLine(&dst.view, 2, INT_MIN, 3, INT_MAX, 0x00FFFFFF);
            const IntRect huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
            PaintMemImgBox(&dst.view, &huge, 0x00FFFFFF);
            PaintMemImgCircle(&dst.view, INT_MAX, INT_MIN, INT_MAX, 0x00FFFFFF, 0);
            PaintMemImgCircle(&dst.view, INT_MAX, INT_MIN, INT_MAX, 0x00FFFFFF, 1);
            // Radii far larger than the view around a centre inside it, then a negative radius and
            // a null record list.
            PaintMemImgCircle(&dst.view, 8, 6, 1 << 20, 0x00FFFFFF, 0);
            PaintMemImgCircle(&dst.view, 8, 6, 1 << 20, 0x00FFFFFF, 1);
            PaintMemImgCircle(&dst.view, 8, 6, -5, 0x00FFFFFF, 1);
            PaintMemImgLines(&dst.view, nullptr, 5);
            const auto after = dst.frame.All();
            for (int y = 0; y < dst.frame.view.height; ++y) {
                for (int x = 0; x < pitch; ++x) {
                    // At four bytes per pixel, byte x is pixel x / 4, and the view starts four
                    // pixels right and down in the frame.
                    const int px = x / 4 - 4, py = y - 4;
                    const bool open = px >= std::max(0, area.left) && py >= std::max(0, area.top) &&
                                      px < std::min(16, area.right) &&
                                      py < std::min(12, area.bottom) && x < 24 * 4;
                    // Bytes inside the cut area may change; every other byte must match.
                    if (!open) {
                        ASSERT_EQ(after[y * pitch + x], before[y * pitch + x]) << x << "," << y;
                    }
                }
            }
        }
    }
    // The largest radius about a centre inside: the outline passes far outside, the disc
    // covers the whole area once; the walk stops where the area ends.
    TestImage big(16, 12, kMemImgXrgb, 0, 0, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) big.Set(x, y, 0);
    const auto plain = big.All();
    ApplyShapeSettings(2, 255, 0xFFFFFF, {0, 0, 16, 12});
    // The outline of radius INT_MAX passes far outside the view, so nothing changes.
    PaintMemImgCircle(&big.view, 8, 6, INT_MAX, 1, 0);
    EXPECT_EQ(big.All(), plain);
    // The disc covers the area, each pixel exactly once.
    PaintMemImgCircle(&big.view, 8, 6, INT_MAX, 1, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(big.Get(x, y), 1u) << x << "," << y;
    // A paletted destination is refused by all four.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) palette.Set(x, y, 7);
    const auto before = palette.All();
    ApplyShapeSettings(0, 255, 0xFFFFFF, {0, 0, 16, 12});
    PaintMemImgBox(&palette.view, nullptr, 0x00FFFFFF);
    PaintMemImgLine(&palette.view, 0, 0, 15, 11, 0x00FFFFFF);
    const MemImgLineRecord record{0, 5, 15, 5, 0x00FFFFFF, 0};
    PaintMemImgLines(&palette.view, &record, 1);
    PaintMemImgCircle(&palette.view, 8, 6, 4, 0x00FFFFFF, 1);
    EXPECT_EQ(palette.All(), before);
}

// Boxes, outlines, line fans, circles and discs per mode and format, for a person to look at:
// test-pictures/shapes.png beside the test's working folder.
TEST(ShapeContactSheet, SavesAPicture) {
    BuildBlendTables();
    constexpr int kCell = 64;
    const int modes[] = {0, 1, 2, 3, 4, 10, 11};
    GraphImage sheet{};
    // Seven cells across for the modes and two down for the formats; 0 means the image was
    // created.
    ASSERT_EQ(CreateXrgb8GraphImage(kCell * 7, kCell * 2, &sheet), 0);
    for (int row = 0; row < 2; ++row) {
        const int kind = row ? kMemImgRgb565 : kMemImgXrgb;
        const bool is32 = kind == kMemImgXrgb;
        for (int column = 0; column < 7; ++column) {
            TestImage cell(kCell, kCell, kind, 0, 0, 0);
            PaintCellBackground(cell);
            // Parameter 160, and an area inset two pixels from each side so shapes crossing the
            // cell edge show clipping.
            ApplyShapeSettings(modes[column], 160, 0xFFFFFF, {2, 2, kCell - 2, kCell - 2});
            const std::uint32_t red = is32 ? 0x00E04020 : 0xE204, blue = is32 ? 0x002060F0 : 0x233E;
            const std::uint32_t yellow = is32 ? 0x00F0E020 : 0xF704;
            const IntRect box{4, 4, 28, 20};
            PaintMemImgBox(&cell.view, &box, red);
            // A closed outline made from four records.
            const MemImgLineRecord outline[4] = {{34, 4, 59, 4, yellow, 0},
                                                 {59, 4, 59, 19, yellow, 0},
                                                 {59, 19, 34, 19, yellow, 0},
                                                 {34, 19, 34, 4, yellow, 0}};
            PaintMemImgLines(&cell.view, outline, 4);
            // Eight lines fan out from (16, 44) to ends 6 columns apart, from x -8 to 34,
            // alternating rows 26 and 62; the leftmost ends fall outside the area.
            for (int i = 0; i < 8; ++i)
                PaintMemImgLine(&cell.view, 16, 44, 16 + (i - 4) * 6, 26 + (i % 2) * 36, yellow);
            // A disc of radius 14 inside an outline of radius 17 on the same centre.
            PaintMemImgCircle(&cell.view, 44, 44, 14, blue, 1);
            PaintMemImgCircle(&cell.view, 44, 44, 17, red, 0);
            CopyCellToSheet(cell, &sheet, column * kCell, row * kCell);
        }
    }
    // The folder is made relative to the working folder before saving into it.
    std::filesystem::create_directories("test-pictures");
    EXPECT_EQ(SavePngFile("test-pictures\\shapes.png", &sheet, 6), 0);
    FreeGraphImage(&sheet);
}

}  // namespace
}  // namespace shape_fill_test
