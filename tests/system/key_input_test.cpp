// Typed text: the character-code queue, editing a key input with every control code, the
// numeric, single-byte and length rules, the clipboard through a key input, and handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text_input.h"
#include "platform/window.h"
#include "system/char_code.h"
#include "system/clipboard.h"
#include "system/input_state.h"
#include "system/log.h"
#include "system/system_state.h"
#include "system/text_input_state.h"
#include "tests/support/scratch_dir.h"

namespace key_input_test {
namespace {

// Option bits for Make, one per flag. Make passes each masked value on as it is, so CreateKeyInput
// sees 0 or the bit's own value (1, 2 or 4) rather than 0 or 1.
constexpr int kCancel = 1;
constexpr int kSingleByte = 2;
constexpr int kNumeric = 4;

// Each test gets a fresh scratch directory for the log, an emptied character-code queue and an
// open video system. Editing tests then fill a key input directly through Make and drive it with
// bytes pushed onto the queue.
class KeyInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start directory must point at the scratch directory before the log starts, so
        // Log.txt lands where StartSetsTheDefaultsAndLogs reads it. Starting the queue after the
        // log lets its start line be written there.
        g_system.startDirectory = platform::FromHostName(dir_.path());
        StartLogFile();
        StartCharCodeBuffer();
        // The clipboard needs the video system.
        ASSERT_TRUE(platform::OpenVideo());
    }
    void TearDown() override {
        // The key inputs and the Shift entry live in globals that outlast the fixture, so a case
        // that pressed Shift or left inputs open would otherwise carry over into the next test.
        ReleaseAllKeyInputs();
        g_input.keyTable[0x2A] = 0;
        platform::CloseVideo();
    }

    // A key input holding `text`, with the cursor and selection given.
    KeyInputSlot* Make(const char* text, int cursor, int selStart = -1, int selEnd = -1,
                       int maximum = 64, int options = 0) {
        // Creating a key input makes it the active one, which is the input ProcessKeyInputs edits;
        // the handle is kept for the handle tests.
        handle_ =
            CreateKeyInput(maximum, options & kCancel, options & kSingleByte, options & kNumeric);
        KeyInputSlot* input = LookupKeyInput(handle_);
        EXPECT_NE(input, nullptr);
        // Text and positions are written straight into the slot, bypassing the editing rules, so
        // the text must fit the slot's buffer and the cursor and selection must be byte offsets
        // into it; -1 for the selection means none.
        std::strcpy(input->string, text);
        input->length = static_cast<int>(std::strlen(text));
        input->cursor = cursor;
        input->selectionStart = selStart;
        input->selectionEnd = selEnd;
        return input;
    }

    // Each byte is pushed on its own, so a two-byte character arrives as a lead byte then a trail
    // byte; a full queue fails the test at the byte that did not fit.
    static void Queue(const std::string& bytes) {
        for (char byte : bytes) ASSERT_EQ(PushCharCode(static_cast<unsigned char>(byte)), 0);
    }

    // Ring distance from read to write. Adding the size first keeps it non-negative after write
    // wraps: read 1020 and write 2 with a size of 1024 give (2 - 1020 + 1024) % 1024 = 6.
    static int QueuedCount() {
        return (g_textInput.write - g_textInput.read + kCharCodeQueueSize) % kCharCodeQueueSize;
    }

    qvtest::ScratchDir dir_;
    int handle_ = -1;
};

// Every editing case: start state, Shift, options, queued bytes -> state after one step.
struct EditCase {
    const char* name;
    const char* start;
    // Byte offsets, not character counts. selStart is the anchor and selEnd follows the cursor, so
    // selStart may exceed selEnd, as in "shift home starts a selection at the cursor" where the
    // result is 2 then 0.
    int cursor, selStart, selEnd;
    bool shift;
    // maximum is the byte limit handed to CreateKeyInput, and options is a mix of the k bits
    // above.
    int maximum, options;
    std::string queued;
    const char* result;
    int resultCursor, resultSelStart, resultSelEnd;
    // Expected flags after the step: ended is set by Enter and by a permitted Escape, cancelled
    // only by the latter.
    int ended, cancelled;
};

// 日 is 0x93 0xFA: its trail byte is in the lead-byte range.
const EditCase kEditCases[] = {
    {"insert at the end", "ab", 2, -1, -1, false, 64, 0, "c", "abc", 3, -1, -1, 0, 0},
    {"insert in the middle", "ac", 1, -1, -1, false, 64, 0, "b", "abc", 2, -1, -1, 0, 0},
    {"insert a two-byte character", "ab", 1, -1, -1, false, 64, 0, "日", "a日b", 3, -1, -1, 0, 0},
    {"typing replaces the selection", "abcd", 3, 1, 3, false, 64, 0, "X", "aXd", 2, -1, -1, 0, 0},
    {"backspace", "abc", 3, -1, -1, false, 64, 0, "\x08", "ab", 2, -1, -1, 0, 0},
    {"backspace at 0", "abc", 0, -1, -1, false, 64, 0, "\x08", "abc", 0, -1, -1, 0, 0},
    {"backspace over a two-byte character", "a日", 3, -1, -1, false, 64, 0, "\x08", "a", 1, -1, -1,
     0, 0},
    {"backspace after 日A takes A", "日A", 3, -1, -1, false, 64, 0, "\x08", "日", 2, -1, -1, 0, 0},
    {"backspace deletes the selection", "abcd", 1, 3, 1, false, 64, 0, "\x08", "ad", 1, -1, -1, 0,
     0},
    {"delete at the cursor", "abc", 1, -1, -1, false, 64, 0, "\x10", "ac", 1, -1, -1, 0, 0},
    {"delete a two-byte character", "日A", 0, -1, -1, false, 64, 0, "\x10", "A", 0, -1, -1, 0, 0},
    {"delete at the end", "ab", 2, -1, -1, false, 64, 0, "\x10", "ab", 2, -1, -1, 0, 0},
    {"delete the selection", "abcd", 3, 1, 3, false, 64, 0, "\x10", "ad", 1, -1, -1, 0, 0},
    {"enter ends", "ab", 2, -1, -1, false, 64, 0, "\r", "ab", 2, -1, -1, 1, 0},
    {"enter ends, later bytes wait", "ab", 2, -1, -1, false, 64, 0, "\rc", "ab", 2, -1, -1, 1, 0},
    {"escape cancels when allowed", "ab", 2, -1, -1, false, 64, kCancel, "\x1b", "ab", 2, -1, -1, 1,
     1},
    {"escape is nothing otherwise", "ab", 2, -1, -1, false, 64, 0,
     "\x1b"
     "c",
     "abc", 3, -1, -1, 0, 0},
    {"tab, up and down are ignored", "ab", 1, -1, -1, false, 64, 0, "\x09\x1e\x1f", "ab", 1, -1, -1,
     0, 0},
    {"home", "abc", 2, 0, 1, false, 64, 0, "\x1a", "abc", 0, -1, -1, 0, 0},
    {"end", "abc", 1, -1, -1, false, 64, 0, "\x19", "abc", 3, -1, -1, 0, 0},
    {"shift home starts a selection at the cursor", "abc", 2, -1, -1, true, 64, 0, "\x1a", "abc", 0,
     2, 0, 0, 0},
    {"shift end extends the selection", "abc", 2, 1, 2, true, 64, 0, "\x19", "abc", 3, 1, 3, 0, 0},
    {"right over a two-byte character", "日A", 0, -1, -1, false, 64, 0, "\x1c", "日A", 2, -1, -1, 0,
     0},
    {"right at the end", "ab", 2, -1, -1, false, 64, 0, "\x1c", "ab", 2, -1, -1, 0, 0},
    {"left over a two-byte character", "a日", 3, -1, -1, false, 64, 0, "\x1d", "a日", 1, -1, -1, 0,
     0},
    {"left after 日A steps over A", "日A", 3, -1, -1, false, 64, 0, "\x1d", "日A", 2, -1, -1, 0, 0},
    {"left at 0", "ab", 0, -1, -1, false, 64, 0, "\x1d", "ab", 0, -1, -1, 0, 0},
    {"left without shift clears the selection", "abc", 2, 0, 2, false, 64, 0, "\x1d", "abc", 1, -1,
     -1, 0, 0},
    {"shift right twice", "abc", 1, -1, -1, true, 64, 0, "\x1c\x1c", "abc", 3, 1, 3, 0, 0},
    {"shift left over a two-byte character", "a日", 3, -1, -1, true, 64, 0, "\x1d", "a日", 1, 3, 1,
     0, 0},
    {"numeric rules", "", 0, -1, -1, false, 64, kNumeric, "-12.5.3a", "-12.53", 6, -1, -1, 0, 0},
    {"numeric: minus only at 0", "12", 2, -1, -1, false, 64, kNumeric, "-", "12", 2, -1, -1, 0, 0},
    {"numeric: no two-byte characters", "1", 1, -1, -1, false, 64, kNumeric, "日2", "12", 2, -1, -1,
     0, 0},
    {"single-byte only", "a", 1, -1, -1, false, 64, kSingleByte, "日b", "ab", 2, -1, -1, 0, 0},
    {"maximum removes from the end", "abcd", 1, -1, -1, false, 4, 0, "X", "aXbc", 2, -1, -1, 0, 0},
    {"maximum with the cursor at the end", "abcd", 4, -1, -1, false, 4, 0, "X", "abcX", 4, -1, -1,
     0, 0},
    {"maximum removes a two-byte character", "ab日", 0, -1, -1, false, 4, 0, "X", "Xab", 1, -1, -1,
     0, 0},
    {"a character longer than the maximum", "", 0, -1, -1, false, 1, 0, "日a", "a", 1, -1, -1, 0,
     0},
    {"page up and page down are characters", "", 0, -1, -1, false, 64, 0, "\x17\x15", "\x17\x15", 2,
     -1, -1, 0, 0},
    {"other control codes are characters", "", 0, -1, -1, false, 64, 0, "\x01\x02\x0a",
     "\x01\x02\x0a", 3, -1, -1, 0, 0},
};

// Each case gets a fresh queue because some cases leave bytes waiting, e.g. "enter ends, later
// bytes wait" leaves c queued after the input has ended.
TEST_F(KeyInputTest, EditingCases) {
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        StartCharCodeBuffer();
        KeyInputSlot* input = Make(c.start, c.cursor, c.selStart, c.selEnd, c.maximum, c.options);
        // 0x80 in this entry is what the key input reads as Shift held; 0 releases it.
        g_input.keyTable[0x2A] = c.shift ? 0x80 : 0;
        Queue(c.queued);
        // One call consumes every queued byte the active input accepts, so a string such as
        // "-12.5.3a" is fully applied in a single step. It returns 0 while the active input is
        // valid.
        EXPECT_EQ(ProcessKeyInputs(), 0);
        EXPECT_STREQ(input->string, c.result);
        EXPECT_EQ(input->length, static_cast<int>(std::strlen(c.result)));
        EXPECT_EQ(input->cursor, c.resultCursor);
        EXPECT_EQ(input->selectionStart, c.resultSelStart);
        // Once no selection is left, its end offset is not checked, since only the start's -1
        // marks the selection as gone.
        if (c.resultSelStart >= 0) {
            EXPECT_EQ(input->selectionEnd, c.resultSelEnd);
        }
        EXPECT_EQ(input->ended, c.ended);
        EXPECT_EQ(input->cancelled, c.cancelled);
        // Releasing here leaves no input open, so the next case's Make creates the only active
        // one.
        ReleaseAllKeyInputs();
    }
}

TEST_F(KeyInputTest, AnEndedInputLeavesTheQueueAlone) {
    Make("ab", 2);
    Queue("\rcd");
    ProcessKeyInputs();
    // Enter ends the input and leaves c and d queued; a second step on the ended input consumes
    // nothing, so both bytes stay.
    EXPECT_EQ(QueuedCount(), 2);
    ProcessKeyInputs();
    EXPECT_EQ(QueuedCount(), 2);
}

TEST_F(KeyInputTest, RightShiftCountsAsShift) {
    KeyInputSlot* input = Make("abc", 0);
    // The second Shift entry alone is enough to turn Right into a selection from 0 to 1.
    g_input.keyTable[0x36] = 0x80;
    Queue("\x1c");
    ProcessKeyInputs();
    g_input.keyTable[0x36] = 0;
    EXPECT_EQ(input->selectionStart, 0);
    EXPECT_EQ(input->selectionEnd, 1);
}

TEST_F(KeyInputTest, ALeadByteWaitsForItsTrailByte) {
    KeyInputSlot* input = Make("", 0);
    // A lead byte without its trail is left in the queue rather than inserted or dropped, so a
    // character split across two steps still arrives whole.
    Queue("\x93");
    ProcessKeyInputs();
    EXPECT_EQ(input->length, 0);
    EXPECT_EQ(QueuedCount(), 1);
    Queue("\xfa");
    ProcessKeyInputs();
    EXPECT_STREQ(input->string, "日");
}

TEST_F(KeyInputTest, CopyCutAndShiftDeleteGoThroughTheClipboard) {
    KeyInputSlot* input = Make("abcd", 3, 1, 3);
    // Copy (0x03) puts the selected "bc" on the clipboard and leaves the text and selection
    // unchanged.
    Queue("\x03");
    ProcessKeyInputs();
    EXPECT_STREQ(input->string, "abcd");
    EXPECT_EQ(input->selectionStart, 1);
    char text[16] = {};
    // A null buffer asks for the size, which here is the text length plus two: 4 for "bc", and 3
    // for "a" below.
    ASSERT_EQ(QueryClipboardText(nullptr), 4);
    ASSERT_EQ(QueryClipboardText(text), 0);
    EXPECT_STREQ(text, "bc");

    // The selection is set by hand because copy kept the old one and the cut needs a new range.
    input->selectionStart = 0;
    input->selectionEnd = 1;
    Queue("\x18");  // cut
    ProcessKeyInputs();
    EXPECT_STREQ(input->string, "bcd");
    // Cut removes the selected byte and puts the cursor where the selection began.
    EXPECT_EQ(input->cursor, 0);
    ASSERT_EQ(QueryClipboardText(nullptr), 3);
    ASSERT_EQ(QueryClipboardText(text), 0);
    EXPECT_STREQ(text, "a");

    input->selectionStart = 2;
    input->selectionEnd = 3;
    // Shift stays pressed until TearDown clears it.
    g_input.keyTable[0x2A] = 0x80;
    Queue("\x10");  // Shift+Delete cuts
    ProcessKeyInputs();
    EXPECT_STREQ(input->string, "bc");
    ASSERT_EQ(QueryClipboardText(nullptr), 3);
    ASSERT_EQ(QueryClipboardText(text), 0);
    EXPECT_STREQ(text, "d");
}

struct PasteCase {
    const char* name;
    const char* clipboard;
    int options;
    const char* result;
    int ended;
};

TEST_F(KeyInputTest, PastedTextIsTypedAgainWithoutItsControlBytes) {
    const PasteCase cases[] = {
        {"plain", "xy日", 0, "axy日b", 0},
        // A pasted paste code would paste again without end.
        {"a paste code", "x\x16y", 0, "axyb", 0},
        {"CR and LF do not end the input", "x\r\ny", 0, "axyb", 0},
        {"the numeric rule applies to every byte", "1a2.3.4", kNumeric, "12.34", 0},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ChangeClipboardText(c.clipboard), 0);
        const bool numeric = c.options & kNumeric;
        // The numeric case starts empty with the cursor at 0, so the minus and digit rules apply
        // from the first pasted byte; the others insert between a and b.
        KeyInputSlot* input = numeric ? Make("", 0, -1, -1, 64, c.options) : Make("ab", 1);
        Queue("\x16");
        EXPECT_EQ(ProcessKeyInputs(), 0);
        EXPECT_STREQ(input->string, c.result);
        EXPECT_EQ(input->ended, c.ended);
        // The pasted bytes are typed within the same step, so nothing is left queued afterwards.
        EXPECT_EQ(QueuedCount(), 0);
        ReleaseAllKeyInputs();
    }
}

TEST_F(KeyInputTest, APasteStopsAtTheFirstCharacterThatDoesNotFitTheQueue) {
    ASSERT_EQ(ChangeClipboardText("日本"), 0);
    KeyInputSlot* input = Make("", 0, -1, -1, 2000);
    // 1022 bytes are queued in all, within the 1024-byte limit.
    Queue("\x16" + std::string(1021, 'z'));
    // Taking the paste code leaves 1021 bytes queued and room for 3: 日 fits, 本 does not.
    ProcessKeyInputs();
    // 1021 z bytes plus the two bytes of 日. The maximum of 2000 is far above that, so only the
    // room in the queue limits the paste.
    EXPECT_EQ(input->length, 1023);
    EXPECT_STREQ(input->string + 1021, "日");
    // 本 is not queued later: the paste ends at the first character that does not fit.
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(KeyInputTest, AnEmptyClipboardPastesNothing) {
    ASSERT_EQ(ChangeClipboardText(""), 0);
    // An empty clipboard reports -1 for its size instead of a length plus two.
    EXPECT_EQ(QueryClipboardText(nullptr), -1);
    KeyInputSlot* input = Make("ab", 1);
    Queue("\x16");
    ProcessKeyInputs();
    EXPECT_STREQ(input->string, "ab");
}

TEST_F(KeyInputTest, ClipboardRoundTripIsUtf8OutsideAndShiftJisInside) {
    ASSERT_EQ(ChangeClipboardText("日本語テキスト"), 0);
    std::string outside;
    // What other programs see.
    ASSERT_TRUE(platform::ReadClipboardSjis(&outside));
    EXPECT_EQ(outside, "日本語テキスト");
    const int size = QueryClipboardText(nullptr);
    EXPECT_EQ(size, static_cast<int>(std::strlen("日本語テキスト")) + 2);
    // The buffer is prefilled with '#' so that any part the copy failed to write would still show
    // the marker.
    std::string buffer(static_cast<std::size_t>(size), '#');
    ASSERT_EQ(QueryClipboardText(buffer.data()), 0);
    EXPECT_STREQ(buffer.c_str(), "日本語テキスト");
}

TEST_F(KeyInputTest, TheCopyHandsOutWhatTheSizeQueryFound) {
    ASSERT_EQ(ChangeClipboardText("abc"), 0);
    const int size = QueryClipboardText(nullptr);
    ASSERT_EQ(size, 5);
    // Changing the clipboard after the size query does not change what the copy hands out: it
    // still returns "abc".
    ASSERT_EQ(ChangeClipboardText("a much longer text than the buffer holds"), 0);
    std::string buffer(static_cast<std::size_t>(size) + 16, '#');
    ASSERT_EQ(QueryClipboardText(buffer.data()), 0);
    EXPECT_STREQ(buffer.c_str(), "abc");
    // The copy writes only the three letters and a terminator, so the fifth byte of the five the
    // query reported stays untouched.
    EXPECT_EQ(buffer[4], '#');
}

// This test uses no fixture, so the video system is never opened here.
TEST(KeyInputWithoutClipboard, CutKeepsTheSelectionWhenTheClipboardRefuses) {
    // No video system in this process: the clipboard cannot take text.
    StartCharCodeBuffer();
    EXPECT_EQ(ChangeClipboardText("x"), -1);
    const int handle = CreateKeyInput(16, 0, 0, 0);
    KeyInputSlot* input = LookupKeyInput(handle);
    std::strcpy(input->string, "abcd");
    input->length = 4;
    input->selectionStart = 1;
    input->selectionEnd = 3;
    // 24 is the cut code 0x18. With the clipboard refusing the text, cut leaves the text and
    // selection as they were.
    PushCharCode(24);
    ProcessKeyInputs();
    EXPECT_STREQ(input->string, "abcd");
    EXPECT_EQ(input->selectionStart, 1);
    ReleaseAllKeyInputs();
}

TEST_F(KeyInputTest, BadHandlesAreRefused) {
    Make("", 0);
    const int handle = handle_;
    // A handle packs the slot in bits 0-15, a check number in bits 16-26 and a kind in bits 27-30.
    // Key inputs carry kind 10 (0x50000000 >> 27).
    const int slot = handle & 0xFFFF;
    const int check = (handle >> 16) & 0x7FF;
    // Refused in turn: a negative handle, kind 9 with a valid check and slot, slot 256 with a
    // valid check, and the right slot with the wrong check number.
    const int refused[] = {
        -1,
        0x48000000 | check << 16 | slot,  // kind 9
        0x50000000 | check << 16 | 256,
        0x50000000 | (check + 1) << 16 | slot,
    };
    for (int bad : refused) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ReleaseKeyInput(bad), -1);
        EXPECT_EQ(LookupKeyInput(bad), nullptr);
    }
    // None of the refused handles released the real input.
    EXPECT_NE(LookupKeyInput(handle), nullptr);
    // An active handle that went stale makes the step fail and leaves the queue alone.
    g_textInput.activeHandle = 0x50000000 | (check + 1) << 16 | slot;
    Queue("a");
    EXPECT_EQ(ProcessKeyInputs(), -1);
    EXPECT_EQ(QueuedCount(), 1);
}

TEST_F(KeyInputTest, ReleasingTheLastKeyInputSwitchesTheImeOff) {
    const int first = CreateKeyInput(8, 0, 0, 0);
    const int second = CreateKeyInput(8, 0, 0, 0);
    // The latest input created becomes the active one.
    EXPECT_EQ(g_textInput.activeHandle, second);
    EXPECT_EQ(g_textInput.imeEnabled, 1);
    EXPECT_EQ(ReleaseKeyInput(second), 0);
    EXPECT_EQ(g_textInput.activeHandle, -1);
    // Releasing the active input leaves none active, but the IME stays on while the first input
    // still exists.
    EXPECT_EQ(g_textInput.imeEnabled, 1);
    EXPECT_EQ(ReleaseKeyInput(second), -1);  // stale now
    EXPECT_EQ(ReleaseKeyInput(first), 0);
    // Only releasing the last open input turns the IME off.
    EXPECT_EQ(g_textInput.imeEnabled, 0);
    // The slot comes back with another check number.
    const int again = CreateKeyInput(8, 0, 0, 0);
    // The freed slot is reused under a new check number, so the old handle stays refused while the
    // kind bits still mark a key input.
    EXPECT_EQ(again & 0xFFFF, first & 0xFFFF);
    EXPECT_NE(again, first);
    EXPECT_EQ(again & 0x78000000, 0x50000000);
}

TEST_F(KeyInputTest, StartSetsTheDefaultsAndLogs) {
    bool logged = false;
    // SetUp's StartCharCodeBuffer wrote this line; the search accepts it anywhere on any line.
    for (const std::string& line : qvtest::ReadLogLinesMasked(dir_.File("Log.txt"))) {
        logged =
            logged ||
            line.find(qvtest::Utf8(u8"文字コードバッファの初期化を行います... 完了しました")) !=
                std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(g_textInput.activeHandle, -1);
    EXPECT_EQ(g_textInput.blinkInterval, 500);
    EXPECT_EQ(g_textInput.cursorVisible, 1);
    EXPECT_EQ(ProcessKeyInputs(), 0);  // no active key input
}

// ---- The queue ------------------------------------------------------------------------------

TEST_F(KeyInputTest, QueueHoldsAtMost1024Bytes) {
    // Exactly 1024 pushes succeed; the next one is refused with -1 until a pop frees a byte.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(PushCharCode('a'), 0) << i;
    EXPECT_EQ(IsCharCodeQueueFull(), 1);
    EXPECT_EQ(PushCharCode('b'), -1);
    char out[2];
    // A pop with 1 removes one character and returns its byte count.
    EXPECT_EQ(PopCharCode(out, 1), 1);
    EXPECT_EQ(PushCharCode('b'), 0);
}

TEST_F(KeyInputTest, PeekingLeavesTheCharacterQueued) {
    Queue("日x");
    char out[2];
    // A second argument of 0 peeks: it reports the size of the next character, 2 for 日, without
    // removing it, so the following pop returns the same character.
    EXPECT_EQ(PopCharCode(out, 0), 2);
    EXPECT_EQ(PopCharCode(out, 1), 2);
    EXPECT_EQ(std::string(out, 2), "日");
    EXPECT_EQ(PopCharCode(out, 1), 1);
    EXPECT_EQ(out[0], 'x');
    // An empty queue pops 0 bytes.
    EXPECT_EQ(PopCharCode(out, 1), 0);
}

TEST(TextHelpers, CountTextCharsAndEditKeyCodes) {
    EXPECT_EQ(CountTextChars("a日b", 4), 3);
    EXPECT_EQ(CountTextChars("a日b", 2), 2);  // stops at the byte count, a whole character
    // A NUL inside the byte count ends the count early.
    EXPECT_EQ(CountTextChars("ab\0cd", 5), 2);
    // Every byte value is checked, so adding a code to the edit set or dropping one fails here.
    // 0x17 and 0x15 are in the set, yet the editing cases still type them as characters.
    for (int code = 0; code < 256; ++code) {
        const bool listed = code == 0x10 || code == 0x1D || code == 0x1C || code == 0x1E ||
                            code == 0x1F || code == 0x1A || code == 0x19 || code == 0x17 ||
                            code == 0x15;
        EXPECT_EQ(IsEditKeyCode(code), listed ? 1 : 0) << code;
    }
}

}  // namespace
}  // namespace key_input_test
