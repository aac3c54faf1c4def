// The map editor over the stand-in: a scripted mouse, buttons, wheel and keys drive its modes
// over a small fixture map; a few runs go through whole passes of the editor scene.
#include "game/stage/map_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/input_word.h"
#include "game/scene_handlers.h"
#include "game/stage/stage_start.h"
#include "tests/game/stage_fixture.h"

namespace map_editor_test {
namespace {

using gametest::StageTest;

constexpr int kSpace = 57;
constexpr int kV = 47;
constexpr int kL = 38;
constexpr int kShift = 42;
constexpr int kK = 37;
constexpr int kLeft = 1;
constexpr int kRight = 2;

// Graph handles the tests give the two sheets the editor draws from.
constexpr int kBlockBase = 0x4000;
constexpr int kEn01Base = 0x5000;

class MapEditorTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        MapEditor = MapEditorState{};
        FrameLoop.SceneId = SceneMapEditor;
        FrameLoop.StageIndex = 0;
        // The fixture map: 30 by 20 cells in use, a few tiles set.
        StageMap.SizeX = 30;
        StageMap.SizeY = 20;
        SetTile(3, 4, 7);
        SetTile(29, 19, 9);
        for (int v = 0; v < 256; ++v) Assets.AssetGraphs[40][v] = kBlockBase + v;
        for (int f = 0; f < 18; ++f) Assets.AssetGraphs[57][f] = kEn01Base + f;
        // Colours the logged calls show plainly.
        TextHandles.ColorWhite = 0;
        TextHandles.ColorBlack = 1;
        // The scene's first editor frame.
        FrameLoop.SceneFrame = kIntroFrames;
        MapEditorFrame();
        FrameLoop.SceneFrame += 1;
    }

    // One editor frame with the holds and mouse as they stand; the hold counters of the frame
    // go back to 0 afterwards, the mouse and held keys stay.
    static void Frame() {
        standin::S().calls.clear();
        MapEditorFrame();
        FrameLoop.SceneFrame += 1;
        FrameLoop.GlobalFrame += 1;
        Input.HoldDown[0] = Input.HoldLeft[0] = Input.HoldRight[0] = Input.HoldUp[0] = 0;
        for (auto& button : Input.HoldButton) button[0] = 0;
    }
    // A frame with the pointer at a screen point and no mouse button, so the cell follows it.
    static void PointAt(int x, int y) {
        standin::S().mouseX = x;
        standin::S().mouseY = y;
        standin::S().mouseButtons = 0;
        Frame();
    }
    static void PointAtCell(int column, int row) {
        PointAt(32 * column + 5 - static_cast<int>(StageState.StageCamera.CameraX),
                32 * row + 7 - static_cast<int>(StageState.StageCamera.CameraY));
    }
    // Presses and releases a mouse button over one frame each.
    static void Click(int button) {
        standin::S().mouseButtons = button;
        Frame();
        standin::S().mouseButtons = 0;
        Frame();
    }
    static void Tap(int* hold) {
        *hold = 1;
        Frame();
    }
    static void Decide() { Tap(&Input.HoldButton[0][0]); }
    static void Cancel() { Tap(&Input.HoldButton[1][0]); }
    static void Key(int code, bool held) {
        if (held) {
            standin::S().keysHeld.insert(code);
        } else {
            standin::S().keysHeld.erase(code);
        }
    }
    static void TapKey(int code) {
        Key(code, true);
        Frame();
        Key(code, false);
        Frame();
    }
    static void PlaceBaseRecord(int group, int index, int column, int row) {
        BaseRecord& r = StageMap.BaseRecords[0][group][index];
        r = BaseRecord{};
        r.used = 1;
        r.x = 32 * column;
        r.y = 32 * row;
        r.rangeX = 10 * (index + 1);
    }
    static std::vector<std::uint8_t> Encoded() {
        std::vector<std::uint8_t> bytes(kStageMapFileSize);
        EncodeStageMap(StageMap, bytes.data());
        return bytes;
    }
};

TEST_F(MapEditorTest, TheFirstFrameShowsTheCursorAndPutsThePointerOnTheHeroine) {
    standin::Reset();
    MapEditor.mode = EditorBaseEdit;
    MapEditor.field = 3;
    MapEditor.group = 5;
    MapEditor.record = 2;
    MapEditor.locked = 1;
    MapEditor.overview = 1;
    StagePools.HeroineRecord.x = 100.7f;
    StagePools.HeroineRecord.y = 200.2f;
    StageState.StageCamera.CameraX = 10.5f;
    StageState.StageCamera.CameraY = 20.9f;
    FrameLoop.SceneFrame = kIntroFrames;
    MapEditorFrame();
    EXPECT_EQ(standin::CallsOf("ChangeCursorVisible"),
              std::vector<std::string>{"ChangeCursorVisible(1)"});
    // (100.7 - 10.5, 200.2 - 20.9) truncated.
    EXPECT_EQ(standin::CallsOf("ChangeMousePosition"),
              std::vector<std::string>{"ChangeMousePosition(90,179)"});
    EXPECT_EQ(MapEditor.mode, EditorStagePick);
    EXPECT_EQ(MapEditor.field, 0);
    EXPECT_EQ(MapEditor.group, 0);
    EXPECT_EQ(MapEditor.record, 0);
    EXPECT_EQ(MapEditor.locked, 0);
    EXPECT_EQ(MapEditor.overview, 0);
    // The pointer now sits on her: cell (90 + 10, 179 + 20) / 32 = (3, 6), where she is put.
    EXPECT_EQ(MapEditor.cellX, 3);
    EXPECT_EQ(MapEditor.cellY, 6);
    EXPECT_EQ(StagePools.HeroineRecord.x, 96.0f);
    EXPECT_EQ(StagePools.HeroineRecord.y, 192.0f);
}

TEST_F(MapEditorTest, ModesChangeByButtonsWheelAndShiftAndLockHoldsTheButtons) {
    enum EditorInput { Decide, Cancel, Wheel, Shift };
    struct Case {
        int mode;
        EditorInput input;
        int unlocked;  // the mode after the input
        int locked;    // the same while locked
    };
    const Case cases[] = {
        {0, Decide, 1, 0}, {1, Decide, 2, 1}, {1, Cancel, 0, 1}, {2, Cancel, 1, 2},
        {2, Shift, 3, 3},  {2, Wheel, 4, 4},  {3, Cancel, 2, 3}, {3, Decide, 2, 3},
        {4, Wheel, 2, 2},  {4, Cancel, 1, 4}, {4, Shift, 5, 5},  {5, Cancel, 4, 5},
        {5, Decide, 4, 5}, {6, Cancel, 4, 6}, {0, Cancel, 0, 0}, {3, Shift, 3, 3},
        {6, Decide, 6, 6}, {1, Wheel, 1, 1},
    };
    for (const Case& c : cases) {
        for (int locked = 0; locked < 2; ++locked) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << c.mode << " input " << c.input << " locked " << locked);
            MapEditor.mode = static_cast<std::uint8_t>(c.mode);
            MapEditor.locked = static_cast<std::uint8_t>(locked);
            MapEditor.field = 0;
            if (c.input == Decide) Input.HoldButton[0][0] = 1;
            if (c.input == Cancel) Input.HoldButton[1][0] = 1;
            if (c.input == Wheel) standin::S().mouseWheel = 3;
            Key(kShift, c.input == Shift);
            Frame();
            Key(kShift, false);
            EXPECT_EQ(MapEditor.mode, locked ? c.locked : c.unlocked);
            EXPECT_EQ(standin::S().mouseWheel, 0);  // the wheel is read and cleared every frame
        }
    }
}

TEST_F(MapEditorTest, TheStagePickWrapsAndDecidingLoadsThatStage) {
    Tap(&Input.HoldLeft[0]);
    EXPECT_EQ(MapEditor.stagePick, 7);
    Tap(&Input.HoldRight[0]);
    EXPECT_EQ(MapEditor.stagePick, 0);
    Tap(&Input.HoldLeft[0]);
    Tap(&Input.HoldLeft[0]);
    Tap(&Input.HoldLeft[0]);
    ASSERT_EQ(MapEditor.stagePick, 5);
    // Stage 5's file: 40 by 25 with tile (1, 2) = 200.
    StageMapBlock fixture{};
    fixture.SizeX = 40;
    fixture.SizeY = 25;
    fixture.Tiles[1 + 120 * 2] = 200;
    std::vector<std::uint8_t> bytes(kStageMapFileSize);
    EncodeStageMap(fixture, bytes.data());
    std::filesystem::create_directory(scratch_->File("MapData"));
    qvtest::WriteFileBytes(scratch_->File("MapData/05.lhm"),
                           std::string(bytes.begin(), bytes.end()));
    Decide();
    EXPECT_EQ(MapEditor.mode, EditorMapSize);
    EXPECT_EQ(FrameLoop.StageIndex, 5);
    EXPECT_EQ(StageMap.SizeX, 40);
    EXPECT_EQ(StageMap.SizeY, 25);
    EXPECT_EQ(Tile(1, 2), 200);
    EXPECT_EQ(Tile(3, 4), 0);
}

TEST_F(MapEditorTest, MapSizesStepOnPressAndRepeatAndWrapBetween0And120) {
    struct Case {
        int field;
        int start;
        int* hold;
        int holdValue;
        int expected;
    };
    const Case cases[] = {
        {0, 0, &Input.HoldLeft[0], 1, 120},   {0, 120, &Input.HoldRight[0], 1, 0},
        {1, 0, &Input.HoldLeft[0], 1, 120},   {1, 120, &Input.HoldRight[0], 1, 0},
        {0, 30, &Input.HoldRight[0], 1, 31},  {0, 30, &Input.HoldLeft[0], 1, 29},
        {0, 30, &Input.HoldRight[0], 2, 30},  {0, 30, &Input.HoldRight[0], 16, 30},
        {0, 30, &Input.HoldRight[0], 17, 31}, {1, 20, &Input.HoldLeft[0], 40, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "field " << c.field << " start " << c.start << " hold " << c.holdValue);
        MapEditor.mode = EditorMapSize;
        MapEditor.field = c.field;
        StageMap.SizeX = StageMap.SizeY = c.start;
        *c.hold = c.holdValue;
        Frame();
        EXPECT_EQ(c.field == 0 ? StageMap.SizeX : StageMap.SizeY, c.expected);
        EXPECT_EQ(c.field == 0 ? StageMap.SizeY : StageMap.SizeX, c.start);
    }
    // Down and up move between the two sizes, wrapping.
    MapEditor.field = 0;
    Tap(&Input.HoldUp[0]);
    EXPECT_EQ(MapEditor.field, 1);
    Tap(&Input.HoldDown[0]);
    EXPECT_EQ(MapEditor.field, 0);
}

TEST_F(MapEditorTest, PaintingChangesOnlyCellsOfTheUsedAreaUnderTheWindow) {
    MapEditor.mode = EditorTilePaint;
    MapEditor.chip = 55;
    PointAtCell(2, 3);
    standin::S().mouseButtons = kLeft;
    Frame();
    EXPECT_EQ(Tile(2, 3), 55);
    // Held while moving on: the next cell is painted too.
    standin::S().mouseX += 32;
    Frame();
    Frame();
    EXPECT_EQ(Tile(3, 3), 55);

    // Outside the used area (the map is 30 by 20), left of and above the window: nothing.
    const std::vector<std::uint8_t> before = Encoded();
    struct Point {
        int x, y;
    };
    const Point outside[] = {{963, 100}, {100, 32 * 20 + 1}, {-5, 100},   {100, -5},
                             {-40, -40}, {-4000, 100},       {100, -9000}};
    for (const Point& p : outside) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        standin::S().mouseButtons = 0;
        PointAt(p.x, p.y);
        standin::S().mouseButtons = kLeft;
        Frame();
        Frame();
        EXPECT_EQ(Encoded(), before);
    }
    // A camera over the map's far corner: one cell past the used area is still refused.
    StageState.StageCamera.CameraX = 32 * 10;
    StageState.StageCamera.CameraY = 32 * 5;
    PointAt(639, 479);  // world (959, 639): cell (29, 19), the last in use
    standin::S().mouseButtons = kLeft;
    Frame();
    EXPECT_EQ(MapEditor.cellX, 29);
    EXPECT_EQ(MapEditor.cellY, 19);
    EXPECT_EQ(Tile(29, 19), 55);
    StageMap.SizeX = 29;
    SetTile(29, 19, 9);
    Frame();
    EXPECT_EQ(Tile(29, 19), 9);
}

TEST_F(MapEditorTest, TheRightButtonPicksTheCellsValueOnlyInsideTheUsedArea) {
    MapEditor.mode = EditorTilePaint;
    MapEditor.chip = 1;
    PointAtCell(3, 4);
    Click(kRight);
    EXPECT_EQ(MapEditor.chip, 7);
    SetTile(40, 4, 99);  // beyond SizeX 30
    PointAtCell(40, 4);
    Click(kRight);
    EXPECT_EQ(MapEditor.chip, 7);
    PointAt(-50, 130);
    Click(kRight);
    EXPECT_EQ(MapEditor.chip, 7);
    // Only a fresh press picks: a held right button does not pick again.
    PointAtCell(3, 4);
    standin::S().mouseButtons = kRight;
    Frame();
    SetTile(3, 4, 8);
    Frame();
    EXPECT_EQ(MapEditor.chip, 7);
}

TEST_F(MapEditorTest, ThePaletteCursorWrapsModulo256AndDecidingSetsTheChip) {
    struct Case {
        int start;
        int* hold;
        int expected;
    };
    const Case cases[] = {
        {0, &Input.HoldLeft[0], 255},  {255, &Input.HoldRight[0], 0}, {0, &Input.HoldUp[0], 240},
        {250, &Input.HoldDown[0], 10}, {17, &Input.HoldDown[0], 33},  {17, &Input.HoldUp[0], 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        MapEditor.mode = EditorTilePalette;
        MapEditor.field = c.start;
        Tap(c.hold);
        EXPECT_EQ(MapEditor.field, c.expected);
    }
    MapEditor.field = 123;
    Decide();
    EXPECT_EQ(MapEditor.mode, EditorTilePaint);
    EXPECT_EQ(MapEditor.chip, 123);
}

TEST_F(MapEditorTest, PlacingABaseAppendsARecordOrOpensTheOneOnTheCell) {
    MapEditor.mode = EditorBasePlace;
    MapEditor.group = 2;
    PointAtCell(3, 4);
    Click(kLeft);
    EXPECT_EQ(MapEditor.mode, EditorBaseEdit);
    EXPECT_EQ(MapEditor.record, 0);
    EXPECT_EQ(StageMap.BaseCount[0][2], 1);
    EXPECT_EQ(StageMap.GroupCount[0][0], 3);  // raised to group + 1
    const BaseRecord& first = StageMap.BaseRecords[0][2][0];
    EXPECT_EQ(first.used, 1);
    EXPECT_EQ(first.x, 96);
    EXPECT_EQ(first.y, 128);
    EXPECT_EQ(first.centreX, 112);
    EXPECT_EQ(first.centreY, -16);
    EXPECT_EQ(first.shape, 0);
    EXPECT_EQ(first.rangeX, 128);
    EXPECT_EQ(first.rangeY, 128);

    // The second record copies shape and ranges from the one before; a higher group count
    // stays.
    StageMap.BaseRecords[0][2][0].shape = 2;
    StageMap.BaseRecords[0][2][0].rangeX = 50;
    StageMap.BaseRecords[0][2][0].rangeY = 60;
    StageMap.GroupCount[0][0] = 6;
    MapEditor.mode = EditorBasePlace;
    PointAtCell(10, 12);
    Click(kLeft);
    EXPECT_EQ(MapEditor.record, 1);
    EXPECT_EQ(StageMap.BaseCount[0][2], 2);
    EXPECT_EQ(StageMap.GroupCount[0][0], 6);
    const BaseRecord& second = StageMap.BaseRecords[0][2][1];
    EXPECT_EQ(second.x, 320);
    EXPECT_EQ(second.y, 384);
    EXPECT_EQ(second.centreX, 336);
    EXPECT_EQ(second.centreY, 240);
    EXPECT_EQ(second.shape, 2);
    EXPECT_EQ(second.rangeX, 50);
    EXPECT_EQ(second.rangeY, 60);

    // Clicking the first record's cell opens it instead of adding a third.
    MapEditor.mode = EditorBasePlace;
    PointAtCell(3, 4);
    Click(kLeft);
    EXPECT_EQ(MapEditor.mode, EditorBaseEdit);
    EXPECT_EQ(MapEditor.record, 0);
    EXPECT_EQ(StageMap.BaseCount[0][2], 2);

    // Outside the used area nothing is placed.
    MapEditor.mode = EditorBasePlace;
    PointAtCell(31, 4);
    Click(kLeft);
    EXPECT_EQ(MapEditor.mode, EditorBasePlace);
    EXPECT_EQ(StageMap.BaseCount[0][2], 2);
}

TEST_F(MapEditorTest, TheNinthBaseOfAListIsRefused) {
    MapEditor.group = 1;
    for (int i = 0; i < 8; ++i) {
        MapEditor.mode = EditorBasePlace;
        PointAtCell(i, 2);
        Click(kLeft);
    }
    ASSERT_EQ(StageMap.BaseCount[0][1], 8);
    const std::vector<std::uint8_t> before = Encoded();
    MapEditor.mode = EditorBasePlace;
    PointAtCell(9, 2);
    Click(kLeft);
    EXPECT_EQ(MapEditor.mode, EditorBasePlace);
    EXPECT_EQ(Encoded(), before);
}

TEST_F(MapEditorTest, KClearEmptiesTheListAndLowersTheGroupCountNeverBelowZero) {
    struct Case {
        int records;
        int groupsBefore;
        int groupsAfter;
    };
    const Case cases[] = {{3, 4, 3}, {0, 2, 1}, {0, 0, 0}, {5, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, " << c.groupsBefore);
        MapEditor.mode = EditorBasePlace;
        MapEditor.group = 3;
        MapEditor.record = 2;
        for (int i = 0; i < 8; ++i) StageMap.BaseRecords[0][3][i] = BaseRecord{};
        for (int i = 0; i < c.records; ++i) PlaceBaseRecord(3, i, i, 1);
        StageMap.BaseCount[0][3] = static_cast<std::uint8_t>(c.records);
        StageMap.GroupCount[0][0] = static_cast<std::uint8_t>(c.groupsBefore);
        PlaceBaseRecord(4, 0, 1, 1);  // another group's list stays
        Key(kK, true);
        PointAt(-100, -100);  // K-clear needs no cell
        Click(kRight);
        Key(kK, false);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(StageMap.BaseRecords[0][3][i].used, 0);
        EXPECT_EQ(StageMap.BaseCount[0][3], 0);
        EXPECT_EQ(StageMap.GroupCount[0][0], c.groupsAfter);
        EXPECT_EQ(MapEditor.record, 0);
        EXPECT_EQ(StageMap.BaseRecords[0][4][0].used, 1);
    }
}

TEST_F(MapEditorTest, RemovalMovesTheLaterRecordsDownAndSelectsTheFoundGroup) {
    // Group 1: records at cells (1,1), (2,1), (3,1); the selected group is 0 with 3 records
    // elsewhere, so the search runs over indices 0 to 2.
    for (int i = 0; i < 3; ++i) {
        PlaceBaseRecord(1, i, i + 1, 1);
        PlaceBaseRecord(0, i, i + 10, 5);
    }
    StageMap.BaseCount[0][1] = 3;
    StageMap.BaseCount[0][0] = 3;
    StageMap.GroupCount[0][0] = 2;
    MapEditor.mode = EditorBasePlace;
    MapEditor.group = 0;
    PointAtCell(2, 1);
    Click(kRight);
    EXPECT_EQ(MapEditor.group, 1);
    EXPECT_EQ(StageMap.BaseCount[0][1], 2);
    EXPECT_EQ(StageMap.GroupCount[0][0], 2);
    const BaseRecord* list = StageMap.BaseRecords[0][1];
    EXPECT_EQ(list[0].x, 32);
    EXPECT_EQ(list[0].rangeX, 10);
    EXPECT_EQ(list[1].x, 96);  // the third record, all fields, one place down
    EXPECT_EQ(list[1].rangeX, 30);
    EXPECT_EQ(list[2].used, 0);  // the freed place is empty
    EXPECT_EQ(StageMap.BaseCount[0][0], 3);

    // The last record of a list goes: the lap's group count falls, and stays at 0 after.
    for (int i = 0; i < 8; ++i) StageMap.BaseRecords[0][6][i] = BaseRecord{};
    PlaceBaseRecord(6, 0, 15, 12);
    StageMap.BaseCount[0][6] = 1;
    StageMap.GroupCount[0][0] = 0;
    PointAtCell(15, 12);
    Click(kRight);
    EXPECT_EQ(MapEditor.group, 6);
    EXPECT_EQ(StageMap.BaseCount[0][6], 0);
    EXPECT_EQ(StageMap.BaseRecords[0][6][0].used, 0);
    EXPECT_EQ(StageMap.GroupCount[0][0], 0);
}

// Only a full list has a record behind its last place, so only there does moving the later
// records down leave a copy in the freed place unless it is emptied.
TEST_F(MapEditorTest, RemovalFromAFullListEmptiesTheFreedLastPlace) {
    for (const int removed : {0, 3, 6, 7}) {
        SCOPED_TRACE(testing::Message() << "removing place " << removed);
        // Group 2's eight places at cells (1, 3) to (8, 3), each with its own range.
        for (int i = 0; i < 8; ++i) PlaceBaseRecord(2, i, i + 1, 3);
        StageMap.BaseCount[0][2] = 8;
        StageMap.GroupCount[0][0] = 3;
        MapEditor.mode = EditorBasePlace;
        MapEditor.group = 2;
        PointAtCell(removed + 1, 3);
        Click(kRight);
        ASSERT_EQ(StageMap.BaseCount[0][2], 7);
        EXPECT_EQ(StageMap.GroupCount[0][0], 3);
        const BaseRecord* list = StageMap.BaseRecords[0][2];
        for (int i = 0; i < 7; ++i) {
            const int from = i < removed ? i : i + 1;
            EXPECT_EQ(list[i].used, 1) << "place " << i;
            EXPECT_EQ(list[i].x, 32 * (from + 1)) << "place " << i;
            EXPECT_EQ(list[i].rangeX, 10 * (from + 1)) << "place " << i;
        }
        EXPECT_EQ(list[7].used, 0);
        // The removed cell holds no place of the list any more: a left click there appends
        // a record into the freed place instead of opening a leftover one.
        Click(kLeft);
        EXPECT_EQ(MapEditor.mode, EditorBaseEdit);
        EXPECT_EQ(MapEditor.record, 7);
        EXPECT_EQ(StageMap.BaseCount[0][2], 8);
        EXPECT_EQ(list[7].x, 32 * (removed + 1));
        EXPECT_EQ(list[7].rangeX, list[6].rangeX);  // copied from the place before
    }
}

TEST_F(MapEditorTest, RemovalSearchesIndexByIndexBelowTheSelectedGroupsCount) {
    // The cell (5, 5) holds group 0's record 1 and group 3's record 0: index 0 comes first.
    PlaceBaseRecord(0, 0, 9, 9);
    PlaceBaseRecord(0, 1, 5, 5);
    PlaceBaseRecord(3, 0, 5, 5);
    StageMap.BaseCount[0][0] = 2;
    StageMap.BaseCount[0][3] = 1;
    StageMap.GroupCount[0][0] = 4;
    MapEditor.mode = EditorBasePlace;
    MapEditor.group = 0;
    PointAtCell(5, 5);
    Click(kRight);
    EXPECT_EQ(MapEditor.group, 3);
    EXPECT_EQ(StageMap.BaseCount[0][3], 0);
    EXPECT_EQ(StageMap.BaseCount[0][0], 2);
    EXPECT_EQ(StageMap.GroupCount[0][0], 3);

    // With an empty group selected the search never starts.
    MapEditor.group = 7;
    Click(kRight);
    EXPECT_EQ(StageMap.BaseCount[0][0], 2);
    EXPECT_EQ(MapEditor.group, 7);
}

TEST_F(MapEditorTest, TheGroupPickWrapsAndTurnsTheBaseTypes) {
    MapEditor.mode = EditorGroupPick;
    MapEditor.field = 0;
    Tap(&Input.HoldLeft[0]);
    EXPECT_EQ(MapEditor.field, 7);
    Tap(&Input.HoldRight[0]);
    EXPECT_EQ(MapEditor.field, 0);
    Tap(&Input.HoldRight[0]);
    StageMap.GroupBaseType[0][1] = 7;
    Tap(&Input.HoldDown[0]);
    EXPECT_EQ(StageMap.GroupBaseType[0][1], 0);
    Tap(&Input.HoldUp[0]);
    EXPECT_EQ(StageMap.GroupBaseType[0][1], 7);
    Tap(&Input.HoldUp[0]);
    EXPECT_EQ(StageMap.GroupBaseType[0][1], 6);
    Decide();
    EXPECT_EQ(MapEditor.mode, EditorBasePlace);
    EXPECT_EQ(MapEditor.group, 1);

    // A tile number left in the shared cursor by the palette is brought into the eight groups
    // before it indexes them: 200 is group 0 (200 mod 8).
    MapEditor.mode = EditorGroupPick;
    MapEditor.field = 200;
    StageMap.GroupBaseType[1][0] = 3;
    Tap(&Input.HoldDown[0]);
    EXPECT_EQ(MapEditor.field, 0);
    EXPECT_EQ(StageMap.GroupBaseType[0][0], 1);
    EXPECT_EQ(StageMap.GroupBaseType[1][0], 3);
}

TEST_F(MapEditorTest, TheRecordEditStepsEachFieldAsItsRuleSays) {
    PlaceBaseRecord(2, 1, 4, 4);
    BaseRecord& r = StageMap.BaseRecords[0][2][1];
    r.centreX = 100;
    r.centreY = 50;
    r.rangeX = 20;
    r.rangeY = 30;
    MapEditor.mode = EditorBaseEdit;
    MapEditor.group = 2;
    MapEditor.record = 1;
    MapEditor.field = 0;
    Tap(&Input.HoldUp[0]);
    EXPECT_EQ(MapEditor.field, 4);
    Tap(&Input.HoldDown[0]);
    EXPECT_EQ(MapEditor.field, 0);

    struct Case {
        int field;
        int* hold;
        int holdValue;
        std::int32_t BaseRecord::*member;
        int expected;
    };
    const Case cases[] = {
        {1, &Input.HoldRight[0], 1, &BaseRecord::centreX, 132},
        {1, &Input.HoldLeft[0], 1, &BaseRecord::centreX, 100},
        {1, &Input.HoldLeft[0], 20, &BaseRecord::centreX, 100},  // presses only
        {2, &Input.HoldLeft[0], 1, &BaseRecord::centreY, 18},
        {3, &Input.HoldRight[0], 1, &BaseRecord::rangeX, 21},
        {3, &Input.HoldRight[0], 17, &BaseRecord::rangeX, 22},  // repeating
        {3, &Input.HoldRight[0], 9, &BaseRecord::rangeX, 22},
        {4, &Input.HoldLeft[0], 30, &BaseRecord::rangeY, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " hold " << c.holdValue);
        MapEditor.field = c.field;
        *c.hold = c.holdValue;
        Frame();
        EXPECT_EQ(r.*c.member, c.expected);
    }
    MapEditor.field = 0;
    Tap(&Input.HoldLeft[0]);
    EXPECT_EQ(r.shape, 2);
    Tap(&Input.HoldRight[0]);
    EXPECT_EQ(r.shape, 0);
    Tap(&Input.HoldRight[0]);
    EXPECT_EQ(r.shape, 1);
}

TEST_F(MapEditorTest, SpaceLocksTheHeroineVTogglesTheOverviewLTurnsTheLap) {
    PointAtCell(6, 7);
    EXPECT_EQ(StagePools.HeroineRecord.x, 192.0f);
    EXPECT_EQ(StagePools.HeroineRecord.y, 224.0f);
    TapKey(kSpace);
    EXPECT_EQ(MapEditor.locked, 1);
    PointAtCell(9, 9);
    EXPECT_EQ(StagePools.HeroineRecord.x, 192.0f);  // stays while locked
    // Unlocking puts the pointer back on her screen position.
    StageState.StageCamera.CameraX = 10;
    StageState.StageCamera.CameraY = 4;
    Key(kSpace, true);
    Frame();
    EXPECT_EQ(MapEditor.locked, 0);
    EXPECT_EQ(standin::CallsOf("ChangeMousePosition"),
              std::vector<std::string>{"ChangeMousePosition(182,220)"});
    Frame();  // held: no second toggle
    EXPECT_EQ(MapEditor.locked, 0);
    Key(kSpace, false);

    Key(kV, true);
    Frame();
    Frame();
    EXPECT_EQ(MapEditor.overview, 1);
    Key(kV, false);
    Frame();
    TapKey(kV);
    EXPECT_EQ(MapEditor.overview, 0);

    Key(kL, true);
    Tap(&Input.HoldLeft[0]);
    EXPECT_EQ(StageState.Laps.LapIndex, 7);
    Tap(&Input.HoldRight[0]);
    EXPECT_EQ(StageState.Laps.LapIndex, 0);
    Tap(&Input.HoldRight[0]);
    EXPECT_EQ(StageState.Laps.LapIndex, 1);
    Input.HoldRight[0] = 2;
    Frame();
    EXPECT_EQ(StageState.Laps.LapIndex, 1);
    Key(kL, false);
    Tap(&Input.HoldRight[0]);
    EXPECT_EQ(StageState.Laps.LapIndex, 1);
}

TEST_F(MapEditorTest, ThePointerOutsideFlagCoversTheScreensOutermostPixels) {
    struct Case {
        int x, y;
        int outside;
    };
    const Case cases[] = {
        {0, 240, 1},   {1, 240, 0},   {639, 240, 1}, {638, 240, 0}, {320, 0, 1},
        {320, 1, 0},   {320, 479, 1}, {320, 478, 0}, {-20, 240, 1}, {700, 240, 1},
        {320, 600, 1}, {320, -3, 1},  {1, 1, 0},     {638, 478, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        PointAt(c.x, c.y);
        EXPECT_EQ(MapEditor.pointerOutside, c.outside);
    }
}

TEST_F(MapEditorTest, TheHeaderAndEachModesTextsAreDrawn) {
    MapEditor.group = 2;
    MapEditor.record = 1;
    StageMap.BaseCount[0][2] = 4;
    StageMap.GroupCount[0][0] = 3;
    StageState.Laps.LapIndex = 2;
    PointAt(70, 45);
    const std::vector<std::string> header = {
        "PrintFormattedText(1,1,0,\"X:070 Y:045\")",
        "PrintFormattedText(120,1,0,\"座標(002,001)\")",
        "PrintFormattedText(1,16,0,\"LAP:3\")",
        "PrintFormattedText(70,16,0,\"グループ:2\")",
        "PrintFormattedText(165,16,0,\"拠点番号:1/0\")",  // lap 2's list is empty
        "PrintFormattedText(265,16,0,\"拠点種類数:0\")",
        "PrintFormattedText(260,1,0,\"ステージを選択して下さい。\")",
        "PrintFormattedText(160,120,0,\"STAGE: 0\")",
        "PrintFormattedText(130,120,0,\"★\")",
    };
    Frame();
    EXPECT_EQ(standin::CallsOf("PrintFormattedText"), header);

    struct Case {
        int mode;
        int field;
        std::vector<std::string> texts;  // after the six header lines
    };
    StageState.Laps.LapIndex = 0;
    StageMap.SizeX = 31;
    PlaceBaseRecord(2, 1, 3, 3);
    StageMap.BaseRecords[0][2][1].shape = 1;
    StageMap.BaseRecords[0][2][1].centreX = -64;
    StageMap.BaseRecords[0][2][1].centreY = 7;
    StageMap.BaseRecords[0][2][1].rangeY = 99;
    const Case cases[] = {
        {1,
         1,
         {"PrintFormattedText(260,1,0,\"マップ座標上限を設定して下さい。\")",
          "PrintFormattedText(160,120,0,\"SizeX: 31\")",
          "PrintFormattedText(160,140,0,\"SizeY: 20\")", "PrintFormattedText(130,140,0,\"★\")"}},
        {2, 0, {"PrintFormattedText(260,1,0,\"マップを配置して下さい。\")"}},
        {3,
         37,
         {"PrintFormattedText(260,1,0,\"マップチップを選択して下さい。\")",
          "PrintFormattedText(160,30,0,\"ChipNum: 37\")"}},
        {4, 0, {"PrintFormattedText(260,1,0,\"拠点情報を配置して下さい。\")"}},
        {5,
         6,
         {"PrintFormattedText(260,1,0,\"拠点情報を選択して下さい。\")",
          "PrintFormattedText(160,110,0,\"ChipNum: 6\")"}},
        {6,
         2,
         {"PrintFormattedText(260,1,0,\"拠点情報を編集して下さい。\")",
          "PrintFormattedText(160,120,0,\"拠点番号：2 - 1\")",
          "PrintFormattedText(160,140,0,\"拠点種別：1\")",
          "PrintFormattedText(160,160,0,\"中心座標X：-64\")",
          "PrintFormattedText(160,180,0,\"中心座標Y：7\")",
          "PrintFormattedText(160,200,0,\"範囲X：20\")",
          "PrintFormattedText(160,220,0,\"範囲Y：99\")", "PrintFormattedText(130,180,0,\"★\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MapEditor.mode = static_cast<std::uint8_t>(c.mode);
        MapEditor.field = c.field;
        Frame();
        const std::vector<std::string> texts = standin::CallsOf("PrintFormattedText");
        ASSERT_GE(texts.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(texts.begin() + 6, texts.end()), c.texts);
    }
}

TEST_F(MapEditorTest, ThePaletteGroupsCursorCellAndOverviewAreDrawnWhereTheyBelong) {
    // The palette: 256 tiles 32 apart from (30, 50), the outline around tile 37 (row 2, col 5).
    MapEditor.mode = EditorTilePalette;
    MapEditor.field = 37;
    Frame();
    const std::vector<std::string> tiles = standin::CallsOf("PutGraph");
    ASSERT_EQ(tiles.size(), 256u);
    EXPECT_EQ(tiles[0], "PutGraph(30,50," + std::to_string(kBlockBase) + ",1)");
    EXPECT_EQ(tiles[17], "PutGraph(62,82," + std::to_string(kBlockBase + 17) + ",1)");
    EXPECT_EQ(tiles[255], "PutGraph(510,530," + std::to_string(kBlockBase + 255) + ",1)");
    EXPECT_EQ(standin::CallsOf("PaintBox")[0], "PaintBox(190,114,222,146,0,0)");

    // The group pick: type t as en01 frame 2t at x 120 + 48g; the blinking block picture
    // field + 1 over the selected group, added at 128, on every other 4-frame step.
    MapEditor.mode = EditorGroupPick;
    MapEditor.field = 3;
    StageMap.GroupBaseType[0][3] = 5;
    StageMap.GroupBaseType[0][7] = 200;  // past the sheet: not drawn
    FrameLoop.GlobalFrame = 8;
    Frame();
    std::vector<std::string> groups = standin::CallsNamed({"PutGraph", "ChangeBlendMode"});
    const std::string en = std::to_string(kEn01Base);
    std::vector<std::string> expected = {"ChangeBlendMode(0,255)"};
    for (int g = 0; g < 7; ++g) {
        const int frame = g == 3 ? 10 : 0;
        expected.push_back("PutGraph(" + std::to_string(120 + 48 * g) + ",130," +
                           std::to_string(kEn01Base + frame) + ",1)");
    }
    expected.push_back("ChangeBlendMode(2,128)");
    expected.push_back("PutGraph(264,130," + std::to_string(kBlockBase + 4) + ",1)");
    expected.push_back("ChangeBlendMode(0,255)");
    ASSERT_GE(groups.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(groups.begin(), groups.begin() + expected.size()), expected);
    FrameLoop.GlobalFrame = 4;
    Frame();
    EXPECT_EQ(standin::CountOf("PutGraph"), 7);

    // The cursor cell: the chip at alpha 128 at the cell's world place, then its outline.
    MapEditor.mode = EditorTilePaint;
    MapEditor.chip = 9;
    StageState.StageCamera.CameraX = 40.5f;
    StageState.StageCamera.CameraY = 10;
    PointAt(100, 50);  // world (140, 60): cell (4, 1) at (128, 32)
    EXPECT_EQ(
        standin::CallsNamed({"PutGraphFloat", "PaintBox"}),
        (std::vector<std::string>{"PutGraphFloat(87.5,22," + std::to_string(kBlockBase + 9) + ",1)",
                                  "PaintBox(87,22,119,54,0,0)"}));

    // The overview: every non-empty tile of the used area at one eighth, centred at
    // (5 + 4c, 10 + 4r), over a half-dark screen.
    MapEditor.overview = 1;
    SetTile(50, 50, 3);  // outside the used area
    PointAt(100, 50);
    const std::vector<std::string> mini = standin::CallsOf("PutGraphRotated");
    EXPECT_EQ(mini,
              (std::vector<std::string>{
                  "PutGraphRotated(17,26,0.125,0," + std::to_string(kBlockBase + 7) + ",1,0)",
                  "PutGraphRotated(121,86,0.125,0," + std::to_string(kBlockBase + 9) + ",1,0)"}));
    const std::vector<std::string> boxes = standin::CallsOf("PaintBox");
    EXPECT_EQ(boxes.back(), "PaintBox(0,0,640,480,1,1)");
}

TEST_F(MapEditorTest, ButtonTwoSavesInTheSizePaintAndPlacementModesAndAReloadIsByteForByte) {
    std::filesystem::create_directory(scratch_->File("MapData"));
    MapEditor.mode = EditorTilePaint;
    MapEditor.chip = 33;
    PointAtCell(5, 6);
    Click(kLeft);
    MapEditor.mode = EditorBasePlace;
    MapEditor.group = 4;
    PointAtCell(8, 9);
    Click(kLeft);
    StageMap.GroupCount[0][3] = 77;  // an unused entry is kept as it is
    const std::vector<std::uint8_t> edited = Encoded();
    const std::string file = scratch_->File("MapData/00.lhm");

    struct Case {
        int mode;
        int locked;
        bool saves;
    };
    const Case cases[] = {{1, 0, true},  {2, 0, true},  {4, 0, true},  {0, 0, false},
                          {3, 0, false}, {5, 0, false}, {6, 0, false}, {1, 1, false},
                          {2, 1, false}, {4, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " locked " << c.locked);
        std::filesystem::remove(file);
        MapEditor.mode = static_cast<std::uint8_t>(c.mode);
        MapEditor.locked = static_cast<std::uint8_t>(c.locked);
        PointAt(-100, -100);  // no cell to edit
        Tap(&Input.HoldButton[2][0]);
        EXPECT_EQ(std::filesystem::exists(file), c.saves);
    }
    MapEditor.locked = 0;
    MapEditor.mode = EditorTilePaint;
    Tap(&Input.HoldButton[2][0]);
    const std::string bytes = qvtest::ReadFileBytes(file);
    EXPECT_EQ(bytes, std::string(edited.begin(), edited.end()));
    StageMap = StageMapBlock{};
    ASSERT_TRUE(LoadStageMap(0));
    EXPECT_EQ(Encoded(), edited);
    EXPECT_EQ(Tile(5, 6), 33);
    EXPECT_EQ(StageMap.BaseRecords[0][4][0].x, 256);
}

// Whole passes of the editor scene over a 60 by 40 map file.
class MapEditorSceneTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        MapEditor = MapEditorState{};
        StageMapBlock fixture{};
        fixture.SizeX = 60;
        fixture.SizeY = 40;
        fixture.Tiles[2 + 120 * 3] = 5;
        std::vector<std::uint8_t> bytes(kStageMapFileSize);
        EncodeStageMap(fixture, bytes.data());
        std::filesystem::create_directory(scratch_->File("MapData"));
        qvtest::WriteFileBytes(scratch_->File("MapData/00.lhm"),
                               std::string(bytes.begin(), bytes.end()));
        FrameLoop.SceneId = SceneMapEditor;
        FrameLoop.SceneFrame = 0;
        FrameLoop.StageIndex = 0;
        StageState.StageCamera.CameraTargetX = StageState.StageCamera.CameraTargetY = 0;
    }
    void Passes(int count) {
        for (int i = 0; i < count; ++i) Pass();
    }
};

TEST_F(MapEditorSceneTest, APointerHeldAtAnEdgeScrollsTheCameraAndInsideItStays) {
    Passes(2);
    ASSERT_EQ(FrameLoop.SceneFrame, kIntroFrames + 1);  // no intro in the editor
    ASSERT_EQ(StageMap.SizeX, 60);
    // The first editor frame put the pointer on the heroine's start, (128, 950), less the
    // camera of that frame.
    EXPECT_EQ(standin::CallsOf("ChangeMousePosition"),
              std::vector<std::string>{
                  "ChangeMousePosition(" +
                  std::to_string(static_cast<int>(128 - StageState.StageCamera.CameraX)) + "," +
                  std::to_string(static_cast<int>(950 - StageState.StageCamera.CameraY)) + ")"});

    standin::S().mouseX = 639;
    standin::S().mouseY = 240;
    Passes(300);
    // Held at the right edge the heroine stays under the pointer and the camera runs after
    // her to the largest position, (60 - 20) x 32.
    EXPECT_EQ(StageState.StageCamera.CameraX, 1280.0f);
    EXPECT_EQ(StagePools.HeroineRecord.x, 32.0f * ((1280 + 639) / 32));
    EXPECT_EQ(FrameLoop.SceneId, SceneMapEditor);

    standin::S().mouseX = 320;
    Passes(60);
    EXPECT_EQ(StageState.StageCamera.CameraX, 1280.0f);

    standin::S().mouseX = 0;
    Passes(300);
    EXPECT_EQ(StageState.StageCamera.CameraX, 0.0f);
}

TEST_F(MapEditorSceneTest, WhileLockedTheHeroineIsLeftToPlayAndTheCameraFollowsHerAsInAStage) {
    Passes(2);
    standin::S().mouseX = 320;
    standin::S().mouseY = 240;
    Passes(2);
    standin::S().keysHeld.insert(kSpace);
    Pass();
    standin::S().keysHeld.erase(kSpace);
    ASSERT_EQ(MapEditor.locked, 1);
    const float heroineX = StagePools.HeroineRecord.x;
    standin::S().mouseX = 639;
    standin::S().mouseY = 240;
    Passes(200);
    EXPECT_EQ(StagePools.HeroineRecord.x, heroineX);  // the pointer no longer carries her
    // Facing right with no look-ahead she settles 250 - 64 pixels from the left edge.
    EXPECT_EQ(StagePools.HeroineRecord.facing, 0);
    EXPECT_EQ(StageState.StageCamera.CameraX, std::clamp(heroineX - 186, 0.0f, 1280.0f));
}

}  // namespace
}  // namespace map_editor_test
