/*
 * Drives keyboard and pad input through the started library and checks what the input queries
 * report. Injected key events become live only after a message pump, which fills the key table,
 * and bound keys then show up as bits in the pad word that QueryPadInput returns. The query
 * argument's low bits pick a pad counted from 1, and bit 0x1000 adds pad 1's key bindings. Virtual
 * joysticks must be attached before StartLibrary so that the start opens them. A test clock drives
 * the once-a-millisecond polling and the vibration timer, which is counted on each pump.
 */
#include "platform/input.h"

#include <climits>

#include "system/char_code.h"
#include "system/input.h"
#include "system/input_state.h"
#include "system/message_pump.h"
#include "system/window.h"
#include "tests/support/test_clock.h"
#include "tests/system/window_support.h"

namespace input_test {
namespace {

class InputStarted : public qvtest::StartedLibrary {};

// Key codes.
constexpr int kEscape = 0x01;
constexpr int kQ = 0x10;
constexpr int kZ = 0x2C;
constexpr int kX = 0x2D;
constexpr int kSpace = 0x39;
constexpr int kKeypad2 = 0x50;
constexpr int kDownArrow = 0xD0;
constexpr int kLeftArrow = 0xCB;

// Pumps each key event at once, so the table reflects it before the next check.
void Press(int code, bool down) {
    platform::InjectKey(code, down);
    PumpMessagesLocked();
}

TEST_F(InputStarted, InjectedKeysFillTheKeyTable) {
    EXPECT_EQ(IsKeyDown(kZ), 0);
    Press(kZ, true);
    EXPECT_EQ(IsKeyDown(kZ), 1);
    // A held key's slot holds 0x80, and IsKeyDown turns that into 1.
    EXPECT_EQ(g_input.keyTable[kZ], 0x80);
    Press(kZ, false);
    EXPECT_EQ(IsKeyDown(kZ), 0);
}

TEST_F(InputStarted, BoundKeysGiveThePadWordOfPadOne) {
    struct Case {
        std::vector<int> keys;
        int word;
    };
    const Case cases[] = {
        {{kKeypad2}, 0x1},
        {{kKeypad2, kDownArrow}, 0x1},  // two keys of one bit set it once
        {{kLeftArrow}, 0x2},
        {{kZ, kX}, 0x30},
        {{kQ}, 0x400},
        {{kEscape}, 0x1000},
        {{kSpace, kLeftArrow}, 0x2002},
    };
    for (const Case& c : cases) {
        for (int key : c.keys) Press(key, true);
        // Worked: 0x1001 is bound keys plus pad 1; plain 1 asks only for pad 1, and no pad is
        // attached.
        EXPECT_EQ(QueryPadInput(0x1001), c.word);
        EXPECT_EQ(QueryPadInput(0x1000), c.word);  // index -1 reads the row of pad 1
        EXPECT_EQ(QueryPadInput(1), 0);            // no pads, no keys asked for
        EXPECT_EQ(QueryPadInput(0x1002), 0);       // pad 2 has no keys bound
        EXPECT_EQ(QueryPadInput(0x1011), 0);       // pad 17 does not exist
        for (int key : c.keys) Press(key, false);
        EXPECT_EQ(QueryPadInput(0x1001), 0);
    }
}

TEST_F(InputStarted, PadNumbersFarOutsideTheRangeGiveNothing) {
    Press(kZ, true);
    // Worked: -1 and INT_MIN | 0x1000 carry the key bit and are negative once it is masked off, so
    // they give Z's 0x10; 0x7FFFFFFF has the bit but is positive, and 0x7FFFEFFF lacks it.
    for (int pad : {INT_MIN, INT_MIN | 0x1000, -1, 17, 0x7FFFFFFF, 0x7FFFEFFF}) {
        const bool withKeys = (pad & 0x1000) != 0;
        const bool negative = (pad & ~0x1000) <= 0;
        // A negative index with the key bit reads the keys of pad 1, as index -1 does.
        EXPECT_EQ(QueryPadInput(pad), withKeys && negative ? 0x10 : 0) << pad;
        // No pad is attached, so StopPadVibration gives 0 for each number.
        EXPECT_EQ(StopPadVibration(pad), 0) << pad;
    }
    Press(kZ, false);
}

TEST_F(InputStarted, KeyMessagesAlsoDeliverControlCharacters) {
    Press(kEscape, true);
    char out[2];
    EXPECT_EQ(PopCharCode(out, 1), 1);
    // Escape is delivered as character code 27.
    EXPECT_EQ(out[0], 27);
    Press(kEscape, false);
}

TEST_F(InputStarted, KeyboardIsPolledAtMostOnceAMillisecondUnlessItChanged) {
    qvtest::TestClock clock;
    UpdateKeyboardState();
    // Within the same millisecond and without a key event, nothing is read again.
    g_input.keyboardPollTime = static_cast<std::uint32_t>(QueryMilliseconds());
    g_input.keyboardChangeSeen = platform::KeyTableChangeCount();
    EXPECT_EQ(UpdateKeyboardState(), 0);
    // A new key event raises the change count, so the same millisecond is read again, once.
    platform::NoteKeyEvent(29 /* SDL scancode of Z */, true);
    EXPECT_EQ(UpdateKeyboardState(), 1);
    EXPECT_EQ(g_input.keyTable[kZ], 0x80);
    EXPECT_EQ(UpdateKeyboardState(), 0);
    // The next millisecond reads it again.
    clock.AdvanceMilliseconds(1);
    // A new millisecond forces a read even though nothing changed.
    EXPECT_EQ(UpdateKeyboardState(), 1);
    platform::NoteKeyEvent(29, false);
}

TEST(PadInput, VirtualJoystickGivesThePadWord) {
    qvtest::ScratchDir dir;
    const int device = platform::AttachVirtualPad(6, 24, 1);
    ASSERT_GE(device, 0);
    // The pad is attached before the start so that the start opens it; the loops below set 24
    // buttons.
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(g_input.padCount, 1);
    EXPECT_TRUE(qvtest::LogHas(dir, "ジョイパッドの追加は正常に終了しました"));

    struct Case {
        int axisX, axisY;
        std::vector<int> buttons;
        int word;
    };
    // Full deflection maps left to 0x2, right to 0x4, up to 0x8 and down to 0x1; button n maps to
    // bit n + 4, so 1 gives 0x20 and 5 gives 0x200.
    const Case cases[] = {
        {0, 0, {}, 0},
        {-32768, 0, {}, 0x2},
        {32767, 0, {}, 0x4},
        {0, -32768, {}, 0x8},
        {0, 32767, {}, 0x1},
        {6000, -6000, {}, 0},  // inside the dead zone
        {0, 0, {0}, 0x10},
        {0, 0, {23}, 1 << 27},
        {-20000, 20000, {1, 5}, 0x2 | 0x1 | 0x20 | 0x200},
    };
    for (const Case& c : cases) {
        platform::SetVirtualPadAxis(device, 0, c.axisX);
        platform::SetVirtualPadAxis(device, 1, c.axisY);
        for (int b = 0; b < 24; ++b) platform::SetVirtualPadButton(device, b, false);
        for (int b : c.buttons) platform::SetVirtualPadButton(device, b, true);
        // Moving the last poll one millisecond back forces a fresh read of the device.
        g_input.pads[0].pollTime -= 1;  // a fresh millisecond
        EXPECT_EQ(QueryPadInput(1), c.word) << c.axisX << "," << c.axisY;
    }
    // Pad bits and bound keys merge.
    platform::SetVirtualPadAxis(device, 0, -32768);
    platform::SetVirtualPadAxis(device, 1, 0);
    for (int b = 0; b < 24; ++b) platform::SetVirtualPadButton(device, b, false);
    platform::InjectKey(kZ, true);
    PumpMessagesLocked();
    g_input.pads[0].pollTime -= 1;
    // The pad's left bit 0x2 and Z's bound 0x10 are OR'd together.
    EXPECT_EQ(QueryPadInput(0x1001), 0x2 | 0x10);
    EXPECT_EQ(QueryPadInput(2), 0);  // a pad that does not exist
    EndLibrary();
    platform::DetachVirtualPad(device);
}

TEST(PadInput, VibrationEndsWhenItsTimeIsUp) {
    qvtest::ScratchDir dir;
    const int device = platform::AttachVirtualPad(2, 4, 0);
    ASSERT_GE(device, 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(g_input.padCount, 1);
    PadState& pad = g_input.pads[0];
    pad.vibrationOn = 1;
    pad.power = 8000;
    pad.playTime = 20;
    pad.elapsed = 0;
    qvtest::TestClock clock;
    // Stamping the tick with the test clock's time makes elapsed count from here.
    pad.tickTime = static_cast<std::uint32_t>(QueryMilliseconds());
    ApplyPadVibration();
    EXPECT_EQ(pad.constantPlaying, 1);
    EXPECT_EQ(pad.sinePlaying, 1);
    // Deactivation stops the effects but keeps the vibration wanted; activation restarts it.
    MainWindowProc(platform::WindowMessage{platform::WindowMessageKind::Activate, 0, 0});
    EXPECT_EQ(pad.constantPlaying, 0);
    EXPECT_EQ(pad.sinePlaying, 0);
    EXPECT_EQ(pad.vibrationOn, 1);
    MainWindowProc(platform::WindowMessage{platform::WindowMessageKind::Activate, 1, 0});
    EXPECT_EQ(pad.constantPlaying, 1);
    // Its 20 ms are counted pump by pump.
    clock.AdvanceMilliseconds(12);
    PumpMessagesLocked();
    clock.AdvanceMilliseconds(7);
    PumpMessagesLocked();
    EXPECT_EQ(pad.vibrationOn, 1);
    EXPECT_EQ(pad.elapsed, 19);
    EXPECT_EQ(pad.constantPlaying, 1);
    clock.AdvanceMilliseconds(1);
    PumpMessagesLocked();
    EXPECT_EQ(pad.vibrationOn, 0);
    EXPECT_EQ(pad.power, 10000);
    EXPECT_EQ(pad.constantPlaying, 0);
    EXPECT_EQ(pad.sinePlaying, 0);
    EndLibrary();
    platform::DetachVirtualPad(device);
}

TEST(PadInput, EndLogsAndAQueryStartsInputAgain) {
    qvtest::ScratchDir dir;
    ASSERT_EQ(StartLibrary(), 0);
    // Ending the input system clears started and writes its line to the log.
    EXPECT_EQ(EndInputSystem(), 0);
    EXPECT_TRUE(qvtest::LogHas(dir, "DirectInput 関連の終了処理... 完了"));
    EXPECT_EQ(g_input.started, 0);
    EXPECT_EQ(IsKeyDown(kZ), 0);  // starts input and returns the start's result
    EXPECT_EQ(g_input.started, 1);
    EndLibrary();
}

}  // namespace

namespace {

TEST(PadInput, TheSeventeenthControllerIsNotOpened) {
    qvtest::ScratchDir dir;
    std::vector<int> devices;
    // With 17 pads attached, the start opens only 16, so QueryPadInput(16) is the last opened pad
    // and 17 gives 0.
    for (int i = 0; i < 17; ++i) devices.push_back(platform::AttachVirtualPad(2, 2, 0));
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(g_input.padCount, 16);
    EXPECT_EQ(QueryPadInput(16), 0);
    EXPECT_EQ(QueryPadInput(17), 0);
    EndLibrary();
    for (int device = 16; device >= 0; --device) platform::DetachVirtualPad(device);
}

}  // namespace
}  // namespace input_test
