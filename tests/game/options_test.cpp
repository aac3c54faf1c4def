// Options and key configuration over the stand-in: the cursor, the toggles, the volume steps
// with their held repeat and volumes, the bars, the save on leaving; the bindings' swap, the
// digits shown and key.inf written only on EXIT.
#include "game/scenes/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/scene_handlers.h"
#include "tests/game/game_fixture.h"

namespace {
namespace options_test {

using gametest::GameTest;
using standin::CallsNamed;
using standin::CallsOf;

const std::string kSelect = "PlaySoundHandle(100,1,1)";
const std::string kEnter = "PlaySoundHandle(101,1,1)";
const std::string kCancel = "PlaySoundHandle(102,1,1)";
// The colour handles are replaced by these small distinct numbers in SetUp, so each recorded
// PaintBox shows its colour as its next-to-last argument: 2 is the black shadow, 1 the white
// track, 3 the green lit bar and 4 the cyan dimmed bar.
constexpr unsigned kWhite = 1, kBlack = 2, kGreen = 3, kCyan = 4;

using Press = gametest::MenuPress;

// The last `count` calls: what the scene draws after the menu background.
std::vector<std::string> Tail(const std::vector<std::string>& calls, std::size_t count) {
    // If fewer than `count` calls were recorded, every call is returned rather than failing. This
    // keeps a mismatch in the drawn calls readable instead of crashing.
    return calls.size() < count ? calls
                                : std::vector<std::string>(calls.end() - count, calls.end());
}

// The volume of a step: 1 for step 1, else v x v x 255 / 400 in whole numbers.
int Volume(int v) {
    // For example, step 20 gives 20 x 20 x 255 / 400 = 255 and step 19 gives 92055 / 400 = 230
    // after truncation. Step 1 would truncate to 0, so it is forced to 1.
    return v == 1 ? 1 : v * v * 255 / 400;
}

// Each test starts in the options scene at frame 10 with cursor 0. Sound handles, font frames and
// glyph sheets get known numbers so that recorded calls can be compared as plain strings.
class OptionsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The scenes write Data/config.sav and Data/key.inf, so the Data directory must exist
        // before any pass that saves.
        std::filesystem::create_directory("Data");
        FrameLoop.SceneId = SceneOptions;
        FrameLoop.SceneFrame = 10;
        Options.OptionsCursor = 0;
        // Sound effect id n gets handle 100 + n. As a result, select, enter and cancel are heard
        // as handles 100, 101 and 102, and the music plays on handle 90.
        for (int id = 0; id < kSoundEffectCount; ++id) Assets.SoundEffectHandles[id] = 100 + id;
        Assets.BgmHandle = 90;
        for (int f = 0; f < 16; ++f) Assets.AssetGraphs[AssetFont12][f] = 500 + f;
        for (int g = 0; g < kGlyphSheetLargeCount; ++g) TextHandles.GlyphSheetLarge[g] = 700 + g;
        // The colour handles are globals shared with other tests. Their real values are kept here
        // and put back in TearDown.
        saved_ = {TextHandles.ColorWhite, TextHandles.ColorBlack, TextHandles.ColorGreen,
                  TextHandles.ColorCyan};
        TextHandles.ColorWhite = kWhite;
        TextHandles.ColorBlack = kBlack;
        TextHandles.ColorGreen = kGreen;
        TextHandles.ColorCyan = kCyan;
    }
    void TearDown() override {
        TextHandles.ColorWhite = saved_[0];
        TextHandles.ColorBlack = saved_[1];
        TextHandles.ColorGreen = saved_[2];
        TextHandles.ColorCyan = saved_[3];
        // The glyph sheet handles written in SetUp are global as well. They are zeroed here so no
        // test after this one sees the 700-based numbers.
        for (int& g : TextHandles.GlyphSheetLarge) g = 0;
        GameTest::TearDown();
    }
    // One pass of the scene: the hold counters, the handler, then SceneFrame + 1. Returns the
    // sounds played.
    std::vector<std::string> Frame(void (*handler)(), const Press& p = {}) {
        // Recorded calls are cleared first, so the returned sounds and any later CallsOf query
        // cover only this one pass.
        standin::Reset();
        gametest::SetMenuHolds(p);
        handler();
        FrameLoop.SceneFrame += 1;
        return CallsOf("PlaySoundHandle");
    }
    std::vector<std::string> OptionsPass(const Press& p = {}) { return Frame(OptionsFrame, p); }
    std::vector<std::string> Keys(const Press& p = {}) { return Frame(KeyConfigFrame, p); }
    std::vector<unsigned> saved_;
};

// The menu has six items, 0 to 5, and wraps at both ends. Cancel never leaves the scene: it only
// moves the cursor to item 5, and from item 5 it stays put, still playing the cancel sound. None
// of these passes saves.
TEST_F(OptionsTest, CursorWrapsAndCancelMovesToTheBackItem) {
    struct Case {
        int from;
        Press press;
        int to;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {5, {.down = 1}, 0, {kSelect}},   {0, {.up = 1}, 5, {kSelect}},
        {2, {.down = 1}, 3, {kSelect}},   {3, {.up = 1}, 2, {kSelect}},
        {2, {.down = 2}, 2, {}},  // held, not fresh
        {1, {.cancel = 1}, 5, {kCancel}}, {5, {.cancel = 1}, 5, {kCancel}},
    };
    for (const Case& c : cases) {
        Options.OptionsCursor = c.from;
        EXPECT_EQ(OptionsPass(c.press), c.sounds) << c.from;
        EXPECT_EQ(Options.OptionsCursor, c.to) << c.from;
        EXPECT_EQ(FrameLoop.SceneId, SceneOptions) << c.from;
    }
    EXPECT_FALSE(std::filesystem::exists("Data/config.sav"));
}

// Cancel only moves the cursor to the back item. The following fresh decide leaves for the title,
// puts the cursor back to 0 and writes the record set above as 16 bytes.
TEST_F(OptionsTest, BackItemLeavesAndWritesTheConfigBytes) {
    SettingsAndProgress.ConfigData = ConfigRecord{1, 19, 3, 0};
    Options.OptionsCursor = 1;
    OptionsPass({.cancel = 1});
    EXPECT_FALSE(std::filesystem::exists("Data/config.sav"));
    EXPECT_EQ(OptionsPass({.decide = 1}), std::vector<std::string>{kEnter});
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(Options.OptionsCursor, 0);
    EXPECT_EQ(FrameLoop.SceneFrame, 12);        // never touched: 10, then two passes
    EXPECT_EQ(CallsOf("PutGraph").size(), 0u);  // no longer the options: nothing drawn
    const std::string want("\x01\0\0\0\x13\0\0\0\x03\0\0\0\0\0\0\0", 16);
    EXPECT_EQ(qvtest::ReadFileBytes("Data/config.sav"), want);
}

// Item 3 hands over to the key configuration scene with the cursor reset to 0. It does not write
// config.sav. A decide counter of 2 is a held button and does nothing.
TEST_F(OptionsTest, KeyConfigItemHandsOverWithoutSaving) {
    Options.OptionsCursor = 3;
    EXPECT_EQ(OptionsPass({.decide = 2}), std::vector<std::string>{});  // held, not fresh
    EXPECT_EQ(OptionsPass({.decide = 1}), std::vector<std::string>{kEnter});
    EXPECT_EQ(FrameLoop.SceneId, SceneKeyConfig);
    EXPECT_EQ(Options.OptionsCursor, 0);
    EXPECT_FALSE(std::filesystem::exists("Data/config.sav"));
}

// Items 0 and 4 flip between 0 and 1 on any fresh left or right press. Pressing both sides at once
// still flips only once, from 0 to 1. A held counter of 5 neither flips nor plays a sound. On item
// 1 the right press goes to the volume, so the shared switch value stays at 0 while a sound still
// plays.
TEST_F(OptionsTest, SwitchesToggleOnAFreshPressOfEitherSide) {
    struct Case {
        int item;
        Press press;
        int before, after;
        bool sound;
    };
    const Case cases[] = {
        {0, {.right = 1}, 0, 1, true},
        {0, {.left = 1}, 1, 0, true},
        {0, {.left = 1, .right = 1}, 0, 1, true},
        {0, {.right = 5}, 0, 0, false},
        {4, {.right = 1}, 1, 0, true},
        {4, {.left = 1}, 0, 1, true},
        {1, {.right = 1}, 0, 0, true},  // the volume item takes it, not the switch
    };
    for (const Case& c : cases) {
        Options.OptionsCursor = c.item;
        // Both switches are given the same starting value, so each case can read whichever one its
        // item controls.
        SettingsAndProgress.ConfigData.smoothDrawing = SettingsAndProgress.ConfigData.eventsOn =
            c.before;
        const auto sounds = OptionsPass(c.press);
        const int value = c.item == 4 ? SettingsAndProgress.ConfigData.eventsOn
                                      : SettingsAndProgress.ConfigData.smoothDrawing;
        EXPECT_EQ(value, c.after) << c.item;
        EXPECT_EQ(sounds.size(), c.sound ? 1u : 0u) << c.item;
    }
}

// The step counter starts at 0 and stops at 20, so 120 frames of holding end on 20. Each step also
// sets the music handle, 90, to that step's volume.
TEST_F(OptionsTest, HoldingRightStepsOnThePressThenEveryThirdFrameAfter32UpTo20) {
    Options.OptionsCursor = 1;
    FrameLoop.SceneFrame = 100;  // the frame of the press; counter c falls on frame 99 + c
    std::vector<int> stepsAt;
    for (int held = 1; held <= 120; ++held) {
        const int before = SettingsAndProgress.ConfigData.bgmVolume;
        // Each pass advances SceneFrame by one, so the hold counter `held` and the frame move
        // together from 100.
        OptionsPass({.right = held});
        if (SettingsAndProgress.ConfigData.bgmVolume != before) {
            stepsAt.push_back(held);
            const std::vector<std::string> volume = {
                "SetSoundHandleVolume(" +
                std::to_string(Volume(SettingsAndProgress.ConfigData.bgmVolume)) + ",90)"};
            EXPECT_EQ(CallsOf("SetSoundHandleVolume"), volume) << held;
        }
    }
    // The press, then (99 + c) divisible by 3 past 32: c = 33, 36, ..., 87 for steps 2 to 20.
    std::vector<int> want = {1};
    // Counters 33 to 87 in steps of 3 give 19 repeats. 99 + 33 = 132 and 99 + 87 = 186 are both
    // multiples of 3, and with the first press they make 20 steps.
    for (int c = 33; c <= 87; c += 3) want.push_back(c);
    EXPECT_EQ(stepsAt, want);
    EXPECT_EQ(SettingsAndProgress.ConfigData.bgmVolume, 20);
}

TEST_F(OptionsTest, VolumeStepsGiveTheirVolumes) {
    struct Case {
        int item;
        Press press;
        int before, after, volume;
    };
    // 19 x 19 x 255 / 400 = 230.1; 2 x 2 x 255 / 400 = 2.55; step 1 is 1, not 0.
    const Case cases[] = {
        {1, {.right = 1}, 0, 1, 1},
        {1, {.left = 1}, 2, 1, 1},
        {1, {.right = 1}, 18, 19, 230},
        {1, {.right = 1}, 19, 20, 255},
        {1, {.left = 1}, 1, 0, 0},
        {1, {.right = 1}, 1, 2, 2},
        {1, {.left = 1}, 0, 0, 0},
        {1, {.right = 1}, 20, 20, 255},
        // Steps from config.sav outside 0 to 20 are first held into it.
        {1, {.left = 1}, 300, 19, 230},
        {1, {.right = 1}, -7, 1, 1},
    };
    // Each case expects exactly one select sound and one volume call on the music handle. This
    // holds even at the limits, where the step does not move: 20 stays 20 and 0 stays 0.
    for (const Case& c : cases) {
        Options.OptionsCursor = c.item;
        SettingsAndProgress.ConfigData.bgmVolume = c.before;
        // The select sound plays even when the step is clamped and does not change.
        EXPECT_EQ(OptionsPass(c.press), std::vector<std::string>{kSelect}) << c.before;
        EXPECT_EQ(SettingsAndProgress.ConfigData.bgmVolume, c.after) << c.before;
        EXPECT_EQ(c.volume, Volume(c.after));
        EXPECT_EQ(
            CallsOf("SetSoundHandleVolume"),
            std::vector<std::string>{"SetSoundHandleVolume(" + std::to_string(c.volume) + ",90)"})
            << c.before;
    }
}

// The effect volume goes to all three menu sound handles, 100 to 102, before the select is played.
// This means the select already sounds at the new level. The music step is left untouched.
TEST_F(OptionsTest, EffectVolumeIsSetOnTheThreeMenuSoundsBeforeTheSelect) {
    Options.OptionsCursor = 2;
    SettingsAndProgress.ConfigData.seVolume = 18;
    OptionsPass({.right = 1});
    EXPECT_EQ(SettingsAndProgress.ConfigData.seVolume, 19);
    EXPECT_EQ(
        CallsNamed({"SetSoundHandleVolume", "PlaySoundHandle"}),
        (std::vector<std::string>{"SetSoundHandleVolume(230,100)", "SetSoundHandleVolume(230,101)",
                                  "SetSoundHandleVolume(230,102)", kSelect}));
    EXPECT_EQ(SettingsAndProgress.ConfigData.bgmVolume, 0);
}

// With the cursor on item 1, only that label is drawn plain and every other label is dimmed. For
// each switch, the frame that matches its value is plain and the other is dimmed: smooth drawing 1
// lights frame 7, and events 0 lights frame 9. The bar is 7 pixels per step on a 140-wide track
// starting at x 330.
TEST_F(OptionsTest, LabelsAndBarsAreLitByCursorAndValue) {
    SettingsAndProgress.ConfigData = ConfigRecord{1, 3, 20, 0};
    Options.OptionsCursor = 1;
    OptionsPass();
    const std::string dim = "ChangeBlendMode(1,96)", plain = "ChangeBlendMode(0,255)";
    auto put = [](int frame, int x, int y) {
        return "PutGraph(" + std::to_string(x) + "," + std::to_string(y) + "," +
               std::to_string(500 + frame) + ",1)";
    };
    const std::vector<std::string> want = {
        dim, put(0, 160, 120), dim, put(6, 360, 120), plain, put(7, 440, 120), plain,
        put(1, 160, 170), dim, put(2, 160, 220), dim, put(3, 160, 270), dim, put(8, 360, 270), dim,
        put(4, 160, 320), plain, put(9, 360, 320), dim, put(10, 440, 320), dim, put(5, 320, 370),
        // Music under the cursor: shadow 2 right and below, white track, green bar of 3 x 7.
        plain, "PaintBox(332,171,472,173,2,1)", "PaintBox(332,167,353,177,2,1)",
        "PaintBox(330,169,470,171,1,1)", "PaintBox(330,165,351,175,3,1)",
        // Effects: the bar alone, dimmed, 20 x 7 = 140 wide.
        dim, "PaintBox(330,215,470,225,4,1)", plain};
    // Only the tail is compared, since the menu background drawn first is not part of this check.
    EXPECT_EQ(Tail(CallsNamed({"ChangeBlendMode", "PutGraph", "PaintBox"}), want.size()), want);
}

// Five rows, 0 to 4, wrap at both ends. Cancel does nothing here, with no sound and no scene
// change; only the EXIT row leaves.
TEST_F(OptionsTest, KeyConfigCursorWrapsAndHasNoCancel) {
    FrameLoop.SceneId = SceneKeyConfig;
    Options.OptionsCursor = 4;
    EXPECT_EQ(Keys({.down = 1}), std::vector<std::string>{kSelect});
    EXPECT_EQ(Options.OptionsCursor, 0);
    EXPECT_EQ(Keys({.up = 1}), std::vector<std::string>{kSelect});
    EXPECT_EQ(Options.OptionsCursor, 4);
    EXPECT_EQ(Keys({.cancel = 1}), std::vector<std::string>{});
    EXPECT_EQ(Options.OptionsCursor, 4);
    EXPECT_EQ(FrameLoop.SceneId, SceneKeyConfig);
}

// Each held pad bit is bound to the cursor row. The row that held that bit before takes the row's
// old bit. Binding index 4 is never written, and the EXIT row ignores pad bits.
TEST_F(OptionsTest, HeldPadButtonsBindToTheCursorRowSwappingWithTheirOldRow) {
    struct Case {
        const char* what;
        int row;
        int padBits;
        std::vector<std::uint32_t> after;
    };
    const Case cases[] = {
        {"button 2 on row 0 swaps with row 2", 0, 0x40, {0x40, 0x20, 0x10, 0x80, 0x100}},
        {"its own button", 1, 0x20, {0x10, 0x20, 0x40, 0x80, 0x100}},
        {"an unbound button", 3, 0x800, {0x10, 0x20, 0x40, 0x800, 0x100}},
        {"two held: the later stays bound", 0, 0x40 | 0x80, {0x80, 0x20, 0x10, 0x40, 0x100}},
        {"the fifth binding is never changed", 0, 0x100, {0x100, 0x20, 0x40, 0x80, 0x100}},
        {"directions and pad button 8 bind nothing", 0, 0x100F, {0x10, 0x20, 0x40, 0x80, 0x100}},
        {"EXIT binds nothing", 4, 0x40, {0x10, 0x20, 0x40, 0x80, 0x100}},
    };
    FrameLoop.SceneId = SceneKeyConfig;
    for (const Case& c : cases) {
        const std::uint32_t start[5] = {0x10, 0x20, 0x40, 0x80, 0x100};
        std::copy(start, start + 5, SettingsAndProgress.KeyBindings);
        Options.OptionsCursor = c.row;
        standin::S().padWord = c.padBits;
        // KeyConfigFrame is called directly here, without the Frame helper that sets the menu
        // holds. This hold counter is therefore cleared by hand for every case.
        Input.HoldButton[0][0] = 0;
        KeyConfigFrame();
        EXPECT_EQ(std::vector<std::uint32_t>(SettingsAndProgress.KeyBindings,
                                             SettingsAndProgress.KeyBindings + 5),
                  c.after)
            << c.what;
        // The pad is read once per pass, with the same argument whatever the cursor row.
        EXPECT_EQ(CallsOf("QueryPadInput"), std::vector<std::string>{"QueryPadInput(4097)"});
        // Calls are cleared after each case because this loop bypasses Frame, and the next case
        // expects a single QueryPadInput.
        standin::Reset();
    }
}

// A fresh decide on rows 0 to 3 stays in the scene and writes nothing. On EXIT, only a fresh
// decide leaves. It plays the cancel sound, returns to the options scene with the cursor on item
// 3, and writes the five bindings as 20 bytes.
TEST_F(OptionsTest, KeyInfIsWrittenOnlyOnExit) {
    FrameLoop.SceneId = SceneKeyConfig;
    const std::uint32_t bindings[5] = {0x40, 0x1000, 0x10, 0x20, 0x100};
    std::copy(bindings, bindings + 5, SettingsAndProgress.KeyBindings);
    for (int row = 0; row < 4; ++row) {
        Options.OptionsCursor = row;
        Keys({.decide = 1});
        EXPECT_EQ(FrameLoop.SceneId, SceneKeyConfig) << row;
    }
    EXPECT_FALSE(std::filesystem::exists("Data/key.inf"));
    Options.OptionsCursor = 4;
    EXPECT_EQ(Keys({.decide = 2}), std::vector<std::string>{});
    EXPECT_EQ(Keys({.decide = 1}), std::vector<std::string>{kCancel});
    EXPECT_EQ(FrameLoop.SceneId, SceneOptions);
    EXPECT_EQ(Options.OptionsCursor, 3);
    const std::string want("\x40\0\0\0\0\x10\0\0\x10\0\0\0\x20\0\0\0\0\x01\0\0", 20);
    EXPECT_EQ(qvtest::ReadFileBytes("Data/key.inf"), want);
}

// Each row is drawn at y 160 + 40 x row. Letters advance 14 pixels from x 240 and use glyph 26 +
// (letter - 'A'). The bound digit sits at x 375. Row 2 holds a value with no digit, so it shows
// its word only. EXIT is drawn at y 340, starting at x 285.
TEST_F(OptionsTest, KeyRowsShowTheirWordsAndTheBoundDigit) {
    FrameLoop.SceneId = SceneKeyConfig;
    // 0x10 is 1, 0x1000 is 9, 0x200 is 6; 0x3 is no pad button and shows no digit.
    const std::uint32_t bindings[5] = {0x10, 0x1000, 0x3, 0x200, 0x100};
    std::copy(bindings, bindings + 5, SettingsAndProgress.KeyBindings);
    Options.OptionsCursor = 1;
    Keys();
    const auto glyph = [](int x, int y, int code) {
        return "PutGraph(" + std::to_string(x) + "," + std::to_string(y) + "," +
               std::to_string(700 + code) + ",1)";
    };
    const auto letter = [&](int x, int y, char c) { return glyph(x, y, 26 + (c - 'A')); };
    const std::string dim = "ChangeBlendMode(1,96)", plain = "ChangeBlendMode(0,255)";
    // The first call draws font frame 3 (handle 503) rotated, at x 240, y 120, before any row.
    // Only the cursor row, JUMP, is preceded by the plain blend mode.
    const std::vector<std::string> want = {"PutGraphRotated(240,120,1,0,503,1,0)",
                                           dim,
                                           letter(240, 160, 'A'),
                                           letter(254, 160, 'T'),
                                           letter(268, 160, 'T'),
                                           letter(282, 160, 'A'),
                                           letter(296, 160, 'C'),
                                           letter(310, 160, 'K'),
                                           glyph(375, 160, 1),
                                           plain,
                                           letter(240, 200, 'J'),
                                           letter(254, 200, 'U'),
                                           letter(268, 200, 'M'),
                                           letter(282, 200, 'P'),
                                           glyph(375, 200, 9),
                                           dim,
                                           letter(240, 240, 'O'),
                                           letter(254, 240, 'R'),
                                           letter(268, 240, 'D'),
                                           letter(282, 240, 'E'),
                                           letter(296, 240, 'R'),
                                           dim,
                                           letter(240, 280, 'T'),
                                           letter(254, 280, 'E'),
                                           letter(268, 280, 'X'),
                                           letter(282, 280, 'T'),
                                           glyph(375, 280, 6),
                                           dim,
                                           letter(285, 340, 'E'),
                                           letter(299, 340, 'X'),
                                           letter(313, 340, 'I'),
                                           letter(327, 340, 'T'),
                                           plain};
    EXPECT_EQ(Tail(CallsNamed({"ChangeBlendMode", "PutGraph", "PutGraphRotated"}), want.size()),
              want);
}

}  // namespace options_test
}  // namespace
