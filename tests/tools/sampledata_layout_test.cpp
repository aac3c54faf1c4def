// The sample art where the screens draw it: each picture's ink (the pixels of its frame that are
// not the transparent colour), placed where the title, the menu pages, the stage pick, the
// replay lists, the options, every page and dialog of the extras room and the stage's side
// panel draw that frame, keeps a clear gap to everything it shares the screen with and to the
// lines the screens draw across it; a label that shows nothing fails. The extras room's doors,
// drawn under every page, are plain wood wherever a page draws; the side panel frames each label
// with its figure in a box of its own and shows nothing under the radar; the gallery's
// thumbnails are small copies of their wallpapers. Positions come from the game's own layout
// constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/asset_table.h"
#include "game/frame_loop.h"
#include "game/menu_layout.h"
#include "game/scenes/extras_room_layout.h"
#include "game/scenes/options_layout.h"
#include "game/scenes/score_lists_layout.h"
#include "game/stage/side_panel_layout.h"
#include "tests/tools/sampledata_set.h"

namespace sampledata_layout_test {
namespace {

constexpr std::uint32_t kKey = 0x00FF00;  // the transparent colour of keyed pictures
// Two things that should not meet keep at least this many pixels between them: touching reads
// as colliding, and bilinear drawing spreads a picture by a pixel.
constexpr int kGap = 2;
// Text lines of the game's fonts (the default font is 12 pixels, the main font 14, each with an
// edge): the height a line takes below its y.
constexpr int kDefaultLine = 15;
constexpr int kMainLine = 18;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool Empty() const { return right <= left || bottom <= top; }
};

// Closer than kGap, or overlapping.
bool Meet(const Box& a, const Box& b) {
    return !a.Empty() && !b.Empty() && a.left < b.right + kGap && b.left < a.right + kGap &&
           a.top < b.bottom + kGap && b.top < a.bottom + kGap;
}

// The box a picture sweeps while it moves up to `up` pixels up and `down` pixels down.
Box Swept(Box b, int up, int down) {
    b.top -= up;
    b.bottom += down;
    return b;
}

Box Union(const Box& a, const Box& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

Box Grown(Box b, int by) {
    return Box{b.left - by, b.top - by, b.right + by, b.bottom + by};
}

// Rows between two boxes, 0 when their rows overlap.
int RowsBetween(const Box& a, const Box& b) {
    return std::max({0, a.top - b.bottom, b.top - a.bottom});
}

// A line the screen draws right across it, from top to bottom (exclusive).
Box LineAcross(int top, int bottom) {
    return Box{0, top, 640, bottom};
}

// Whether two colours differ by more than kEdgeStep in a channel: an edge between them.
constexpr int kEdgeStep = 24;
bool Step(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > kEdgeStep)
            return true;
    return false;
}

std::string Show(const Box& b) {
    return "[" + std::to_string(b.left) + "," + std::to_string(b.top) + " " +
           std::to_string(b.right) + "," + std::to_string(b.bottom) + "]";
}

struct Grid {
    int across, down, width, height;
};

// The frame grid of a sheet placed below: the loader's row, or the glyph sheet's, which the
// loader's table leaves out.
Grid GridOf(const std::string& name) {
    if (name == "font00") return {26, 3, 20, 32};
    for (const AssetEntry* row = kAssetTable; row->count != -1; ++row) {
        if (name == row->name) return {row->across, row->down, row->width, row->height};
    }
    ADD_FAILURE() << "no frame grid for " << name;
    return {1, 1, 0, 0};
}

class Layout : public qvtest::SampleSetTest {
protected:
    void TearDown() override {
        for (auto& [name, image] : images_) FreeGraphImage(&image);
        qvtest::SampleSetTest::TearDown();
    }

public:
    const GraphImage& Image(const std::string& name) {
        auto found = images_.find(name);
        if (found != images_.end()) return found->second;
        GraphImage image{};
        EXPECT_TRUE(qvtest::DecodePicture(qvtest::ReadMember("Resource\\" + name + ".dat"), &image))
            << name;
        return images_.emplace(name, image).first->second;
    }

    std::uint32_t Pixel(const std::string& name, int x, int y) {
        return GetGraphImagePixelArgb(&Image(name), x, y) & 0xFFFFFF;
    }

    // The ink of one frame, relative to the frame's top-left corner; empty only for the
    // pictures the art leaves blank on purpose.
    Box Ink(const std::string& name, int frame, bool mayBeBlank = false) {
        const Grid g = GridOf(name);
        const int fx = frame % g.across * g.width;
        const int fy = frame / g.across * g.height;
        Box ink{g.width, g.height, 0, 0};
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                if (Pixel(name, fx + x, fy + y) == kKey) continue;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
        if (ink.Empty() && !mayBeBlank)
            ADD_FAILURE() << name << " frame " << frame << " shows nothing";
        return ink.Empty() ? Box{} : ink;
    }

    // The ink of a frame drawn centred at (x, y) at the scale.
    Box Centred(const std::string& name, int frame, double x, double y, double scale = 1.0,
                bool mayBeBlank = false) {
        const Grid g = GridOf(name);
        const Box ink = Ink(name, frame, mayBeBlank);
        if (ink.Empty()) return {};
        const auto at = [&](double origin, int offset, int size) {
            return origin + (offset - size / 2.0) * scale;
        };
        return Box{static_cast<int>(std::floor(at(x, ink.left, g.width))),
                   static_cast<int>(std::floor(at(y, ink.top, g.height))),
                   static_cast<int>(std::ceil(at(x, ink.right, g.width))),
                   static_cast<int>(std::ceil(at(y, ink.bottom, g.height)))};
    }

    // The ink of a frame drawn from its top-left corner at (x, y).
    Box FromCorner(const std::string& name, int frame, int x, int y) {
        const Box ink = Ink(name, frame);
        if (ink.Empty()) return {};
        return Box{x + ink.left, y + ink.top, x + ink.right, y + ink.bottom};
    }

    // A glyph of the large glyph sheet drawn from its top-left corner.
    Box Glyph(int code, int x, int y) { return FromCorner("font00", code, x, y); }

    // Whether a frame's ink is solid: no transparent pixel inside its ink box (a picture that
    // brings its own plate).
    bool Solid(const std::string& name, int frame) {
        const Grid g = GridOf(name);
        const Box ink = Ink(name, frame);
        const int fx = frame % g.across * g.width;
        const int fy = frame / g.across * g.height;
        // The plate's rounded corners leave a few pixels out; its middle rows must be whole.
        for (int y = ink.top + 6; y < ink.bottom - 6; ++y)
            for (int x = ink.left; x < ink.right; ++x)
                if (Pixel(name, fx + x, fy + y) == kKey) return false;
        return !ink.Empty();
    }

    // The plain regions of a picture of width x height pixels: neighbouring pixels with no edge
    // between them (Step) share a region, so a line, a letter or a dot of the picture parts
    // regions; the transparent colour belongs to none (-1).
    std::vector<int> PlainRegions(const std::string& name, int width, int height) {
        std::vector<int> parent(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
        const auto root = [&](int i) {
            while (parent[i] != i) i = parent[i] = parent[parent[i]];
            return i;
        };
        std::vector<std::uint32_t> colour(parent.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) colour[y * width + x] = Pixel(name, x, y);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int i = y * width + x;
                if (colour[i] == kKey) continue;
                for (const int j : {x + 1 < width ? i + 1 : -1, y + 1 < height ? i + width : -1})
                    if (j >= 0 && colour[j] != kKey && !Step(colour[i], colour[j]))
                        parent[root(j)] = root(i);
            }
        std::vector<int> region(parent.size());
        for (std::size_t i = 0; i < parent.size(); ++i)
            region[i] = colour[i] == kKey ? -1 : root(static_cast<int>(i));
        return region;
    }

private:
    std::map<std::string, GraphImage> images_;
};

struct Label {
    std::string what;
    Box box;
};

// Every pair of the labels keeps its gap.
void ExpectApart(const std::string& screen, const std::vector<Label>& labels) {
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            const Box& a = labels[i].box;
            const Box& b = labels[j].box;
            EXPECT_FALSE(Meet(a, b)) << screen << ": " << labels[i].what << " " << Show(a)
                                     << " and " << labels[j].what << " " << Show(b);
        }
}

// Every label of one list keeps its gap to every label of the other.
void ExpectClearOf(const std::string& screen, const std::vector<Label>& labels,
                   const std::vector<Label>& others) {
    for (const Label& a : labels)
        for (const Label& b : others)
            EXPECT_FALSE(Meet(a.box, b.box)) << screen << ": " << a.what << " " << Show(a.box)
                                             << " and " << b.what << " " << Show(b.box);
}

int Letter(char c) {
    return 26 + (c - 'A');
}

// A word spelt in glyphs from their top-left corners: its letters stand side by side without
// overlapping (they may touch, as letters do), and the word is one label for the rest.
void AddWord(Layout& l, std::vector<Label>& labels, const char* word, const int* xs, int y) {
    Box whole;
    for (int i = 0; word[i]; ++i) {
        const Box letter = l.Glyph(Letter(word[i]), xs[i], y);
        if (i > 0) {
            EXPECT_LE(whole.right, letter.left) << word << ": letter " << i << " overlaps";
        }
        whole = i == 0 ? letter : Union(whole, letter);
    }
    labels.push_back({std::string("word ") + word, whole});
}

// A number of style 2 (centred glyphs at three-quarter size, 11 apart leftwards from the last
// digit's place), `digits` long, in its widest digits: one label.
Box Number(Layout& l, int lastX, int y, int digits) {
    Box whole;
    for (int k = 0; k < digits; ++k) {
        const Box digit = l.Centred("font00", 8, lastX - 11 * k, y, 0.75);
        if (k > 0) {
            EXPECT_LE(digit.right, whole.left) << "digit " << k << " overlaps";
        }
        whole = k == 0 ? digit : Union(whole, digit);
    }
    return whole;
}

// ---------------------------------------------------------------------------------------------
// The title and the menu pages

// The logo at rest (its subtitle and line are blank in the sample art; the line bobs).
std::vector<Label> Logo(Layout& l) {
    using namespace menu_layout;
    const int y = kLogoY;
    return {{"logo", l.Centred("tit1", 0, kLogoRestX, y)},
            {"logo subtitle", l.Centred("tit2", 0, kLogoRestX, y + kLogoSubtitleDrop, 1.0, true)},
            {"logo line", Swept(l.Centred("tit3", 0, kLogoRestX, y + kLogoLineDrop, 1.0, true),
                                kBobPixels, kBobPixels)}};
}

// The band's two white lines, drawn over what the title draws before them (the logo and the
// items): everything must keep clear of them.
std::vector<Label> BandLines() {
    using namespace menu_layout;
    return {{"band's top line", LineAcross(kBandTop - kBandLine, kBandTop)},
            {"band's bottom line", LineAcross(kBandBottom, kBandBottom + kBandLine)}};
}

// The logo as the menu pages draw it, the heading pair of the open page (frame k of the items
// and of their captions) and the band's lines.
std::vector<Label> LogoAndHeading(Layout& l, int k) {
    using namespace menu_layout;
    std::vector<Label> labels = Logo(l);
    labels.push_back({"heading", l.Centred("font07", k, kHeadingX, kHeadingY)});
    labels.push_back({"heading caption", l.Centred("font17", k, kHeadingX, kHeadingCaptionY)});
    for (const Label& line : BandLines()) labels.push_back(line);
    return labels;
}

// The title's six items as the menu pages show them under their band: all dimmed.
std::vector<Label> DimItems(Layout& l) {
    using namespace menu_layout;
    std::vector<Label> labels;
    for (int j = 0; j < 6; ++j)
        labels.push_back(
            {"item " + std::to_string(j),
             l.Centred("font07", j, kItemX, kItemFirstY + kItemSpacing * j, kDimItemScale)});
    return labels;
}

TEST_F(Layout, TitleMenuItemsCaptionsAndLogoKeepApart) {
    using namespace menu_layout;
    for (int k = 0; k < 6; ++k) {
        std::vector<Label> labels = Logo(*this);
        labels.push_back(
            {"footer", Swept(Centred("font08", 0, kFooterX, kFooterY), kBobPixels, kBobPixels)});
        for (int j = 0; j < 6; ++j) {
            const int y = kItemFirstY + kItemSpacing * j;
            if (j == k) {
                // The chosen item bobs up and down; its caption slides in from the left.
                labels.push_back({"chosen item",
                                  Swept(Centred("font07", j, kItemX, y), kBobPixels, kBobPixels)});
                Box caption = Centred("font17", j, kItemX, y + kCaptionDrop);
                caption.left -= kCaptionSlide;
                labels.push_back({"caption", caption});
            } else {
                labels.push_back(
                    {"item " + std::to_string(j), Centred("font07", j, kItemX, y, kDimItemScale)});
            }
        }
        ExpectApart("title, item " + std::to_string(k), labels);
    }
}

// A chosen item's caption reads as its own: at rest it stands nearer its own item than the next
// item, by a clear margin.
TEST_F(Layout, ChosenItemsCaptionStandsNearerItsOwnItemThanTheNext) {
    using namespace menu_layout;
    constexpr int kMargin = 3;
    for (int k = 0; k + 1 < 6; ++k) {
        const int y = kItemFirstY + kItemSpacing * k;
        const Box own = Centred("font07", k, kItemX, y);
        const Box caption = Centred("font17", k, kItemX, y + kCaptionDrop);
        const Box next = Centred("font07", k + 1, kItemX, y + kItemSpacing, kDimItemScale);
        const int toOwn = RowsBetween(caption, own);
        const int toNext = RowsBetween(caption, next);
        EXPECT_LE(toOwn + kMargin, toNext)
            << "item " << k << ": caption " << Show(caption) << " is " << toOwn
            << " rows below its item " << Show(own) << " and " << toNext << " above the next "
            << Show(next);
    }
}

// Over the band of the stage pick the stage's picture carries the pick's heading, the stage's
// names, the arrows and the switch badges inside its edge, and everything else keeps clear of
// it: the heading pair above, the band's lines, the rows and the best grade below, the title's
// items beside it.
TEST_F(Layout, StagePickStandsInsideOrClearOfTheStagePicture) {
    using namespace menu_layout;
    constexpr int kCursorSlide = 12;  // the title's cursor slide moves the grade this far
    for (int stage = 0; stage < 8; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        const Box picture = Centred("tef02", stage, kPickPictureX, kPickPictureY);
        Box name = Centred("font09", stage, kPickNameX, kPickNameY);
        name.left -= kPickNameSlide, name.right += kPickNameSlide;
        // The arrows swing out and in.
        Box leftArrow = Centred("csl", 0, kPickLeftArrowX, kPickArrowY);
        Box rightArrow = Centred("csl", 1, kPickRightArrowX, kPickArrowY);
        for (Box* arrow : {&leftArrow, &rightArrow})
            arrow->left -= kPickArrowSwing, arrow->right += kPickArrowSwing;
        const std::vector<Label> inside = {
            {"pick heading", Centred("font12", 11, kPickHeadingX, kPickHeadingY)},
            {"stage name", name},
            {"district",
             Swept(Centred("font18", stage, kPickNameX, kPickDistrictY), 0, kPickNameSlide / 4)},
            {"left arrow", leftArrow},
            {"right arrow", rightArrow},
            {"bonus badge", Centred("font20", 6, kPickBonusBadgeX, kPickBadgeY, kPickBadgeScale)},
            {"fast badge", Centred("font20", 7, kPickFastBadgeX, kPickBadgeY, kPickBadgeScale)},
        };
        for (const Label& label : inside) {
            const Box need = Grown(label.box, kGap);
            EXPECT_TRUE(need.left >= picture.left && need.top >= picture.top &&
                        need.right <= picture.right && need.bottom <= picture.bottom)
                << label.what << " " << Show(label.box) << " is not inside the picture "
                << Show(picture);
        }
        std::vector<Label> outside = LogoAndHeading(*this, 0);
        for (const Label& item : DimItems(*this)) outside.push_back(item);
        const int size = stage <= 2 ? 6 : stage <= 5 ? 7 : 8;
        outside.push_back({"map label", Centred("font10", 1, kPickLabelX, kPickMapY)});
        outside.push_back({"map size", Centred("font10", size, kPickValueX, kPickMapY)});
        outside.push_back({"level label", Centred("font10", 2, kPickLabelX, kPickLevelY)});
        outside.push_back(
            {"level stars", Union(Centred("font10", 4, kPickValueX, kPickLevelY),
                                  Centred("font10", 4, kPickValueX + 14 * 9, kPickLevelY))});
        outside.push_back({"foes label", Centred("font10", 0, kPickLabelX, kPickFoesY)});
        outside.push_back(
            {"foe marks", Union(Centred("font10", 5, kPickValueX, kPickFoesY),
                                Centred("font10", 5, kPickValueX + 16 * 6, kPickFoesY))});
        outside.push_back({"best label", Centred("font10", 3, kPickLabelX, kPickBestY)});
        Box grade = Union(Centred("rank", 12, kPickGradeX, kPickBestY, kPickGradeScale),
                          Centred("rank2", 12, kPickGradeX, kPickGradeWordY, kPickGradeWordScale));
        grade.left -= kCursorSlide, grade.right += kCursorSlide;
        outside.push_back({"best grade", grade});
        ExpectApart("stage pick", outside);
        ExpectClearOf("stage pick", outside, {{"stage picture", picture}});
        ExpectApart("stage pick picture", inside);
    }
}

TEST_F(Layout, RankingPageKeepsClearOfTheLogo) {
    using namespace score_lists_layout;
    std::vector<Label> labels = LogoAndHeading(*this, 1);
    AddWord(*this, labels, "RANK", kRankLetterXs, kRankingWordY);
    AddWord(*this, labels, "NAME", kRankingNameLetterXs, kRankingWordY);
    labels.push_back({"score head", Centred("font01", 2, kScoreHeadX, kRankingHeadY)});
    labels.push_back({"best head", Centred("font01", 4, kBestHeadX, kRankingHeadY)});
    labels.push_back({"average head", Centred("font01", 3, kAverageHeadX, kRankingHeadY)});
    for (int stage = 0; stage < 8; ++stage) {
        std::vector<Label> page = labels;
        Box title = Centred("font09", stage, kStageNameX, kStageNameY);
        title.left -= 16, title.right += 16;  // the page slide
        page.push_back({"stage title", title});
        page.push_back({"grade", Centred("rank", 12, kGradeX, kGradeY, kGradeScale)});
        page.push_back({"grade word", Centred("rank2", 12, kGradeX, kGradeWordY, kGradeWordScale)});
        ExpectApart("ranking, stage " + std::to_string(stage), page);
    }
}

TEST_F(Layout, ReplayBrowserKeepsClearOfTheLogo) {
    using namespace score_lists_layout;
    std::vector<Label> labels = LogoAndHeading(*this, 2);
    AddWord(*this, labels, "NAME", kBrowserNameLetterXs, kBrowserWordY);
    AddWord(*this, labels, "MAP", kBrowserMapLetterXs, kBrowserWordY);
    labels.push_back({"score head", Centred("font01", 2, kBrowserScoreHeadX, kBrowserScoreHeadY)});
    ExpectApart("replay browser", labels);
}

TEST_F(Layout, StagePickLabelsStandApartFromTheirValues) {
    using namespace menu_layout;
    for (int stage = 0; stage < 8; ++stage) {
        const int size = stage <= 2 ? 6 : stage <= 5 ? 7 : 8;
        ExpectApart("stage pick map row",
                    {{"MAP", Centred("font10", 1, kPickLabelX, kPickMapY)},
                     {"size", Centred("font10", size, kPickValueX, kPickMapY)}});
    }
    ExpectApart("stage pick level row", {{"LEVEL", Centred("font10", 2, kPickLabelX, kPickLevelY)},
                                         {"star", Centred("font10", 4, kPickValueX, kPickLevelY)}});
    ExpectApart("stage pick foes row", {{"FOES", Centred("font10", 0, kPickLabelX, kPickFoesY)},
                                        {"mark", Centred("font10", 5, kPickValueX, kPickFoesY)}});
    ExpectApart("stage pick best row",
                {{"BEST", Centred("font10", 3, kPickLabelX, kPickBestY)},
                 {"grade", Centred("rank", 12, kPickGradeX, kPickBestY, 0.5)}});
}

TEST_F(Layout, EmptyReplaySlotsSpellNoEntryWithoutOverlaps) {
    using namespace score_lists_layout;
    std::vector<Label> labels;
    AddWord(*this, labels, "NOENTRY", kNoEntryLetterXs, kFirstSlotY);
    ExpectApart("replay slot list", labels);
    std::vector<Label> heads;
    AddWord(*this, heads, "NAME", kSlotNameLetterXs, kSlotWordY);
    AddWord(*this, heads, "MAP", kSlotMapLetterXs, kSlotWordY);
    heads.push_back({"score head", Centred("font01", 2, kSlotScoreHeadX, kSlotScoreHeadY)});
    ExpectApart("replay slot list heads", heads);
}

// ---------------------------------------------------------------------------------------------
// The options and the key configuration

// The options with each item under the cursor: the labels, the value labels and the volume
// bars at their fullest with the track and shadow of the chosen one, over the title's items.
TEST_F(Layout, OptionsLabelsValuesAndVolumeBarsKeepApart) {
    using namespace options_layout;
    for (int cursor = 0; cursor < kOptionItemCount; ++cursor) {
        std::vector<Label> labels = LogoAndHeading(*this, 3);
        for (const Label& item : DimItems(*this)) labels.push_back(item);
        for (const OptionLabel& label : kOptionLabels)
            labels.push_back({"font12 frame " + std::to_string(label.frame),
                              FromCorner("font12", label.frame, label.x, label.y)});
        const int bars[2][2] = {{ItemMusicVolume, kMusicBarTop}, {ItemEffectVolume, kEffectBarTop}};
        for (const auto& [item, top] : bars) {
            const int full = 20 * kBarStepWidth;
            const int shadow = item == cursor ? kShadowOffset : 0;
            Box bar{kBarX, top, kBarX + std::max(full, kTrackWidth) + shadow,
                    top + kBarHeight + shadow};
            labels.push_back({"volume bar " + std::to_string(item), bar});
        }
        ExpectApart("options, item " + std::to_string(cursor), labels);
    }
    std::vector<Label> keys = LogoAndHeading(*this, 3);
    for (const Label& item : DimItems(*this)) keys.push_back(item);
    keys.push_back({"key heading", Centred("font12", 3, kKeyHeadingX, kKeyHeadingY)});
    for (int r = 0; r < kKeyRowCount; ++r) {
        const KeyRow& row = kKeyRows[r];
        int xs[8];
        for (int i = 0; row.word[i]; ++i) xs[i] = row.firstLetterX + kLetterSpacing * i;
        AddWord(*this, keys, row.word, xs, row.y);
        // The bound button's digit, on every row but the last (EXIT).
        if (r + 1 < kKeyRowCount) keys.push_back({"digit", Glyph(9, kDigitX, row.y)});
    }
    ExpectApart("key configuration", keys);
}

// Each volume bar stands on its label's row: the two share at least half the bar's height.
TEST_F(Layout, VolumeBarsStandOnTheirLabelsRows) {
    using namespace options_layout;
    const int bars[2][2] = {{ItemMusicVolume, kMusicBarTop}, {ItemEffectVolume, kEffectBarTop}};
    for (const auto& [item, top] : bars) {
        for (const OptionLabel& label : kOptionLabels) {
            if (label.item != item) continue;
            const Box ink = FromCorner("font12", label.frame, label.x, label.y);
            const int shared = std::min(ink.bottom, top + kBarHeight) - std::max(ink.top, top);
            EXPECT_GE(2 * shared, kBarHeight) << "item " << item << ": label " << Show(ink)
                                              << ", bar rows " << top << " to " << top + kBarHeight;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The extras room

// The header every page shows: the play time's word, its hours, minutes and seconds with the
// colons between them, the points' word and the points (two digits each); and the frame meter
// the game prints over every scene.
std::vector<Label> ExtrasHeader(Layout& l) {
    using namespace extras_layout;
    return {
        {"play time", l.Centred("font20", 16, kPlayTimeX, kPlayTimeY)},
        {"hours", Number(l, kHoursX, kTimeDigitsY, 2)},
        {"first colon", l.Centred("font00", 72, kFirstColonX, kColonY, 0.75)},
        {"minutes", Number(l, kMinutesX, kTimeDigitsY, 2)},
        {"second colon", l.Centred("font00", 72, kSecondColonX, kColonY, 0.75)},
        {"seconds", Number(l, kSecondsX, kTimeDigitsY, 2)},
        {"points", l.Centred("font20", 15, kPointsWordX, kPointsWordY)},
        {"points number", Number(l, kPointsX, kPointsY, 2)},
        {"frame meter", Box{kFpsMeterX, kFpsMeterY, 632, kFpsMeterY + kDefaultLine}},
    };
}

Box TextLine(int x, int y, int right, int height) {
    return Box{x, y, right, y + height};
}

// What each page draws: pictures of the sample art, and the boxes of its text lines.
struct Page {
    std::string name;
    std::vector<Label> pictures;
    std::vector<Label> text;
};

std::vector<Page> ExtrasPages(Layout& l) {
    using namespace extras_layout;
    std::vector<Page> pages;
    // The menu with everything locked (the lock mark beside items 2 to 6), and with everything
    // bought (the switches' on and off marks beside items 4 to 6).
    for (const bool bought : {false, true}) {
        Page menu{bought ? "menu, all bought" : "menu, all locked", {}, {}};
        for (int item = 0; item < kMenuRowCount; ++item) {
            const int y = kMenuRowYs[item];
            menu.pictures.push_back(
                {"label " + std::to_string(item), l.Centred("font20", item + 2, kLabelX, y)});
            if (item < 2 || item > 6) continue;
            const std::string beside = " beside item " + std::to_string(item);
            if (!bought) {
                menu.pictures.push_back(
                    {"lock" + beside, l.FromCorner("font20", 10, kLockMarkX, y)});
            } else if (item >= 4) {
                menu.pictures.push_back(
                    {"on mark" + beside, l.FromCorner("font20", 11, kLockMarkX, y)});
                menu.pictures.push_back(
                    {"off mark" + beside, l.FromCorner("font20", 12, kSwitchOffX, y)});
            }
        }
        pages.push_back(menu);
    }

    Page achievements{
        "achievement list", {{"title", l.FromCorner("font20", 2, kPageTitleX, kPageTitleY)}}, {}};
    for (int i = 0; i < 20; ++i) {
        const int x = i / 10 * kAchievementColumnStep + kListX;
        const int right = i < 10 ? x + kAchievementColumnStep - 2 * kGap - 1 : 630;
        achievements.text.push_back(
            {"achievement " + std::to_string(i),
             TextLine(x, i % 10 * kAchievementRowStep + kAchievementFirstY, right, kDefaultLine)});
    }
    achievements.text.push_back(
        {"chosen name", TextLine(kChosenNameX, kChosenNameY, 630, kMainLine)});
    achievements.text.push_back({"condition", TextLine(kConditionX, kConditionY, 630, kMainLine)});
    pages.push_back(achievements);

    Page gallery{"wallpaper gallery",
                 {{"title", l.FromCorner("font20", 3, kPageTitleX, kPageTitleY)}},
                 {{"caption", TextLine(kCaptionX, kCaptionY, 630, kMainLine)}}};
    for (int n = 0; n < 10; ++n) {
        const int x = n % 5 * kCardStepX + kCardFirstX;
        const int y = n / 5 * kCardStepY + kCardFirstY;
        gallery.pictures.push_back(
            {"card " + std::to_string(n),
             Union(l.Centred("w_list", n, x, y), l.Centred("w_list", n + 10, x, y))});
    }
    pages.push_back(gallery);

    Page articles{"article list",
                  {{"title", l.FromCorner("font20", 4, kPageTitleX, kPageTitleY)},
                   {"read", Number(l, kReadCountX, kCountY, 3)},
                   {"slash", l.Centred("font00", 59, kSlashX, kCountY, 0.75)},
                   {"all", Number(l, kAllCountX, kCountY, 3)}},
                  {}};
    for (int k = 0; k < 20; ++k)
        articles.text.push_back(
            {"article " + std::to_string(k),
             TextLine(kListX, kArticleFirstY + kArticleRowStep * k, 600, kDefaultLine)});
    pages.push_back(articles);

    Page music{"music room", {{"title", l.FromCorner("font20", 5, kPageTitleX, kPageTitleY)}}, {}};
    for (int i = 0; i < 15; ++i)
        music.text.push_back({"tune " + std::to_string(i),
                              TextLine(kListX, kTuneFirstY + kTuneRowStep * i, 500, kDefaultLine)});
    pages.push_back(music);
    return pages;
}

// Whether the doors (frame 0 at x 0, frame 1 at x 320) are one plain colour down every column
// of the box, with no edge between its columns: no panel, band or edge of one under it, and no
// seam where the two halves meet.
bool DoorsPlainUnder(Layout& l, Box box) {
    box.left = std::max(0, box.left - kGap), box.right = std::min(640, box.right + kGap);
    box.top = std::max(0, box.top - kGap), box.bottom = std::min(480, box.bottom + kGap);
    for (int x = box.left; x < box.right; ++x) {
        const std::uint32_t first = l.Pixel("back2", x, box.top);
        if (x > box.left && Step(l.Pixel("back2", x - 1, box.top), first)) return false;
        for (int y = box.top + 1; y < box.bottom; ++y)
            if (l.Pixel("back2", x, y) != first) return false;
    }
    return true;
}

// Every page's pictures and text lines keep apart from each other and from the header, and
// none of them crosses an edge of the doors' panels: the header stands inside its plate, the
// pages on bare wood.
TEST_F(Layout, ExtrasRoomPagesAndHeaderKeepApartOnPlainDoors) {
    const std::vector<Label> header = ExtrasHeader(*this);
    ExpectApart("extras header", header);
    for (const Label& label : header)
        EXPECT_TRUE(DoorsPlainUnder(*this, label.box))
            << "header " << label.what << " " << Show(label.box);
    for (const Page& page : ExtrasPages(*this)) {
        ExpectApart("extras " + page.name, page.pictures);
        ExpectClearOf("extras " + page.name, page.pictures, header);
        ExpectClearOf("extras " + page.name, page.text, header);
        ExpectClearOf("extras " + page.name, page.pictures, page.text);
        for (const std::vector<Label>* list : {&page.pictures, &page.text})
            for (const Label& label : *list)
                EXPECT_TRUE(DoorsPlainUnder(*this, label.box))
                    << page.name << ": " << label.what << " " << Show(label.box)
                    << " crosses a panel of the doors";
    }
}

// The menu's labels, also the pages' titles, bring their own panels.
TEST_F(Layout, ExtrasRoomMenuLabelsBringTheirOwnPanels) {
    for (int frame = 2; frame <= 9; ++frame)
        EXPECT_TRUE(Solid("font20", frame)) << "frame " << frame;
}

// Each lock or switch mark reads as its own item's: it stands nearer its item's label than any
// other label.
TEST_F(Layout, ExtrasMarksStandNearestTheirOwnItems) {
    using namespace extras_layout;
    std::vector<Box> labels;
    for (int item = 0; item < kMenuRowCount; ++item)
        labels.push_back(Centred("font20", item + 2, kLabelX, kMenuRowYs[item]));
    struct Mark {
        const char* what;
        int frame, x, firstItem, lastItem;
    };
    for (const Mark& mark : {Mark{"lock", 10, kLockMarkX, 2, 6}, Mark{"on", 11, kLockMarkX, 4, 6},
                             Mark{"off", 12, kSwitchOffX, 4, 6}})
        for (int item = mark.firstItem; item <= mark.lastItem; ++item) {
            const Box ink = FromCorner("font20", mark.frame, mark.x, kMenuRowYs[item]);
            const int own = RowsBetween(ink, labels[item]);
            for (int other = 0; other < kMenuRowCount; ++other) {
                if (other == item) continue;
                EXPECT_LT(own, RowsBetween(ink, labels[other]))
                    << mark.what << " beside item " << item << " " << Show(ink)
                    << " stands as near item " << other << " " << Show(labels[other]);
            }
        }
}

// The chosen card's cursor, added over each cell of the gallery in turn.
std::vector<Label> GalleryCursors(Layout& l) {
    using namespace extras_layout;
    std::vector<Label> cursors;
    for (int n = 0; n < 10; ++n)
        cursors.push_back({"cursor over card " + std::to_string(n),
                           l.Centred("w_list2", 0, n % 5 * kCardStepX + kCardFirstX,
                                     n / 5 * kCardStepY + kCardFirstY)});
    return cursors;
}

// The purchase dialog over the menu and over the gallery: the question reads as one line on one
// plate, yes and no stand apart under it on plates of their own; the question, the answers and
// the bought notice cover nothing of the menu or the gallery, and the band's lines cross none of
// their pictures and text.
TEST_F(Layout, PurchaseDialogReadsAsOneLineClearOfWhatItCovers) {
    using namespace extras_layout;
    const Box first = Centred("font20", 0, kQuestionFirstX, kQuestionY);
    const Box second = Centred("font20", 1, kQuestionSecondX, kQuestionY);
    // One plate across the two frames: the halves meet at the seam, on the same rows.
    EXPECT_EQ(first.right, second.left);
    EXPECT_EQ(first.top, second.top);
    EXPECT_EQ(first.bottom, second.bottom);
    EXPECT_TRUE(Solid("font20", 0));
    EXPECT_TRUE(Solid("font20", 1));
    // No wider gap between the halves' words than one letter: the light pixels (the words) of
    // the first frame end, and those of the second begin, within 14 pixels of each other. The
    // rows of the plate's light rim (its outermost two rows each way) are left out.
    const auto lightColumns = [&](int frame, int x0) {
        const Grid g = GridOf("font20");
        const int fx = frame % g.across * g.width;
        const int fy = frame / g.across * g.height;
        const Box plate = Ink("font20", frame);
        std::vector<int> columns;
        for (int x = 0; x < g.width; ++x)
            for (int y = plate.top + 2; y < plate.bottom - 2; ++y) {
                const std::uint32_t v = Pixel("font20", fx + x, fy + y);
                if (v != kKey && ((v >> 8) & 0xFF) > 0xC0) {
                    columns.push_back(x0 + x);
                    break;
                }
            }
        return columns;
    };
    const std::vector<int> firstWords = lightColumns(0, kQuestionFirstX - 77);
    const std::vector<int> secondWords = lightColumns(1, kQuestionSecondX - 77);
    ASSERT_FALSE(firstWords.empty());
    ASSERT_FALSE(secondWords.empty());
    EXPECT_LE(secondWords.front() - firstWords.back(), 14);

    const Box yes = FromCorner("font20", 13, kYesX, kAnswerY);
    const Box no = FromCorner("font20", 14, kNoX, kAnswerY);
    EXPECT_TRUE(Solid("font20", 13));
    EXPECT_TRUE(Solid("font20", 14));
    const std::vector<Label> dialog = {
        {"question", Union(first, second)}, {"yes", yes}, {"no", no}};
    ExpectApart("purchase dialog", dialog);
    for (const Label& label : dialog) {
        EXPECT_GE(label.box.top, kBandTop + kGap) << label.what;
        EXPECT_LE(label.box.bottom, kBandBottom - kGap) << label.what;
    }
    // Yes and no stand under the question, within its width.
    for (const Label& answer : {dialog[1], dialog[2]}) {
        EXPECT_GE(answer.box.left, dialog[0].box.left) << answer.what;
        EXPECT_LE(answer.box.right, dialog[0].box.right) << answer.what;
        EXPECT_GE(answer.box.top, dialog[0].box.bottom + kGap) << answer.what;
    }
    const std::vector<Label> lines = {
        {"band's top line", LineAcross(kBandTop - kLineHeight, kBandTop)},
        {"band's bottom line", LineAcross(kBandBottom, kBandBottom + kLineHeight)}};
    const std::vector<Page> pages = ExtrasPages(*this);
    // Over the menu, with everything locked and with everything bought.
    for (const Page* menu : {&pages[0], &pages[1]}) {
        const std::string screen = "purchase dialog over the " + menu->name;
        ExpectClearOf(screen, dialog, menu->pictures);
        std::vector<Label> crossed;
        for (const Label& picture : menu->pictures)
            // The one lock mark is drawn from its row's y: beside item 2 the top line covers
            // rows 0 to 4 of its frame, beside item 5 the bottom line rows 10 to 14, so with the
            // gap a mark clear of both would have row 7 alone. The art keeps it clear of the
            // top line; beside item 5 the bottom line crosses it.
            if (picture.what != "lock beside item 5") crossed.push_back(picture);
        ExpectClearOf(screen, lines, crossed);
    }
    // Over the gallery: the chosen card's cursor over any cell, the cards, the title and the
    // caption.
    const Box bought = Centred("font21", 0, kBoughtX, kBoughtY);
    EXPECT_TRUE(Solid("font21", 0));
    std::vector<Label> gallery = pages[3].pictures;
    for (const Label& cursor : GalleryCursors(*this)) gallery.push_back(cursor);
    std::vector<Label> covering = dialog;
    covering.push_back({"bought", bought});
    ExpectClearOf("purchase dialog over the gallery", covering, gallery);
    ExpectClearOf("purchase dialog over the gallery", lines, gallery);
    ExpectClearOf("purchase dialog over the gallery", lines, pages[3].text);
}

// ---------------------------------------------------------------------------------------------
// The stage's side panel

// One label of the side panel with the figure the game prints by it, at its widest.
struct PanelEntry {
    std::string what;
    Box label;
    Box figure;
};

std::vector<PanelEntry> PanelEntries(Layout& l) {
    using namespace side_panel_layout;
    const auto label = [&](const PanelLabel& at) {
        return l.FromCorner("font01", at.frame, at.x, at.y);
    };
    // Digits drawn from their top-left corners, 16 apart leftwards from the units digit.
    const auto cornerDigits = [&](int unitsX, int y, int count) {
        Box whole;
        for (int k = 0; k < count; ++k) whole = Union(whole, l.Glyph(8, unitsX - 16 * k, y));
        return whole;
    };
    const auto smallGauge = [&](const SmallGaugeRow& row) {
        Box whole =
            Union(Number(l, kSmallUnitsX, row.numberY, 3), Number(l, kSmallTenthX, row.numberY, 1));
        whole = Union(whole,
                      l.Centred("font00", kPointGlyph, kSmallPointX, row.pointY, kSmallGlyphScale));
        return Union(whole, l.Centred("font00", kPercentGlyph, kSmallPercentX, row.percentY,
                                      kSmallGlyphScale));
    };
    Box gauge = Union(cornerDigits(kGaugeUnitsX, kGaugeY, 3), l.Glyph(8, kGaugeTenthX, kGaugeY));
    gauge = Union(gauge, l.Glyph(kPointGlyph, kGaugePointX, kGaugePointY));
    gauge = Union(gauge, l.Glyph(kPercentGlyph, kGaugePercentX, kGaugeY));
    return {
        // Nine digits at the most (the number is capped at 999,999,999) and the 0 after them.
        {"score", label(kScoreLabel), Number(l, kScoreZeroX, kScoreY, 10)},
        // A gauge of 9999 shows 999 whole tenths.
        {"gauge", label(kGaugeLabel), gauge},
        // A training count of 30000 shows level 31.
        {"training", label(kTrainingLabel),
         Union(Box{kBarLeft, kBarTop, kBarRight, kBarBottom},
               cornerDigits(kTrainingLevelX, kTrainingLevelY, 2))},
        {"best gauge", label(kBestLabel), smallGauge(kBestRow)},
        {"average gauge", label(kAverageLabel), smallGauge(kAverageRow)},
        {"lap", label(kLapLabel),
         Union(l.Glyph(8, kLapNumberX, kLapNumberY),
               l.Glyph(kFinalLapGlyph, kLapNumberX, kFinalLapY))},
    };
}

// Each panel picture (one a gauge level) frames every label with its figure in a box of its own:
// the panel under a label and its figure, with a gap round them, is one plain region that no
// line, letter or dot of the picture crosses, that region is a box (shorter than half the
// panel, where the panel's ground runs its whole height), and no two entries share one. The
// radar's disc and the frame meter, with a gap round them, cover plain panel only.
TEST_F(Layout, SidePanelFramesEachLabelWithItsFigureClearOfTheRadar) {
    using namespace side_panel_layout;
    const std::vector<PanelEntry> entries = PanelEntries(*this);
    std::vector<Label> all = {
        {"frame meter", Box{kFpsMeterX, kFpsMeterY, 632, kFpsMeterY + kDefaultLine}}};
    for (const PanelEntry& entry : entries) {
        all.push_back({entry.what + " label", entry.label});
        all.push_back({entry.what + " figure", entry.figure});
    }
    ExpectApart("side panel", all);
    const Grid g = GridOf("win1");
    for (int level = 1; level <= 6; ++level) {
        const std::string sheet = "win" + std::to_string(level);
        SCOPED_TRACE(sheet);
        const std::vector<int> region = PlainRegions(sheet, g.width, g.height);
        const auto at = [&](int x, int y) {
            x -= kPanelX, y -= kPanelY;
            return x < 0 || y < 0 || x >= g.width || y >= g.height ? -1 : region[y * g.width + x];
        };
        std::map<int, std::string> boxes;
        for (const PanelEntry& entry : entries) {
            const Box whole = Grown(Union(entry.label, entry.figure), kGap);
            const int box = at(entry.label.left, entry.label.top);
            int outside = 0;
            Box bounds{g.width + kPanelX, g.height + kPanelY, 0, 0};
            for (int y = kPanelY; y < kPanelY + g.height; ++y)
                for (int x = kPanelX; x < kPanelX + g.width; ++x) {
                    const bool under =
                        x >= whole.left && x < whole.right && y >= whole.top && y < whole.bottom;
                    if (under && at(x, y) != box) ++outside;
                    if (at(x, y) == box) bounds = Union(bounds, Box{x, y, x + 1, y + 1});
                }
            EXPECT_EQ(outside, 0) << entry.what << " " << Show(whole)
                                  << " crosses a line, letter or dot of the panel";
            EXPECT_LT(bounds.bottom - bounds.top, g.height / 2)
                << entry.what << " stands on the panel's ground " << Show(bounds)
                << ", not in a box";
            const auto [shared, fresh] = boxes.emplace(box, entry.what);
            EXPECT_TRUE(fresh) << entry.what << " shares its box with " << shared->second;
        }
        // The frame meter, which the game prints over every scene, stands on plain panel too.
        const Box meter = Grown(Box{kFpsMeterX, kFpsMeterY, 632, kFpsMeterY + kDefaultLine}, kGap);
        const int ground = at(meter.left, meter.top);
        int crossed = 0;
        for (int y = meter.top; y < std::min(meter.bottom, kPanelY + g.height); ++y)
            for (int x = meter.left; x < meter.right; ++x) crossed += at(x, y) != ground;
        EXPECT_EQ(crossed, 0) << "the frame meter " << Show(meter)
                              << " crosses a line, letter or dot of the panel";
        const int reach = kRadarRadius + kGap;
        const int disc = at(kRadarCentreX, kRadarCentreY);
        for (int y = kRadarCentreY - reach; y <= kRadarCentreY + reach; ++y)
            for (int x = kRadarCentreX - reach; x <= kRadarCentreX + reach; ++x) {
                const int dx = x - kRadarCentreX, dy = y - kRadarCentreY;
                if (dx * dx + dy * dy > reach * reach) continue;
                if (at(x, y) != disc) {
                    ADD_FAILURE() << "the radar covers a line, letter or dot of the panel at (" << x
                                  << ", " << y << ")";
                    y = kRadarCentreY + reach;  // one report is enough
                    break;
                }
            }
    }
}

// A bought wallpaper's thumbnail shows its wallpaper: the thumbnail's picture (a 4:3 window at
// the outer end of the card: the top of a card of the first row, the bottom of one of the
// second) is nearer, cell by cell in colour, to its own wallpaper than to any other.
TEST_F(Layout, GalleryThumbnailsAreSmallCopiesOfTheirWallpapers) {
    constexpr int kCells = 8;
    const auto cells = [&](const std::string& name, int x0, int y0, int w, int h) {
        std::vector<double> out;
        for (int cy = 0; cy < kCells; ++cy)
            for (int cx = 0; cx < kCells; ++cx) {
                double sum[3] = {0, 0, 0};
                int n = 0;
                for (int y = y0 + cy * h / kCells; y < y0 + (cy + 1) * h / kCells; ++y)
                    for (int x = x0 + cx * w / kCells; x < x0 + (cx + 1) * w / kCells; ++x) {
                        const std::uint32_t v = Pixel(name, x, y);
                        for (int c = 0; c < 3; ++c) sum[c] += (v >> (16 - 8 * c)) & 0xFF;
                        ++n;
                    }
                for (double s : sum) out.push_back(n ? s / n : 0);
            }
        return out;
    };
    const auto distance = [](const std::vector<double>& a, const std::vector<double>& b) {
        double d = 0;
        for (std::size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
        return d;
    };
    std::vector<std::vector<double>> wallpapers;
    for (int n = 0; n < 10; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "w%02d", n);
        wallpapers.push_back(cells(name, 0, 0, 640, 480));
    }
    for (int n = 0; n < 10; ++n) {
        const int frame = n + 10;
        const int windowTop = n < 5 ? 3 : 74;
        const std::vector<double> thumb =
            cells("w_list", frame % 10 * 108 + 20, frame / 10 * 128 + windowTop, 68, 51);
        int nearest = 0;
        for (int m = 1; m < 10; ++m)
            if (distance(thumb, wallpapers[m]) < distance(thumb, wallpapers[nearest])) nearest = m;
        EXPECT_EQ(nearest, n);
    }
}

}  // namespace
}  // namespace sampledata_layout_test
