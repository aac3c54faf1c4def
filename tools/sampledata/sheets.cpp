// The list of pictures and the dispatch from a sheet's name to the drawer of its topic.
#include <cstdio>

#include "game/asset_table.h"
#include "tools/sampledata/pictures.h"

namespace sampledata {

namespace {

// snprintf truncates past 63 characters, far beyond these short names.
std::string Numbered(const char* format, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool IsCompanion(const std::string& n) {
    return StartsWith(n, "pl5");
}
bool IsHeroine(const std::string& n) {
    // pl02b does not go to the heroine drawer, so DrawSheet's later tests decide its drawer.
    return StartsWith(n, "pl0") && n != "pl02b";
}
bool IsCreature(const std::string& n) {
    return StartsWith(n, "en");
}
bool IsTile(const std::string& n) {
    return n == "block";
}
bool IsEffect(const std::string& n) {
    return StartsWith(n, "ef") || n == "tef01";
}

}  // namespace

std::vector<Sheet> AllSheets() {
    std::vector<Sheet> sheets;
    auto add = [&](const std::string& path, const std::string& name, int count, int across,
                   int down, int width, int height) {
        sheets.push_back({path, name, count, across, down, width, height});
    };
    // The loader's table, in its order.
    for (const AssetEntry* row = kAssetTable; row->count != -1; ++row) {
        const std::string name = row->name;
        if (name == "en10") continue;  // one file per stage, below
        add(name + ".dat", name, row->count, row->across, row->down, row->width, row->height);
    }
    add("font00.dat", "font00", 78, 26, 3, 20, 32);
    add("font00s.dat", "font00s", 10, 10, 1, 10, 13);
    for (int stage = 0; stage < 8; ++stage) {
        // Stage 3's creatures get 160-pixel frames and the others 96; each sheet is 5 x 4 frames,
        // so stage 3's sheet is 800 x 640.
        const int size = stage == 3 ? 160 : 96;
        const std::string name = Numbered("en1%d", stage);
        add(name + ".dat", name, 20, 5, 4, size, size);
    }
    for (int stage = 0; stage < 8; ++stage) {
        const std::string name = Numbered("bg%02d", stage);
        add(name + ".dat", name, 1, 1, 1, 1024, 768);
    }
    add("bld00.dat", "bld00", 1, 1, 1, 640, 480);
    add("bld01.dat", "bld01", 1, 1, 1, 640, 480);
    for (int n = 0; n < 10; ++n) {
        const std::string name = Numbered("w%02d", n);
        add(name + ".dat", name, 1, 1, 1, 640, 480);
    }
    constexpr int kWallSizes[3][2] = {{1600, 1200}, {1280, 960}, {1024, 768}};
    // Export numbers start at 1 in the path but name view n - 1, so Wall\w01_1600_1200.dat redraws
    // w00 at 1600 x 1200; this adds 30 exports.
    for (int n = 1; n <= 10; ++n)
        for (const auto& size : kWallSizes) {
            const std::string name = Numbered("w%02d", n - 1);  // the view picture it enlarges
            char path[64];
            std::snprintf(path, sizeof path, "Wall\\w%02d_%d_%d.dat", n, size[0], size[1]);
            add(path, name, 1, 1, 1, size[0], size[1]);
        }
    return sheets;
}

// Frames run row-major, so frame 7 of a 5-across, 96-pixel sheet sits at (192, 96). The order of
// the tests settles names that match more than one topic, and scenery takes the rest. The result
// is the last frame's output, or kKeyed when count is 0.
Output DrawSheet(const Sheet& sheet, Canvas& canvas) {
    Output output = Output::kKeyed;
    for (int i = 0; i < sheet.count; ++i) {
        const int fx = (i % sheet.across) * sheet.width, fy = (i / sheet.across) * sheet.height;
        const Frame frame{i, static_cast<float>(fx), static_cast<float>(fy),
                          static_cast<float>(sheet.width), static_cast<float>(sheet.height)};
        canvas.Clip(fx, fy, sheet.width, sheet.height);
        const std::string& n = sheet.name;
        if (IsTile(n))
            output = DrawTileFrame(sheet, canvas, frame);
        else if (IsHeroine(n))
            output = DrawHeroineFrame(sheet, canvas, frame);
        else if (IsCompanion(n))
            output = DrawCompanionFrame(sheet, canvas, frame);
        else if (IsCreature(n))
            output = DrawCreatureFrame(sheet, canvas, frame);
        else if (IsLabelSheet(n))
            output = DrawLabelFrame(sheet, canvas, frame);
        else if (IsPanelSheet(n))
            output = DrawPanelFrame(sheet, canvas, frame);
        else if (IsSmallSpriteSheet(n))
            output = DrawSmallSpriteFrame(sheet, canvas, frame);
        else if (IsEffect(n))
            output = DrawEffectFrame(sheet, canvas, frame);
        else
            output = DrawSceneryFrame(sheet, canvas, frame);
    }
    // Leaves the canvas unclipped for whatever the caller draws or encodes next.
    canvas.Unclip();
    return output;
}

}  // namespace sampledata
