// The list of pictures and the dispatch from a sheet's name to the drawer of its topic.
#include <cstdio>

#include "tools/sampledata/pictures.h"

namespace sampledata {

namespace {

struct Row {
    const char* name;
    int count, across, down, width, height;
};

// The loader's table, in its order.
// clang-format off
constexpr Row kLoaderRows[] = {
    {"atom", 1, 1, 1, 640, 480}, {"win1", 1, 1, 1, 160, 480}, {"win2", 1, 1, 1, 160, 480},
    {"win3", 1, 1, 1, 160, 480}, {"win4", 1, 1, 1, 160, 480}, {"win5", 1, 1, 1, 160, 480},
    {"win6", 1, 1, 1, 160, 480}, {"win7", 1, 1, 1, 512, 64}, {"win8", 1, 1, 1, 672, 512},
    {"font01", 6, 1, 6, 128, 26}, {"font02", 10, 10, 1, 60, 64}, {"font03", 2, 1, 2, 348, 54},
    {"font04", 3, 1, 3, 430, 54}, {"font05", 6, 1, 6, 160, 32}, {"font07", 6, 1, 6, 180, 60},
    {"font08", 1, 1, 1, 140, 16}, {"font09", 8, 1, 8, 150, 60}, {"font10", 9, 1, 9, 60, 24},
    {"font12", 13, 1, 13, 256, 26}, {"font13", 10, 10, 1, 160, 160}, {"font14", 2, 1, 2, 68, 28},
    {"font15", 2, 1, 2, 72, 18}, {"font16", 6, 1, 6, 256, 32}, {"font17", 6, 1, 6, 136, 36},
    {"font18", 8, 1, 8, 128, 24}, {"font19", 1, 1, 1, 72, 18}, {"font20", 17, 1, 17, 154, 22},
    {"font21", 1, 1, 1, 360, 40}, {"font22", 4, 4, 1, 150, 146}, {"cut", 1, 1, 1, 640, 480},
    {"c_logo", 1, 1, 1, 203, 47}, {"c_logo2", 1, 1, 1, 170, 10}, {"back", 1, 1, 1, 640, 480},
    {"back2", 2, 2, 1, 320, 480}, {"tit1", 1, 1, 1, 420, 96}, {"tit2", 1, 1, 1, 420, 64},
    {"tit3", 1, 1, 1, 420, 32}, {"csl", 2, 2, 1, 24, 24}, {"rank", 13, 5, 3, 192, 180},
    {"rank2", 13, 1, 13, 200, 32}, {"block", 256, 16, 16, 32, 32}, {"pl00", 4, 4, 1, 96, 96},
    {"pl01", 6, 6, 1, 96, 96}, {"pl02", 2, 2, 1, 96, 96}, {"pl03", 22, 6, 4, 96, 96},
    {"pl04", 5, 5, 1, 96, 96}, {"pl05", 1, 1, 1, 96, 96}, {"pl06", 1, 1, 1, 96, 96},
    {"pl02b", 1, 1, 1, 32, 32}, {"pl50", 4, 4, 1, 96, 96}, {"pl51", 4, 4, 1, 96, 96},
    {"pl52", 4, 4, 1, 96, 96}, {"pl53", 25, 5, 5, 96, 96}, {"dl", 2, 1, 2, 64, 64},
    {"ky", 3, 3, 1, 64, 64}, {"ky2", 1, 1, 1, 96, 48}, {"it", 5, 3, 2, 32, 32},
    {"en01", 18, 2, 9, 32, 32}, {"en10", 20, 5, 4, 96, 96}, {"ef01", 1, 1, 1, 128, 128},
    {"ef02", 2, 1, 2, 128, 128}, {"ef03", 18, 5, 4, 64, 64}, {"ef04", 1, 1, 1, 128, 128},
    {"ef05", 1, 1, 1, 64, 64}, {"ef06", 20, 5, 4, 48, 48}, {"ef07", 1, 1, 1, 320, 240},
    {"ef08", 12, 6, 2, 256, 256}, {"ef09", 1, 1, 1, 32, 32}, {"ef10", 1, 1, 1, 256, 256},
    {"ef11", 2, 2, 1, 128, 128}, {"ef12", 2, 1, 2, 128, 128}, {"ef13", 2, 2, 1, 64, 64},
    {"ef14", 1, 1, 1, 256, 256}, {"ef15", 1, 1, 1, 256, 256}, {"ef16", 1, 1, 1, 512, 512},
    {"ef17", 1, 1, 1, 64, 64}, {"ef18", 16, 1, 16, 100, 36}, {"ef19", 1, 1, 1, 16, 16},
    {"ef20", 1, 1, 1, 256, 256}, {"ef20b", 1, 1, 1, 256, 256}, {"ef21", 1, 1, 1, 256, 256},
    {"ef22", 2, 1, 2, 256, 64}, {"ef23", 1, 1, 1, 360, 360}, {"ef24", 1, 1, 1, 256, 256},
    {"ef25", 1, 1, 1, 256, 256}, {"ef26", 1, 1, 1, 64, 64}, {"ef27", 4, 4, 1, 42, 48},
    {"ef28", 18, 5, 4, 64, 64}, {"ef29", 18, 5, 4, 64, 64}, {"ef30", 20, 5, 4, 48, 48},
    {"ef31", 20, 5, 4, 48, 48}, {"ef32", 1, 1, 1, 128, 128}, {"ef33", 1, 1, 1, 32, 32},
    {"ef34", 1, 1, 1, 64, 64}, {"ef35", 1, 1, 1, 128, 128}, {"ef36", 1, 1, 1, 48, 48},
    {"ef37", 2, 1, 2, 364, 10}, {"ef38", 16, 4, 4, 64, 64}, {"ef39", 3, 3, 1, 64, 32},
    {"ef40", 3, 3, 1, 32, 32}, {"ef41", 1, 1, 1, 512, 512}, {"ef42", 4, 4, 1, 32, 32},
    {"ef43", 3, 3, 1, 96, 96}, {"ef44", 10, 10, 1, 64, 64}, {"ef45", 2, 1, 2, 266, 154},
    {"ef46", 3, 3, 1, 80, 82}, {"emo01", 4, 4, 1, 48, 48}, {"emo02", 8, 8, 1, 48, 48},
    {"emo03", 6, 6, 1, 48, 48}, {"emo04", 6, 6, 1, 48, 48}, {"emo05", 6, 6, 1, 48, 48},
    {"emo06", 6, 6, 1, 48, 48}, {"emo07", 6, 6, 1, 48, 48}, {"tef01", 1, 1, 1, 1280, 256},
    {"tef02", 8, 1, 8, 300, 168}, {"face", 14, 7, 2, 64, 64}, {"life", 6, 6, 1, 32, 32},
    {"ed", 1, 1, 1, 640, 480}, {"xx", 1, 1, 1, 640, 480}, {"xx2", 3, 1, 3, 600, 180},
    {"xx3", 12, 1, 12, 350, 32}, {"w_list", 20, 10, 2, 108, 128}, {"w_list2", 1, 1, 1, 108, 128},
};
// clang-format on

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
    for (const Row& row : kLoaderRows) {
        const std::string name = row.name;
        if (name == "en10") continue;  // one file per stage, below
        add(name + ".dat", name, row.count, row.across, row.down, row.width, row.height);
    }
    add("font00.dat", "font00", 78, 26, 3, 20, 32);
    add("font00s.dat", "font00s", 10, 10, 1, 10, 13);
    for (int stage = 0; stage < 8; ++stage) {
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
    for (int n = 1; n <= 10; ++n)
        for (const auto& size : kWallSizes) {
            const std::string name = Numbered("w%02d", n - 1);  // the view picture it enlarges
            char path[64];
            std::snprintf(path, sizeof path, "Wall\\w%02d_%d_%d.dat", n, size[0], size[1]);
            add(path, name, 1, 1, 1, size[0], size[1]);
        }
    return sheets;
}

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
    canvas.Unclip();
    return output;
}

}  // namespace sampledata
