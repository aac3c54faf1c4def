// Label sheets: every frame is a word or two in the stroke font, in one of a few looks
// (menu white, gold, red, small print); the glyph sheets hold single characters at fixed
// frame numbers the game indexes directly.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tools/sampledata/pictures.h"
#include "tools/sampledata/stroke_font.h"

namespace sampledata {

namespace {

enum Look { kWhite, kGold, kRed, kBlue, kGreen, kPlain, kGlow };

struct LabelSheet {
    const char* name;
    Look look;
    float heightShare;  // cap height as a share of the frame height
    const char* frames[20];
};

// clang-format off
const LabelSheet kLabels[] = {
    {"font01", kGold, 0.5f, {"TRAINING", "GAUGE", "SCORE", "AVERAGE", "BEST", "LAP"}},
    {"font02", kGold, 0.7f, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"font03", kRed, 0.6f, {"FINAL LAP", "LAP"}},
    {"font04", kGold, 0.62f, {"READY", "STAGE CLEAR", "DEFEATED"}},
    {"font05", kWhite, 0.5f, {"RESULT", "RANKING", "SAVE REPLAY", "GO FOR IT!", "WELL DONE!", "TRY AGAIN"}},
    {"font07", kWhite, 0.29f, {"START", "RANKING", "REPLAY", "OPTION", "EXTRA", "EXIT"}},
    {"font08", kPlain, 0.62f, {"PRESS Z KEY"}},
    {"font09", kGold, 0.42f, {"STAGE A", "STAGE B", "STAGE C", "STAGE D", "STAGE E", "STAGE F", "STAGE G", "STAGE H"}},
    {"font10", kPlain, 0.55f, {"FOES", "MAP", "LEVEL", "BEST", "*", "", "SMALL", "MID", "LARGE"}},
    {"font12", kWhite, 0.46f, {"SMOOTH DRAW", "MUSIC VOLUME", "SOUND VOLUME", "KEY CONFIG", "EVENTS", "BACK", "OFF", "ON", "CHANGE", "OFF", "ON", "SELECT STAGE", "RESULTS"}},
    {"font13", kGlow, 0.62f, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"font14", kWhite, 0.5f, {"ON", "OFF"}},
    {"font15", kGreen, 0.62f, {"DRAIN!", "HELP!"}},
    {"font16", kRed, 0.55f, {"RITUAL", "HOLD ON!", "INVOCATION", "FULL POWER", "WARNING", "DANGER"}},
    {"font17", kBlue, 0.22f, {"PLAY A STAGE", "BEST SCORES", "WATCH A RUN", "SETTINGS", "BONUS ROOM", "QUIT GAME"}},
    {"font18", kBlue, 0.38f, {"MEADOW", "CAVERN", "FOREST", "CASTLE", "FACTORY", "GLACIER", "RUINS", "SKY GARDEN"}},
    {"font19", kRed, 0.6f, {"GUARDIAN"}},
    {"font20", kWhite, 0.55f, {"BUY THIS", "FOR 1 POINT?", "ACHIEVEMENTS", "WALLPAPERS", "ARTICLES", "MUSIC ROOM", "BONUS BASES", "FAST PLAY", "EXTRA NEWS", "BACK", "LOCKED", "ON", "OFF", "YES", "NO", "POINTS", "PLAY TIME"}},
    {"font21", kGold, 0.55f, {"WALLPAPER UNLOCKED!"}},
    {"rank2", kWhite, 0.42f, {"LOST", "SLEEPY", "BEGINNER", "NOVICE", "ROOKIE", "FAIR", "GOOD", "SKILLED", "ACE", "STAR", "EXPERT", "MASTER", "LEGEND"}},
    {"xx3", kWhite, 0.5f, {"SAMPLE SET MADE BY CODE", "PICTURES: STROKES AND GLOWS", "SOUNDS: LITTLE SYNTHS", "MUSIC: A TINY SEQUENCER", "MAPS: EIGHT STAGES", "PROGRAM: THE TEAM", "TESTING: THE ROBOTS", "THANKS: EVERY PLAYER", "SPECIAL THANKS: YOU", "SEE YOU AGAIN", "THE END", "THANK YOU FOR PLAYING"}},
    {"c_logo2", kPlain, 0.8f, {"PRESENTS"}},
};
// clang-format on

// The glyph sheet's fixed frames: digits, capitals, signs, end, back and space marks. The
// game writes its gauges as units, frame 66, tenths and frame 54, so 66 is the decimal point
// and 54 the percent sign; 59 is the slash of the article count and 72 the play time's colon.
// clang-format off
const char kSigns[] = "!?%#&*-/=+<>().,'~@$:";  // frames 52 to 72 ('@' heart, '$' star)
// clang-format on

// The dialog's plates: dark, opaque, with a light rim.
const Style kDialogPlate = Filled(Hex(0x101828), Hex(0xC0D0FF), 1);
// The space between the question's two halves, about one letter wide.
constexpr float kQuestionGap = 10;
// The options' labels begin this far in from their frames' left edges and are at most this
// wide, so they end well before the volume bars (170 pixels on).
constexpr float kOptionLabelLeft = 18;
constexpr float kOptionLabelWidth = 136;
const LabelSheet* FindLabel(const std::string& name) {
    for (const LabelSheet& sheet : kLabels)
        if (name == sheet.name) return &sheet;
    return nullptr;
}

TextStyle LookStyle(Look look, float height) {
    TextStyle s;
    s.height = height;
    s.outlineWidth = std::max(1.0f, height * 0.09f);
    switch (look) {
        case kWhite:
            s.top = Hex(0xFFFFFF), s.bottom = Hex(0xA8D8FF), s.outline = Hex(0x1A2A6C);
            break;
        case kGold:
            s.top = Hex(0xFFF6A0), s.bottom = Hex(0xFF9A1E), s.outline = Hex(0x4A1E00);
            break;
        case kRed:
            s.top = Hex(0xFFD0D8), s.bottom = Hex(0xFF3050), s.outline = Hex(0x3A0010);
            break;
        case kBlue:
            s.top = Hex(0xE0F4FF), s.bottom = Hex(0x60B0FF), s.outline = Hex(0x001840);
            break;
        case kGreen:
            s.top = Hex(0xF0FFD0), s.bottom = Hex(0x60E060), s.outline = Hex(0x003010);
            break;
        case kPlain:
            s.top = s.bottom = Hex(0xFFFFFF), s.outline = Hex(0x202020);
            s.weight = 0.11f;
            break;
        case kGlow:
            s.top = Hex(0xFFFFFF), s.bottom = Hex(0xFFD070), s.outline = Hex(0x000000);
            s.outlineWidth = 0;
            break;
    }
    return s;
}

void DrawHeart(Canvas& canvas, Point c, float size, const Style& style) {
    FillCircle(canvas, {c.x - size * 0.25f, c.y - size * 0.15f}, size * 0.28f, style);
    FillCircle(canvas, {c.x + size * 0.25f, c.y - size * 0.15f}, size * 0.28f, style);
    FillPolygon(canvas,
                {{c.x - size * 0.5f, c.y - 0.05f * size},
                 {c.x + size * 0.5f, c.y - 0.05f * size},
                 {c.x, c.y + size * 0.5f}},
                style);
}

void DrawStar(Canvas& canvas, Point c, float r, const Style& style) {
    std::vector<Point> points;
    for (int i = 0; i < 10; ++i) {
        const float a = -1.5707963f + static_cast<float>(i) * 0.6283185f;
        const float rr = i % 2 ? r * 0.45f : r;
        points.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a)});
    }
    FillPolygon(canvas, points, style);
}

void DrawGlyphFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame) {
    const bool small = sheet.name == "font00s";
    // The large glyphs spell words 12 pixels apart (the replay slots' NO ENTRY, the results'
    // headings): narrow letters with thin strokes keep each within its 12 pixels.
    TextStyle style = LookStyle(kWhite, frame.h * (small ? 0.72f : 0.56f));
    style.outlineWidth = small ? 1.0f : 1.2f;
    style.weight = small ? 0.1f : 0.085f;
    style.maxWidth = small ? frame.w - 3 : 6.0f;
    const Point c = frame.Centre();
    const int i = frame.index;
    std::string text;
    if (i <= 9) {
        text = std::string(1, static_cast<char>('0' + i));
    } else if (i >= 26 && i <= 51) {
        text = std::string(1, static_cast<char>('A' + i - 26));
    } else if (i >= 52 && i <= 72) {
        const char sign = kSigns[i - 52];
        const Style shape = Filled(Hex(0xFFB0D0), Hex(0x1A2A6C), 1.5f);
        if (sign == '@') return DrawHeart(canvas, c, frame.w * 0.7f, shape);
        if (sign == '$')
            return DrawStar(canvas, c, frame.w * 0.45f, Filled(Hex(0xFFE060), Hex(0x4A1E00), 1.5f));
        text = std::string(1, sign);
        // The article count draws the slash at three-quarter size between two numbers whose
        // digits stand 11 pixels from it: a narrower stroke keeps clear of both.
        if (sign == '/') style.maxWidth = 4.0f;
    } else if (i == 73) {  // end mark: a filled square tag
        FillRoundBox(canvas, c.x - 7, c.y - 7, c.x + 7, c.y + 7, 2,
                     Filled(Hex(0x60FF90), Hex(0x003010), 1.5f));
        return;
    } else if (i == 74) {  // back mark: an arrow pointing left
        FillPolygon(canvas,
                    {{c.x - 8, c.y},
                     {c.x, c.y - 8},
                     {c.x, c.y - 3},
                     {c.x + 8, c.y - 3},
                     {c.x + 8, c.y + 3},
                     {c.x, c.y + 3},
                     {c.x, c.y + 8}},
                    Filled(Hex(0xFF9090), Hex(0x3A0010), 1.5f));
        return;
    } else if (i >= 10 && i <= 25) {  // spare frames: the digits and signs again, in gold
        style = LookStyle(kGold, style.height);
        style.outlineWidth = 1.6f;
        text = std::string(1, "0123456789+-*/.!"[i - 10]);
    } else {
        return;  // space and the frames after it stay empty
    }
    DrawTextCentred(canvas, text, c.x, c.y, style);
}

// Rows of a frame, from its top: [top, bottom).
struct Rows {
    float top, bottom;
};

// The rows the title's items (font07) and their captions (font17) keep to; see DrawLabelFrame.
constexpr Rows kItemRows{33, 47};
constexpr Rows kCaptionRows{23, 34};

// A word on a plate that takes the rows (its rim the outermost of them) from `left` to `right`,
// the word centred on it.
void DrawOnPlate(Canvas& canvas, const char* text, float left, float right, const Frame& frame,
                 Rows rows, const TextStyle& style, const Style& plate) {
    FillRoundBox(canvas, left, frame.y + rows.top + 1, right, frame.y + rows.bottom - 1, 3, plate);
    DrawTextCentred(canvas, text, (left + right) / 2, frame.y + (rows.top + rows.bottom) / 2,
                    style);
}

// The extras room's words. Its background is drawn on every page, so it carries no panel for
// the menu's rows: each menu label (frames 2 to 9, also the pages' titles) brings its own.
//
// The menu draws the labels centred on rows 110, 145, ... 320 and 370 (a frame's rows 0 to 21
// are y - 11 to y + 10), the marks from their frames' top-left corners at (320, y) and (370, y);
// its purchase dialog draws white lines over y 180 to 184 and 295 to 299, the question centred
// on y 220 and yes and no from y 260. So, with a 2-pixel gap to each: a label keeps to rows 6
// to 18 (beside the bottom line at row 285), ARTICLES (on row 180, where the top line crosses
// the middle of its frame) to rows 0 to 8; the lock mark to rows 7 to 17 (below the top line
// beside ARTICLES, under the question beside MUSIC ROOM), the on and off marks to rows 0 to 7
// (above the bottom line beside FAST PLAY); the question to rows 0 to 10 (above the lock beside
// MUSIC ROOM) and yes and no to rows 10 to 21 (below the lock beside BONUS BASES). The question
// is two frames centred 154 pixels apart that read as one line: the first half keeps to its
// frame's right edge and the second to its left, on one plate across both that reaches over
// yes and no (from x 334 and 414), which stand under it on plates of their own. The marks stand
// bare a little in from their frames' left edges; the header words (15, 16) are centred on a
// point just left of the numbers drawn after them, so they keep to the frame's left part too.
constexpr Rows kLabelRows{6, 19};
constexpr Rows kArticlesLabelRows{0, 9};
constexpr Rows kLockRows{7, 18};
constexpr Rows kSwitchRows{0, 8};
constexpr Rows kQuestionRows{0, 11};
constexpr Rows kAnswerRows{10, 22};
constexpr float kMarkLeft = 6;
// The question's plate reaches this far into the second half's frame, past the end of no.
constexpr float kQuestionPlateRight = 104;

// A style whose ink (cap height, strokes and outline) fills `rows` less a pixel; words on a
// plate go without an outline.
TextStyle FittedStyle(TextStyle style, Rows rows, float outline) {
    style.outlineWidth = outline;
    style.height = (rows.bottom - rows.top - 1 - 2 * outline) / (1 + 2 * style.weight);
    return style;
}

void DrawExtrasLabel(Canvas& canvas, const Frame& frame, const char* text, const TextStyle& style) {
    const Point c = frame.Centre();
    const int i = frame.index;
    const Style labelPlate = Filled(Hex(0x905830), Hex(0x200800), 1);
    if (i >= 2 && i <= 9) {
        const Rows rows = i == 4 ? kArticlesLabelRows : kLabelRows;
        TextStyle s = FittedStyle(style, rows, 0);
        s.maxWidth = frame.w - 20;
        DrawOnPlate(canvas, text, frame.x + 2, frame.x + frame.w - 2, frame, rows, s, labelPlate);
    } else if (i == 0 || i == 1) {
        TextStyle s = FittedStyle(style, kQuestionRows, 0);
        const float width = std::min(TextWidth(text, s), s.maxWidth);
        const float y = frame.y + (kQuestionRows.top + kQuestionRows.bottom) / 2;
        if (i == 0) {
            const float left = frame.x + frame.w - kQuestionGap / 2 - width;
            FillRoundBox(canvas, left - 8, frame.y + kQuestionRows.top + 1, frame.x + frame.w + 6,
                         frame.y + kQuestionRows.bottom - 1, 3, kDialogPlate);
            DrawTextLeft(canvas, text, left, y, s);
        } else {
            const float right =
                std::max(frame.x + kQuestionGap / 2 + width + 8, frame.x + kQuestionPlateRight);
            FillRoundBox(canvas, frame.x - 6, frame.y + kQuestionRows.top + 1, right,
                         frame.y + kQuestionRows.bottom - 1, 3, kDialogPlate);
            DrawTextLeft(canvas, text, frame.x + kQuestionGap / 2, y, s);
        }
    } else if (i == 13 || i == 14) {
        TextStyle s = FittedStyle(style, kAnswerRows, 0);
        const float width = std::min(TextWidth(text, s), s.maxWidth);
        DrawOnPlate(canvas, text, frame.x + 2, frame.x + 2 + width + 14, frame, kAnswerRows, s,
                    kDialogPlate);
    } else if (i == 10) {
        const TextStyle s = FittedStyle(style, kLockRows, 0.8f);
        DrawTextLeft(canvas, text, frame.x + kMarkLeft,
                     frame.y + (kLockRows.top + kLockRows.bottom) / 2, s);
    } else if (i == 11 || i == 12) {
        // The switch's marks, on plates of their own: bold words filling all eight rows.
        TextStyle s = style;
        s.weight = 0.14f;
        s = FittedStyle(s, {kSwitchRows.top, kSwitchRows.bottom + 1}, 0);
        const float width = std::min(TextWidth(text, s), s.maxWidth);
        DrawOnPlate(canvas, text, frame.x + kMarkLeft, frame.x + kMarkLeft + width + 8, frame,
                    kSwitchRows, s, labelPlate);
    } else {
        // The header words keep to the frame's left part.
        DrawTextLeft(canvas, text, frame.x + style.outlineWidth + 2, c.y, style);
    }
}

}  // namespace

bool IsLabelSheet(const std::string& name) {
    return FindLabel(name) != nullptr || name == "font00" || name == "font00s";
}

Output DrawLabelFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame) {
    if (sheet.name == "font00" || sheet.name == "font00s") {
        DrawGlyphFrame(sheet, canvas, frame);
        return Output::kKeyed;
    }
    const LabelSheet* label = FindLabel(sheet.name);
    const char* text = frame.index < 20 ? label->frames[frame.index] : nullptr;
    const Point c = frame.Centre();
    TextStyle style = LookStyle(label->look, frame.h * label->heightShare);
    style.maxWidth = frame.w - 2 * style.outlineWidth - 4;
    if (sheet.name == "font10" && frame.index == 4) {
        DrawStar(canvas, c, frame.h * 0.4f, Filled(Hex(0xFFE060), Hex(0x4A1E00), 1.5f));
    } else if (sheet.name == "font10" && frame.index == 5) {
        // A white mark the stage pick tints by creature kind.
        FillCircle(canvas, c, frame.h * 0.3f, Filled(Hex(0xFFFFFF), Hex(0x303030), 1.5f));
    } else if (label->look == kGlow) {
        // Countdown digits are drawn added: a soft halo under a bright digit, on black.
        AddGlow(canvas, c, frame.w * 0.5f, Hex(0xFF9020, 0.5f), 1.5f);
        DrawTextCentred(canvas, text, c.x, c.y, style);
        return Output::kOnBlack;
    } else if (sheet.name == "font10" && text && *text) {
        // The stage pick draws a label at x 280 and its value at x 330: the labels keep to the
        // right of their frames and the values to the left, so the two read apart.
        style.maxWidth = frame.w - 16;
        const float width = std::min(TextWidth(text, style), style.maxWidth);
        if (frame.index <= 3)
            DrawTextLeft(canvas, text, frame.x + frame.w - 12 - width, c.y, style);
        else
            DrawTextLeft(canvas, text, frame.x + 12, c.y, style);
    } else if (sheet.name == "font07" && text) {
        // An item's word is centred on the item's row; the menu pages' band draws its white
        // lines over y 60 to 64 (just below the page's heading, a word centred on y 40) and 415
        // to 419 (through the last item's row, 420, where the items are drawn at three-quarter
        // size). The word keeps to rows 33 to 47 of the frame's 60: a little below its centre.
        style.weight = 0.14f;
        style = FittedStyle(style, kItemRows, 1);
        style.spacing = 0.34f;
        style.maxWidth = frame.w - 8;
        DrawTextCentred(canvas, text, c.x, frame.y + (kItemRows.top + kItemRows.bottom) / 2, style);
    } else if (sheet.name == "font17" && text) {
        // The caption hangs under its item, centred 20 pixels below the item's row, and clear
        // of the item bobbing 6 pixels down; on the menu pages it stands 25 pixels below the
        // heading, under the band's top line (y 60 to 64, rows 13 to 17 of the frame). So it
        // keeps to rows 23 to 33 of the frame's 36, nearer its own item than the next.
        style = FittedStyle(style, kCaptionRows, 0.8f);
        DrawTextCentred(canvas, text, c.x, frame.y + (kCaptionRows.top + kCaptionRows.bottom) / 2,
                        style);
    } else if (sheet.name == "font12" && frame.index <= 10 && text) {
        // The options draw these labels and values from their frames' top-left corners on rows
        // 50 apart, and the volume bars from 5 pixels above the row's y: the words stand in the
        // frame's top rows, level with the bars. The labels (0 to 4) form a column a little in
        // from the frame's left edge, between the title's items (which end near x 155) and the
        // volume bars (from x 330); the values are centred.
        if (frame.index <= 4) style.maxWidth = kOptionLabelWidth;
        const float y =
            frame.y + style.height / 2 + style.height * style.weight + style.outlineWidth;
        if (frame.index <= 4)
            DrawTextLeft(canvas, text, frame.x + kOptionLabelLeft, y, style);
        else
            DrawTextCentred(canvas, text, c.x, y, style);
    } else if (sheet.name == "font20" && text) {
        DrawExtrasLabel(canvas, frame, text, style);
    } else if (sheet.name == "font21" && text) {
        // The bought notice stands inside the dialog's band, between the gallery's two rows of
        // cards (the frame's top at y 220): on a plate of its own in the frame's upper part.
        style.height = 16;
        const float half = std::min(TextWidth(text, style), style.maxWidth) / 2 + 8;
        DrawOnPlate(canvas, text, c.x - half, c.x + half, frame, {0, 24}, style, kDialogPlate);
    } else if (text && *text) {
        DrawTextCentred(canvas, text, c.x, c.y, style);
    }
    return Output::kKeyed;
}

}  // namespace sampledata
