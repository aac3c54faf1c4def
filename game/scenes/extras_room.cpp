// Extras room: points earned by achievements buy the article reader, the music room, three
// play switches and ten wallpapers (exported as PNG files when bought); the room's pages show
// the achievements, the wallpapers, the articles and the tunes.
#include "game/scenes/extras_room.h"

#include <cstdint>
#include <cstdio>

#include "game/achievements.h"
#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/scenes/extras_room_layout.h"
#include "game/scenes/menu_input.h"
#include "game/stage/camera.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/heroine.h"
#include "game/stage/special_tune.h"
#include "game/text/label_texts.h"

// ---------------------------------------------------------------------------------------------
// Constants

using namespace extras_layout;

namespace {

// Item 7, the last entry of kMenuItems, leaves the room.
constexpr int kBackItem = 7;
// Achievement i is shown in column i / 10 and row i % 10.
constexpr int kAchievementColumn = 10;
constexpr int kWallpaperCount = 10;
// The ten wallpapers form two rows of five.
constexpr int kWallpaperRow = 5;
constexpr int kArticleCount = 200;
// The 200 articles are paged twenty at a time.
constexpr int kArticlePage = 20;
constexpr int kTuneCount = 15;
// Tunes 0 to 11 play from a head file and a loop file; tunes 12 to 14 go through PlaySpecialTune.
constexpr int kFirstSingleFileTune = 12;
constexpr int kViewFrames = 30;
constexpr int kViewSwapFrame = 15;  // the picture changes under the full white

// Yes and No are the highlighted answer of an open purchase dialog, Bought shows the banner after
// a wallpaper purchase, and View means a wallpaper fills the screen.
enum DialogState : int { DialogNone, DialogYes, DialogNo, DialogBought, DialogView };

constexpr int kRepeatEvery = 4;
constexpr int kDimAlpha = 64;
constexpr int kThumbnailAlpha = 192;
constexpr int kArticleReadGlyph = 59;  // the slash between read and all
constexpr int kTimeColonGlyph = 72;
constexpr int kDigitStyle = 2;
// At 60 frames a second, 60 * 60 * 60 = 216000 frames make an hour; 250000 frames display as 1
// hour, 9 minutes (250000 / 3600 = 69, and 69 % 60 = 9) and 26 seconds (250000 / 60 = 4166, and
// 4166 % 60 = 26).
constexpr int kFramesPerHour = 216000;
constexpr int kFramesPerMinute = 3600;
constexpr int kFramesPerSecond = 60;

const char kUnrevealed[] = "---- 未顕現のキセキ ----";
const char kLockedWallpaper[] = "-- このイラストは未解放です --";

// One item of the menu: its label (a frame of font20, centred at x 140) and, for the items
// that must be bought, the byte of ProgressData that unlocks it and the value a purchase sets
// (1 for the two entries, 2 for the switches: bought and off).
struct MenuItem {
    int frame;
    int y;
    // A null lock marks an item that is always open; otherwise a lock byte of 0 means the item is
    // not yet bought.
    std::uint8_t ProgressRecord::*lock;
    std::uint8_t boughtValue;
    bool isSwitch;
};
// Items 0, 1 and 7 have no lock, so the achievements, the gallery and the exit are always open.
constexpr MenuItem kMenuItems[kMenuRowCount] = {
    {2, kMenuRowYs[0], nullptr, 0, false},
    {3, kMenuRowYs[1], nullptr, 0, false},
    {4, kMenuRowYs[2], &ProgressRecord::extraEntry1, 1, false},
    {5, kMenuRowYs[3], &ProgressRecord::extraEntry2, 1, false},
    {6, kMenuRowYs[4], &ProgressRecord::baseBonusSwitch, 2, true},
    {7, kMenuRowYs[5], &ProgressRecord::fastPlaySwitch, 2, true},
    {8, kMenuRowYs[6], &ProgressRecord::newsSwitch, 2, true},
    {9, kMenuRowYs[7], nullptr, 0, false},
};

// The three sizes each wallpaper is exported in.
constexpr const char* kWallpaperSizes[] = {"1600_1200", "1280_960", "1024_768"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// State

ExtrasRoomBlock ExtrasRoom;

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace {

using menu::Fresh;

// A move on the press, and on every fourth frame once held past 32 frames.
bool Repeats(const int* counter) {
    return menu::Repeats(counter, kRepeatEvery);
}

// Unlike plain %, this maps negative values into range: Wrap(-1, 8) = (-1 + 8) % 8 = 7, which lets
// an upward move from the first place wrap to the last.
int Wrap(int value, int count) {
    return (value % count + count) % count;
}

void SaveProgress() {
    // Write kind 4 is the data.sav block, so points, purchases and switches reach the disk.
    WriteSaveFile("Data\\data.sav", 4);
}

void OpenPage(int page) {
    ExtrasRoom.ExtrasCursor = page;
    // The sub-cursor is reset so that every page opens at its first entry.
    ExtrasRoom.ExtrasSubCursor = 0;
}

void LeaveRoom(int sound) {
    FrameLoop.SceneId = SceneTitle;
    ExtrasRoom.ExtrasCursor = 0;
    menu::PlaySound(sound);
    // Saving on the way out keeps switch changes, which are not saved when they are toggled.
    SaveProgress();
}

// Down and up with wrap and repeat over `count` places from `first`.
void MoveWithin(int first, int count) {
    // The move is taken relative to `first`: with first 10 and count 10, a down move from 19 gives
    // 10 + Wrap(10, 10) = 10, the top of the same column.
    const int place = ExtrasRoom.ExtrasSubCursor - first;
    if (Repeats(Input.HoldDown)) {
        ExtrasRoom.ExtrasSubCursor = first + Wrap(place + 1, count);
        menu::PlaySound(kSoundSelect);
    }
    if (Repeats(Input.HoldUp)) {
        ExtrasRoom.ExtrasSubCursor = first + Wrap(place - 1, count);
        menu::PlaySound(kSoundSelect);
    }
}

// The purchase dialog of a locked menu item or wallpaper: decide opens it on no, decide on
// yes spends a point when there is one, decide on no or cancel closes it. Returns true when a
// point was spent.
bool RunPurchaseDialog() {
    // A decide press with no dialog open shows it with No highlighted, so a second press with no
    // left or right move closes the dialog instead of buying.
    if (Fresh(Input.HoldButton[0])) {
        if (ExtrasRoom.ExtrasDialogState == DialogNone) {
            ExtrasRoom.ExtrasDialogState = DialogNo;
            menu::PlaySound(kSoundEnter);
        } else if (ExtrasRoom.ExtrasDialogState == DialogYes) {
            // With no points left nothing happens: no sound, and the dialog stays.
            if (SettingsAndProgress.ProgressData.points == 0) return false;
            // On a true return the caller sets the lock byte and closes the dialog; the Yes and No
            // highlight is switched by ExtrasRoomFrame before this runs.
            SettingsAndProgress.ProgressData.points -= 1;
            menu::PlaySound(kSoundEnter);
            menu::PlaySound(kSoundMiso);
            return true;
        } else if (ExtrasRoom.ExtrasDialogState == DialogNo) {
            ExtrasRoom.ExtrasDialogState = DialogNone;
            menu::PlaySound(kSoundCancel);
        }
        return false;
    }
    // Cancel only closes an open dialog; with none open, RunMenu has already handled cancel and
    // returned.
    if (Fresh(Input.HoldButton[1]) && ExtrasRoom.ExtrasDialogState != DialogNone) {
        ExtrasRoom.ExtrasDialogState = DialogNone;
        menu::PlaySound(kSoundCancel);
    }
    return false;
}

void LoadBgm(int tune) {
    char head[32], loop[32];
    // For tune 3 this builds "Resource\BGM\03a.bgm" for the head and "03b.bgm" for the loop.
    std::snprintf(head, sizeof head, "Resource\\BGM\\%02da.bgm", tune);
    std::snprintf(loop, sizeof loop, "Resource\\BGM\\%02db.bgm", tune);
    Assets.BgmHandle = LoadTwoPartSoundHandle(head, loop);
    // The volume comes from the config's BGM step through VolumeOfStep.
    SetSoundHandleVolume(VolumeOfStep(SettingsAndProgress.ConfigData.bgmVolume), Assets.BgmHandle);
    PlaySoundHandle(Assets.BgmHandle, 1, 1);
}

// The music room keeps one live music handle: a handle is stopped and deleted before another
// tune is loaded, so choosing tune after tune never piles up streams.
void DropBgm() {
    // -1 means that no music handle is held.
    if (Assets.BgmHandle != -1) {
        StopSoundHandle(Assets.BgmHandle);
        DeleteSoundHandle(Assets.BgmHandle);
    }
    Assets.BgmHandle = -1;
}

void PlayTwoPartTune(int tune) {
    // The special tune is stopped first, so a single-file tune does not keep playing under the new
    // one.
    StopSpecialTune();
    DropBgm();
    LoadBgm(tune);
}

void ActOnMenuItem() {
    const int item = ExtrasRoom.ExtrasCursor;
    const MenuItem& entry = kMenuItems[item];
    // An item counts as locked only when it has a lock byte and that byte is 0; while it is
    // locked, every input goes to the purchase dialog.
    const bool locked = entry.lock != nullptr && SettingsAndProgress.ProgressData.*entry.lock == 0;
    if (locked) {
        if (RunPurchaseDialog()) {
            // The two entries become 1 and the switches become 2, which is bought but off.
            SettingsAndProgress.ProgressData.*entry.lock = entry.boughtValue;
            ExtrasRoom.ExtrasDialogState = DialogNone;
            SaveProgress();
        }
        return;
    }
    if (entry.isSwitch) {
        // Switches flip between 1 (on) and 2 (off) on left or right; decide does nothing on them.
        // Left and right cannot reach the Yes/No toggle here, because locked items have already
        // returned.
        if (Fresh(Input.HoldLeft) || Fresh(Input.HoldRight)) {
            std::uint8_t& value = SettingsAndProgress.ProgressData.*entry.lock;
            value = value == 1 ? 2 : 1;
            menu::PlaySound(kSoundSelect);
        }
        return;
    }
    if (!Fresh(Input.HoldButton[0])) return;
    switch (item) {
        case 0:
            OpenPage(ExtrasAchievementList);
            menu::PlaySound(kSoundEnter);
            break;
        case 1:
            OpenPage(ExtrasWallpaperGallery);
            menu::PlaySound(kSoundEnter);
            break;
        case 2:
            OpenPage(ExtrasArticleList);
            menu::PlaySound(kSoundEnter);
            break;
        case 3:
            menu::PlaySound(kSoundEnter);
            // The room's music is only stopped here; DropBgm stops and deletes the handle once a
            // tune is chosen.
            StopSoundHandle(Assets.BgmHandle);
            OpenPage(ExtrasMusicRoom);
            break;
        case kBackItem:
            LeaveRoom(kSoundEnter);
            break;
        default:
            break;
    }
}

void RunMenu() {
    // The cursor and cancel are frozen while a dialog is open, so the dialog stays on the item it
    // was opened for.
    if (ExtrasRoom.ExtrasDialogState == DialogNone) {
        if (Repeats(Input.HoldDown)) {
            ExtrasRoom.ExtrasCursor = Wrap(ExtrasRoom.ExtrasCursor + 1, kMenuRowCount);
            menu::PlaySound(kSoundSelect);
        }
        if (Repeats(Input.HoldUp)) {
            ExtrasRoom.ExtrasCursor = Wrap(ExtrasRoom.ExtrasCursor - 1, kMenuRowCount);
            menu::PlaySound(kSoundSelect);
        }
        if (Fresh(Input.HoldButton[1])) {
            LeaveRoom(kSoundCancel);
            return;
        }
    }
    // ExtrasCursor also holds the page ids, so it is bounded before it indexes kMenuItems.
    if (ExtrasRoom.ExtrasCursor >= 0 && ExtrasRoom.ExtrasCursor < kMenuRowCount) ActOnMenuItem();
}

void RunAchievementList() {
    // The sub-cursor is wrapped first, since another page may have left a value out of range. Left
    // and right jump ten places, to the same row of the next column, wrapping past the last
    // achievement.
    ExtrasRoom.ExtrasSubCursor = Wrap(ExtrasRoom.ExtrasSubCursor, kAchievementCount);
    if (Fresh(Input.HoldLeft) || Fresh(Input.HoldRight)) {
        ExtrasRoom.ExtrasSubCursor =
            Wrap(ExtrasRoom.ExtrasSubCursor + kAchievementColumn, kAchievementCount);
        menu::PlaySound(kSoundSelect);
    }
    // This passes the top of the current column, so 17 moves within 10 to 19.
    MoveWithin(ExtrasRoom.ExtrasSubCursor / kAchievementColumn * kAchievementColumn,
               kAchievementColumn);
    if (Fresh(Input.HoldButton[1])) {
        ExtrasRoom.ExtrasCursor = 0;
        menu::PlaySound(kSoundCancel);
    }
}

void LogFailure(const char* path, const char* what) {
    WriteLogFormat("%s: the wallpaper could not be %s\n", path, what);
}

// The three sizes of wallpaper n as PNG files numbered from 1. A missing source or folder
// leaves no file; the purchase stands either way.
void ExportWallpaper(int n) {
    // Wallpaper 0 reads "Resource\Wall\w01_1600_1200.dat" and writes
    // "Wallpaper\w01_1600_1200.png"; a failed size is logged and the loop goes on to the next
    // size.
    for (const char* size : kWallpaperSizes) {
        char source[64], target[64];
        std::snprintf(source, sizeof source, "Resource\\Wall\\w%02d_%s.dat", n + 1, size);
        std::snprintf(target, sizeof target, "Wallpaper\\w%02d_%s.png", n + 1, size);
        const int image = CreateSoftImageFromFile(source);
        if (image == -1) {
            LogFailure(source, "read");
            continue;
        }
        if (SaveSoftImagePng(target, image, 0) == -1) LogFailure(target, "written");
    }
    // This runs once after all three sizes, including when every load failed.
    ResetSoftImages();
}

void StartView() {
    // While the timer is above 0, RunGallery runs the fade instead of reading input.
    ExtrasRoom.ExtrasViewTimer = kViewFrames;
    menu::PlaySound(kSoundEnter);
}

void RunGalleryInput() {
    const int n = ExtrasRoom.ExtrasSubCursor;
    if (ExtrasRoom.ExtrasDialogState == DialogNone) {
        if (Fresh(Input.HoldUp) || Fresh(Input.HoldDown)) {
            // With two rows of five, adding 5 modulo 10 switches rows and keeps the column, so up
            // and down do the same thing.
            ExtrasRoom.ExtrasSubCursor = Wrap(n + kWallpaperRow, kWallpaperCount);
            menu::PlaySound(kSoundSelect);
        }
        const int row = ExtrasRoom.ExtrasSubCursor / kWallpaperRow * kWallpaperRow;
        if (Repeats(Input.HoldRight)) {
            ExtrasRoom.ExtrasSubCursor =
                row + Wrap(ExtrasRoom.ExtrasSubCursor - row + 1, kWallpaperRow);
            menu::PlaySound(kSoundSelect);
        }
        if (Repeats(Input.HoldLeft)) {
            ExtrasRoom.ExtrasSubCursor =
                row + Wrap(ExtrasRoom.ExtrasSubCursor - row - 1, kWallpaperRow);
            menu::PlaySound(kSoundSelect);
        }
    }
    const int chosen = ExtrasRoom.ExtrasSubCursor;
    if (Fresh(Input.HoldButton[0])) {
        switch (ExtrasRoom.ExtrasDialogState) {
            case DialogNone:
                // A locked wallpaper opens the purchase dialog on No; a bought one starts the
                // view.
                if (SettingsAndProgress.ProgressData.wallpapers[chosen] == 0) {
                    ExtrasRoom.ExtrasDialogState = DialogNo;
                    menu::PlaySound(kSoundEnter);
                } else {
                    StartView();
                }
                break;
            case DialogYes:
                // With no points, nothing happens and the dialog stays open.
                if (SettingsAndProgress.ProgressData.points == 0) break;
                SettingsAndProgress.ProgressData.wallpapers[chosen] = 1;
                SettingsAndProgress.ProgressData.points -= 1;
                // The Bought banner stays up until the next decide press, which starts the view
                // through the default case.
                ExtrasRoom.ExtrasDialogState = DialogBought;
                menu::PlaySound(kSoundEnter);
                menu::PlaySound(kSoundMiso);
                // Progress is saved before the export, so the purchase is kept even if writing the
                // images fails.
                SaveProgress();
                ExportWallpaper(chosen);
                break;
            case DialogNo:
                ExtrasRoom.ExtrasDialogState = DialogNone;
                menu::PlaySound(kSoundCancel);
                break;
            default:  // just bought, or the view is open
                StartView();
                break;
        }
        return;
    }
    if (Fresh(Input.HoldButton[1])) {
        // Cancel during the view restarts the 30-frame fade to close it; with no dialog it returns
        // to the menu on the gallery row (row 1); in the Yes, No and Bought states it closes the
        // dialog.
        if (ExtrasRoom.ExtrasDialogState == DialogView) {
            ExtrasRoom.ExtrasViewTimer = kViewFrames;
        } else if (ExtrasRoom.ExtrasDialogState == DialogNone) {
            ExtrasRoom.ExtrasCursor = 1;
        } else {
            ExtrasRoom.ExtrasDialogState = DialogNone;
        }
        menu::PlaySound(kSoundCancel);
    }
}

void RunViewFade() {
    ExtrasRoom.ExtrasViewTimer -= 1;
    // None or Bought means a view is opening; View means it is closing.
    const bool opening =
        ExtrasRoom.ExtrasDialogState == DialogNone || ExtrasRoom.ExtrasDialogState == DialogBought;
    // At frame 15, under full white, the old picture is released and the new one is loaded only
    // when opening. The file number is the sub-cursor as it stands, so wallpaper 0 loads
    // "Resource\w00.dat", unlike the exports, which count from 1.
    if (ExtrasRoom.ExtrasViewTimer == kViewSwapFrame) {
        if (ExtrasRoom.WallpaperViewGraph != -1) ReleaseGraph(ExtrasRoom.WallpaperViewGraph, 0);
        ExtrasRoom.WallpaperViewGraph = -1;
        if (opening) {
            char path[32];
            std::snprintf(path, sizeof path, "Resource\\w%02d.dat", ExtrasRoom.ExtrasSubCursor);
            ExtrasRoom.WallpaperViewGraph = ReadGraphFile(path, 0);
            if (ExtrasRoom.WallpaperViewGraph == -1) LogFailure(path, "read");
        }
    }
    // When the fade ends, a closing view returns to None and an opening one (from None or Bought)
    // becomes View.
    if (ExtrasRoom.ExtrasViewTimer == 0) {
        if (ExtrasRoom.ExtrasDialogState == DialogView) {
            ExtrasRoom.ExtrasDialogState = DialogNone;
        } else if (opening) {
            ExtrasRoom.ExtrasDialogState = DialogView;
        }
    }
}

void RunGallery() {
    ExtrasRoom.ExtrasSubCursor = Wrap(ExtrasRoom.ExtrasSubCursor, kWallpaperCount);
    if (ExtrasRoom.ExtrasViewTimer > 0) {
        RunViewFade();
    } else {
        RunGalleryInput();
    }
}

void RunArticleList() {
    // While an article event runs, it takes the whole frame and the list ignores input.
    if (StageState.Events.EventState.active) {
        UpdateEvent();
        return;
    }
    ExtrasRoom.ExtrasSubCursor = Wrap(ExtrasRoom.ExtrasSubCursor, kArticleCount);
    // Each pair holds a pressed flag and a step; all four are tried in one frame, so left and down
    // pressed together both apply. For example, left from article 5 gives Wrap(-15, 200) = 185.
    const int moves[][2] = {{Repeats(Input.HoldLeft), -kArticlePage},
                            {Repeats(Input.HoldRight), kArticlePage},
                            {Repeats(Input.HoldDown), 1},
                            {Repeats(Input.HoldUp), -1}};
    for (const auto& move : moves) {
        if (!move[0]) continue;
        // Left from the first page lands on the same row of the last page.
        ExtrasRoom.ExtrasSubCursor = Wrap(ExtrasRoom.ExtrasSubCursor + move[1], kArticleCount);
        menu::PlaySound(kSoundSelect);
    }
    // Only articles already read can be opened; event kind 4 takes the article index, and 0 to 199
    // fits the byte.
    if (Fresh(Input.HoldButton[0]) &&
        SettingsAndProgress.ProgressData.articlesRead[ExtrasRoom.ExtrasSubCursor] != 0) {
        StartEvent(4, static_cast<std::uint8_t>(ExtrasRoom.ExtrasSubCursor));
        menu::PlaySound(kSoundEnter);
    }
    if (Fresh(Input.HoldButton[1])) {
        ExtrasRoom.ExtrasCursor = 0;
        menu::PlaySound(kSoundCancel);
    }
}

void RunMusicRoom() {
    ExtrasRoom.ExtrasSubCursor = Wrap(ExtrasRoom.ExtrasSubCursor, kTuneCount);
    MoveWithin(0, kTuneCount);
    if (Fresh(Input.HoldButton[0])) {
        const int tune = ExtrasRoom.ExtrasSubCursor;
        if (tune < kFirstSingleFileTune) {
            PlayTwoPartTune(tune);
        } else {
            DropBgm();
            PlaySpecialTune(tune);
        }
    }
    if (Fresh(Input.HoldButton[1])) {
        ExtrasRoom.ExtrasCursor = 0;
        menu::PlaySound(kSoundCancel);
        // Leaving the music room brings tune 0 back through the same path, so the previously
        // chosen tune's handle is released first.
        PlayTwoPartTune(0);
    }
}

// Drawing -------------------------------------------------------------------------------------

void Blend(bool dimmed, int alpha) {
    // Mode 1 with the given alpha draws dimmed; mode 0 with 255 draws normally.
    ChangeBlendMode(dimmed ? 1 : 0, dimmed ? alpha : 255);
}

void PutCentred(int x, int y, int handle, double scale = 1.0) {
    PutGraphRotated(x, y, scale, 0.0, handle, 1, 0);
}

int Font20(int frame) {
    return Assets.AssetGraphs[AssetFont20][frame];
}

void DrawMenu() {
    for (int item = 0; item < kMenuRowCount; ++item) {
        const MenuItem& entry = kMenuItems[item];
        // Every label is dimmed except the one under the cursor.
        Blend(ExtrasRoom.ExtrasCursor != item, kDimAlpha);
        PutCentred(kLabelX, entry.y, Font20(entry.frame));
        if (entry.lock == nullptr) continue;
        const std::uint8_t value = SettingsAndProgress.ProgressData.*entry.lock;
        // A locked item shows frame 10 dimmed; a switch shows frame 11 bright when on (1) and
        // frame 12 bright when off (2).
        if (value == 0) {
            Blend(true, kDimAlpha);
            PutGraph(kLockMarkX, entry.y, Font20(10), 1);
        } else if (entry.isSwitch) {
            Blend(value != 1, kDimAlpha);
            PutGraph(kLockMarkX, entry.y, Font20(11), 1);
            Blend(value != 2, kDimAlpha);
            PutGraph(kSwitchOffX, entry.y, Font20(12), 1);
        }
    }
    // Normal blending is restored, so what is drawn next is not dimmed.
    ChangeBlendMode(0, 255);
}

void DrawAchievementList() {
    PutGraph(kPageTitleX, kPageTitleY, Font20(2), 1);
    for (int i = 0; i < kAchievementCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s", kUnrevealed);
        if (SettingsAndProgress.ProgressData.achievements[i] != 0)
            AchievementName(name, sizeof name, i);
        Blend(ExtrasRoom.ExtrasSubCursor != i, kDimAlpha);
        // Achievement 13 is drawn in column 1, row 3.
        PrintFormattedText(i / kAchievementColumn * kAchievementColumnStep + kListX,
                           i % kAchievementColumn * kAchievementRowStep + kAchievementFirstY,
                           TextHandles.ColorWhite, "%s", name);
    }
    ChangeBlendMode(0, 255);
    const int chosen = Wrap(ExtrasRoom.ExtrasSubCursor, kAchievementCount);
    char name[64], condition[128];
    std::snprintf(name, sizeof name, "%s", kUnrevealed);
    if (SettingsAndProgress.ProgressData.achievements[chosen] != 0)
        AchievementName(name, sizeof name, chosen);
    // Past the eight stages the conditions stay hidden until the last stage is cleared.
    const bool hidden = chosen >= 8 && SettingsAndProgress.ProgressData.achievements[7] == 0 &&
                        SettingsAndProgress.ProgressData.achievements[chosen] == 0;
    std::snprintf(condition, sizeof condition, "%s", kUnrevealed);
    if (!hidden) AchievementCondition(condition, sizeof condition, chosen);
    PrintFormattedTextWithFont(kChosenNameX, kChosenNameY, TextHandles.ColorPink,
                               TextHandles.MainFont, "「%s」", name);
    PrintFormattedTextWithFont(kConditionX, kConditionY, TextHandles.ColorWhite,
                               TextHandles.MainFont, "%s", condition);
}

void DrawGallery() {
    PutGraph(kPageTitleX, kPageTitleY, Font20(3), 1);
    const int chosen = Wrap(ExtrasRoom.ExtrasSubCursor, kWallpaperCount);
    for (int n = 0; n < kWallpaperCount; ++n) {
        const int x = n % kWallpaperRow * kCardStepX + kCardFirstX;
        const int y = n / kWallpaperRow * kCardStepY + kCardFirstY;
        // Frames 0 to 9 are the locked thumbnails and 10 to 19 the bought ones.
        const int frame =
            SettingsAndProgress.ProgressData.wallpapers[n] != 0 ? n + kWallpaperCount : n;
        Blend(n != chosen, kThumbnailAlpha);
        PutCentred(x, y, Assets.AssetGraphs[AssetWallList][frame]);
        if (n == chosen) {
            // The table index advances 4 per frame and is masked to 0 to 255, so the highlight
            // pulses once every 64 frames.
            const float wave = CosineTable[(4 * FrameLoop.SceneFrame) & 255];
            ChangeBlendMode(2, static_cast<int>(162 + 63 * wave / 256));
            PutCentred(x, y, Assets.AssetGraphs[AssetWallList2][0]);
        }
    }
    ChangeBlendMode(0, 255);
    const char* caption = SettingsAndProgress.ProgressData.wallpapers[chosen] != 0
                              ? WallpaperCaptionTexts[chosen]
                              : kLockedWallpaper;
    PrintFormattedTextWithFont(kCaptionX, kCaptionY, TextHandles.ColorWhite, TextHandles.MainFont,
                               "%s", caption);
}

void DrawArticleList() {
    PutGraph(kPageTitleX, kPageTitleY, Font20(4), 1);
    int read = 0;
    // The read count is recomputed from the flags rather than taken from articlesReadCount.
    for (std::uint8_t flag : SettingsAndProgress.ProgressData.articlesRead) read += flag != 0;
    DrawNumber(kReadCountX, kCountY, static_cast<std::uint32_t>(read), 2, kDigitStyle, 0);
    ChangeFilterMode(1);
    PutCentred(kSlashX, kCountY, TextHandles.GlyphSheetLarge[kArticleReadGlyph], 0.75);
    ChangeFilterMode(0);
    DrawNumber(kAllCountX, kCountY, kArticleCount, 2, kDigitStyle, 0);
    const int chosen = Wrap(ExtrasRoom.ExtrasSubCursor, kArticleCount);
    // This is the first index on the page: 47 gives 40.
    const int first = chosen / kArticlePage * kArticlePage;
    for (int k = 0; k < kArticlePage; ++k) {
        const int index = first + k;
        char title[96];
        if (SettingsAndProgress.ProgressData.articlesRead[index] != 0) {
            FormatArticleTitle(title, sizeof title, static_cast<std::uint32_t>(index));
        } else {
            // Unread titles number from 1, so index 0 shows as No.001.
            std::snprintf(title, sizeof title, "No.%03d ---- 未購読記事 ----", index + 1);
        }
        Blend(index != chosen, kDimAlpha);
        PrintFormattedText(kListX, kArticleFirstY + kArticleRowStep * k, TextHandles.ColorWhite,
                           "%s", title);
    }
    ChangeBlendMode(0, 255);
    // The event box is drawn over the list, so an opened article covers it.
    DrawEventBox();
}

void DrawMusicRoom() {
    PutGraph(kPageTitleX, kPageTitleY, Font20(5), 1);
    for (int i = 0; i < kTuneCount; ++i) {
        Blend(ExtrasRoom.ExtrasSubCursor != i, kThumbnailAlpha);
        PrintFormattedText(kListX, kTuneFirstY + kTuneRowStep * i, TextHandles.ColorWhite, "%s",
                           TuneTitleTexts[i]);
    }
    ChangeBlendMode(0, 255);
}

void DrawPurchaseDialog() {
    // Only the Yes, No and Bought states draw the band; None and View draw nothing here.
    if (ExtrasRoom.ExtrasDialogState < DialogYes || ExtrasRoom.ExtrasDialogState > DialogBought)
        return;
    ChangeBlendMode(1, 96);
    // This draws a translucent black band framed by two opaque white lines of kLineHeight.
    PaintBox(0, kBandTop, 640, kBandBottom, TextHandles.ColorBlack, 1);
    ChangeBlendMode(0, 255);
    PaintBox(0, kBandTop - kLineHeight, 640, kBandTop, TextHandles.ColorWhite, 1);
    PaintBox(0, kBandBottom, 640, kBandBottom + kLineHeight, TextHandles.ColorWhite, 1);
    if (ExtrasRoom.ExtrasDialogState == DialogBought) {
        PutCentred(kBoughtX, kBoughtY, Assets.AssetGraphs[AssetFont21][0]);
        return;
    }
    PutCentred(kQuestionFirstX, kQuestionY, Font20(0));
    PutCentred(kQuestionSecondX, kQuestionY, Font20(1));
    Blend(ExtrasRoom.ExtrasDialogState != DialogYes, kDimAlpha);
    PutGraph(kYesX, kAnswerY, Font20(13), 1);
    Blend(ExtrasRoom.ExtrasDialogState != DialogNo, kDimAlpha);
    PutGraph(kNoX, kAnswerY, Font20(14), 1);
    ChangeBlendMode(0, 255);
}

void DrawHeader() {
    const std::uint32_t frames = SettingsAndProgress.ProgressData.playTimeFrames;
    PutCentred(kPlayTimeX, kPlayTimeY, Font20(16));
    DrawNumber(kHoursX, kTimeDigitsY, frames / kFramesPerHour, 1, kDigitStyle, 0);
    PutCentred(kFirstColonX, kColonY, TextHandles.GlyphSheetLarge[kTimeColonGlyph], 0.75);
    // Minutes and seconds wrap at 60; hours do not wrap.
    DrawNumber(kMinutesX, kTimeDigitsY, frames / kFramesPerMinute % 60, 1, kDigitStyle, 0);
    PutCentred(kSecondColonX, kColonY, TextHandles.GlyphSheetLarge[kTimeColonGlyph], 0.75);
    DrawNumber(kSecondsX, kTimeDigitsY, frames / kFramesPerSecond % 60, 1, kDigitStyle, 0);
    PutCentred(kPointsWordX, kPointsWordY, Font20(15));
    DrawNumber(kPointsX, kPointsY, SettingsAndProgress.ProgressData.points, 1, kDigitStyle, 0);
}

void WhiteScreen(int alpha) {
    // The alpha is clamped, because the fade formulas reach 273 at frame 15.
    ChangeBlendMode(1, alpha > 255 ? 255 : alpha);
    PaintBox(0, 0, 640, 480, TextHandles.ColorWhite, 1);
    ChangeBlendMode(0, 255);
}

// The view cross-fades through white: the old picture (or the gallery) fades to white over
// frames 30 to 16, the picture changes at 15, and the new one comes out of white from 14.
void DrawWallpaperView() {
    const int t = ExtrasRoom.ExtrasViewTimer;
    // While closing, the picture stays drawn until frame 17 and is hidden from 16 down; once the
    // view is settled at timer 0, it is drawn in full.
    if (ExtrasRoom.ExtrasDialogState == DialogView && !(t >= 1 && t <= 16)) {
        PutGraph(0, 0, ExtrasRoom.WallpaperViewGraph, 0);
    }
    if (t >= kViewSwapFrame && t <= kViewFrames) {
        // The alpha grows from 0 at frame 30 to 255 at frame 16 (14 * 255 / 14), and frame 15
        // clamps to full white.
        WhiteScreen((kViewFrames - t) * 255 / 14);
    } else if (t >= 1 && t < kViewSwapFrame) {
        // While opening, the new picture shows under white that thins from 238 at frame 14 to 17
        // at frame 1.
        if (ExtrasRoom.ExtrasDialogState == DialogNone ||
            ExtrasRoom.ExtrasDialogState == DialogBought) {
            PutGraph(0, 0, ExtrasRoom.WallpaperViewGraph, 0);
        }
        WhiteScreen(t * 255 / 15);
    }
}

void DrawPage() {
    switch (ExtrasRoom.ExtrasCursor) {
        case ExtrasAchievementList:
            DrawAchievementList();
            break;
        case ExtrasWallpaperGallery:
            DrawGallery();
            break;
        case ExtrasArticleList:
            DrawArticleList();
            break;
        case ExtrasMusicRoom:
            DrawMusicRoom();
            break;
        default:
            DrawMenu();
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions

void ExtrasRoomFrame() {
    // The background is drawn as two halves, at x 0 and x 320.
    PutGraph(0, 0, Assets.AssetGraphs[AssetBack2][0], 0);
    PutGraph(320, 0, Assets.AssetGraphs[AssetBack2][1], 0);
    UpdateEffects();
    const bool dialogOpen =
        ExtrasRoom.ExtrasDialogState == DialogYes || ExtrasRoom.ExtrasDialogState == DialogNo;
    // Left and right switch the Yes/No highlight here for the menu and gallery dialogs alike,
    // before the page's own input runs.
    if (dialogOpen && (Fresh(Input.HoldLeft) || Fresh(Input.HoldRight))) {
        ExtrasRoom.ExtrasDialogState =
            ExtrasRoom.ExtrasDialogState == DialogYes ? DialogNo : DialogYes;
        menu::PlaySound(kSoundSelect);
    }
    switch (ExtrasRoom.ExtrasCursor) {
        case ExtrasAchievementList:
            RunAchievementList();
            break;
        case ExtrasWallpaperGallery:
            RunGallery();
            break;
        case ExtrasArticleList:
            RunArticleList();
            break;
        case ExtrasMusicRoom:
            RunMusicRoom();
            break;
        default:
            // Only cursor values below the first page id run the menu; any other value runs no
            // input.
            if (ExtrasRoom.ExtrasCursor < ExtrasAchievementList) RunMenu();
            break;
    }
    // Drawing follows input, so the frame shows this frame's state; the wallpaper view is drawn
    // last, so its white covers the page, the dialog and the header.
    DrawPage();
    DrawPurchaseDialog();
    DrawHeader();
    if (ExtrasRoom.ExtrasCursor == ExtrasWallpaperGallery) DrawWallpaperView();
}
