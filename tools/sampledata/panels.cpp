// Interface pictures: the side panels per gauge level, the event box, the band pattern, the
// title logo, cursors, grade medals, wallpaper thumbnails and the invocation panels.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/sampledata/pictures.h"
#include "tools/sampledata/random.h"
#include "tools/sampledata/stroke_font.h"

namespace sampledata {

namespace {

constexpr std::uint32_t kLevelColours[6] = {0x3060C0, 0x30A070, 0xC0A030,
                                            0xD06020, 0xC03060, 0x8040D0};

// The side panel, drawn at x 480 beside the play field. Down its right side the game prints six
// labels, each with its figure beside or below it; with a 2-pixel gap round them they take, from
// the panel's top, rows 117 to 167 (the score, from x 42, its widest ten digits ending at x
// 155), 176 to 232 (the gauge), 242 to 297 (the training bar and level), 307 to 356 (the best
// gauge), 366 to 415 (the average gauge) and 426 to 455 (the lap), none left of x 42. Each
// pair gets a box of its own, open to the screen's right edge, one more pixel round them. Over
// the top of the panel the game draws the radar, a disc of radius 50 round (100, 60), which
// must cover bare panel: the level's heading and its dots keep to the corner left of it.
struct PanelBox {
    float top, bottom;
};
constexpr PanelBox kPanelBoxes[6] = {{116, 168}, {175, 233}, {241, 298},
                                     {306, 357}, {365, 416}, {425, 456}};
constexpr float kPanelBoxLeft = 36;

void SidePanel(Canvas& canvas, const Frame& f, int level) {
    const Color base = Hex(kLevelColours[level]);
    FillAll(canvas, Linear(Mix(base, Hex(0x000000), 0.35f), Mix(base, Hex(0x000000), 0.75f),
                           {0, f.y}, {0, f.y + f.h}));
    // The panel's edge against the play field.
    FillRoundBox(canvas, f.x, f.y, f.x + 2, f.y + f.h, 0, Filled(Hex(0xFFFFFF)));
    for (const PanelBox& box : kPanelBoxes)
        FillRoundBox(canvas, f.x + kPanelBoxLeft, f.y + box.top, f.x + f.w + 12, f.y + box.bottom,
                     6, Filled(Hex(0x000000, 0.55f), Mix(base, Hex(0xFFFFFF), 0.5f), 1.5f));
    TextStyle title;
    title.height = 8;
    title.outlineWidth = 1;
    title.top = Hex(0xFFFFFF);
    title.bottom = Mix(base, Hex(0xFFFFFF), 0.4f);
    char text[16];
    std::snprintf(text, sizeof text, "LEVEL %d", level + 1);
    DrawTextLeft(canvas, text, f.x + 7, f.y + 12, title);
    // One dot a level, in two columns of three under the heading.
    for (int i = 0; i <= level; ++i)
        FillCircle(canvas,
                   {f.x + 16 + 18.0f * static_cast<float>(i % 2),
                    f.y + 34 + 17.0f * static_cast<float>(i / 2)},
                   5.5f, Filled(Hex(0xFFE060), Hex(0x4A1E00), 1.5f));
}

void EventBox(Canvas& canvas, const Frame& f) {
    FillRoundBox(canvas, f.x + 1, f.y + 1, f.x + f.w - 1, f.y + f.h - 1, 12,
                 {Linear(Hex(0x102050), Hex(0x050A20), {0, f.y}, {0, f.y + f.h}), Hex(0xE0E8FF),
                  2.5f, false});
    FillRoundBox(canvas, f.x + 8, f.y + 6, f.x + f.w - 8, f.y + 10, 2, Filled(Hex(0x4060A0)));
}

void BandPattern(Canvas& canvas, const Frame& f) {
    // Diagonal stripes with a 32-pixel period both ways, so tiling at any multiple of 32 joins.
    ShadePixels(canvas, [&](float x, float y) {
        const float u = std::fmod(x + y, 32.0f);
        const float k = u < 16 ? 1.0f : 0.0f;
        const float dots = std::fmod(x, 32.0f) < 4 && std::fmod(y, 32.0f) < 4 ? 0.25f : 0.0f;
        return Mix(Hex(0x182848), Hex(0x28406C), k * 0.6f + dots);
    });
    (void)f;
}

// The logo. In the menus the three parts stand at (214, 60), (214, 115) and (214, 150), where
// the pages draw their headings (from x 250 at the top), their band's top line (rows 60 to 64)
// and their content (from y 90): the whole logo keeps to the top-left block of the first part,
// above its row 46 (so above that line, which the band draws over it) and left of x 250, and
// the other two parts are left empty.
void TitleLogo(Canvas& canvas, const Frame& f, int part) {
    if (part != 0) return;
    TextStyle s;
    s.outline = Hex(0x301040);
    s.height = 17, s.top = Hex(0xFFF0F8), s.bottom = Hex(0xFF70B0), s.outlineWidth = 3;
    s.italic = 0.12f;
    s.maxWidth = 226;
    DrawTextLeft(canvas, "POM POM RUSH!", f.x + 14, f.y + 19, s);
    TextStyle sub;
    sub.outline = Hex(0x301040);
    sub.height = 7, sub.top = Hex(0xFFFFFF), sub.bottom = Hex(0x80D0FF), sub.outlineWidth = 1.5f;
    sub.maxWidth = 200;
    DrawTextLeft(canvas, "~ SAMPLE EDITION ~", f.x + 40, f.y + 40, sub);
}

// The extras room's doors, two halves of one carved gate (the left half at x 0, the right at
// x 320). They are drawn under every page of the room, so they carry only what every page
// shares: a carved plate under the header (the play time and points, x 400 to 610, y 28 to 78)
// and a band low on the door, below everything the pages draw (their last line ends at
// y 426) and above the frame meter (from y 465). Between them the door is bare, so the menu's rows
// (whose labels bring their own panels), the lists, the gallery and the dialog all stand on the
// same plain wood; the two halves shade alike toward the middle, so no seam shows where they
// meet under the lists and beside the menu's marks.
void ExtrasDoor(Canvas& canvas, const Frame& f) {
    const Color outer = Hex(0x603018), middle = Hex(0x301008);
    FillAll(canvas, f.index == 0 ? Linear(outer, middle, {f.x, 0}, {f.x + f.w, 0})
                                 : Linear(middle, outer, {f.x, 0}, {f.x + f.w, 0}));
    const Style carved = Filled(Hex(0x703c20), Hex(0x200800), 2);
    if (f.index == 1) FillRoundBox(canvas, f.x + 68, f.y + 20, f.x + f.w - 12, f.y + 86, 8, carved);
    const float bandLeft = f.index == 0 ? f.x + 24 : f.x + 44;
    const float bandRight = f.index == 0 ? f.x + f.w - 44 : f.x + f.w - 24;
    FillRoundBox(canvas, bandLeft, f.y + 434, bandRight, f.y + 458, 6, carved);
    // The knobs, low on the seam.
    const float kx = f.index == 0 ? f.x + f.w - 22 : f.x + 22;
    FillCircle(canvas, {kx, f.y + 446}, 10, Filled(Hex(0xFFD040), Hex(0x402000), 2));
}

void CompanyLogo(Canvas& canvas, const Frame& f) {
    FillRoundBox(canvas, f.x + 2, f.y + 4, f.x + 44, f.y + f.h - 4, 8,
                 Shaded(Hex(0x80E0FF), Hex(0x2060C0), f.y, f.y + f.h, Hex(0x001030), 2));
    FillCircle(canvas, {f.x + 23, f.y + f.h / 2}, 9, Filled(Hex(0xFFFFFF)));
    TextStyle s;
    s.height = 22, s.top = Hex(0xFFFFFF), s.bottom = Hex(0xB0D8FF), s.outline = Hex(0x001030);
    s.outlineWidth = 2;
    DrawTextLeft(canvas, "QV SOFT", f.x + 54, f.y + f.h / 2, s);
}

void Arrow(Canvas& canvas, const Frame& f, bool left) {
    const Point c = f.Centre();
    const float d = left ? -1.0f : 1.0f;
    FillPolygon(canvas, {{c.x + 8 * d, c.y}, {c.x - 6 * d, c.y - 9}, {c.x - 6 * d, c.y + 9}},
                Filled(Hex(0xFFE060), Hex(0x4A1E00), 1.5f));
}

// Grade 12 is the best and 0 the grade of a stage where no base fell.
constexpr const char* kGrades[13] = {"F",  "E", "D",  "D+", "C",  "C+", "B",
                                     "B+", "A", "A+", "S",  "SS", "SSS"};

// The ranking page draws the medal at half size between the stage's name and the grade's word
// (the rank2 strip), the results at full size above the strip: a medal of radius 48 keeps
// clear of both.
void GradeMedal(Canvas& canvas, const Frame& f) {
    const Point c = f.Centre();
    const float t = static_cast<float>(12 - f.index) / 12.0f;  // 0 gold for the best grade
    const Color rim = Mix(Hex(0xFFD040), Hex(0x8080A0), t);
    FillCircle(canvas, c, 48,
               {Radial(Mix(rim, Hex(0xFFFFFF), 0.5f), rim, {c.x - 13, c.y - 16}, 68), Hex(0x302010),
                3, false});
    FillRing(canvas, c, 38, 42, Filled(Mix(rim, Hex(0x000000), 0.3f)));
    TextStyle s;
    s.height = std::string(kGrades[f.index]).size() > 2 ? 25 : 37;
    s.top = Hex(0xFFFFFF), s.bottom = Mix(Hex(0xFF4060), Hex(0x4060FF), t);
    s.outline = Hex(0x200010), s.outlineWidth = 3;
    DrawTextCentred(canvas, kGrades[f.index], c.x, c.y, s);
}

Color WallpaperTint(int n) {
    constexpr std::uint32_t kTints[10] = {0xFF9AC0, 0x9AD0FF, 0xA0F0A0, 0xFFD080, 0xC0A0FF,
                                          0x80F0E0, 0xFFA080, 0xE0E0FF, 0xFFF080, 0xA0C0FF};
    return Hex(kTints[n % 10]);
}

// A wallpaper's card in the gallery. The gallery draws its two rows of cards centred 140 pixels
// apart, at y 170 and 310, and its purchase dialog over the rows between them: a band with white
// lines at y 180 to 184 and 295 to 299, the question, the answers and the bought notice inside
// it. So a card of the first row keeps to its frame's top 72 rows (y 106 to 177) and one of the
// second row to its bottom 72 (y 302 to 373): the wallpaper itself, small, in a 4:3 window
// (veiled and marked "?" while it is locked), and its number on a strip facing the middle, rows
// 56 to 71 of the frame in both rows, where the chosen card's cursor glows.
constexpr float kStripTop = 56;
constexpr float kStripBottom = 72;

// A card's rows in its frame: its plate (inside the plate's outline) and the top of its window.
struct CardRows {
    float top, bottom;
    float windowTop;
};

CardRows CardRowsOf(bool firstRow) {
    return firstRow ? CardRows{2, 70, 3} : CardRows{58, 126, 74};
}

void Thumbnail(Canvas& canvas, const Frame& f, int n, bool bought) {
    const Color tint = WallpaperTint(n);
    const CardRows rows = CardRowsOf(n < 5);
    FillRoundBox(canvas, f.x + 4, f.y + rows.top, f.x + f.w - 4, f.y + rows.bottom, 6,
                 {Linear(bought ? Mix(tint, Hex(0x102040), 0.5f) : Hex(0x404050),
                         bought ? Mix(tint, Hex(0x102040), 0.8f) : Hex(0x202028),
                         {0, f.y + rows.top}, {0, f.y + rows.bottom}),
                  Hex(0xFFFFFF), 2, false});
    const Frame window{f.index, f.x + 20, f.y + rows.windowTop, 68, 51};
    canvas.Clip(static_cast<int>(window.x), static_cast<int>(window.y), 68, 51);
    DrawWallpaper(canvas, window, n);
    if (!bought) {
        FillAll(canvas, Flat(Hex(0x181820, 0.8f)));
        TextStyle mark;
        mark.height = 18;
        mark.top = mark.bottom = Hex(0xC0C0D0);
        DrawTextCentred(canvas, "?", window.x + 34, window.y + 25, mark);
    }
    canvas.Clip(static_cast<int>(f.x), static_cast<int>(f.y), static_cast<int>(f.w),
                static_cast<int>(f.h));
    TextStyle s;
    s.height = 7;
    s.outlineWidth = 1;
    if (!bought) s.top = s.bottom = Hex(0xA0A0B0);
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n + 1);
    DrawTextCentred(canvas, text, f.x + f.w / 2, f.y + (kStripTop + kStripBottom) / 2, s);
}

// The chosen card's cursor, added over the card: a bright rim round the number's strip, the
// one part of the frame where the cards of both rows stand.
void GalleryCursor(Canvas& canvas, const Frame& f) {
    const Style rim = Filled(Hex(0xFFF0A0));
    const float left = f.x + 6, right = f.x + f.w - 6;
    const float top = f.y + kStripTop, bottom = f.y + kStripBottom;
    FillRoundBox(canvas, left, top, right, top + 2, 0, rim);
    FillRoundBox(canvas, left, bottom - 2, right, bottom, 0, rim);
    FillRoundBox(canvas, left, top, left + 2, bottom, 0, rim);
    FillRoundBox(canvas, right - 2, top, right, bottom, 0, rim);
}

void InvocationPanel(Canvas& canvas, const Frame& f) {
    constexpr std::uint32_t kColours[4] = {0xFF6080, 0x60C0FF, 0x80FF80, 0xFFD040};
    const Color c = Hex(kColours[f.index]);
    const Point m = f.Centre();
    FillRoundBox(canvas, f.x + 6, f.y + 6, f.x + f.w - 6, f.y + f.h - 6, 14,
                 {Radial(Mix(c, Hex(0xFFFFFF), 0.6f), Mix(c, Hex(0x000000), 0.4f), m, f.w * 0.7f),
                  Hex(0x200020), 3, false});
    std::vector<Point> star;
    for (int i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 0.3926991f;
        const float r = i % 2 ? 22.0f : 52.0f;
        star.push_back({m.x + r * std::cos(a), m.y + r * std::sin(a)});
    }
    FillPolygon(canvas, star, Filled(Hex(0xFFFFFF, 0.85f)));
}

void EndingPicture(Canvas& canvas, const Frame& f) {
    constexpr std::uint32_t kSkies[3][2] = {
        {0xFFB070, 0x6040A0}, {0x80C8FF, 0xE0F4FF}, {0x101840, 0x402060}};
    const int i = f.index;
    FillAll(canvas, Linear(Hex(kSkies[i][0]), Hex(kSkies[i][1]), {0, f.y}, {0, f.y + f.h}));
    for (int k = 0; k < 3; ++k) {
        std::vector<Point> hill{{f.x, f.y + f.h}};
        for (int x = 0; x <= 20; ++x) {
            const float px = f.x + f.w * static_cast<float>(x) / 20;
            hill.push_back({px, f.y + f.h * (0.55f + 0.12f * k) +
                                    14 * std::sin(px * 0.02f + static_cast<float>(k * 2 + i))});
        }
        hill.push_back({f.x + f.w, f.y + f.h});
        FillPolygon(canvas, hill, Filled(Mix(Hex(0x204030), Hex(kSkies[i][1]), 0.5f - 0.15f * k)));
    }
    if (i == 2) {
        Rng rng(77);
        for (int s = 0; s < 60; ++s)
            FillCircle(canvas, {f.x + rng.Unit() * f.w, f.y + rng.Unit() * f.h * 0.5f},
                       rng.Range(0.6f, 1.6f), Filled(Hex(0xFFFFFF)));
    }
    FillCircle(canvas, {f.x + f.w * 0.78f, f.y + f.h * 0.28f}, 26,
               Filled(Hex(i == 2 ? 0xFFF8D0 : 0xFFF0A0)));
}

}  // namespace

bool IsPanelSheet(const std::string& name) {
    return name.rfind("win", 0) == 0 || name == "back2" || name.rfind("tit", 0) == 0 ||
           name == "c_logo" || name == "csl" || name == "rank" || name == "w_list" ||
           name == "w_list2" || name == "font22" || name == "xx2";
}

Output DrawPanelFrame(const Sheet& sheet, Canvas& canvas, const Frame& f) {
    const std::string& n = sheet.name;
    if (n.size() == 4 && n.rfind("win", 0) == 0 && n[3] >= '1' && n[3] <= '6') {
        SidePanel(canvas, f, n[3] - '1');
    } else if (n == "win7") {
        EventBox(canvas, f);
    } else if (n == "win8") {
        BandPattern(canvas, f);
        return Output::kOpaque;
    } else if (n == "back2") {
        ExtrasDoor(canvas, f);
        return Output::kOpaque;
    } else if (n == "tit1" || n == "tit2" || n == "tit3") {
        TitleLogo(canvas, f, n[3] - '1');
    } else if (n == "c_logo") {
        CompanyLogo(canvas, f);
    } else if (n == "csl") {
        Arrow(canvas, f, f.index == 0);
    } else if (n == "rank") {
        GradeMedal(canvas, f);
    } else if (n == "w_list") {
        Thumbnail(canvas, f, f.index % 10, f.index >= 10);
    } else if (n == "w_list2") {
        GalleryCursor(canvas, f);
    } else if (n == "font22") {
        InvocationPanel(canvas, f);
    } else if (n == "xx2") {
        EndingPicture(canvas, f);
        return Output::kOpaque;
    }
    return Output::kKeyed;
}

}  // namespace sampledata
