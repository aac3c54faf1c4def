// The extras room over the stand-in: purchases and their bytes, the switches, the lock marks,
// every page's cursor, the article reader, the music room's handles, the wallpaper export and
// view, and the header.
#include "game/scenes/extras_room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/scene_handlers.h"
#include "game/stage/heroine.h"
#include "tests/game/game_fixture.h"

namespace extras_room_test {
namespace {

using gametest::GameTest;
using standin::CallsNamed;
using standin::CallsOf;
using Press = gametest::MenuPress;

// Sound effect id n is handle 100 + n (see SetUp), so these are effects 0, 1, 2 and 16.
const std::string kSelect = "PlaySoundHandle(100,1,1)";
const std::string kEnter = "PlaySoundHandle(101,1,1)";
const std::string kCancel = "PlaySoundHandle(102,1,1)";
const std::string kMiso = "PlaySoundHandle(116,1,1)";
constexpr int kFont20 = 600;            // frame f of font20 is handle 600 + f
constexpr int kViewGraph = 0x08100000;  // the stand-in's first ReadGraphFile handle

class ExtrasRoomTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The save is written to Data/data.sav, so the directory must exist before any purchase or
        // exit.
        std::filesystem::create_directory("Data");
        FrameLoop.SceneId = SceneExtrasRoom;
        FrameLoop.SceneFrame = 10;
        ExtrasRoom.ExtrasCursor = ExtrasRoom.ExtrasSubCursor = ExtrasRoom.ExtrasDialogState =
            ExtrasRoom.ExtrasViewTimer = 0;
        ExtrasRoom.WallpaperViewGraph = -1;
        SpecialTune.SpecialMusicHandle = -1;
        // Fixed handles let each expected call be spelled out as a literal string.
        for (int id = 0; id < kSoundEffectCount; ++id) Assets.SoundEffectHandles[id] = 100 + id;
        Assets.BgmHandle = 90;
        for (int f = 0; f < 17; ++f) Assets.AssetGraphs[AssetFont20][f] = kFont20 + f;
        SettingsAndProgress.ConfigData.eventsOn = 1;
        SettingsAndProgress.ConfigData.bgmVolume = 19;  // volume 230
        // The handler's font is set to 77, which the achievement text calls show. TearDown puts
        // the previous font back.
        savedFont_ = TextHandles.MainFont;
        TextHandles.MainFont = 77;
    }
    void TearDown() override {
        TextHandles.MainFont = savedFont_;
        // The article reader test starts an event, so the event record is cleared to keep it out
        // of later tests.
        StageState.Events.EventState = EventStateRecord{};
        GameTest::TearDown();
    }
    // One pass: the hold counters, the handler, then SceneFrame + 1; the sounds played.
    std::vector<std::string> Frame(const Press& p = {}) {
        // Calls recorded by earlier frames are dropped, so each Frame's sounds and draws are its
        // own.
        standin::Reset();
        gametest::SetMenuHolds(p);
        ExtrasRoomFrame();
        // SceneFrame is advanced because a held direction repeats only on some frame counts (see
        // PageCursors).
        FrameLoop.SceneFrame += 1;
        return CallsOf("PlaySoundHandle");
    }
    int savedFont_ = -1;
    static std::string SavedBytes() { return qvtest::ReadFileBytes("Data/data.sav"); }
};

using Sounds = std::vector<std::string>;

// Items 2 to 6 own save bytes 34 to 38. Items 2 and 3 are set to 1 when bought, and items 4 to 6
// to 2.
TEST_F(ExtrasRoomTest, LockedItemsAreBoughtForOnePointAndSavedEachTime) {
    struct Case {
        int item;
        int offset;  // of the item's byte in data.sav
        int bought;  // the value a purchase sets
    };
    const Case cases[] = {{2, 34, 1}, {3, 35, 1}, {4, 36, 2}, {5, 37, 2}, {6, 38, 2}};
    for (const Case& c : cases) {
        SettingsAndProgress.ProgressData = ProgressRecord{};
        // With 3 points, one purchase leaves 2, which the save's bytes 20 to 23 hold as the
        // little-endian value 02 00 00 00.
        SettingsAndProgress.ProgressData.points = 3;
        // The save is removed first, so its presence shows that the purchase itself wrote it and
        // that moving within the dialog did not.
        std::filesystem::remove("Data/data.sav");
        ExtrasRoom.ExtrasCursor = c.item;
        EXPECT_EQ(Frame({.decide = 1}), Sounds{kEnter}) << c.item;
        EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 2) << c.item;  // opens on no
        EXPECT_EQ(Frame({.down = 1}), Sounds{}) << c.item;  // the cursor stays while it is open
        EXPECT_EQ(ExtrasRoom.ExtrasCursor, c.item);
        EXPECT_EQ(Frame({.right = 1}), Sounds{kSelect}) << c.item;
        EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 1) << c.item;
        EXPECT_FALSE(std::filesystem::exists("Data/data.sav"));
        // Deciding on "yes" plays the enter sound and then effect 16, closes the dialog and writes
        // the 248-byte save.
        EXPECT_EQ(Frame({.decide = 1}), (Sounds{kEnter, kMiso})) << c.item;
        EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 0) << c.item;
        const std::string bytes = SavedBytes();
        ASSERT_EQ(bytes.size(), 248u);
        EXPECT_EQ(bytes.substr(20, 4), std::string("\x02\0\0\0", 4)) << c.item;
        // ProgressData is reset in each case, so only the bought item's byte is nonzero.
        for (int offset = 34; offset <= 38; ++offset) {
            EXPECT_EQ(bytes[offset], offset == c.offset ? c.bought : 0) << c.item << " " << offset;
        }
    }
}

TEST_F(ExtrasRoomTest, WithNoPointsThePurchaseIsRefusedSilently) {
    ExtrasRoom.ExtrasCursor = 4;
    ExtrasRoom.ExtrasDialogState = 1;
    // With no points, deciding on "yes" plays nothing, keeps the dialog open and writes no save.
    EXPECT_EQ(Frame({.decide = 1}), Sounds{});
    EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 1);
    EXPECT_EQ(SettingsAndProgress.ProgressData.baseBonusSwitch, 0);
    EXPECT_EQ(SettingsAndProgress.ProgressData.points, 0u);
    EXPECT_FALSE(std::filesystem::exists("Data/data.sav"));
    // No closes it; cancel closes it too, without leaving the room.
    EXPECT_EQ(Frame({.left = 1}), Sounds{kSelect});
    EXPECT_EQ(Frame({.decide = 1}), Sounds{kCancel});
    EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 0);
    // The dialog is reopened straight on "yes" to show that cancel also closes it, while the scene
    // stays the extras room.
    ExtrasRoom.ExtrasDialogState = 1;
    EXPECT_EQ(Frame({.cancel = 1}), Sounds{kCancel});
    EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 0);
    EXPECT_EQ(FrameLoop.SceneId, SceneExtrasRoom);
}

TEST_F(ExtrasRoomTest, BoughtSwitchesToggleBetweenOneAndTwo) {
    struct Case {
        Press press;
        int before, after;
    };
    // Right and left both flip a bought switch between 1 and 2. A hold count of 3 is not a fresh
    // press, so it changes nothing and plays nothing.
    const Case cases[] = {
        {{.right = 1}, 2, 1},
        {{.left = 1}, 1, 2},
        {{.right = 1}, 1, 2},
        {{.right = 3}, 2, 2},  // held, not fresh
    };
    for (const Case& c : cases) {
        ExtrasRoom.ExtrasCursor = 5;
        SettingsAndProgress.ProgressData.fastPlaySwitch = static_cast<std::uint8_t>(c.before);
        EXPECT_EQ(Frame(c.press), c.before == c.after ? Sounds{} : Sounds{kSelect});
        EXPECT_EQ(SettingsAndProgress.ProgressData.fastPlaySwitch, c.after);
        EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 0);
    }
}

TEST_F(ExtrasRoomTest, TheRoomsSheetsAreTheirRowsOfTheAssetTable) {
    EXPECT_STREQ(kAssetTable[AssetBack2].name, "back2");
    EXPECT_STREQ(kAssetTable[AssetFont20].name, "font20");
    EXPECT_STREQ(kAssetTable[AssetFont21].name, "font21");
    EXPECT_STREQ(kAssetTable[AssetWallList].name, "w_list");
    EXPECT_STREQ(kAssetTable[AssetWallList2].name, "w_list2");
}

// Values 0, 1 and 2 cover the three states an item can show: 0 draws lock mark frame 10, 1 lights
// mark 11, and 2 lights mark 12. Only the cursor's item and the lit mark are drawn plain;
// everything else is dimmed to 64.
TEST_F(ExtrasRoomTest, MenuShowsLockMarksAndSwitchStates) {
    SettingsAndProgress.ProgressData.extraEntry1 = 0;
    SettingsAndProgress.ProgressData.extraEntry2 = 1;
    SettingsAndProgress.ProgressData.baseBonusSwitch = 0;
    SettingsAndProgress.ProgressData.fastPlaySwitch = 1;
    SettingsAndProgress.ProgressData.newsSwitch = 2;
    ExtrasRoom.ExtrasCursor = 2;
    Frame();
    const std::string dim = "ChangeBlendMode(1,64)", plain = "ChangeBlendMode(0,255)";
    const auto label = [](int frame, int y) {
        return "PutGraphRotated(140," + std::to_string(y) + ",1,0," +
               std::to_string(kFont20 + frame) + ",1,0)";
    };
    const auto mark = [](int frame, int x, int y) {
        return "PutGraph(" + std::to_string(x) + "," + std::to_string(y) + "," +
               std::to_string(kFont20 + frame) + ",1)";
    };
    const std::vector<std::string> want = {
        dim,   label(2, 110),      dim, label(3, 145), plain, label(4, 180),
        dim,   mark(10, 320, 180), dim, label(5, 215), dim,   label(6, 250),
        dim,   mark(10, 320, 250), dim, label(7, 285), plain, mark(11, 320, 285),
        dim,   mark(12, 370, 285), dim, label(8, 320), dim,   mark(11, 320, 320),
        plain, mark(12, 370, 320), dim, label(9, 370), plain};
    // Calls with any of these three names, in the order they were made.
    const auto calls = CallsNamed({"ChangeBlendMode", "PutGraph", "PutGraphRotated"});
    // After the two background halves, before the header.
    ASSERT_GE(calls.size(), want.size() + 2);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.begin() + 2 + want.size()), want);
}

TEST_F(ExtrasRoomTest, MenuCursorWrapsRepeatsAndLeaves) {
    struct Case {
        int from;
        Press press;
        int frame;
        int to;
    };
    // 7 wraps down to 0 and 0 up to 7. A hold of 33 moves on frame 12 but not on frame 13, and a
    // hold of 32 does not move even on frame 12. So a repeat needs more than 32 held frames and a
    // frame divisible by 4.
    const Case cases[] = {
        {7, {.down = 1}, 10, 0},  {0, {.up = 1}, 10, 7},    {3, {.down = 33}, 12, 4},
        {3, {.down = 33}, 13, 3}, {3, {.down = 32}, 12, 3}, {3, {.up = 40}, 16, 2},
    };
    for (const Case& c : cases) {
        ExtrasRoom.ExtrasCursor = c.from;
        FrameLoop.SceneFrame = c.frame;
        const Sounds sounds = Frame(c.press);
        EXPECT_EQ(ExtrasRoom.ExtrasCursor, c.to) << c.from << " " << c.frame;
        EXPECT_EQ(sounds, c.to == c.from ? Sounds{} : Sounds{kSelect}) << c.from;
    }
    // Cancel from any item returns to the title, resets the cursor to 0 and writes the save.
    ExtrasRoom.ExtrasCursor = 4;
    EXPECT_EQ(Frame({.cancel = 1}), Sounds{kCancel});
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(ExtrasRoom.ExtrasCursor, 0);
    EXPECT_EQ(SavedBytes().size(), 248u);
    std::filesystem::remove("Data/data.sav");
    FrameLoop.SceneId = SceneExtrasRoom;
    // Deciding on item 7 leaves the same way, but with the enter sound.
    ExtrasRoom.ExtrasCursor = 7;
    EXPECT_EQ(Frame({.decide = 1}), Sounds{kEnter});
    EXPECT_EQ(FrameLoop.SceneId, SceneTitle);
    EXPECT_EQ(ExtrasRoom.ExtrasCursor, 0);
    EXPECT_EQ(SavedBytes().size(), 248u);
}

// Opens a page from its menu item, then walks its cursor.
TEST_F(ExtrasRoomTest, PageCursors) {
    struct Case {
        const char* what;
        int page;
        int from;
        Press press;
        int to;
    };
    // Achievements are two columns of ten: up and down wrap within a column, and left and right
    // jump by 10. The gallery is two rows of five: up and down move by 5, and left and right wrap
    // within a row. Articles wrap from 0 to 199 and move by 20 sideways, so 185 + 20 wraps to 5.
    // Tunes wrap over 0 to 14.
    const Case cases[] = {
        {"achievement down from 9", 10, 9, {.down = 1}, 0},
        {"achievement down from 19", 10, 19, {.down = 1}, 10},
        {"achievement up from 10", 10, 10, {.up = 1}, 19},
        {"achievement left from 3", 10, 3, {.left = 1}, 13},
        {"achievement right from 3", 10, 3, {.right = 1}, 13},
        {"achievement right from 13", 10, 13, {.right = 1}, 3},
        {"gallery down from 2", 11, 2, {.down = 1}, 7},
        {"gallery up from 7", 11, 7, {.up = 1}, 2},
        {"gallery right from 4", 11, 4, {.right = 1}, 0},
        {"gallery left from 5", 11, 5, {.left = 1}, 9},
        {"gallery right held from 9", 11, 9, {.right = 36}, 5},
        {"article right from 185", 12, 185, {.right = 1}, 5},
        {"article left from 5", 12, 5, {.left = 1}, 185},
        {"article left from 25", 12, 25, {.left = 1}, 5},
        {"article up from 0", 12, 0, {.up = 1}, 199},
        {"article down from 199", 12, 199, {.down = 1}, 0},
        {"tune up from 0", 13, 0, {.up = 1}, 14},
        {"tune down from 14", 13, 14, {.down = 1}, 0},
    };
    for (const Case& c : cases) {
        ExtrasRoom.ExtrasCursor = c.page;
        ExtrasRoom.ExtrasSubCursor = c.from;
        ExtrasRoom.ExtrasDialogState = 0;
        FrameLoop.SceneFrame = 12;  // divisible by 4: a held direction repeats
        EXPECT_EQ(Frame(c.press), Sounds{kSelect}) << c.what;
        EXPECT_EQ(ExtrasRoom.ExtrasSubCursor, c.to) << c.what;
        EXPECT_EQ(ExtrasRoom.ExtrasCursor, c.page) << c.what;
    }
}

TEST_F(ExtrasRoomTest, PagesOpenFromTheMenuAndCloseToTheirItem) {
    SettingsAndProgress.ProgressData.extraEntry1 = SettingsAndProgress.ProgressData.extraEntry2 = 1;
    struct Case {
        int item;
        int page;
        int backTo;
    };
    // Opening a page always resets the sub-cursor to 0. Leaving the article page returns to item
    // 0, not to item 2.
    const Case cases[] = {{0, 10, 0}, {1, 11, 1}, {2, 12, 0}};
    for (const Case& c : cases) {
        ExtrasRoom.ExtrasCursor = c.item;
        ExtrasRoom.ExtrasSubCursor = 7;
        EXPECT_EQ(Frame({.decide = 1}), Sounds{kEnter}) << c.item;
        EXPECT_EQ(ExtrasRoom.ExtrasCursor, c.page);
        EXPECT_EQ(ExtrasRoom.ExtrasSubCursor, 0);
        EXPECT_EQ(Frame({.cancel = 1}), Sounds{kCancel}) << c.item;
        EXPECT_EQ(ExtrasRoom.ExtrasCursor, c.backTo) << c.item;
    }
    // The music room stops the title music on the way in.
    ExtrasRoom.ExtrasCursor = 3;
    EXPECT_EQ(Frame({.decide = 1}), Sounds{kEnter});
    EXPECT_EQ(CallsOf("StopSoundHandle"), std::vector<std::string>{"StopSoundHandle(90)"});
    EXPECT_EQ(ExtrasRoom.ExtrasCursor, 13);
}

TEST_F(ExtrasRoomTest, AchievementListHidesUnheldNamesAndLateConditions) {
    SettingsAndProgress.ProgressData.achievements[0] = 1;
    SettingsAndProgress.ProgressData.achievements[12] = 1;
    struct Case {
        int chosen;
        bool held7;
        std::string name, condition;
    };
    const std::string hidden = "---- 未顕現のキセキ ----";
    // Entries 0 and 12 are held, so only their names show. Entry 3's condition shows while it is
    // unheld, but entry 9's stays hidden until entry 7 is held.
    const Case cases[] = {
        {0, false, "翠雲原の祓い手", "翠雲原を最後の周回まで清め終える"},
        {3, false, hidden, "雲上の庭を最後の周回まで清め終える"},
        {12, false, "無傷の巫女", "魑魅に一度も傷つけられずにステージを清め終える"},
        {9, false, hidden, hidden},
        {9, true, hidden, "ナギの儀式のしくじりに巻き込まれて倒れる"},
    };
    for (const Case& c : cases) {
        SettingsAndProgress.ProgressData.achievements[7] = c.held7;
        ExtrasRoom.ExtrasCursor = 10;
        ExtrasRoom.ExtrasSubCursor = c.chosen;
        Frame();
        // The chosen entry is drawn as its name in pink brackets at (37,390), then its condition
        // in white at (75,410), both in font 77.
        EXPECT_EQ(CallsOf("PrintFormattedTextWithFont"),
                  (std::vector<std::string>{
                      "PrintFormattedTextWithFont(37,390," + std::to_string(TextHandles.ColorPink) +
                          ",77,\"「" + c.name + "」\")",
                      "PrintFormattedTextWithFont(75,410," +
                          std::to_string(TextHandles.ColorWhite) + ",77,\"" + c.condition + "\")"}))
            << c.chosen;
        // The list: entry 12 in the second column, sixth row; 5 is unrevealed.
        const auto list = CallsOf("PrintFormattedText");
        // All twenty entries are printed each frame; held ones show their name and the rest show
        // the placeholder.
        ASSERT_EQ(list.size(), 20u);
        EXPECT_EQ(list[12], "PrintFormattedText(349,166," + std::to_string(TextHandles.ColorWhite) +
                                ",\"無傷の巫女\")");
        EXPECT_EQ(list[5], "PrintFormattedText(49,238," + std::to_string(TextHandles.ColorWhite) +
                               ",\"" + hidden + "\")");
    }
}

TEST_F(ExtrasRoomTest, ArticleReaderStartsOnlyReadArticlesAndCounts) {
    ExtrasRoom.ExtrasCursor = 12;
    ExtrasRoom.ExtrasSubCursor = 41;
    // An unread article cannot be opened: there is no sound, no event, and the count is unchanged.
    EXPECT_EQ(Frame({.decide = 1}), Sounds{});
    EXPECT_EQ(StageState.Events.EventState.active, 0);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesReadCount, 0u);
    SettingsAndProgress.ProgressData.articlesRead[41] = 1;
    SettingsAndProgress.ProgressData.articlesReadCount = 7;
    // Once the article is marked read, decide starts event kind 4 for index 41 and raises
    // articlesReadCount from 7 to 8.
    EXPECT_EQ(Frame({.decide = 1}), Sounds{kEnter});
    EXPECT_EQ(StageState.Events.EventState.active, 1);
    EXPECT_EQ(StageState.Events.EventState.kind, 4);
    EXPECT_EQ(StageState.Events.EventState.index, 41);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesReadCount, 8u);
    // While it runs the list takes no input.
    Frame({.down = 1, .cancel = 1});
    EXPECT_EQ(ExtrasRoom.ExtrasSubCursor, 41);
    EXPECT_EQ(ExtrasRoom.ExtrasCursor, 12);
}

TEST_F(ExtrasRoomTest, ArticleListShowsThePageOfTheCursor) {
    SettingsAndProgress.ProgressData.articlesRead[43] = 1;
    SettingsAndProgress.ProgressData.articlesRead[150] = 1;
    ExtrasRoom.ExtrasCursor = 12;
    ExtrasRoom.ExtrasSubCursor = 45;
    Frame();
    // The list shows 20 rows from the start of the cursor's block of twenty. Cursor 45 falls in 40
    // to 59, numbered from one as No.041 to No.060, with rows 16 pixels apart (96 + 3 × 16 = 144
    // for row 3). Index 43 is read, so row 3 shows its title; 150 lies off this page.
    const auto rows = CallsOf("PrintFormattedText");
    ASSERT_GE(rows.size(), 20u);
    const std::string white = std::to_string(TextHandles.ColorWhite);
    EXPECT_EQ(rows[0], "PrintFormattedText(49,96," + white + ",\"No.041 ---- 未購読記事 ----\")");
    EXPECT_EQ(rows[19], "PrintFormattedText(49,400," + white + ",\"No.060 ---- 未購読記事 ----\")");
    EXPECT_EQ(rows[3].rfind("PrintFormattedText(49,144," + white + ",\"No.044 ", 0), 0u) << rows[3];
    EXPECT_EQ(rows[3].find("未購読"), std::string::npos) << rows[3];
}

TEST_F(ExtrasRoomTest, MusicRoomLoadsTheChosenTuneAndKeepsOneLiveHandle) {
    // The music handles not yet deleted, from the calls of the last pass.
    std::set<std::string> live = {"90"};
    // Drops each handle passed to DeleteSoundHandle (the text between "(" and the closing ")"),
    // then adds the handles still held in BgmHandle and SpecialMusicHandle. `live` starts with 90,
    // the title music.
    const auto track = [&] {
        for (const std::string& call : standin::S().calls) {
            const auto open = call.find('(');
            const std::string name = call.substr(0, open);
            if (name == "DeleteSoundHandle") {
                live.erase(call.substr(open + 1, call.size() - open - 2));
            }
        }
        if (Assets.BgmHandle != -1) live.insert(std::to_string(Assets.BgmHandle));
        if (SpecialTune.SpecialMusicHandle != -1)
            live.insert(std::to_string(SpecialTune.SpecialMusicHandle));
    };
    ExtrasRoom.ExtrasCursor = 13;
    ExtrasRoom.ExtrasSubCursor = 3;
    Frame({.decide = 1});
    track();
    // Tune 3 loads a two-part pair named 03a and 03b. Its volume is set to 230 before it plays.
    EXPECT_EQ(CallsOf("LoadTwoPartSoundHandle"),
              std::vector<std::string>{
                  "LoadTwoPartSoundHandle(\"Resource\\BGM\\03a.bgm\",\"Resource\\BGM\\03b.bgm\")"});
    const int first = Assets.BgmHandle;
    EXPECT_EQ(CallsNamed({"SetSoundHandleVolume", "PlaySoundHandle"}),
              (std::vector<std::string>{"SetSoundHandleVolume(230," + std::to_string(first) + ")",
                                        "PlaySoundHandle(" + std::to_string(first) + ",1,1)"}));
    // Tune 13 loads a single file with LoadSoundHandle instead.
    ExtrasRoom.ExtrasSubCursor = 13;
    Frame({.decide = 1});
    EXPECT_EQ(CallsOf("LoadSoundHandle"),
              std::vector<std::string>{"LoadSoundHandle(\"Resource\\BGM\\13.bgm\",3,-1)"});
    track();
    // Ten more choices over both kinds: every loaded handle but the last is deleted again.
    for (int tune : {0, 12, 5, 14, 14, 2, 11, 13, 7, 1}) {
        ExtrasRoom.ExtrasSubCursor = tune;
        Frame({.decide = 1});
        track();
    }
    EXPECT_EQ(live, std::set<std::string>{std::to_string(Assets.BgmHandle)});
    EXPECT_EQ(SpecialTune.SpecialMusicHandle, -1);
    // Leaving brings the title music back.
    Frame({.cancel = 1});
    EXPECT_EQ(ExtrasRoom.ExtrasCursor, 0);
    EXPECT_EQ(CallsOf("LoadTwoPartSoundHandle"),
              std::vector<std::string>{
                  "LoadTwoPartSoundHandle(\"Resource\\BGM\\00a.bgm\",\"Resource\\BGM\\00b.bgm\")"});
    track();
    EXPECT_EQ(live, std::set<std::string>{std::to_string(Assets.BgmHandle)});
}

TEST_F(ExtrasRoomTest, BuyingAWallpaperExportsItsThreeSizesNumberedFromOne) {
    SettingsAndProgress.ProgressData.points = 2;
    ExtrasRoom.ExtrasCursor = 11;
    ExtrasRoom.ExtrasSubCursor = 3;
    // Buying a wallpaper runs through the same dialog as the menu items: it opens on "no", left
    // moves to "yes", and decide confirms.
    EXPECT_EQ(Frame({.decide = 1}), Sounds{kEnter});
    EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 2);
    Frame({.left = 1});
    EXPECT_EQ(Frame({.decide = 1}), (Sounds{kEnter, kMiso}));
    // A bought wallpaper leaves the dialog in state 3, sets wallpapers[3], spends a point and
    // writes save byte 24 + 3.
    EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 3);
    EXPECT_EQ(SettingsAndProgress.ProgressData.wallpapers[3], 1);
    EXPECT_EQ(SettingsAndProgress.ProgressData.points, 1u);
    EXPECT_EQ(SavedBytes()[24 + 3], 1);
    // File names count from one, so index 3 is w04. Each of the three sizes, largest first, is
    // read and saved as a PNG, then ResetSoftImages is called once.
    EXPECT_EQ(
        CallsNamed({"CreateSoftImageFromFile", "SaveSoftImagePng", "ResetSoftImages"}),
        (std::vector<std::string>{"CreateSoftImageFromFile(\"Resource\\Wall\\w04_1600_1200.dat\")",
                                  "SaveSoftImagePng(\"Wallpaper\\w04_1600_1200.png\",805306369,0)",
                                  "CreateSoftImageFromFile(\"Resource\\Wall\\w04_1280_960.dat\")",
                                  "SaveSoftImagePng(\"Wallpaper\\w04_1280_960.png\",805306370,0)",
                                  "CreateSoftImageFromFile(\"Resource\\Wall\\w04_1024_768.dat\")",
                                  "SaveSoftImagePng(\"Wallpaper\\w04_1024_768.png\",805306371,0)",
                                  "ResetSoftImages()"}));
    // With 0 points the next one is refused.
    SettingsAndProgress.ProgressData.points = 0;
    // With 0 points, the purchase of index 4 is refused: no sound, no flag and no export.
    ExtrasRoom.ExtrasDialogState = 0;
    ExtrasRoom.ExtrasSubCursor = 4;
    Frame({.decide = 1});
    Frame({.left = 1});
    EXPECT_EQ(Frame({.decide = 1}), Sounds{});
    EXPECT_EQ(SettingsAndProgress.ProgressData.wallpapers[4], 0);
    EXPECT_EQ(CallsOf("CreateSoftImageFromFile").size(), 0u);
}

TEST_F(ExtrasRoomTest, FailedExportIsLoggedAndThePurchaseStands) {
    // One source read and one PNG write are set to fail.
    standin::S().failingPaths = {"Resource\\Wall\\w10_1280_960.dat", "Wallpaper\\w10_1024_768.png"};
    SettingsAndProgress.ProgressData.points = 1;
    ExtrasRoom.ExtrasCursor = 11;
    ExtrasRoom.ExtrasSubCursor = 9;
    ExtrasRoom.ExtrasDialogState = 1;
    gametest::SetMenuHolds({.decide = 1});
    // The list is copied and set again because standin::Reset would otherwise drop it.
    const auto failing = standin::S().failingPaths;
    standin::Reset();
    standin::S().failingPaths = failing;
    ExtrasRoomFrame();
    EXPECT_EQ(SettingsAndProgress.ProgressData.wallpapers[9], 1);
    EXPECT_EQ(SettingsAndProgress.ProgressData.points, 0u);
    // The unreadable 1280 size is skipped, so only two PNG saves are made. Each failure is logged
    // with its path, and the point is still spent.
    EXPECT_EQ(CallsOf("SaveSoftImagePng").size(), 2u);
    EXPECT_EQ(
        CallsOf("WriteLog"),
        (std::vector<std::string>{
            "WriteLog(\"Resource\\Wall\\w10_1280_960.dat: the wallpaper could not be read\n\")",
            "WriteLog(\"Wallpaper\\w10_1024_768.png: the wallpaper could not be written\n\")"}));
}

// The view: decide sets the timer to 30; each later frame takes one; at 15 the picture is
// swapped; at 0 the view opens (or closes). Drawn: a white box at (30 - t) x 255 / 14 (at most
// 255) from 30 to 15; from 14 to 1 the new picture under a white box at t x 255 / 15.
TEST_F(ExtrasRoomTest, WallpaperViewCrossFadesThroughWhite) {
    SettingsAndProgress.ProgressData.wallpapers[6] = 1;
    ExtrasRoom.ExtrasCursor = 11;
    ExtrasRoom.ExtrasSubCursor = 6;
    const std::string white = std::to_string(TextHandles.ColorWhite);
    const auto box = [&](int alpha) {
        return std::vector<std::string>{"ChangeBlendMode(1," + std::to_string(alpha) + ")",
                                        "PaintBox(0,0,640,480," + white + ",1)",
                                        "ChangeBlendMode(0,255)"};
    };
    const std::string picture = "PutGraph(0,0," + std::to_string(kViewGraph) + ",0)";
    // The view's own draws: all after the header's last digit (the view draws no rotated
    // picture).
    const auto viewCalls = [] {
        const auto calls =
            CallsNamed({"ChangeBlendMode", "PaintBox", "PutGraph", "PutGraphRotated"});
        const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
            return c.rfind("PutGraphRotated(", 0) == 0;
        });
        return std::vector<std::string>(last.base(), calls.end());
    };
    EXPECT_EQ(Frame({.decide = 1}), Sounds{kEnter});
    EXPECT_EQ(ExtrasRoom.ExtrasViewTimer, 30);
    struct Step {
        int timer;
        std::vector<std::string> view;
    };
    auto with = [](std::string first, std::vector<std::string> rest) {
        rest.insert(rest.begin(), first);
        return rest;
    };
    // Each step runs plain frames until the timer is one above its value, then one frame with
    // moves pressed. At 15 the picture is read, and at 0 state 4 is left with the sub-cursor
    // unchanged.
    const std::vector<Step> opening = {
        {29, box(18)},                  // 1 x 255 / 14
        {16, box(255)},                 // 14 x 255 / 14
        {15, box(255)},                 // 15 x 255 / 14 = 273, held at 255
        {14, with(picture, box(238))},  // 14 x 255 / 15
        {1, with(picture, box(17))},
        {0, {picture}},
    };
    for (const Step& s : opening) {
        while (ExtrasRoom.ExtrasViewTimer > s.timer + 1) Frame();
        Frame({.down = 1, .right = 1});  // no moves while it fades
        EXPECT_EQ(ExtrasRoom.ExtrasViewTimer, s.timer);
        EXPECT_EQ(viewCalls(), s.view) << "opening " << s.timer;
        if (s.timer == 15) {
            EXPECT_EQ(CallsOf("ReadGraphFile"),
                      std::vector<std::string>{"ReadGraphFile(\"Resource\\w06.dat\",0)"});
        }
    }
    EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 4);
    EXPECT_EQ(ExtrasRoom.ExtrasSubCursor, 6);
    // On the cancel frame the timer is back at 30, so the box alpha is (30 − 30) × 255 / 14 = 0
    // over the still-shown picture.
    EXPECT_EQ(Frame({.cancel = 1}), Sounds{kCancel});
    EXPECT_EQ(viewCalls(), with(picture, box(0)));
    // Closing mirrors opening. At 17, 13 × 255 / 14 = 236 with the picture shown. At 15 the graph
    // is released and nothing is read. At 0 nothing is drawn, and the state and graph return to 0
    // and -1.
    const std::vector<Step> closing = {
        {17, with(picture, box(236))},  // 13 x 255 / 14
        {16, box(255)},
        {15, box(255)},
        {14, box(238)},
        {0, {}},
    };
    for (const Step& s : closing) {
        while (ExtrasRoom.ExtrasViewTimer > s.timer + 1) Frame();
        Frame();
        EXPECT_EQ(viewCalls(), s.view) << "closing " << s.timer;
        if (s.timer == 15) {
            EXPECT_EQ(
                CallsOf("ReleaseGraph"),
                std::vector<std::string>{"ReleaseGraph(" + std::to_string(kViewGraph) + ",0)"});
            EXPECT_EQ(CallsOf("ReadGraphFile").size(), 0u);
        }
    }
    EXPECT_EQ(ExtrasRoom.ExtrasDialogState, 0);
    EXPECT_EQ(ExtrasRoom.WallpaperViewGraph, -1);
}

TEST_F(ExtrasRoomTest, HeaderShowsPlayTimeAndPoints) {
    // Digits are glyphs 900 to 909, and glyph 72, drawn between hours, minutes and seconds, is
    // 972.
    for (int d = 0; d < 10; ++d) TextHandles.GlyphSheetLarge[d] = 900 + d;
    TextHandles.GlyphSheetLarge[72] = 972;
    const auto digit = [](int x, int y, int d) {
        return "PutGraphRotated(" + std::to_string(x) + "," + std::to_string(y) + ",0.75,0," +
               std::to_string(900 + d) + ",1,0)";
    };
    struct Case {
        std::uint32_t frames;
        int hours, minutes, seconds;
        std::uint32_t points;
    };
    // hours = frames / 216000, minutes = frames / 3600 mod 60, seconds = frames / 60 mod 60.
    const Case cases[] = {
        {1080000, 5, 0, 0, 0},              // 05:00:00
        {1080000 + 3723 * 60, 6, 2, 3, 7},  // 5 h + 1 h 2 min 3 s
        {216000 * 12 + 3599 * 60 + 59, 12, 59, 59, 42},
    };
    for (const Case& c : cases) {
        SettingsAndProgress.ProgressData.playTimeFrames = c.frames;
        SettingsAndProgress.ProgressData.points = c.points;
        Frame();
        // The header is drawn last, so the expected calls are the final ones of the frame.
        const auto calls = CallsOf("PutGraphRotated");
        // Two digits each, units at the point and tens 11 to the left (style 2).
        const auto two = [&](int x, int y, int value) {
            return std::vector<std::string>{digit(x, y, value % 10), digit(x - 11, y, value / 10)};
        };
        std::vector<std::string> want = {"PutGraphRotated(482,42,1,0," +
                                         std::to_string(kFont20 + 16) + ",1,0)"};
        for (const auto& part :
             {two(523, 41, c.hours),
              {digit(536, 40, 72)},
              two(559, 41, c.minutes),
              {digit(571, 40, 72)},
              two(595, 41, c.seconds),
              {"PutGraphRotated(575,66,1,0," + std::to_string(kFont20 + 15) + ",1,0)"},
              two(595, 65, static_cast<int>(c.points))}) {
            want.insert(want.end(), part.begin(), part.end());
        }
        ASSERT_GE(calls.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(calls.end() - want.size(), calls.end()), want)
            << c.frames;
    }
    // The glyph sheet is global, so its entries are cleared for the next test.
    for (int& g : TextHandles.GlyphSheetLarge) g = 0;
}

}  // namespace
}  // namespace extras_room_test
