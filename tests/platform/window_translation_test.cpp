// The window layer's translation of SDL events into the window procedure's messages.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/text_input.h"
#include "platform/window.h"

namespace window_translation_test {
namespace {

using platform::WindowMessage;
using platform::WindowMessageKind;

// Each test gets a fresh 64×48 native window and starts with an empty message queue. Anything
// queued before the test, such as by creating the window, is discarded, so every count below
// covers only the events the test pushes. TearDown destroys the window so the next test starts
// over.
class WindowTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        platform::WindowPlacement placement;
        placement.width = 64;
        placement.height = 48;
        ASSERT_TRUE(platform::CreateNativeWindow("test", placement));
        platform::DiscardWindowMessages();
    }
    void TearDown() override { platform::DestroyNativeWindow(); }

    // Drains the queue until PollWindowMessage reports nothing left. The tests push SDL events and
    // then call this, so translation of pending events happens while polling.
    static std::vector<WindowMessage> TakeAll() {
        std::vector<WindowMessage> messages;
        WindowMessage message;
        while (platform::PollWindowMessage(&message)) messages.push_back(message);
        return messages;
    }

    // Fills in the scancode from the key code as well, so whatever reads either field sees the
    // same key. Only the fields set here are non-zero; the event's other fields are zero.
    static void PushKey(SDL_Keycode key, Uint16 mod, bool down = true) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
};

// Each press must give one KeyDown carrying the virtual key, or 0 where none is listed. When a
// character is expected, it is followed by exactly one Char. Ctrl with a letter gives that
// letter's place in the alphabet: C is 3 and V is 22. Delete and a plain 'a' give only the
// KeyDown.
TEST_F(WindowTranslation, KeysDeliverTheControlCharactersAWindowWould) {
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        int virtualKey;
        int character;  // 0: none
    };
    const Case cases[] = {
        {SDLK_BACKSPACE, 0, platform::kVkBack, 8},
        {SDLK_TAB, 0, platform::kVkTab, 9},
        {SDLK_RETURN, 0, platform::kVkReturn, 13},
        {SDLK_ESCAPE, 0, platform::kVkEscape, 27},
        {SDLK_c, KMOD_LCTRL, 0, 3},
        {SDLK_v, KMOD_RCTRL, 0, 22},
        {SDLK_DELETE, 0, platform::kVkDelete, 0},
        {SDLK_a, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PushKey(c.key, c.mod);
        const std::vector<WindowMessage> messages = TakeAll();
        ASSERT_GE(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, WindowMessageKind::KeyDown);
        EXPECT_EQ(messages[0].a, c.virtualKey);
        if (c.character) {
            // ASSERT stops this case before messages[1] could be read out of range.
            ASSERT_EQ(messages.size(), 2u) << c.key;
            EXPECT_EQ(messages[1].kind, WindowMessageKind::Char);
            EXPECT_EQ(messages[1].a, c.character);
        } else {
            EXPECT_EQ(messages.size(), 1u) << c.key;
        }
        PushKey(c.key, c.mod, false);
        // Releasing each key also clears its held state before the next case starts.
        EXPECT_TRUE(TakeAll().empty());  // key-up has no handler
    }
}

// With Alt held, Enter gives one SysChar of 13 and no KeyDown at all.
TEST_F(WindowTranslation, AltEnterIsASystemCharacter) {
    PushKey(SDLK_RETURN, KMOD_LALT);
    const std::vector<WindowMessage> messages = TakeAll();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, WindowMessageKind::SysChar);
    EXPECT_EQ(messages[0].a, 13);
}

// Alt+F4 gives a Close and nothing else. Delete, Escape and 'a' with the right Alt give no
// message. Each press is followed by its release, so no key stays held for the next step.
TEST_F(WindowTranslation, OtherKeysWithAltAreTheSystemsAndAltF4Closes) {
    PushKey(SDLK_F4, KMOD_LALT);
    std::vector<WindowMessage> messages = TakeAll();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, WindowMessageKind::Close);
    PushKey(SDLK_F4, KMOD_LALT, false);
    for (SDL_Keycode key : {SDLK_DELETE, SDLK_ESCAPE, SDLK_a}) {
        PushKey(key, KMOD_RALT);
        EXPECT_TRUE(TakeAll().empty()) << key;
        PushKey(key, KMOD_RALT, false);
    }
    // The key table still sees them.
    PushKey(SDLK_DELETE, KMOD_LALT);
    // The queue is drained so the press has gone through translation before the table is read.
    TakeAll();
    std::uint8_t table[256];
    platform::ReadKeyTable(table);
    // 0x80 marks a held key. 0xD3 is the entry the KeyTable test pairs with the Delete scancode,
    // so Alt does not keep a key out of the table.
    EXPECT_EQ(table[0xD3], 0x80);
    PushKey(SDLK_DELETE, KMOD_LALT, false);
    TakeAll();
}

// UTF-8 text becomes one Char message per Shift-JIS byte. The one-byte 'a' gives one message and
// the three-byte hiragana gives two, lead byte 0x82 first and then 0xA0, for three in all.
TEST_F(WindowTranslation, TypedTextArrivesAsShiftJisBytes) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, "a\xe3\x81\x82", sizeof event.text.text);  // "a" and HIRAGANA A
    SDL_PushEvent(&event);
    const std::vector<WindowMessage> messages = TakeAll();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].a, 'a');
    EXPECT_EQ(messages[1].a, 0x82);
    EXPECT_EQ(messages[2].a, 0xA0);
    for (const WindowMessage& m : messages) EXPECT_EQ(m.kind, WindowMessageKind::Char);
}

// Each push is drained before the table is read, so the event has gone through translation. The
// press must set entry 0x2C to 0x80 and the release must clear it to 0.
TEST_F(WindowTranslation, KeyEventsFillTheKeyTableEvenWhenNothingHandlesThem) {
    std::uint8_t table[256];
    PushKey(SDLK_z, 0);
    TakeAll();
    platform::ReadKeyTable(table);
    EXPECT_EQ(table[0x2C], 0x80);
    PushKey(SDLK_z, 0, false);
    TakeAll();
    platform::ReadKeyTable(table);
    EXPECT_EQ(table[0x2C], 0);
}

// Posted messages come back in the order they were posted, with each field as given. That includes
// negative values and 0x7FFFFFFF, the largest positive int value, so no field is narrowed.
TEST_F(WindowTranslation, PostedMessagesKeepTheirValues) {
    platform::PostWindowMessage(WindowMessage{WindowMessageKind::DisplayChange, 16, -800, 600});
    platform::PostWindowMessage(WindowMessage{WindowMessageKind::SocketNotify, -1, 0x7FFFFFFF});
    const std::vector<WindowMessage> messages = TakeAll();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, WindowMessageKind::DisplayChange);
    EXPECT_EQ(messages[0].a, 16);
    EXPECT_EQ(messages[0].b, -800);
    EXPECT_EQ(messages[0].c, 600);
    EXPECT_EQ(messages[1].kind, WindowMessageKind::SocketNotify);
    EXPECT_EQ(messages[1].a, -1);
    EXPECT_EQ(messages[1].b, 0x7FFFFFFF);
}

// The wheel's y passes through with its sign, as a = -2. The right button gives MouseDown with a =
// 2 and bit 0x2 in MouseButtonBits. The button is still counted as held when the test ends.
TEST_F(WindowTranslation, WheelAndButtons) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(platform::QuerySdlWindow());
    event.wheel.y = -2;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    event.button.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    const std::vector<WindowMessage> messages = TakeAll();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, WindowMessageKind::MouseWheel);
    EXPECT_EQ(messages[0].a, -2);
    EXPECT_EQ(messages[1].kind, WindowMessageKind::MouseDown);
    EXPECT_EQ(messages[1].a, 2);
    EXPECT_EQ(platform::MouseButtonBits(), 0x2);
}

// Each window event is pushed alone and must give exactly the listed messages. Moves and sizes
// pass data1 and data2 through, with c = 0 for Size. Minimize gives Activate (0, 1), losing focus
// (0, 0) and gaining it (1, 0). An id that is not the window's (ours + 7) gives nothing.
TEST_F(WindowTranslation, WindowEventsBecomeTheWindowsMessages) {
    const Uint32 ours = SDL_GetWindowID(platform::QuerySdlWindow());
    struct Case {
        Uint32 windowId;
        Uint8 event;
        int data1, data2;
        std::vector<WindowMessage> messages;
    };
    using K = WindowMessageKind;
    const Case cases[] = {
        {ours, SDL_WINDOWEVENT_SHOWN, 0, 0, {{K::Paint}}},
        {ours, SDL_WINDOWEVENT_EXPOSED, 0, 0, {{K::Paint}}},
        {ours, SDL_WINDOWEVENT_MOVED, -5, 70, {{K::Move, -5, 70}}},
        {ours, SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200, {{K::Size, 320, 200, 0}}},
        {ours, SDL_WINDOWEVENT_MINIMIZED, 0, 0, {{K::Activate, 0, 1}}},
        {ours, SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, {{K::Activate, 0, 0}}},
        {ours, SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, {{K::Activate, 1, 0}}},
        {ours, SDL_WINDOWEVENT_CLOSE, 0, 0, {{K::Close}}},
        {ours, SDL_WINDOWEVENT_ENTER, 0, 0, {}},      // nothing handles it
        {ours + 7, SDL_WINDOWEVENT_CLOSE, 0, 0, {}},  // another window's
    };
    for (const Case& c : cases) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = c.windowId;
        event.window.event = c.event;
        event.window.data1 = c.data1;
        event.window.data2 = c.data2;
        SDL_PushEvent(&event);
        const std::vector<WindowMessage> messages = TakeAll();
        // The count is asserted first so the field loop never reads past either list. The event
        // number printed with each failure tells which case failed.
        ASSERT_EQ(messages.size(), c.messages.size()) << int{c.event};
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].kind, c.messages[i].kind) << int{c.event};
            EXPECT_EQ(messages[i].a, c.messages[i].a) << int{c.event};
            EXPECT_EQ(messages[i].b, c.messages[i].b) << int{c.event};
            EXPECT_EQ(messages[i].c, c.messages[i].c) << int{c.event};
        }
    }
}

// SDL_QUIT becomes a Close. The first editing text then gives ImeStart before its ImeComposition.
// The composition is stored converted to Shift-JIS: two two-byte characters, four bytes. The
// event's start value becomes the cursor.
TEST_F(WindowTranslation, SessionEndAndCompositionText) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_TEXTEDITING;
    SDL_strlcpy(event.edit.text, "\xe3\x81\x82\xe3\x81\x84",
                sizeof event.edit.text);  // HIRAGANA A and I
    event.edit.start = 1;
    SDL_PushEvent(&event);
    const std::vector<WindowMessage> messages = TakeAll();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].kind, WindowMessageKind::Close);
    EXPECT_EQ(messages[1].kind, WindowMessageKind::ImeStart);  // the first text starts it
    EXPECT_EQ(messages[2].kind, WindowMessageKind::ImeComposition);
    EXPECT_EQ(platform::ImeCompositionText(), "\x82\xa0\x82\xa2");
    EXPECT_EQ(platform::ImeCompositionCursor(), 1);
}

// Fifty motion events in a row collapse into one MouseMove at the last position, x = 49 and y = 2
// × 49 = 98. The wheel event breaks the run, so the motion after it is a message of its own,
// giving three messages in queue order.
TEST_F(WindowTranslation, ARunOfMouseMovesIsOneMessage) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    for (int i = 0; i < 50; ++i) {
        event.motion.x = i;
        event.motion.y = 2 * i;
        SDL_PushEvent(&event);
    }
    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 1;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 7;
    SDL_PushEvent(&event);
    const std::vector<WindowMessage> messages = TakeAll();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].kind, WindowMessageKind::MouseMove);
    EXPECT_EQ(messages[0].a, 49);  // the last position of the run
    EXPECT_EQ(messages[0].b, 98);
    EXPECT_EQ(messages[1].kind, WindowMessageKind::MouseWheel);
    EXPECT_EQ(messages[2].kind, WindowMessageKind::MouseMove);
    EXPECT_EQ(messages[2].a, 7);
}

// Each scancode goes straight to NoteKeyEvent, with no window involved. The whole 256-entry table
// is scanned and exactly one entry must be held, at the expected code. A scancode mapped to two
// codes, or a key left held from an earlier pair, fails the count.
TEST(KeyTable, KeysLandOnTheLibrarysKeyCodes) {
    struct Pair {
        SDL_Scancode scancode;
        int code;
    };
    const Pair pairs[] = {
        // Letters, digits, arrows.
        {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_B, 0x30},
        {SDL_SCANCODE_C, 0x2E},
        {SDL_SCANCODE_D, 0x20},
        {SDL_SCANCODE_E, 0x12},
        {SDL_SCANCODE_F, 0x21},
        {SDL_SCANCODE_G, 0x22},
        {SDL_SCANCODE_H, 0x23},
        {SDL_SCANCODE_I, 0x17},
        {SDL_SCANCODE_J, 0x24},
        {SDL_SCANCODE_K, 0x25},
        {SDL_SCANCODE_L, 0x26},
        {SDL_SCANCODE_M, 0x32},
        {SDL_SCANCODE_N, 0x31},
        {SDL_SCANCODE_O, 0x18},
        {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_R, 0x13},
        {SDL_SCANCODE_S, 0x1F},
        {SDL_SCANCODE_T, 0x14},
        {SDL_SCANCODE_U, 0x16},
        {SDL_SCANCODE_V, 0x2F},
        {SDL_SCANCODE_W, 0x11},
        {SDL_SCANCODE_X, 0x2D},
        {SDL_SCANCODE_Y, 0x15},
        {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_5, 0x06},
        {SDL_SCANCODE_9, 0x0A},
        {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_DOWN, 0xD0},
        // Punctuation that sits where its meaning is on either layout.
        {SDL_SCANCODE_LEFTBRACKET, 0x1A},
        {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
        {SDL_SCANCODE_COMMA, 0x33},
        {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_PERIOD, 0x34},
        {SDL_SCANCODE_SLASH, 0x35},
        // Editing, keypad, modifiers, navigation, locks, function keys.
        {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_BACKSPACE, 0x0E},
        {SDL_SCANCODE_TAB, 0x0F},
        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_1, 0x4F},
        {SDL_SCANCODE_KP_2, 0x50},
        {SDL_SCANCODE_KP_3, 0x51},
        {SDL_SCANCODE_KP_4, 0x4B},
        {SDL_SCANCODE_KP_5, 0x4C},
        {SDL_SCANCODE_KP_6, 0x4D},
        {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_9, 0x49},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37},
        {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_KP_MINUS, 0x4A},
        {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_PAGEUP, 0xC9},
        {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_END, 0xCF},
        {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_INSERT, 0xD2},
        {SDL_SCANCODE_SCROLLLOCK, 0x46},
        {SDL_SCANCODE_CAPSLOCK, 0x3A},
        {SDL_SCANCODE_PAUSE, 0xC5},
        {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},
    };
    for (const Pair& pair : pairs) {
        platform::NoteKeyEvent(pair.scancode, true);
        std::uint8_t table[256];
        platform::ReadKeyTable(table);
        int held = 0;
        for (int code = 0; code < 256; ++code) {
            if (table[code] & 0x80) ++held;
        }
        EXPECT_EQ(table[pair.code], 0x80) << SDL_GetScancodeName(pair.scancode);
        EXPECT_EQ(held, 1) << SDL_GetScancodeName(pair.scancode);
        // The release keeps every later pair's count at one.
        platform::NoteKeyEvent(pair.scancode, false);
    }
}

// The desktop must report a positive width and a depth in whole bytes.
TEST(WindowLayer, DesktopDepthIsEightTimesBytesPerPixel) {
    const platform::DesktopInfo desktop = platform::QueryDesktop();
    EXPECT_GT(desktop.width, 0);
    EXPECT_EQ(desktop.bitsPerPixel % 8, 0);
    EXPECT_EQ(desktop.bitsPerPixel, 32);  // the offscreen desktop is 32-bit
}

// Every index from 0 to count - 1 must succeed. count and -1 are out of range and must return
// false.
TEST(WindowLayer, DisplayModeListIsReadByIndexAndEndsCleanly) {
    const int count = platform::CountDisplayModes();
    ASSERT_GT(count, 0);
    for (int index = 0; index < count; ++index) {
        platform::DisplayMode mode;
        ASSERT_TRUE(platform::QueryDisplayMode(index, &mode)) << index;
        // The offscreen driver lists one empty mode; a real display lists real ones.
        EXPECT_GE(mode.width, 0);
        EXPECT_GE(mode.height, 0);
        EXPECT_EQ(mode.bitsPerPixel % 8, 0);
    }
    // The mode is preset with 1, 2, 3 and 4, so the checks below prove that a failed query leaves
    // it unwritten.
    platform::DisplayMode untouched{1, 2, 3, 4};
    EXPECT_FALSE(platform::QueryDisplayMode(count, &untouched));
    EXPECT_FALSE(platform::QueryDisplayMode(-1, &untouched));
    EXPECT_EQ(untouched.width, 1);
    EXPECT_EQ(untouched.refreshRate, 4);
}

}  // namespace

namespace {

// Reduces messages to their kinds so that a whole sequence can be compared in one expectation.
std::vector<WindowMessageKind> Kinds(const std::vector<WindowMessage>& messages) {
    std::vector<WindowMessageKind> kinds;
    for (const WindowMessage& m : messages) kinds.push_back(m.kind);
    return kinds;
}

using K = WindowMessageKind;

// The first composition brings ImeStart and then ImeComposition. A later one brings only
// ImeComposition, replacing the text and cursor: two kana become four Shift-JIS bytes, with cursor
// 2.
TEST_F(WindowTranslation, InputMethodEventsBecomeCompositionMessages) {
    platform::InjectComposition("\xe3\x81\x8b", 1);  // KA
    EXPECT_EQ(Kinds(TakeAll()), (std::vector<K>{K::ImeStart, K::ImeComposition}));
    platform::InjectComposition("\xe3\x81\x8b\xe3\x81\xaa", 2);  // KA NA
    EXPECT_EQ(Kinds(TakeAll()), (std::vector<K>{K::ImeComposition}));
    EXPECT_EQ(platform::ImeCompositionText(), "\x82\xa9\x82\xc8");
    EXPECT_EQ(platform::ImeCompositionCursor(), 2);
    // Text typed while composing is the result, and ends the composition.
    platform::InjectTextInput("\xe4\xbb\xae");  // a kanji
    // The result is stored in Shift-JIS, two bytes for the one kanji, and the composition text is
    // emptied once it ends.
    EXPECT_EQ(Kinds(TakeAll()), (std::vector<K>{K::ImeResult, K::ImeEnd}));
    EXPECT_EQ(platform::ImeResultText(), "\x89\xbc");
    EXPECT_EQ(platform::ImeCompositionText(), "");
    // Afterwards text is typed characters again.
    platform::InjectTextInput("a");
    const std::vector<WindowMessage> typed = TakeAll();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].kind, K::Char);
    EXPECT_EQ(typed[0].a, 'a');
}

// Starts a composition and drains it, so the empty one that follows has something to end.
TEST_F(WindowTranslation, AnEmptyCompositionEndsItAndALongOneArrivesWhole) {
    platform::InjectComposition("\xe3\x81\x8b", 1);
    TakeAll();
    platform::InjectComposition("", 0);
    EXPECT_EQ(Kinds(TakeAll()), (std::vector<K>{K::ImeEnd}));
    // A second empty composition gives nothing, so ImeEnd comes only once per composition.
    platform::InjectComposition("", 0);  // nothing was composing
    EXPECT_TRUE(TakeAll().empty());

    std::string longText;
    std::string expected;
    // Sixteen three-byte kana make 48 UTF-8 bytes, and each becomes the two Shift-JIS bytes 0x82
    // 0xA9, so the whole expected text is 32 bytes.
    for (int i = 0; i < 16; ++i) {
        longText += "\xe3\x81\x8b";  // 48 bytes in all
        expected += "\x82\xa9";
    }
    // The earlier composition has ended, so this one must begin again with ImeStart and its text
    // must arrive whole.
    platform::InjectComposition(longText, 16);
    EXPECT_EQ(Kinds(TakeAll()), (std::vector<K>{K::ImeStart, K::ImeComposition}));
    EXPECT_EQ(platform::ImeCompositionText(), expected);
}

}  // namespace
}  // namespace window_translation_test
