// The built-in map editor: the stage authors edit the stage map in place over the live play
// field and write it with button 2. Nothing in the game enters its scene; tools/mapedit does.
#include "game/stage/map_editor.h"

#include <algorithm>
#include <iterator>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/scene_handlers.h"
#include "game/stage/bases.h"
#include "game/stage/camera.h"
#include "game/stage/event_engine.h"
#include "game/stage/heroine.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_start.h"

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// DirectInput key codes.
constexpr int kKeySpace = 57;
constexpr int kKeyV = 47;
constexpr int kKeyL = 38;
constexpr int kKeyLeftShift = 42;
constexpr int kKeyK = 37;

constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kStagePicks = 8;
constexpr int kLargestMapSize = kMapCells;
constexpr int kRepeatAfter = 16;  // a held key repeats every frame from its 17th
constexpr int kTileValues = 256;
constexpr int kPaletteColumns = 16;
constexpr int kBaseTypes = 8;
constexpr int kBaseShapes = 3;
constexpr int kRecordFields = 5;
constexpr int kCentreStep = 32;

// Asset rows the editor draws from.
constexpr int kRowBlock = 40;  // "block", the 256 tile pictures
constexpr int kRowEn01 = 57;   // "en01", the base types
constexpr int kEn01Frames = 18;

// A new list's first record: circle, 128 by 128; its centre sits 144 pixels above the cell.
constexpr int kFirstRangeX = 128;
constexpr int kFirstRangeY = 128;
constexpr int kCentreAboveCell = 144;

constexpr int kMarkerX = 130;

}  // namespace

// ---------------------------------------------------------------------------------------------
// State

MapEditorState MapEditor{};

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

// This frame's input as the modes read it. Buttons 0 to 2 are dropped while locked, since
// they change modes or save.
struct EditorInput {
    bool right, left, down, up;  // fresh presses
    bool rightRepeat, leftRepeat;
    bool decide, cancel, save;
    bool leftButtonHeld, leftClick, rightClick;
    bool shift, k;
};

bool Repeating(int hold) {
    return hold == 1 || hold > kRepeatAfter;
}

EditorInput ReadInput() {
    const MapEditorState& e = MapEditor;
    EditorInput in{};
    in.right = Input.HoldRight[0] == 1;
    in.left = Input.HoldLeft[0] == 1;
    in.down = Input.HoldDown[0] == 1;
    in.up = Input.HoldUp[0] == 1;
    in.rightRepeat = Repeating(Input.HoldRight[0]);
    in.leftRepeat = Repeating(Input.HoldLeft[0]);
    const bool buttons = e.locked == 0;
    in.decide = buttons && Input.HoldButton[0][0] == 1;
    in.cancel = buttons && Input.HoldButton[1][0] == 1;
    in.save = buttons && Input.HoldButton[2][0] == 1;
    in.leftButtonHeld = e.leftHeld > 0;
    in.leftClick = e.leftHeld == 1;
    in.rightClick = e.rightHeld == 1;
    in.shift = IsKeyDown(kKeyLeftShift) != 0;
    in.k = IsKeyDown(kKeyK) != 0;
    return in;
}

// Steps a list cursor by `by` within 0 to count - 1, wrapping. A value left outside the list
// by another mode is brought into it first, so it never indexes past a table.
int Wrap(int value, int by, int count) {
    return ((value % count + by) % count + count) % count;
}

// The lap whose lists the editor shows; the lap index is 0 to 7 by its rules.
int Lap() {
    return StageState.Laps.LapIndex % kMapLaps;
}

// The used area lies within the tile array whatever the sizes hold.
bool InsideUsedArea(int cellX, int cellY) {
    return cellX >= 0 && cellX < std::min(StageMap.SizeX, kMapCells) && cellY >= 0 &&
           cellY < std::min(StageMap.SizeY, kMapCells);
}

std::uint8_t& CellUnderMouse() {
    return StageMap.Tiles[MapEditor.cellX + kMapCells * MapEditor.cellY];
}

BaseRecord* SelectedList() {
    return StageMap.BaseRecords[Lap()][MapEditor.group];
}

std::uint8_t& SelectedCount() {
    return StageMap.BaseCount[Lap()][MapEditor.group];
}

// Only entry (lap, 0) counts the groups that spawn in a lap; it never goes below 0.
void LowerGroupCount() {
    std::uint8_t& groups = StageMap.GroupCount[Lap()][0];
    if (groups > 0) groups -= 1;
}

bool RecordAt(const BaseRecord& record, int cellX, int cellY) {
    return record.used != 0 && record.x == kTileSize * cellX && record.y == kTileSize * cellY;
}

void MoveMouseToHeroine() {
    MoveMouse(TruncToInt32(StagePools.HeroineRecord.x - StageState.StageCamera.CameraX),
              TruncToInt32(StagePools.HeroineRecord.y - StageState.StageCamera.CameraY));
}

void SaveMap() {
    SaveStageMap(FrameLoop.StageIndex);
}

// Edits of a record's centre and ranges stay within what a map file can hold, so a saved map
// reads back as it was.
void Nudge(std::int32_t& value, int by) {
    value = std::clamp(value + by, -kBaseCoordinateLimit, kBaseCoordinateLimit);
}

void AppendRecord(int cellX, int cellY) {
    MapEditorState& e = MapEditor;
    std::uint8_t& count = SelectedCount();
    BaseRecord* list = SelectedList();
    const int index = count;
    BaseRecord& record = list[index];
    count += 1;
    e.mode = EditorBaseEdit;
    e.record = static_cast<std::uint8_t>(index);
    record.used = 1;
    record.x = kTileSize * cellX;
    record.y = kTileSize * cellY;
    record.centreX = record.x + kTileSize / 2;
    record.centreY = record.y - kCentreAboveCell;
    if (index > 0) {
        record.shape = list[index - 1].shape;
        record.rangeX = list[index - 1].rangeX;
        record.rangeY = list[index - 1].rangeY;
    } else {
        record.shape = BaseCircle;
        record.rangeX = kFirstRangeX;
        record.rangeY = kFirstRangeY;
    }
    std::uint8_t& groups = StageMap.GroupCount[Lap()][0];
    if (groups < e.group + 1) groups = static_cast<std::uint8_t>(e.group + 1);
}

// Left click in base placement: open the list's record on the cell, or append one.
void PlaceBase(int cellX, int cellY) {
    MapEditorState& e = MapEditor;
    const BaseRecord* list = SelectedList();
    for (int i = 0; i < kBasePlaces; ++i) {
        if (RecordAt(list[i], cellX, cellY)) {
            e.mode = EditorBaseEdit;
            e.record = static_cast<std::uint8_t>(i);
            return;
        }
    }
    // The ninth place of a list is refused silently.
    if (SelectedCount() < kBasePlaces) AppendRecord(cellX, cellY);
}

// K with the right button: empties the selected list.
void ClearList() {
    MapEditorState& e = MapEditor;
    for (int i = 0; i < kBasePlaces; ++i) SelectedList()[i].used = 0;
    SelectedCount() = 0;
    e.record = 0;
    LowerGroupCount();
}

// Right click in base placement: removes the first record of the lap found on the cell,
// searching index by index through the groups. The later records move down and the freed
// last place is emptied.
void RemoveBase(int cellX, int cellY) {
    MapEditorState& e = MapEditor;
    const int lap = Lap();
    for (int i = 0; i < SelectedCount(); ++i) {
        for (int g = 0; g < kMapGroups; ++g) {
            BaseRecord* list = StageMap.BaseRecords[lap][g];
            if (!RecordAt(list[i], cellX, cellY)) continue;
            e.group = static_cast<std::uint8_t>(g);
            std::copy(list + i + 1, list + kBasePlaces, list + i);
            list[kBasePlaces - 1] = BaseRecord{};
            std::uint8_t& count = StageMap.BaseCount[lap][g];
            if (count > 0) count -= 1;
            if (count == 0) LowerGroupCount();
            return;
        }
    }
}

// One handler per mode.

void StagePickMode(const EditorInput& in) {
    MapEditorState& e = MapEditor;
    if (in.right) e.stagePick = static_cast<std::uint8_t>(Wrap(e.stagePick, 1, kStagePicks));
    if (in.left) e.stagePick = static_cast<std::uint8_t>(Wrap(e.stagePick, -1, kStagePicks));
    if (in.decide) {
        e.mode = EditorMapSize;
        FrameLoop.StageIndex = e.stagePick;
        LoadAssets(1);
        LoadStageMap(FrameLoop.StageIndex);
        InitStageEvents();
    }
}

void MapSizeMode(const EditorInput& in) {
    MapEditorState& e = MapEditor;
    if (in.down) e.field = Wrap(e.field, 1, 2);
    if (in.up) e.field = Wrap(e.field, -1, 2);
    std::int32_t& size = e.field == 0 ? StageMap.SizeX : StageMap.SizeY;
    if (in.rightRepeat) size += 1;
    if (in.leftRepeat) size -= 1;
    if (size < 0) size = kLargestMapSize;
    if (size > kLargestMapSize) size = 0;
    if (in.decide) e.mode = EditorTilePaint;
    if (in.cancel) e.mode = EditorStagePick;
    if (in.save) SaveMap();
}

void TilePaintMode(const EditorInput& in) {
    MapEditorState& e = MapEditor;
    const bool inside = InsideUsedArea(e.cellX, e.cellY);
    if (in.leftButtonHeld && inside) CellUnderMouse() = e.chip;
    if (in.rightClick && inside) e.chip = CellUnderMouse();
    if (e.wheel != 0) {
        e.mode = EditorBasePlace;
        e.record = SelectedCount();
    }
    if (in.cancel) e.mode = EditorMapSize;
    if (in.shift) e.mode = EditorTilePalette;
    if (in.save) SaveMap();
}

void TilePaletteMode(const EditorInput& in) {
    MapEditorState& e = MapEditor;
    if (in.right) e.field = Wrap(e.field, 1, kTileValues);
    if (in.left) e.field = Wrap(e.field, -1, kTileValues);
    if (in.down) e.field = Wrap(e.field, kPaletteColumns, kTileValues);
    if (in.up) e.field = Wrap(e.field, -kPaletteColumns, kTileValues);
    if (in.cancel) e.mode = EditorTilePaint;
    if (in.decide) {
        e.mode = EditorTilePaint;
        e.chip = static_cast<std::uint8_t>(e.field);
    }
}

void BasePlaceMode(const EditorInput& in) {
    MapEditorState& e = MapEditor;
    const bool inside = InsideUsedArea(e.cellX, e.cellY);
    if (in.leftClick && inside) PlaceBase(e.cellX, e.cellY);
    if (in.rightClick && in.k) {
        ClearList();
    } else if (in.rightClick && inside) {
        RemoveBase(e.cellX, e.cellY);
    }
    if (e.wheel != 0) e.mode = EditorTilePaint;
    if (in.cancel) e.mode = EditorMapSize;
    if (in.shift) e.mode = EditorGroupPick;
    if (in.save) SaveMap();
}

void GroupPickMode(const EditorInput& in) {
    MapEditorState& e = MapEditor;
    if (in.right) e.field = Wrap(e.field, 1, kMapGroups);
    if (in.left) e.field = Wrap(e.field, -1, kMapGroups);
    std::uint8_t& type = StageMap.GroupBaseType[Lap()][e.field];
    if (in.down) type = static_cast<std::uint8_t>(Wrap(type, 1, kBaseTypes));
    if (in.up) type = static_cast<std::uint8_t>(Wrap(type, -1, kBaseTypes));
    if (in.cancel) e.mode = EditorBasePlace;
    if (in.decide) {
        e.mode = EditorBasePlace;
        e.group = static_cast<std::uint8_t>(e.field);
    }
}

void BaseEditMode(const EditorInput& in) {
    MapEditorState& e = MapEditor;
    if (in.down) e.field = Wrap(e.field, 1, kRecordFields);
    if (in.up) e.field = Wrap(e.field, -1, kRecordFields);
    BaseRecord& record = SelectedList()[e.record % kBasePlaces];
    const int pressed = (in.right ? 1 : 0) - (in.left ? 1 : 0);
    const int repeating = (in.rightRepeat ? 1 : 0) - (in.leftRepeat ? 1 : 0);
    switch (e.field) {
        case 0:
            if (in.right)
                record.shape = static_cast<std::uint8_t>(Wrap(record.shape, 1, kBaseShapes));
            if (in.left)
                record.shape = static_cast<std::uint8_t>(Wrap(record.shape, -1, kBaseShapes));
            break;
        case 1:
            Nudge(record.centreX, kCentreStep * pressed);
            break;
        case 2:
            Nudge(record.centreY, kCentreStep * pressed);
            break;
        case 3:
            Nudge(record.rangeX, repeating);
            break;
        default:
            Nudge(record.rangeY, repeating);
            break;
    }
    if (in.cancel) e.mode = EditorBasePlace;
}

using ModeHandler = void (*)(const EditorInput&);
constexpr ModeHandler kModeHandlers[] = {StagePickMode,   MapSizeMode,   TilePaintMode,
                                         TilePaletteMode, BasePlaceMode, GroupPickMode,
                                         BaseEditMode};
constexpr int kModeCount = static_cast<int>(std::size(kModeHandlers));
// The length of each mode's list; 0 where the mode has none.
constexpr int kListLengths[kModeCount] = {0, 2, 0, kTileValues, 0, kMapGroups, kRecordFields};

// The cursor is shared by the modes and not reset when the mode changes, so a tile number
// would index past the eight groups: it is kept inside the current mode's list.
void KeepFieldInList() {
    MapEditorState& e = MapEditor;
    if (e.mode < kModeCount && kListLengths[e.mode] > 0) {
        e.field = Wrap(e.field, 0, kListLengths[e.mode]);
    }
}

// Step 2: the mouse, its buttons and wheel, and the two keys the editor counts itself.
void ReadMouseAndKeys() {
    MapEditorState& e = MapEditor;
    int wheelSteps = 0;
    const int buttons = ReadMouse(&e.mouseX, &e.mouseY, &wheelSteps);
    e.leftHeld = (buttons & kMouseLeft) != 0 ? e.leftHeld + 1 : 0;
    e.rightHeld = (buttons & kMouseRight) != 0 ? e.rightHeld + 1 : 0;
    e.wheel = wheelSteps != 0 ? 1 : 0;
    e.spaceHeld = IsKeyDown(kKeySpace) != 0 ? e.spaceHeld + 1 : 0;
    e.vHeld = IsKeyDown(kKeyV) != 0 ? e.vHeld + 1 : 0;
    e.pointerOutside = e.mouseX <= 0 || e.mouseX >= kScreenWidth - 1 || e.mouseY <= 0 ||
                       e.mouseY >= kScreenHeight - 1;
}

// Step 6: the cell under the mouse. Floor division: a world pixel left of or above the map
// lies in a negative cell, not in cell 0.
void FindCell() {
    MapEditorState& e = MapEditor;
    const int worldX = TruncToInt32(StageState.StageCamera.CameraX) + e.mouseX;
    const int worldY = TruncToInt32(StageState.StageCamera.CameraY) + e.mouseY;
    e.cellX = worldX >= 0 ? worldX / kTileSize : -((kTileSize - 1 - worldX) / kTileSize);
    e.cellY = worldY >= 0 ? worldY / kTileSize : -((kTileSize - 1 - worldY) / kTileSize);
    if (e.locked == 0) {
        StagePools.HeroineRecord.x = static_cast<float>(kTileSize * e.cellX);
        StagePools.HeroineRecord.y = static_cast<float>(kTileSize * e.cellY);
    }
}

int Graph(int row, int frame) {
    return Assets.AssetGraphs[row][frame];
}

void Marker(int y) {
    PrintFormattedText(kMarkerX, y, TextHandles.ColorWhite, "★");
}

// Step 7: the header lines, then the current mode's prompt and lists.
void DrawTexts() {
    const MapEditorState& e = MapEditor;
    const int lap = Lap();
    ChangeBlendMode(0, 255);
    PrintFormattedText(1, 1, TextHandles.ColorWhite, "X:%03d Y:%03d", e.mouseX, e.mouseY);
    PrintFormattedText(120, 1, TextHandles.ColorWhite, "座標(%03d,%03d)", e.cellX, e.cellY);
    PrintFormattedText(1, 16, TextHandles.ColorWhite, "LAP:%d", lap + 1);
    PrintFormattedText(70, 16, TextHandles.ColorWhite, "グループ:%d", e.group);
    PrintFormattedText(165, 16, TextHandles.ColorWhite, "拠点番号:%d/%d", e.record,
                       StageMap.BaseCount[lap][e.group % kMapGroups]);
    PrintFormattedText(265, 16, TextHandles.ColorWhite, "拠点種類数:%d",
                       StageMap.GroupCount[lap][0]);
    switch (e.mode) {
        case EditorStagePick:
            PrintFormattedText(260, 1, TextHandles.ColorWhite, "ステージを選択して下さい。");
            PrintFormattedText(160, 120, TextHandles.ColorWhite, "STAGE: %d", e.stagePick);
            Marker(120);
            break;
        case EditorMapSize:
            PrintFormattedText(260, 1, TextHandles.ColorWhite, "マップ座標上限を設定して下さい。");
            PrintFormattedText(160, 120, TextHandles.ColorWhite, "SizeX: %d", StageMap.SizeX);
            PrintFormattedText(160, 140, TextHandles.ColorWhite, "SizeY: %d", StageMap.SizeY);
            Marker(120 + 20 * e.field);
            break;
        case EditorTilePaint:
            PrintFormattedText(260, 1, TextHandles.ColorWhite, "マップを配置して下さい。");
            break;
        case EditorTilePalette:
            PrintFormattedText(260, 1, TextHandles.ColorWhite, "マップチップを選択して下さい。");
            PrintFormattedText(160, 30, TextHandles.ColorWhite, "ChipNum: %d", e.field);
            for (int v = 0; v < kTileValues; ++v) {
                PutGraph(30 + 32 * (v % kPaletteColumns), 50 + 32 * (v / kPaletteColumns),
                         Graph(kRowBlock, v), 1);
            }
            {
                const int x = 30 + 32 * (e.field % kPaletteColumns);
                const int y = 50 + 32 * (e.field / kPaletteColumns);
                PaintBox(x, y, x + 32, y + 32, TextHandles.ColorWhite, 0);
            }
            break;
        case EditorBasePlace:
            PrintFormattedText(260, 1, TextHandles.ColorWhite, "拠点情報を配置して下さい。");
            break;
        case EditorGroupPick:
            PrintFormattedText(260, 1, TextHandles.ColorWhite, "拠点情報を選択して下さい。");
            PrintFormattedText(160, 110, TextHandles.ColorWhite, "ChipNum: %d", e.field);
            for (int g = 0; g < kMapGroups; ++g) {
                // A type from a file past the sheet's frames shows nothing.
                const int frame = 2 * StageMap.GroupBaseType[lap][g];
                if (frame < kEn01Frames) PutGraph(120 + 48 * g, 130, Graph(kRowEn01, frame), 1);
            }
            if ((FrameLoop.GlobalFrame / 4) % 2 == 0) {
                ChangeBlendMode(2, 128);
                PutGraph(120 + 48 * e.field, 130, Graph(kRowBlock, e.field + 1), 1);
                ChangeBlendMode(0, 255);
            }
            break;
        case EditorBaseEdit: {
            const BaseRecord& r = SelectedList()[e.record % kBasePlaces];
            PrintFormattedText(260, 1, TextHandles.ColorWhite, "拠点情報を編集して下さい。");
            PrintFormattedText(160, 120, TextHandles.ColorWhite, "拠点番号：%d - %d", e.group,
                               e.record);
            PrintFormattedText(160, 140, TextHandles.ColorWhite, "拠点種別：%d", r.shape);
            PrintFormattedText(160, 160, TextHandles.ColorWhite, "中心座標X：%d", r.centreX);
            PrintFormattedText(160, 180, TextHandles.ColorWhite, "中心座標Y：%d", r.centreY);
            PrintFormattedText(160, 200, TextHandles.ColorWhite, "範囲X：%d", r.rangeX);
            PrintFormattedText(160, 220, TextHandles.ColorWhite, "範囲Y：%d", r.rangeY);
            Marker(140 + 20 * e.field);
            break;
        }
        default:
            break;
    }
}

// Step 8: the chip, half seen, on the cell under the mouse, and the cell's outline.
void DrawCursorCell() {
    const MapEditorState& e = MapEditor;
    const int x = kTileSize * e.cellX;
    const int y = kTileSize * e.cellY;
    ChangeBlendMode(1, 128);
    DrawGraphAt(static_cast<float>(x), static_cast<float>(y), Graph(kRowBlock, e.chip), 1, 1);
    ChangeBlendMode(0, 255);
    DrawBoxAt(x, y, x + kTileSize, y + kTileSize, TextHandles.ColorWhite, 0, 1);
}

// Step 9: the used area at one eighth over a darkened screen.
void DrawOverview() {
    ChangeBlendMode(1, 128);
    PaintBox(0, 0, kScreenWidth, kScreenHeight, TextHandles.ColorBlack, 1);
    ChangeBlendMode(0, 255);
    const int columns = std::clamp(StageMap.SizeX, 0, kMapCells);
    const int rows = std::clamp(StageMap.SizeY, 0, kMapCells);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int value = StageMap.Tiles[c + kMapCells * r];
            if (value == 0) continue;
            PutGraphRotated(5 + 4 * c, 10 + 4 * r, 0.125, 0.0, Graph(kRowBlock, value), 1, 0);
        }
    }
}

void StartEditor() {
    MapEditorState& e = MapEditor;
    ChangeCursorVisible(1);
    e.mode = EditorStagePick;
    e.mouseX = e.mouseY = 0;
    e.field = 0;
    e.group = 0;
    e.record = 0;
    e.locked = 0;
    e.overview = 0;
    MoveMouseToHeroine();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void MapEditorFrame() {
    MapEditorState& e = MapEditor;
    if (FrameLoop.SceneFrame == kIntroFrames) StartEditor();
    ReadMouseAndKeys();

    if (e.spaceHeld == 1) {
        if (e.locked != 0) {
            MoveMouseToHeroine();
            e.locked = 0;
        } else {
            e.locked = 1;
        }
    }
    if (e.vHeld == 1) e.overview = e.overview != 0 ? 0 : 1;

    if (IsKeyDown(kKeyL) != 0) {
        if (Input.HoldRight[0] == 1)
            StageState.Laps.LapIndex =
                static_cast<std::uint8_t>(Wrap(StageState.Laps.LapIndex, 1, kMapLaps));
        if (Input.HoldLeft[0] == 1)
            StageState.Laps.LapIndex =
                static_cast<std::uint8_t>(Wrap(StageState.Laps.LapIndex, -1, kMapLaps));
    }

    const EditorInput in = ReadInput();
    KeepFieldInList();
    if (e.mode < kModeCount) kModeHandlers[e.mode](in);
    KeepFieldInList();

    FindCell();
    DrawTexts();
    DrawCursorCell();
    if (e.overview != 0) DrawOverview();
}
