// Pictures of the real program over the generated sample set, on the GL device and on the
// software path: the walk through the logo, the title, its menu and the stage pick, and a
// fixture frame of the game's numbers and draw wrappers. The two paths must show the same
// picture within a stated tolerance; the PNGs stay in <build>/test-screens for a person to see.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/achievements.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/scenes/extras_room.h"
#include "game/scenes/options.h"
#include "game/stage/camera.h"
#include "game/stage/map_editor.h"
#include "game/stage/stage_map.h"
#include "tests/game/headless/game_runner.h"
#include "tests/game/headless/pictures.h"
#include "tests/game/headless/play_folder.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampledata/stage_maps.h"

namespace {
namespace screens_test {

namespace fs = std::filesystem;

using gamerun::BuildFolder;

using gamerun::Compare;
using gamerun::Difference;
using gamerun::Picture;
using gamerun::ReadPng;

// Runs `scene` in a child process (a fresh program) in a play folder with the sample set and
// saves its pictures under <build>/test-screens/<name>-<path>-<label>.png.
template <class Scene>
void RunOnBothPaths(const std::string& name, const std::vector<std::uint32_t>& words, Scene scene) {
    const fs::path screens = BuildFolder() / "test-screens";
    fs::create_directories(screens);
    for (bool hardware : {true, false}) {
        qvtest::ScratchDir play;
        gamerun::UseSampleSet(false);  // the archive alone
        const std::string prefix =
            (screens / (name + (hardware ? "-device-" : "-software-"))).string();
        const pid_t child = fork();
        if (child == 0) {
            gamerun::RunOptions options;
            options.hardware = hardware;
            options.words = words;
            if (gamerun::Start(options) != 0) _exit(3);
            const bool drawn = scene(prefix);
            _exit(gamerun::Teardown() == 0 && drawn ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << name << (hardware ? " device" : " software") << ": status " << status;
    }
}

void ExpectPathsAgree(const std::string& name, const std::vector<std::string>& labels) {
    const fs::path screens = BuildFolder() / "test-screens";
    for (const std::string& label : labels) {
        SCOPED_TRACE(name + " " + label);
        const Picture device = ReadPng(screens / (name + "-device-" + label + ".png"));
        const Picture software = ReadPng(screens / (name + "-software-" + label + ".png"));
        ASSERT_EQ(device.width, 640);
        ASSERT_EQ(device.height, 480);
        const Difference d = Compare(device, software);
        EXPECT_LE(d.farPixels, 0.03);
        EXPECT_LT(d.mean, 3.0);
        std::printf("%s %s: %.3f %% far, mean %.2f\n", name.c_str(), label.c_str(),
                    d.farPixels * 100, d.mean);
    }
}

// Not one colour: a picture that drew nothing (or only the clear) fails.
bool ShowsSomething(const fs::path& path) {
    const Picture p = ReadPng(path);
    if (p.rgba.empty()) return false;
    int distinct = 0;
    std::vector<bool> seen(4096);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        const int key = p.rgba[i] >> 4 << 8 | p.rgba[i + 1] >> 4 << 4 | p.rgba[i + 2] >> 4;
        if (!seen[key]) seen[key] = true, ++distinct;
    }
    return distinct >= 8;
}

// The walk of the title scenes by scripted presses (as the runner's walk to the exit item):
// decide skips the logo at its frame 30, the title follows; the prompt; the items arriving; start
// highlighted with its caption, settled; the stage pick.
TEST(GameHeadlessScreens, LogoTitleMenuAndStagePickLookAlikeOnBothPaths) {
    constexpr std::uint32_t kDecide = 16;
    struct Shot {
        int pass;
        const char* label;
    };
    static const Shot kShots[] = {
        {20, "logo"}, {200, "title"}, {345, "menu"}, {375, "caption"}, {395, "stagepick"}};
    std::vector<std::uint32_t> words(400, 0);
    words[30] = kDecide;   // logo: to its fade-out
    words[320] = kDecide;  // the prompt
    words[380] = kDecide;  // item 0: the stage pick
    RunOnBothPaths("title", words, [](const std::string& prefix) {
        for (int pass = 0; pass < 400; ++pass) {
            gamerun::PassDigest digest;
            if (gamerun::Step(&digest) != 0) return false;
            for (const Shot& shot : kShots) {
                if (shot.pass == pass &&
                    gamerun::Screenshot((prefix + shot.label + ".png").c_str()) != 0) {
                    return false;
                }
            }
        }
        return true;
    });
    ExpectPathsAgree("title", {"logo", "title", "menu", "caption", "stagepick"});
    for (const char* label : {"logo", "title", "menu", "caption", "stagepick"}) {
        EXPECT_TRUE(ShowsSomething(BuildFolder() / "test-screens" /
                                   ("title-device-" + std::string(label) + ".png")))
            << label;
    }
}

// Numbers in all seven styles and every wrapper, once in screen and once in world coordinates
// with the camera moved (world draws shift by the camera; screen draws stay).
TEST(GameHeadlessScreens, NumbersAndWrappersLookAlikeOnBothPaths) {
    RunOnBothPaths("wrappers", {}, [](const std::string& prefix) {
        FrameLoop.SceneId = SceneTitle;
        FrameLoop.StageIndex = 0;
        LoadAssets(1);
        StageState.StageCamera.CameraX = 40;
        StageState.StageCamera.CameraY = 24;
        ClearDrawTarget();
        for (int style = 0; style < 7; ++style) {
            DrawNumber(300, 20.0f + 40 * style, 1234567u + 1111u * style, 2, style, 0);
            DrawNumber(620, 20.0f + 40 * style, 9876u * style, 5, style, 1);
        }
        for (int world = 0; world < 2; ++world) {
            const float y = 310.0f + 80 * world;
            DrawGraphAt(20, y, Assets.AssetGraphs[AssetCsl][0], 1, world);
            DrawRotatedGraphAt(110, y + 20, 1.5, 0.5, Assets.AssetGraphs[AssetCsl][1], 1, world,
                               world);
            DrawBoxAt(160, static_cast<int>(y), 220, static_cast<int>(y) + 40, 0xFF4080, 1, world);
            DrawBoxAt(230, static_cast<int>(y), 290, static_cast<int>(y) + 40, 0x40FF80, 0, world);
            DrawCircleAt(330, static_cast<int>(y) + 20, 18, 0x8080FF, 1, world);
            DrawCircleAt(380, static_cast<int>(y) + 20, 18, 0xFFFF40, 0, world);
            DrawPrimitiveAt(440, y + 20, 62.5, Assets.AssetGraphs[AssetCsl][0], world);
        }
        DrawParallaxGraph(500, 330, Assets.AssetGraphs[AssetCsl][0], 1, 2);
        return gamerun::Screenshot((prefix + "frame.png").c_str()) == 0;
    });
    ExpectPathsAgree("wrappers", {"frame"});
    EXPECT_TRUE(ShowsSomething(BuildFolder() / "test-screens" / "wrappers-device-frame.png"));
}

// The map editor over stage 0 of the sample set, with a scripted mouse: its tile palette, its
// group pick, the bases of a list it placed, and the overview of the whole map.
struct EditorMouse {
    int x = 320, y = 240, buttons = 0, wheel = 0;
};
EditorMouse g_editorMouse;

TEST(GameHeadlessScreens, MapEditorModesAndOverviewLookAlikeOnBothPaths) {
    RunOnBothPaths("editor", {}, [](const std::string& prefix) {
        fs::create_directory("MapData");
        const std::vector<unsigned char> map = sampledata::MakeStageMap(0);
        std::ofstream("MapData/00.lhm", std::ios::binary)
            .write(reinterpret_cast<const char*>(map.data()), static_cast<long>(map.size()));
        g_editorMouse = EditorMouse{};
        GameHarness.mouse = [](int* x, int* y, int* wheel) {
            *x = g_editorMouse.x;
            *y = g_editorMouse.y;
            *wheel = g_editorMouse.wheel;
            g_editorMouse.wheel = 0;
            return g_editorMouse.buttons;
        };
        GameHarness.moveMouse = [](int x, int y) {
            g_editorMouse.x = x;
            g_editorMouse.y = y;
        };
        FrameLoop.StageIndex = 0;
        FrameLoop.SceneId = SceneMapEditor;
        FrameLoop.SceneFrame = 0;
        LoadAssets(1);
        const auto steps = [](int count) {
            for (int i = 0; i < count; ++i) {
                gamerun::PassDigest digest;
                if (gamerun::Step(&digest) != 0) return false;
            }
            return true;
        };
        const auto shot = [&prefix](const char* label) {
            return gamerun::Screenshot((prefix + label + ".png").c_str()) == 0;
        };
        // The pointer rests on the screen: the heroine and the camera settle under it.
        if (!steps(40)) return false;
        g_editorMouse.x = 300;
        g_editorMouse.y = 260;
        if (!steps(30)) return false;

        MapEditor.mode = EditorTilePalette;
        MapEditor.field = 37;
        if (!steps(2) || !shot("palette")) return false;

        // Two places of group 1 in lap 0, the second a ring: their areas show over the map.
        MapEditor.mode = EditorBasePlace;
        MapEditor.group = 1;
        for (const int x : {200, 392}) {
            g_editorMouse.x = x;
            if (!steps(1)) return false;
            g_editorMouse.buttons = 1;
            if (!steps(1)) return false;
            g_editorMouse.buttons = 0;
            MapEditor.mode = EditorBasePlace;
        }
        StageMap.BaseRecords[0][1][1].shape = BaseRing;
        StageMap.BaseRecords[0][1][1].rangeY = 64;
        if (!steps(2) || !shot("bases")) return false;

        MapEditor.mode = EditorGroupPick;
        MapEditor.field = 1;
        for (int g = 0; g < 8; ++g) StageMap.GroupBaseType[0][g] = static_cast<std::uint8_t>(g);
        // An even 4-frame step of the pass counter shows the blinking mark.
        while ((FrameLoop.GlobalFrame / 4) % 2 != 0) {
            if (!steps(1)) return false;
        }
        if (!steps(1) || !shot("grouppick")) return false;

        MapEditor.mode = EditorTilePaint;
        MapEditor.overview = 1;
        return steps(2) && shot("overview");
    });
    const std::vector<std::string> labels = {"palette", "bases", "grouppick", "overview"};
    ExpectPathsAgree("editor", labels);
    for (const std::string& label : labels) {
        EXPECT_TRUE(
            ShowsSomething(BuildFolder() / "test-screens" / ("editor-device-" + label + ".png")))
            << label;
    }
}

// The options, the key configuration, every page of the extras room with its dialogs and the
// wallpaper view, and the achievement notice over play. Buying a wallpaper writes its three
// sizes as PNG files numbered from 1; without the Wallpaper folder the purchase still stands.
TEST(GameHeadlessScreens, MenusExtrasAndNoticeLookAlikeOnBothPaths) {
    RunOnBothPaths("menus", {}, [](const std::string& prefix) {
        const auto steps = [](int count) {
            for (int i = 0; i < count; ++i) {
                gamerun::PassDigest digest;
                if (gamerun::Step(&digest) != 0) return false;
            }
            return true;
        };
        const auto shot = [&prefix](const char* label) {
            return gamerun::Screenshot((prefix + label + ".png").c_str()) == 0;
        };
        fs::create_directory("Wallpaper");
        SettingsAndProgress.ConfigData = ConfigRecord{1, 14, 20, 1};
        SettingsAndProgress.ProgressData = ProgressRecord{};
        for (int n : {0, 1, 2, 7, 12}) SettingsAndProgress.ProgressData.achievements[n] = 1;
        SettingsAndProgress.ProgressData.points = 4;
        SettingsAndProgress.ProgressData.wallpapers[2] =
            SettingsAndProgress.ProgressData.wallpapers[6] = 1;
        SettingsAndProgress.ProgressData.extraEntry1 = 1;
        SettingsAndProgress.ProgressData.baseBonusSwitch = 2;
        SettingsAndProgress.ProgressData.fastPlaySwitch = 1;
        SettingsAndProgress.ProgressData.playTimeFrames = 1080000 + 3723 * 60;
        for (int a = 0; a < 200; a += 3) SettingsAndProgress.ProgressData.articlesRead[a] = 1;
        SettingsAndProgress.ProgressData.articlesReadCount = 70;

        FrameLoop.SceneId = SceneOptions;
        FrameLoop.SceneFrame = 0;
        LoadAssets(1);
        Options.OptionsCursor = 1;
        if (!steps(3) || !shot("options")) return false;
        FrameLoop.SceneId = SceneKeyConfig;
        Options.OptionsCursor = 2;
        if (!steps(3) || !shot("keyconfig")) return false;

        FrameLoop.SceneId = SceneExtrasRoom;
        struct Page {
            int cursor, sub, dialog;
            const char* label;
        };
        const Page pages[] = {
            {3, 0, 0, "extras-menu"},           {3, 0, 2, "extras-buy"},
            {10, 12, 0, "extras-achievements"}, {11, 2, 0, "extras-gallery"},
            {11, 2, 3, "extras-bought"},        {12, 45, 0, "extras-articles"},
            {13, 4, 0, "extras-music"},         {11, 8, 2, "extras-gallery-buy"},
        };
        for (const Page& page : pages) {
            ExtrasRoom.ExtrasCursor = page.cursor;
            ExtrasRoom.ExtrasSubCursor = page.sub;
            ExtrasRoom.ExtrasDialogState = page.dialog;
            if (!steps(2) || !shot(page.label)) return false;
        }
        // The view of wallpaper 6: half-way through the fade, then open.
        ExtrasRoom.ExtrasCursor = 11;
        ExtrasRoom.ExtrasSubCursor = 6;
        ExtrasRoom.ExtrasDialogState = 0;
        ExtrasRoom.ExtrasViewTimer = 30;
        if (!steps(22) || !shot("extras-fade") || !steps(10) || !shot("extras-view")) return false;
        if (ExtrasRoom.ExtrasDialogState != 4) return false;

        // Buying wallpaper 0 exports it; the pass's decide is set by hand, as held for one frame.
        ExtrasRoom.ExtrasDialogState = 1;
        ExtrasRoom.ExtrasSubCursor = 0;
        ExtrasRoom.ExtrasViewTimer = 0;
        Input.HoldButton[0][0] = 1;
        ExtrasRoomFrame();
        struct Size {
            const char* name;
            int width, height;
        };
        for (const Size& size : {Size{"1600_1200", 1600, 1200}, Size{"1280_960", 1280, 960},
                                 Size{"1024_768", 1024, 768}}) {
            const Picture p = ReadPng(std::string("Wallpaper/w01_") + size.name + ".png");
            if (p.width != size.width || p.height != size.height) return false;
        }
        if (fs::exists("Wallpaper/w00_1600_1200.png")) return false;
        fs::remove_all("Wallpaper");
        ExtrasRoom.ExtrasDialogState = 1;
        ExtrasRoom.ExtrasSubCursor = 1;
        ExtrasRoomFrame();
        Input.HoldButton[0][0] = 0;
        if (SettingsAndProgress.ProgressData.wallpapers[1] != 1 ||
            SettingsAndProgress.ProgressData.points != 2)
            return false;
        if (fs::exists("Wallpaper")) return false;

        // The notice over play: stage 0 with its sample map, an unlock after the intro.
        fs::create_directory("MapData");
        const std::vector<unsigned char> map = sampledata::MakeStageMap(0);
        std::ofstream("MapData/00.lhm", std::ios::binary)
            .write(reinterpret_cast<const char*>(map.data()), static_cast<long>(map.size()));
        FrameLoop.StageIndex = 0;
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 0;
        LoadAssets(1);
        // The notice counts down from the end of the 180-frame intro.
        if (!steps(200)) return false;
        UnlockAchievement(3);
        return steps(60) && AchievementNotice.AchievementNoticeTimer == 240 && shot("notice");
    });
    const std::vector<std::string> labels = {
        "options",        "keyconfig",     "extras-menu",     "extras-buy",   "extras-achievements",
        "extras-gallery", "extras-bought", "extras-articles", "extras-music", "extras-gallery-buy",
        "extras-fade",    "extras-view",   "notice"};
    ExpectPathsAgree("menus", labels);
    for (const std::string& label : labels) {
        EXPECT_TRUE(
            ShowsSomething(BuildFolder() / "test-screens" / ("menus-device-" + label + ".png")))
            << label;
    }
}

}  // namespace screens_test
}  // namespace
