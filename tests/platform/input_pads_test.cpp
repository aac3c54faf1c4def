// Pads read through SDL virtual joysticks, in the DirectInput joystick layout.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"

namespace input_pads_test {
namespace {

// Each test starts pad support, and TearDown detaches every virtual pad the test attached.
class PadDevices : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::StartPadDevices()); }
    void TearDown() override {
        platform::EndPadDevices();
        for (int device : attached_) platform::DetachVirtualPad(device);
    }
    // Only non-negative device numbers are recorded, so TearDown never detaches one that failed to
    // attach.
    int Attach(int axes, int buttons, int hats) {
        const int device = platform::AttachVirtualPad(axes, buttons, hats);
        if (device >= 0) attached_.push_back(device);
        return device;
    }
    std::vector<int> attached_;
};

TEST_F(PadDevices, AxesHatsAndButtonsInTheJoystickLayout) {
    const int device = Attach(6, 32, 1);
    ASSERT_GE(device, 0);
    std::string instance;
    std::string product;
    const int pad = platform::OpenPad(device, &instance, &product);
    ASSERT_GE(pad, 0);
    EXPECT_FALSE(instance.empty());

    struct AxisCase {
        int raw;
        int scaled;
    };
    // A quarter of each half is dead; the rest spreads over 0..1000.
    const AxisCase axisCases[] = {
        {-32768, -1000}, {32767, 1000}, {0, 0},         {8191, 0},    {-8192, 0},
        {8192, 0},       {16383, 333},  {-16384, -333}, {24575, 666}, {-24576, -666},
    };
    for (const AxisCase& c : axisCases) {
        for (int axis = 0; axis < 6; ++axis) platform::SetVirtualPadAxis(device, axis, c.raw);
        platform::PadRawState state;
        ASSERT_TRUE(platform::ReadPad(pad, &state));
        EXPECT_EQ(state.x, c.scaled) << c.raw;
        EXPECT_EQ(state.y, c.scaled) << c.raw;
        // All six axes are set, but only x, y and rz are checked.
        EXPECT_EQ(state.rz, c.scaled) << c.raw;
    }

    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr);
    // Hats are read in hundredths of a degree clockwise from up: up 0, right 9000, left-down
    // 22500. Centred reads 0xFFFFFFFF.
    const Uint8 hats[] = {SDL_HAT_CENTERED, SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_LEFTDOWN};
    const std::uint32_t povs[] = {0xFFFFFFFFu, 0, 9000, 22500};
    for (int i = 0; i < 4; ++i) {
        SDL_JoystickSetVirtualHat(joystick, 0, hats[i]);
        platform::PadRawState state;
        ASSERT_TRUE(platform::ReadPad(pad, &state));
        EXPECT_EQ(state.pov[0], povs[i]);
        // The pad has one hat, so the second slot always reads centred.
        EXPECT_EQ(state.pov[1], 0xFFFFFFFFu);
    }
    SDL_JoystickClose(joystick);

    platform::SetVirtualPadButton(device, 31, true);
    platform::PadRawState state;
    ASSERT_TRUE(platform::ReadPad(pad, &state));
    // A pressed button reads 0x80 and a released one 0.
    EXPECT_EQ(state.buttons[31], 0x80);
    EXPECT_EQ(state.buttons[30], 0);
    platform::ClosePad(pad);
    // A closed pad can no longer be read.
    EXPECT_FALSE(platform::ReadPad(pad, &state));
}

// All 17 attached devices are counted, but only the first 16 open, with handles 0 to 15 in open
// order; the seventeenth gets -1.
TEST_F(PadDevices, SixteenPadsAtMost) {
    for (int i = 0; i < 17; ++i) ASSERT_GE(Attach(2, 2, 0), 0);
    ASSERT_EQ(platform::CountPadDevices(), 17);
    std::vector<int> pads;
    for (int i = 0; i < 17; ++i) pads.push_back(platform::OpenPad(i, nullptr, nullptr));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pads[i], i);
    EXPECT_EQ(pads[16], -1);
}

}  // namespace
}  // namespace input_pads_test
