// The window layer's translation of SDL events into the window procedure's messages.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/input.h"
#include "platform/window.h"

namespace {

using platform::WindowMessage;
using platform::WindowMessageKind;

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

    static std::vector<WindowMessage> TakeAll() {
        std::vector<WindowMessage> messages;
        WindowMessage message;
        while (platform::PollWindowMessage(&message)) messages.push_back(message);
        return messages;
    }

    static void PushKey(SDL_Keycode key, Uint16 mod, bool down = true) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
};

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
            ASSERT_EQ(messages.size(), 2u) << c.key;
            EXPECT_EQ(messages[1].kind, WindowMessageKind::Char);
            EXPECT_EQ(messages[1].a, c.character);
        } else {
            EXPECT_EQ(messages.size(), 1u) << c.key;
        }
        PushKey(c.key, c.mod, false);
        EXPECT_TRUE(TakeAll().empty());  // key-up has no handler
    }
}

TEST_F(WindowTranslation, AltEnterIsASystemCharacter) {
    PushKey(SDLK_RETURN, KMOD_LALT);
    const std::vector<WindowMessage> messages = TakeAll();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, WindowMessageKind::SysChar);
    EXPECT_EQ(messages[0].a, 13);
}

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
    TakeAll();
    std::uint8_t table[256];
    platform::ReadKeyTable(table);
    EXPECT_EQ(table[0xD3], 0x80);
    PushKey(SDLK_DELETE, KMOD_LALT, false);
    TakeAll();
}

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
        ASSERT_EQ(messages.size(), c.messages.size()) << int{c.event};
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].kind, c.messages[i].kind) << int{c.event};
            EXPECT_EQ(messages[i].a, c.messages[i].a) << int{c.event};
            EXPECT_EQ(messages[i].b, c.messages[i].b) << int{c.event};
            EXPECT_EQ(messages[i].c, c.messages[i].c) << int{c.event};
        }
    }
}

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
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, WindowMessageKind::Close);
    EXPECT_EQ(messages[1].kind, WindowMessageKind::ImeComposition);
    EXPECT_EQ(platform::ImeCompositionText(), "\x82\xa0\x82\xa2");
    EXPECT_EQ(platform::ImeCompositionCursor(), 1);
}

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

TEST(WindowLayer, DesktopDepthIsEightTimesBytesPerPixel) {
    const platform::DesktopInfo desktop = platform::QueryDesktop();
    EXPECT_GT(desktop.width, 0);
    EXPECT_EQ(desktop.bitsPerPixel % 8, 0);
    EXPECT_EQ(desktop.bitsPerPixel, 32);  // the offscreen desktop is 32-bit
}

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
    platform::DisplayMode untouched{1, 2, 3, 4};
    EXPECT_FALSE(platform::QueryDisplayMode(count, &untouched));
    EXPECT_FALSE(platform::QueryDisplayMode(-1, &untouched));
    EXPECT_EQ(untouched.width, 1);
    EXPECT_EQ(untouched.refreshRate, 4);
}

}  // namespace
