// Label pictures of the sample set that the game draws next to its own numbers must leave
// room for them, and the grade pictures must run from the worst grade (0) to the best (12).
#include <gtest/gtest.h>

#include "tools/sampledata/canvas.h"
#include "tools/sampledata/pictures.h"

namespace sampledata_labels_test {
namespace {

using sampledata::Canvas;
using sampledata::Sheet;

Sheet FindSheet(const char* name) {
    for (const Sheet& sheet : sampledata::AllSheets())
        if (sheet.name == name) return sheet;
    ADD_FAILURE() << "no sheet " << name;
    return {};
}

// The rightmost frame column with a visible pixel, or -1 for an empty frame.
int RightmostInkColumn(const Canvas& canvas, const Sheet& sheet, int frame) {
    const int x0 = (frame % sheet.across) * sheet.width;
    const int y0 = (frame / sheet.across) * sheet.height;
    int rightmost = -1;
    for (int y = y0; y < y0 + sheet.height; ++y)
        for (int x = x0; x < x0 + sheet.width; ++x)
            if (canvas.At(x, y).a > 0.1f && x - x0 > rightmost) rightmost = x - x0;
    return rightmost;
}

TEST(SampleDataLabels, ExtrasHeaderWordsStopLeftOfTheirNumbers) {
    const Sheet sheet = FindSheet("font20");
    ASSERT_EQ(sheet.width, 154);
    Canvas canvas(sheet.Width(), sheet.Height());
    sampledata::DrawSheet(sheet, canvas);
    // The room centres frame 16 (play time) at x 482 and the hours' units digit at 523; frame 15
    // (points) at 575 and the points' units digit at 595. Two digits at a step of 11, each 16
    // pixels wide at scale 0.75 (12), so the tens digit's left edge is units - 11 - 6.
    struct Case {
        int frame;
        int frameCentre;
        int unitsCentre;
    };
    for (const Case c : {Case{16, 482, 523}, Case{15, 575, 595}}) {
        const int frameLeft = c.frameCentre - sheet.width / 2;
        const int digitsLeft = c.unitsCentre - 11 - 6;
        const int ink = RightmostInkColumn(canvas, sheet, c.frame);
        EXPECT_GT(ink, 20) << "frame " << c.frame << " holds its word";
        EXPECT_LT(frameLeft + ink, digitsLeft) << "frame " << c.frame;
    }
}

// The grade medal's rim (between its dark ring, radius 38 to 42, and its edge at 48) is gold for
// the best grade and grey-blue for grade 0, which every stage without a felled base gets.
TEST(SampleDataLabels, GradeMedalsRunFromWorstToBest) {
    const Sheet sheet = FindSheet("rank");
    ASSERT_EQ(sheet.count, 13);
    Canvas canvas(sheet.Width(), sheet.Height());
    sampledata::DrawSheet(sheet, canvas);
    auto rim = [&](int frame) {
        const int x = (frame % sheet.across) * sheet.width + sheet.width / 2;
        const int y = (frame / sheet.across) * sheet.height + sheet.height / 2 + 45;
        return canvas.At(x, y);
    };
    EXPECT_GT(rim(12).r, rim(12).b + 0.3f) << "grade 12 gold";
    EXPECT_GT(rim(0).b, rim(0).r) << "grade 0 grey-blue";
}

}  // namespace
}  // namespace sampledata_labels_test
