// The display-mode list: modes below 16 bits dropped, the platform's order kept, and the list
// freed with the device and built again after.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/screen.h"
#include "tests/graphics/screen_support.h"

namespace display_modes_test {
namespace {

// The modes TableCount and TableQuery serve. Each test fills it before listing.
std::vector<platform::DisplayMode> g_table;

int TableCount() {
    return int(g_table.size());
}
bool TableQuery(int index, platform::DisplayMode* out) {
    // Out-of-range indexes return false and leave out unwritten.
    if (index < 0 || index >= int(g_table.size())) return false;
    *out = g_table[std::size_t(index)];
    return true;
}

class DisplayModes : public qvtest::ScreenTest {
protected:
    void SetUp() override { g_displayModeSource = {TableCount, TableQuery}; }
    void TearDown() override {
        // Clears the source before the base teardown, so the next test starts without these
        // functions.
        g_displayModeSource = DisplayModeSource{};
        ScreenTest::TearDown();
    }
    static std::vector<DisplayModeRecord> Listed() {
        // Count starts at -1, so an untouched count would fail the vector's range.
        int count = -1;
        DisplayModeRecord* list = nullptr;
        EXPECT_EQ(ListDisplayModes(&count, &list), 0);
        return std::vector<DisplayModeRecord>(list, list + count);
    }
};

TEST_F(DisplayModes, ModesBelowSixteenBitsAreDroppedInOrder) {
    g_table = {{800, 600, 32, 60},  {640, 480, 8, 60}, {640, 480, 16, 75},
               {1024, 768, 24, 60}, {320, 240, 8, 70}, {640, 480, 32, 60}};
    const std::vector<DisplayModeRecord> want = {
        {800, 600, 32, 60}, {640, 480, 16, 75}, {1024, 768, 24, 60}, {640, 480, 32, 60}};
    EXPECT_EQ(Listed(), want);
    EXPECT_EQ(CountDisplayModes(), 4);
    // Indexes count the kept list: entry 1 is the 75 Hz mode, the third in the table.
    EXPECT_EQ(QueryDisplayMode(1).refreshRate, 75);
    EXPECT_EQ(IsDisplayModeListed(640, 480, 16), 1);
    // A mode present in the source but below 16 bits is not listed.
    EXPECT_EQ(IsDisplayModeListed(640, 480, 8), 0);
    EXPECT_EQ(IsDisplayModeListed(320, 240, 8), 0);

    g_table = {{640, 480, 8, 60}, {320, 240, 8, 60}};
    // A table of only 8-bit modes and an empty table both give empty lists.
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(CountDisplayModes(), 0);
    g_table = {};
    EXPECT_TRUE(Listed().empty());
}

TEST_F(DisplayModes, TheOffscreenDriversOwnListPassesThrough) {
    // With no source functions set, the list comes from the platform driver. The expected list
    // applies the same 16-bit filter in the same order.
    g_displayModeSource = DisplayModeSource{};
    std::vector<DisplayModeRecord> want;
    platform::OpenVideo();
    for (int i = 0; i < platform::CountDisplayModes(); ++i) {
        platform::DisplayMode m;
        ASSERT_TRUE(platform::QueryDisplayMode(i, &m));
        if (m.bitsPerPixel >= 16)
            want.push_back({m.width, m.height, m.bitsPerPixel, m.refreshRate});
    }
    EXPECT_EQ(Listed(), want);
    platform::CloseVideo();
}

TEST_F(DisplayModes, ListIsFreedWithTheDeviceAndBuiltAgain) {
    g_table = {{640, 480, 32, 60}};
    qvtest::UseRecordingDevice();
    ASSERT_EQ(ChangeHardwareUse(1), 0);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(CountDisplayModes(), 1);
    EndLibrary();
    // EndLibrary frees the list and clears its flag, so the next start reads the changed table and
    // lists 2 modes.
    EXPECT_EQ(g_device.displayModes, nullptr);
    EXPECT_EQ(g_device.displayModesListed, 0);
    g_table = {{640, 480, 32, 60}, {800, 600, 16, 60}};
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(CountDisplayModes(), 2);
    EXPECT_EQ(QueryDisplayMode(1).width, 800);
}

}  // namespace
}  // namespace display_modes_test
