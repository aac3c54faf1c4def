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
    // Item words small enough that the chosen item's caption fits between it (bobbing 6 pixels
    // up and down) and the next item, 45 pixels apart.
    {"font07", kWhite, 0.29f, {"START", "RANKING", "REPLAY", "OPTION", "EXTRA", "EXIT"}},
    {"font08", kPlain, 0.62f, {"PRESS Z KEY"}},
    {"font09", kGold, 0.5f, {"STAGE A", "STAGE B", "STAGE C", "STAGE D", "STAGE E", "STAGE F", "STAGE G", "STAGE H"}},
    {"font10", kPlain, 0.55f, {"FOES", "MAP", "LEVEL", "BEST", "*", "", "SMALL", "MID", "LARGE"}},
    {"font12", kWhite, 0.58f, {"SMOOTH DRAW", "MUSIC VOLUME", "SOUND VOLUME", "KEY CONFIG", "EVENTS", "BACK", "OFF", "ON", "CHANGE", "OFF", "ON", "SELECT STAGE", "RESULTS"}},
    {"font13", kGlow, 0.62f, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"font14", kWhite, 0.5f, {"ON", "OFF"}},
    {"font15", kGreen, 0.62f, {"DRAIN!", "HELP!"}},
    {"font16", kRed, 0.55f, {"RITUAL", "HOLD ON!", "INVOCATION", "FULL POWER", "WARNING", "DANGER"}},
    {"font17", kBlue, 0.22f, {"PLAY A STAGE", "BEST SCORES", "WATCH A RUN", "SETTINGS", "BONUS ROOM", "QUIT GAME"}},
    {"font18", kBlue, 0.5f, {"MEADOW", "CAVERN", "FOREST", "CASTLE", "FACTORY", "GLACIER", "RUINS", "SKY GARDEN"}},
    {"font19", kRed, 0.6f, {"GUARDIAN"}},
    {"font20", kWhite, 0.55f, {"BUY THIS", "FOR 1 POINT?", "ACHIEVEMENTS", "WALLPAPERS", "ARTICLES", "MUSIC ROOM", "BONUS BASES", "FAST PLAY", "EXTRA NEWS", "BACK", "LOCKED", "ON", "OFF", "YES", "NO", "POINTS", "PLAY TIME"}},
    {"font21", kGold, 0.55f, {"WALLPAPER UNLOCKED!"}},
    {"rank2", kWhite, 0.42f, {"LOST", "SLEEPY", "BEGINNER", "NOVICE", "ROOKIE", "FAIR", "GOOD", "SKILLED", "ACE", "STAR", "EXPERT", "MASTER", "LEGEND"}},
    {"xx3", kWhite, 0.5f, {"SAMPLE SET MADE BY CODE", "PICTURES: STROKES AND GLOWS", "SOUNDS: LITTLE SYNTHS", "MUSIC: A TINY SEQUENCER", "MAPS: EIGHT STAGES", "PROGRAM: THE TEAM", "TESTING: THE ROBOTS", "THANKS: EVERY PLAYER", "SPECIAL THANKS: YOU", "SEE YOU AGAIN", "THE END", "THANK YOU FOR PLAYING"}},
    {"c_logo2", kPlain, 0.8f, {"PRESENTS"}},
};
// clang-format on

// The glyph sheet's fixed frames: digits, capitals, signs, end, back and space marks.
// clang-format off
const char kSigns[] = "!?%#&*-/=+<>(),.'~@$:";  // frames 52 to 72 ('@' heart, '$' star)
// clang-format on

// The dialog's plates: dark, opaque, with a light rim.
const Style kDialogPlate = Filled(Hex(0x101828), Hex(0xC0D0FF), 1.5f);
// The space between the question's two halves, about one letter wide.
constexpr float kQuestionGap = 10;
// The options' labels begin this far in from their frames' left edges and are at most this
// wide, so they end well before the volume bars (170 pixels on).
constexpr float kOptionLabelLeft = 18;
constexpr float kOptionLabelWidth = 136;
// Where yes and no begin in their frames: the dialog draws them from x 334 and 414 over the
// menu's lock and switch marks, which end before x 405, so the words stand side by side right
// of them (from x 418 and 472), each on its own plate.
constexpr float kYesLeft = 84;
constexpr float kNoLeft = 58;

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

// A dark plate just around a word, so nothing under a see-through band shows between its
// letters; the word centred on it.
void DrawOnPlate(Canvas& canvas, const char* text, float cx, float cy, const TextStyle& style,
                 const Frame& frame) {
    const float half = std::min(TextWidth(text, style), style.maxWidth) / 2 + 8;
    const float left = std::max(frame.x + 1, cx - half);
    const float right = std::min(frame.x + frame.w - 1, cx + half);
    FillRoundBox(canvas, left, frame.y + 1, right, frame.y + frame.h - 1, 5, kDialogPlate);
    DrawTextCentred(canvas, text, cx, cy, style);
}

// The extras room's words. Its background is drawn on every page, so it carries no panel for
// the menu's rows: each menu label (frames 2 to 9, also the pages' titles) brings its own. The
// dialog's question is two frames centred 154 pixels apart that read as one line: the first
// half keeps to its frame's right edge and the second to its left, on one plate across both.
// Yes and no stand on plates of their own over the see-through band. The lock and switch marks
// (10 to 12) stand bare at their frames' left, clear of yes and no; the header words (15, 16)
// are centred on a point just left of the numbers drawn after them, so they keep to the
// frame's left part too.
void DrawExtrasLabel(Canvas& canvas, const Frame& frame, const char* text, const TextStyle& style) {
    const Point c = frame.Centre();
    const int i = frame.index;
    const float width = std::min(TextWidth(text, style), style.maxWidth);
    if (i >= 2 && i <= 9) {
        FillRoundBox(canvas, frame.x + 1, frame.y + 1, frame.x + frame.w - 1, frame.y + frame.h - 1,
                     5, Filled(Hex(0x905830), Hex(0x200800), 1.5f));
        DrawTextCentred(canvas, text, c.x, c.y, style);
    } else if (i == 0) {
        const float left = frame.x + frame.w - kQuestionGap / 2 - width;
        FillRoundBox(canvas, left - 8, frame.y + 1, frame.x + frame.w + 6, frame.y + frame.h - 1, 5,
                     kDialogPlate);
        DrawTextLeft(canvas, text, left, c.y, style);
    } else if (i == 1) {
        FillRoundBox(canvas, frame.x - 6, frame.y + 1, frame.x + kQuestionGap / 2 + width + 8,
                     frame.y + frame.h - 1, 5, kDialogPlate);
        DrawTextLeft(canvas, text, frame.x + kQuestionGap / 2, c.y, style);
    } else if (i == 13 || i == 14) {
        const float left = frame.x + (i == 13 ? kYesLeft : kNoLeft);
        DrawOnPlate(canvas, text, left + width / 2, c.y, style, frame);
    } else {
        // The marks beside the menu's rows and the header words keep to the frame's left part.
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
    } else if (sheet.name == "font17" && text) {
        // The caption sits under its item, drawn 20 pixels below it: in the frame's lower part.
        DrawTextCentred(canvas, text, c.x, c.y + 7, style);
    } else if (sheet.name == "font12" && frame.index <= 4 && text) {
        // The options draw these labels from x 160, between the title's items (which end near
        // x 155) and the volume bars (from x 330): the labels form a column a little in from
        // the frame's left edge, clear of both.
        style.height = frame.h * 0.52f;
        style.maxWidth = kOptionLabelWidth;
        DrawTextLeft(canvas, text, frame.x + kOptionLabelLeft, c.y, style);
    } else if (sheet.name == "font20" && text) {
        DrawExtrasLabel(canvas, frame, text, style);
    } else if (sheet.name == "font21" && text) {
        // The bought notice stands between the gallery's two rows of cards (y 206 to 250, the
        // frame's top at 220): on a plate of its own in the frame's upper part.
        style.height = 16;
        Frame upper = frame;
        upper.h = 24;
        DrawOnPlate(canvas, text, c.x, frame.y + upper.h / 2, style, upper);
    } else if (text && *text) {
        DrawTextCentred(canvas, text, c.x, c.y, style);
    }
    return Output::kKeyed;
}

}  // namespace sampledata
