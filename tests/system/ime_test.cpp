// The IME through the window procedure: injected input-method events give the composition,
// its cursor and the composing flag, results reach the queue and the key input, switching the
// IME off drops the composition, and activation runs the restore steps once.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_input.h"
#include "system/char_code.h"
#include "system/message_pump.h"
#include "system/text_input_state.h"
#include "tests/system/window_support.h"

namespace ime_test {
namespace {

using platform::WindowMessageKind;
using qvtest::Post;

class ImeTest : public qvtest::StartedLibrary {
protected:
    // Enough pumps for every injected event to be handled.
    static void Pump() {
        for (int i = 0; i < 4; ++i) PumpMessagesLocked();
    }
};

TEST_F(ImeTest, CompositionIsCapturedAndItsResultIsTyped) {
    const int handle = CreateKeyInput(64, 0, 0, 0);
    ASSERT_GE(handle, 0);
    platform::InjectComposition(qvtest::Utf8(u8"にほん"), 2);
    Pump();
    EXPECT_EQ(g_textInput.composing, 1);
    EXPECT_STREQ(g_textInput.composition, "にほん");
    EXPECT_EQ(g_textInput.compositionCursor, 2);

    platform::InjectTextInput(qvtest::Utf8(u8"日本"));
    Pump();
    EXPECT_EQ(g_textInput.composing, 0);
    EXPECT_STREQ(g_textInput.composition, "");
    EXPECT_STREQ(LookupKeyInput(handle)->string, "日本");
}

TEST_F(ImeTest, ALongCompositionArrivesWhole) {
    CreateKeyInput(64, 0, 0, 0);
    // Twenty kana: 60 bytes of UTF-8, more than an editing event's own 32.
    std::u8string text;
    for (int i = 0; i < 20; ++i) text += u8"か";
    platform::InjectComposition(qvtest::Utf8(text.c_str()), 20);
    Pump();
    std::string expected;
    for (int i = 0; i < 20; ++i) expected += "か";
    EXPECT_EQ(std::string(g_textInput.composition), expected);
    EXPECT_EQ(g_textInput.compositionCursor, 20);
}

TEST_F(ImeTest, SwitchingTheImeOffDropsTheComposition) {
    const int handle = CreateKeyInput(64, 0, 0, 0);
    platform::InjectComposition(qvtest::Utf8(u8"かな"), 1);
    Pump();
    ASSERT_EQ(g_textInput.composing, 1);
    ChangeImeEnabled(0);
    EXPECT_EQ(g_textInput.composing, 0);
    EXPECT_STREQ(g_textInput.composition, "");
    // Switched off, compositions are not captured, but their results are still typed text.
    platform::InjectComposition(qvtest::Utf8(u8"かな"), 1);
    Pump();
    EXPECT_EQ(g_textInput.composing, 0);
    EXPECT_STREQ(g_textInput.composition, "");
    platform::InjectTextInput(qvtest::Utf8(u8"仮名"));
    Pump();
    EXPECT_STREQ(LookupKeyInput(handle)->string, "仮名");
}

TEST_F(ImeTest, ActivationRestoresTheCompositionOnce) {
    CreateKeyInput(64, 0, 0, 0);
    platform::InjectComposition(qvtest::Utf8(u8"へんかん"), 4);
    Pump();
    ASSERT_EQ(g_textInput.composing, 1);
    Post(WindowMessageKind::Activate, 0);
    Post(WindowMessageKind::Activate, 1);
    PumpMessagesLocked();
    // The unfinished composition was kept and dropped, and text input is on again.
    EXPECT_STREQ(g_textInput.savedComposition, "へんかん");
    EXPECT_STREQ(g_textInput.composition, "");
    EXPECT_EQ(g_textInput.restoreStep, 0);
    EXPECT_TRUE(platform::IsTextInputActive());
    EXPECT_EQ(g_textInput.imeOpen, 1);
    g_textInput.savedComposition[0] = 0;
    Pump();
    EXPECT_STREQ(g_textInput.savedComposition, "");  // not run again
}

TEST_F(ImeTest, WithoutAKeyInputTypedTextStillReachesTheQueue) {
    ASSERT_EQ(g_textInput.imeEnabled, 0);
    platform::InjectTextInput("ab");
    Pump();
    char out[2];
    EXPECT_EQ(PopCharCode(out, 1), 1);
    EXPECT_EQ(out[0], 'a');
}

}  // namespace
}  // namespace ime_test
