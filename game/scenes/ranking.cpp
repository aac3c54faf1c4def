// Score ranking and replay browser.
#include "game/scenes/ranking.h"

#include <cmath>

#include "game/assets.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/menu_background.h"
#include "game/replay.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/scenes/menu_input.h"
#include "game/scenes/results.h"
#include "game/scenes/score_lists_layout.h"
#include "game/scenes/title.h"
#include "game/stage/camera.h"
#include "game/stage/effects.h"

RankingBlock Ranking;

using namespace score_lists_layout;

namespace {

// The slide a page turn starts with; SlideTowardZero takes one off per frame, so a turn eases in
// over 12 frames, and MenuPageOffset(12) = 12*12*16/144 = 16 pixels at the start.
constexpr int kPageSlide = 12;
// Replays per browser page: the cursor indexes the whole list, and page p covers entries 10p to
// 10p + 9.
constexpr int kPageSize = 10;
// Frames between the decide press and StartChosenReplay; DrawStartCover fades the screen to white
// over the last 30 of them.
constexpr int kStartDelay = 32;
constexpr int kRowFont01 = 9;
constexpr int kGlyphDot = 66;
constexpr int kGlyphPercent = 54;
constexpr char kRankSuffix[5][3] = {"ST", "ND", "RD", "TH", "TH"};

using menu::Fresh;

// Maps an uppercase letter to its glyph by its distance from 'A', so 'C' gives kGlyphFirstLetter +
// 2; callers pass only uppercase letters.
int LetterGlyph(char c) {
    return kGlyphFirstLetter + (c - 'A');
}

// Glyphs of a word at the given x positions.
void Word(const char* letters, const int* xs, int offset, int y) {
    // xs needs one x per letter; offset shifts every letter by the same amount and y is shared.
    for (int i = 0; letters[i] != '\0'; ++i)
        DrawNameGlyph(xs[i] + offset, y, LetterGlyph(letters[i]));
}

// Runs after the page is drawn, so the frame of a turn still draws the full slide of 12. On the
// way back to the title the slide is zeroed, so the next page entered does not open mid-slide.
void SlideTowardZero() {
    if (Ranking.MenuPageSlide > 0) Ranking.MenuPageSlide -= 1;
    if (Ranking.MenuPageSlide < 0) Ranking.MenuPageSlide += 1;
    if (FrameLoop.SceneId == SceneTitle) Ranking.MenuPageSlide = 0;
}

// The two page arrows; the one behind the turn is faint while the page slides.
void DrawArrows(int o) {
    // step stays in 0..127, so the angle covers only half a period: swing rises from 0 to 12 and
    // falls back without going negative, and each arrow bobs inward and back about every 43
    // frames.
    const int step = (3 * FrameLoop.SceneFrame) % 128;
    const double swing = 12.0 * std::sin(step * 2.0 * M_PI / 256.0);
    // o > 0 during a forward turn, so the left arrow (behind the turn) is drawn at alpha 64; o < 0
    // does the same for the right arrow; at o == 0 both are drawn at full alpha.
    ChangeBlendMode(o > 0 ? 1 : 0, o > 0 ? 64 : 255);
    PutGraphRotated(static_cast<int>(30 + swing), 240, 1.0, 0.0, Assets.AssetGraphs[AssetCsl][0], 1,
                    0);
    ChangeBlendMode(o < 0 ? 1 : 0, o < 0 ? 64 : 255);
    PutGraphRotated(static_cast<int>(610 - swing), 240, 1.0, 0.0, Assets.AssetGraphs[AssetCsl][1],
                    1, 0);
    // Restores the default blend so the page drawn next is not faint.
    ChangeBlendMode(0, 255);
}

// A gauge with one decimal: whole part, dot, tenths and the percent sign.
void DrawGauge(int o, int x, int y, std::uint32_t gauge) {
    // Gauges are stored in tenths: 537 draws 53, the dot, then 7 and the percent sign, which reads
    // 53.7%.
    DrawNumber(static_cast<float>(o + x), static_cast<float>(y), gauge / 10, 0, 0, 0);
    DrawNumber(static_cast<float>(o + x + 22), static_cast<float>(y), gauge % 10, 0, 0, 0);
    DrawNameGlyph(o + x + 14, y - 2, kGlyphDot);
    DrawNameGlyph(o + x + 40, y - 1, kGlyphPercent);
}

void DrawRankingPage() {
    // Everything below the headings shifts by o; the heading words and column heads stay where
    // they are.
    const int o = MenuPageOffset(Ranking.MenuPageSlide);
    const StageScoreRecord& table = SettingsAndProgress.ScoreTable[Ranking.RankingStage];
    // The heading's blue channel pulses through HeadingBlue; the colour is reset before the arrows
    // and rows.
    ChangeBrightColor(255, 255, HeadingBlue(FrameLoop.SceneFrame));
    Word("RANK", kRankLetterXs, 0, kRankingWordY);
    Word("NAME", kRankingNameLetterXs, 0, kRankingWordY);
    PutGraphRotated(kScoreHeadX, kRankingHeadY, 1.0, 0.0, Assets.AssetGraphs[kRowFont01][2], 1, 0);
    PutGraphRotated(kBestHeadX, kRankingHeadY, 1.0, 0.0, Assets.AssetGraphs[kRowFont01][4], 1, 0);
    PutGraphRotated(kAverageHeadX, kRankingHeadY, 1.0, 0.0, Assets.AssetGraphs[kRowFont01][3], 1,
                    0);
    ChangeBrightColor(255, 255, 255);
    DrawArrows(o);
    PutGraphRotated(o + kStageNameX, kStageNameY, 1.0, 0.0,
                    Assets.AssetGraphs[AssetFont09][Ranking.RankingStage], 1, 0);
    // grades[0] is set by InsertRun only when a run takes first place, so the picture shows the
    // grade of the top entry, and only for a stage that has been cleared.
    if (table.cleared != 0) {
        DrawGradePictures(o + kGradeX, kGradeY, kGradeScale, o + kGradeX, kGradeWordY,
                          kGradeWordScale, table.grades[0], FrameLoop.SceneFrame);
    }
    // Five rows 40 pixels apart, from y 199 to 359.
    for (int k = 0; k < 5; ++k) {
        const int y = 199 + 40 * k;
        DrawNumber(static_cast<float>(o + 61), static_cast<float>(y), k + 1, 0, 0, 0);
        DrawNameGlyph(o + 76, y, LetterGlyph(kRankSuffix[k][0]));
        DrawNameGlyph(o + 92, y, LetterGlyph(kRankSuffix[k][1]));
        const int codes[3] = {table.names[k][0], table.names[k][1], table.names[k][2]};
        DrawNameCodes(o + 126, y, codes, false);
        DrawNumber(static_cast<float>(o + 314), static_cast<float>(y), table.scores[k], 7, 0, 0);
        // A single 0 is drawn 16 pixels right of every score.
        DrawNumber(static_cast<float>(o + 330), static_cast<float>(y), 0, 0, 0, 0);
        DrawGauge(o, 408, y, table.bestGauges[k]);
        DrawGauge(o, 517, y, table.averageGauges[k]);
    }
}

// Index of the last page, 0 for an empty list: 25 replays give (25 - 1) / 10 = 2, so pages 0 to 2;
// exactly 10 give page 0 only.
int LastPage() {
    return Title.ReplayListCount > 0 ? (Title.ReplayListCount - 1) / kPageSize : 0;
}

// One past the page's last entry, clipped to the list: with 25 replays page 2 ends at min(30, 25)
// = 25.
int PageEnd(int page) {
    const int end = kPageSize * page + kPageSize;
    return end < Title.ReplayListCount ? end : Title.ReplayListCount;
}

// Turns are allowed only when there is more than one page; a turn wraps around and moves the
// cursor to the new page's first entry.
void BrowserInput() {
    const int last = LastPage();
    if (last > 0 && Fresh(Input.HoldRight)) {
        Ranking.ReplayBrowserPage =
            Ranking.ReplayBrowserPage == last ? 0 : Ranking.ReplayBrowserPage + 1;
        Ranking.MenuPageSlide = kPageSlide;
        menu::PlaySound(kSoundSelect);
        Ranking.ReplayBrowserCursor = kPageSize * Ranking.ReplayBrowserPage;
    }
    if (last > 0 && Fresh(Input.HoldLeft)) {
        Ranking.ReplayBrowserPage =
            Ranking.ReplayBrowserPage == 0 ? last : Ranking.ReplayBrowserPage - 1;
        Ranking.MenuPageSlide = -kPageSlide;
        menu::PlaySound(kSoundSelect);
        Ranking.ReplayBrowserCursor = kPageSize * Ranking.ReplayBrowserPage;
    }
    const int first = kPageSize * Ranking.ReplayBrowserPage;
    const int end = PageEnd(Ranking.ReplayBrowserPage);
    if (Fresh(Input.HoldDown)) {
        Ranking.ReplayBrowserCursor += 1;
        menu::PlaySound(kSoundSelect);
        // Up and down wrap within the current page. With an empty list first and end are both 0,
        // and both branches leave the cursor at 0.
        if (Ranking.ReplayBrowserCursor >= end) Ranking.ReplayBrowserCursor = first;
    }
    if (Fresh(Input.HoldUp)) {
        Ranking.ReplayBrowserCursor -= 1;
        menu::PlaySound(kSoundSelect);
        if (Ranking.ReplayBrowserCursor < first)
            Ranking.ReplayBrowserCursor = end - 1 >= first ? end - 1 : first;
    }
    // Cancel returns to the title and resets cursor and page, so the next visit opens at the top.
    if (Fresh(Input.HoldButton[1])) {
        FrameLoop.SceneId = SceneTitle;
        Ranking.ReplayBrowserCursor = Ranking.ReplayBrowserPage = 0;
        menu::PlaySound(kSoundCancel);
    }
}

// Called once, on the frame the start delay reaches 0. The cursor is read before it is reset, and
// it is checked against the list count before the list is indexed.
void StartChosenReplay() {
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 0;
    Ranking.ReplayBrowserPage = 0;
    // The mode is set before StartReplay receives its address.
    Replay.ReplayMode = 2;
    const int chosen = Ranking.ReplayBrowserCursor;
    const bool listed = chosen >= 0 && chosen < Title.ReplayListCount;
    StartReplay(&Replay.ReplayMode, listed ? Title.ReplayList[chosen].fileName : "");
    LoadAssets(1);
    Ranking.ReplayBrowserCursor = 0;
}

void DrawBrowserPage() {
    const int last = LastPage();
    // The page offset is used only when pages can turn.
    const int o = last > 0 ? MenuPageOffset(Ranking.MenuPageSlide) : 0;
    ChangeBrightColor(255, 255, HeadingBlue(FrameLoop.SceneFrame));
    Word("NAME", kBrowserNameLetterXs, o, kBrowserWordY);
    PutGraphRotated(o + kBrowserScoreHeadX, kBrowserScoreHeadY, 1.0, 0.0,
                    Assets.AssetGraphs[kRowFont01][2], 1, 0);
    Word("MAP", kBrowserMapLetterXs, o, kBrowserWordY);
    ChangeBrightColor(255, 255, 225);
    if (last > 0) DrawArrows(o);
    // After a cancel or a replay start the scene has already changed this frame, so only the
    // headings are drawn.
    if (FrameLoop.SceneId == SceneReplayBrowser) {
        const int first = kPageSize * Ranking.ReplayBrowserPage;
        const int end = PageEnd(Ranking.ReplayBrowserPage);
        for (int entry = first; entry < end; ++entry) {
            // Rows are 26 pixels apart from y 125, so the tenth row is at 359.
            const int y = 125 + 26 * (entry - first);
            // The cursor's row is drawn at full alpha and the others in blend mode 1 at 96.
            ChangeBlendMode(entry == Ranking.ReplayBrowserCursor ? 0 : 1,
                            entry == Ranking.ReplayBrowserCursor ? 255 : 96);
            const ReplayListEntry& item = Title.ReplayList[entry];
            // An entry whose first name code is empty still takes its row but draws nothing.
            if (item.nameChars[0] == kGlyphEmpty) continue;
            const int codes[3] = {item.nameChars[0], item.nameChars[1], item.nameChars[2]};
            DrawNameCodes(o + 180, y, codes, true);
            DrawNumber(static_cast<float>(o + 364), static_cast<float>(y), item.score, 6, 0, 0);
            DrawNumber(static_cast<float>(o + 380), static_cast<float>(y), 0, 0, 0, 0);
            DrawNumber(static_cast<float>(o + 437), static_cast<float>(y), item.stageIndex, 0, 4,
                       0);
        }
        ChangeBlendMode(0, 255);
    }
    ChangeBrightColor(255, 255, 255);
}

// The cover is drawn while the delay runs, or while IsInPlay() holds. For example, a delay of 32
// gives a negative alpha that is clamped to 0, a delay of 15 gives 127, and below 3 the cover is
// fully opaque.
void DrawStartCover() {
    if (Ranking.ReplayBrowserStartDelay <= 0 && !IsInPlay()) return;
    int alpha = (30 - Ranking.ReplayBrowserStartDelay) * 255 / 30;
    if (alpha < 0) alpha = 0;
    if (alpha > 255) alpha = 255;
    if (Ranking.ReplayBrowserStartDelay < 3) alpha = 255;
    ChangeBlendMode(2, alpha);
    PaintBox(0, 0, 640, 480, TextHandles.ColorWhite, 1);
    ChangeBlendMode(0, 255);
}

}  // namespace

// Quadratic ease: 12 gives 16 pixels, 6 gives 4, 3 gives 1 and 1 gives 0. The square drops the
// sign, so it is put back afterwards.
int MenuPageOffset(int slide) {
    const int size = slide * slide * 16 / 144;
    return slide < 0 ? -size : size;
}

// Down or right moves to the next stage and up or left to the previous one, both wrapping over
// kStageCount. If both directions are pressed on one frame, both blocks run: the stage ends up
// unchanged and the slide is -12.
void RankingFrame() {
    DrawMenuBackground();
    UpdateEffects();
    if (Fresh(Input.HoldDown) || Fresh(Input.HoldRight)) {
        Ranking.RankingStage =
            Ranking.RankingStage == kStageCount - 1 ? 0 : Ranking.RankingStage + 1;
        Ranking.MenuPageSlide = kPageSlide;
        menu::PlaySound(kSoundSelect);
    }
    if (Fresh(Input.HoldUp) || Fresh(Input.HoldLeft)) {
        Ranking.RankingStage =
            Ranking.RankingStage == 0 ? kStageCount - 1 : Ranking.RankingStage - 1;
        Ranking.MenuPageSlide = -kPageSlide;
        menu::PlaySound(kSoundSelect);
    }
    // Cancel resets the stage to 0; the page is not drawn this frame, and SlideTowardZero zeroes
    // the slide because the scene is now the title.
    if (Fresh(Input.HoldButton[1])) {
        FrameLoop.SceneId = SceneTitle;
        Ranking.RankingStage = 0;
        menu::PlaySound(kSoundCancel);
    }
    if (FrameLoop.SceneId == SceneRanking) DrawRankingPage();
    SlideTowardZero();
}

void ReplayBrowserFrame() {
    DrawMenuBackground();
    UpdateEffects();
    // Input is ignored while the start delay runs, so the chosen entry cannot change after decide.
    if (Ranking.ReplayBrowserStartDelay == 0) BrowserInput();
    // The scene check stops a decide pressed on the same frame as a cancel from starting a replay
    // after BrowserInput has already left for the title.
    if (Fresh(Input.HoldButton[0]) && Ranking.ReplayBrowserStartDelay == 0 &&
        FrameLoop.SceneId == SceneReplayBrowser) {
        if (Title.ReplayListCount > 0) {
            Ranking.ReplayBrowserStartDelay = kStartDelay;
            menu::PlaySound(kSoundEnter);
        } else {
            menu::PlaySound(kSoundCancel);
        }
    }
    // The delay is set to 32 and decremented on the same frame, so the replay starts on the 32nd
    // call counting the press.
    if (Ranking.ReplayBrowserStartDelay > 0) {
        Ranking.ReplayBrowserStartDelay -= 1;
        if (Ranking.ReplayBrowserStartDelay == 0) StartChosenReplay();
    }
    DrawBrowserPage();
    DrawStartCover();
    SlideTowardZero();
}
