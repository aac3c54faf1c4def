// The sample art where the screens draw it: each label's ink (the pixels of its frame that are
// not the transparent colour), placed where the title, the menu pages, the stage pick, the
// replay slot list and the extras room draw that frame, keeps clear of the labels it shares the
// screen with; the extras room's labels stand on the door's panels; the gallery's thumbnails
// are small copies of their wallpapers. Positions are the screens' own, frame centres but for the
// glyphs and the extras room's marks (drawn from their top-left corners).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/asset_table.h"
#include "tests/tools/sampledata_set.h"

namespace sampledata_layout_test {
namespace {

constexpr std::uint32_t kKey = 0x00FF00;  // the transparent colour of keyed pictures
constexpr int kBob = 6;                   // the menu's bob lifts a picture up to 6 pixels

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool Empty() const { return right <= left || bottom <= top; }
};

bool Overlap(const Box& a, const Box& b) {
    return !a.Empty() && !b.Empty() && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

Box Lifted(Box b, int dy) {
    b.top -= dy;
    return b;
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

    // The ink of one frame, relative to the frame's top-left corner.
    Box Ink(const std::string& name, int frame) {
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
        return ink;
    }

    // The ink of a frame drawn centred at (x, y) at the scale.
    Box Centred(const std::string& name, int frame, double x, double y, double scale = 1.0) {
        const Grid g = GridOf(name);
        const Box ink = Ink(name, frame);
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

private:
    std::map<std::string, GraphImage> images_;
};

struct Label {
    std::string what;
    Box box;
};

// Every pair of the labels keeps clear of each other.
void ExpectApart(const std::string& screen, const std::vector<Label>& labels) {
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            const Box& a = labels[i].box;
            const Box& b = labels[j].box;
            EXPECT_FALSE(Overlap(a, b))
                << screen << ": " << labels[i].what << " [" << a.left << "," << a.top << " "
                << a.right << "," << a.bottom << "] and " << labels[j].what << " [" << b.left << ","
                << b.top << " " << b.right << "," << b.bottom << "]";
        }
}

int Letter(char c) {
    return 26 + (c - 'A');
}

// The logo as the menu pages draw it, and the heading pair of the open page (frame k of the
// item pictures and of their captions).
std::vector<Label> LogoAndHeading(Layout& l, int k) {
    return {{"logo", l.Centred("tit1", 0, 214, 60)},
            {"logo subtitle", l.Centred("tit2", 0, 214, 115)},
            {"logo line", Lifted(l.Centred("tit3", 0, 214, 150), kBob)},
            {"heading", l.Centred("font07", k, 320, 40)},
            {"heading caption", l.Centred("font17", k, 320, 65)}};
}

void AddWord(Layout& l, std::vector<Label>& labels, const char* word, const int* xs, int y) {
    for (int i = 0; word[i]; ++i)
        labels.push_back({std::string("glyph ") + word[i], l.Glyph(Letter(word[i]), xs[i], y)});
}

// The heads of a replay list: NAME and MAP spelt in glyphs 14 pixels apart from their first
// letters' x, and the score head centred at scoreX, 14 pixels below their tops.
void AddListHeads(Layout& l, std::vector<Label>& labels, int nameX, int mapX, int scoreX, int y) {
    const int name[4] = {nameX, nameX + 14, nameX + 28, nameX + 42};
    const int map[3] = {mapX, mapX + 14, mapX + 28};
    AddWord(l, labels, "NAME", name, y);
    AddWord(l, labels, "MAP", map, y);
    labels.push_back({"score head", l.Centred("font01", 2, scoreX, y + 14)});
}

TEST_F(Layout, TitleMenuItemsCaptionsAndLogoKeepApart) {
    for (int k = 0; k < 6; ++k) {
        std::vector<Label> labels = {{"logo", Centred("tit1", 0, 214, 60)},
                                     {"logo subtitle", Centred("tit2", 0, 214, 115)},
                                     {"logo line", Lifted(Centred("tit3", 0, 214, 150), kBob)},
                                     {"footer", Lifted(Centred("font08", 0, 320, 472), kBob)}};
        for (int j = 0; j < 6; ++j) {
            const int y = 195 + 45 * j;
            if (j == k) {
                labels.push_back({"chosen item", Lifted(Centred("font07", j, 112, y), kBob)});
                // The caption slides in from 16 pixels left of its place.
                Box caption = Centred("font17", j, 112, y + 20);
                caption.left -= 16;
                labels.push_back({"caption", caption});
            } else {
                labels.push_back({"item " + std::to_string(j), Centred("font07", j, 112, y, 0.75)});
            }
        }
        ExpectApart("title, item " + std::to_string(k), labels);
    }
}

TEST_F(Layout, RankingPageKeepsClearOfTheLogo) {
    std::vector<Label> labels = LogoAndHeading(*this, 1);
    static constexpr int kRank[4] = {58, 72, 86, 100};
    static constexpr int kName[4] = {123, 137, 151, 165};
    AddWord(*this, labels, "RANK", kRank, 156);
    AddWord(*this, labels, "NAME", kName, 156);
    labels.push_back({"score head", Centred("font01", 2, 285, 170)});
    labels.push_back({"best head", Centred("font01", 4, 403, 170)});
    labels.push_back({"average head", Centred("font01", 3, 512, 170)});
    for (int stage = 0; stage < 8; ++stage) {
        std::vector<Label> page = labels;
        Box title = Centred("font09", stage, 160, 116);
        title.left -= 16, title.right += 16;  // the page slide
        page.push_back({"stage title", title});
        page.push_back({"grade", Centred("rank", 12, 280, 116, 0.5)});
        page.push_back({"grade strip", Centred("rank2", 12, 280, 153, 0.6)});
        ExpectApart("ranking, stage " + std::to_string(stage), page);
    }
}

TEST_F(Layout, ReplayBrowserKeepsClearOfTheLogo) {
    std::vector<Label> labels = LogoAndHeading(*this, 2);
    AddListHeads(*this, labels, 175, 423, 335, 86);
    ExpectApart("replay browser", labels);
}

TEST_F(Layout, OptionsAndKeyConfigurationKeepClearOfTheLogo) {
    std::vector<Label> options = LogoAndHeading(*this, 3);
    const int rows[6][2] = {{160, 120}, {160, 170}, {160, 220}, {160, 270}, {160, 320}, {320, 370}};
    for (int item = 0; item < 6; ++item)
        options.push_back({"option " + std::to_string(item),
                           Centred("font12", item, rows[item][0], rows[item][1])});
    for (int value : {6, 7}) {
        std::vector<Label> both = options;
        both.push_back({"smooth value", Centred("font12", value, value == 6 ? 360 : 440, 120)});
        both.push_back({"change", Centred("font12", 8, 360, 270)});
        both.push_back({"events value", Centred("font12", value + 3, value == 6 ? 360 : 440, 320)});
        ExpectApart("options", both);
    }
    std::vector<Label> keys = LogoAndHeading(*this, 3);
    keys.push_back({"key heading", Centred("font12", 3, 240, 120)});
    static constexpr int kLetters[6] = {240, 254, 268, 282, 296, 310};
    AddWord(*this, keys, "ATTACK", kLetters, 160);
    ExpectApart("key configuration", keys);
}

TEST_F(Layout, StagePickLabelsStandApartFromTheirValues) {
    for (int stage = 0; stage < 8; ++stage) {
        const int size = stage <= 2 ? 6 : stage <= 5 ? 7 : 8;
        ExpectApart("stage pick map row", {{"MAP", Centred("font10", 1, 280, 240)},
                                           {"size", Centred("font10", size, 330, 240)}});
    }
    ExpectApart("stage pick level row", {{"LEVEL", Centred("font10", 2, 280, 270)},
                                         {"star", Centred("font10", 4, 330, 270)}});
    ExpectApart("stage pick foes row", {{"FOES", Centred("font10", 0, 280, 300)},
                                        {"mark", Centred("font10", 5, 330, 300)}});
    ExpectApart("stage pick best row", {{"BEST", Centred("font10", 3, 280, 350)},
                                        {"grade", Centred("rank", 12, 350, 350, 0.5)}});
}

TEST_F(Layout, EmptyReplaySlotsSpellNoEntryWithoutOverlaps) {
    std::vector<Label> labels;
    static constexpr int kXs[7] = {264, 276, 300, 312, 324, 336, 348};
    AddWord(*this, labels, "NOENTRY", kXs, 145);
    ExpectApart("replay slot list", labels);
    std::vector<Label> heads;
    AddListHeads(*this, heads, 164, 403, 308, 116);
    ExpectApart("replay slot list heads", heads);
}

// The door's panels are lighter than the door around them.
TEST_F(Layout, ExtrasRoomLabelsStandOnTheDoorsPanels) {
    const auto onPanel = [&](const Box& box) {
        int off = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const std::uint32_t v =
                    Pixel("back2", x, y);  // the doors drawn at (0, 0), (320, 0)
                off += ((v >> 16) & 0xFF) < 0x70;
            }
        return off;
    };
    const int rows[8] = {110, 145, 180, 215, 250, 285, 320, 370};
    for (int item = 0; item < 8; ++item) {
        const Box label = Centred("font20", item + 2, 140, rows[item]);
        EXPECT_EQ(onPanel(label), 0) << "item " << item;
        if (item >= 2 && item <= 6) {
            EXPECT_EQ(onPanel(FromCorner("font20", 10, 320, rows[item])), 0) << "lock " << item;
        }
        if (item >= 4 && item <= 6) {
            EXPECT_EQ(onPanel(FromCorner("font20", 11, 320, rows[item])), 0) << "on " << item;
            EXPECT_EQ(onPanel(FromCorner("font20", 12, 370, rows[item])), 0) << "off " << item;
        }
    }
}

// A bought wallpaper's thumbnail shows its wallpaper: the thumbnail's picture (a 4:3 window at
// the top of the card) is nearer, cell by cell in colour, to its own wallpaper than to any other.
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
        const std::vector<double> thumb =
            cells("w_list", frame % 10 * 108 + 10, frame / 10 * 128 + 10, 88, 66);
        int nearest = 0;
        for (int m = 1; m < 10; ++m)
            if (distance(thumb, wallpapers[m]) < distance(thumb, wallpapers[nearest])) nearest = m;
        EXPECT_EQ(nearest, n);
    }
}

}  // namespace
}  // namespace sampledata_layout_test
