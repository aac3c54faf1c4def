// What a person sees before the first stage, timed over the real library: the whole asset
// load from Resource.lhd and from the unpacked folder, beside decoding the same pictures with
// libpng; one menu-background frame; 200 nine-digit numbers a frame through the game's glyph
// sheets beside the library's own formatted text; whole passes of the title and of the extras
// room's two pages of text. The drawing path is the one the program
// starts on: the GL device, or the software path with RUDUR_SOFTWARE_SCREEN=1.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/library_calls.h"
#include "game/menu_background.h"
#include "game/save_files.h"
#include "game/scenes/extras_room.h"
#include "game/stage/camera.h"
#include "system/files/archive_table.h"
#include "tools/sampledata/sample_set.h"

namespace {

namespace fs = std::filesystem;

int g_now = 0;
int FastClock() {
    return g_now += 20;
}
std::uint32_t NoInput(int) {
    return 0;
}

const char* PathLabel() {
    const char* software = std::getenv("RUDUR_SOFTWARE_SCREEN");
    return software && software[0] == '1' ? "software" : "device";
}

struct Setup {
    bool started = false;
    std::vector<std::vector<unsigned char>> pictures;  // the set's PNG files
};

// Makes the sample set once (kept in the temporary folder between runs), plays from a folder
// holding both the archive and the unpacked Resource folder, and starts the game there.
Setup& Game() {
    static Setup setup = [] {
        Setup s;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        const fs::path root = fs::temp_directory_path() / "qv-bench-sampledata";
        const fs::path set = root / "set";
        const fs::path unpacked = root / "unpacked";
        if (!sampledata::SampleSetIsCurrent(set.string()) || !fs::exists(unpacked)) {
            sampledata::SampleSetOptions options;
            options.folder = set.string();
            options.unpacked = unpacked.string();
            options.quiet = true;
            sampledata::MakeSampleSet(options);
        }
        // The pictures a title load reads: every sheet, stage 0's background and enemy
        // sheet, the two blend images.
        std::vector<std::string> names = {"bg00", "bld00", "bld01"};
        for (int row = 0; kAssetTable[row].count != -1; ++row) {
            names.push_back(kAssetTable[row].name);  // stage 0's enemy sheet is en10 itself
        }
        for (const std::string& name : names) {
            std::ifstream file(unpacked / (name + ".dat"), std::ios::binary);
            s.pictures.emplace_back(std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>());
        }
        const fs::path play = root / "play";
        fs::remove_all(play);
        fs::create_directories(play);
        fs::create_symlink(set / "Resource.lhd", play / "Resource.lhd");
        fs::create_directory_symlink(unpacked, play / "Resource");
        if (chdir(play.c_str()) != 0) return s;
        GameHarness.padInput = NoInput;
        GameHarness.milliseconds = FastClock;
        s.started = GameStart() == 0;
        return s;
    }();
    return setup;
}

void LoadAssetsFrom(benchmark::State& state, const char* archiveExtension) {
    if (!Game().started) {
        state.SkipWithError("the game did not start");
        return;
    }
    // An extension no file has sends every read to the unpacked folder.
    ChangeArchiveExtension(archiveExtension);
    CloseUnusedArchives();
    FrameLoop.SceneId = SceneTitle;
    FrameLoop.StageIndex = 0;
    for (auto _ : state) LoadAssets(1);
    ChangeArchiveExtension("lhd");
    state.SetLabel(PathLabel());
}

void BM_LoadAssetsFromArchive(benchmark::State& state) {
    LoadAssetsFrom(state, "lhd");
}
BENCHMARK(BM_LoadAssetsFromArchive)->Unit(benchmark::kMillisecond);

void BM_LoadAssetsFromFolder(benchmark::State& state) {
    LoadAssetsFrom(state, "none");
}
BENCHMARK(BM_LoadAssetsFromFolder)->Unit(benchmark::kMillisecond);

// The peer: the same picture files decoded to RGBA by libpng's simplified reader, no upload.
void BM_LibpngDecodeTheSamePictures(benchmark::State& state) {
    const Setup& setup = Game();
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        for (const std::vector<unsigned char>& bytes : setup.pictures) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) continue;
            image.format = PNG_FORMAT_BGRA;
            pixels.resize(PNG_IMAGE_SIZE(image));
            png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
}
BENCHMARK(BM_LibpngDecodeTheSamePictures)->Unit(benchmark::kMillisecond);

// A frame of the title's menu with every layer up: clear, the background, present.
void BM_MenuBackgroundFrame(benchmark::State& state) {
    if (!Game().started) {
        state.SkipWithError("the game did not start");
        return;
    }
    FrameLoop.SceneId = SceneTitle;
    LoadAssets(1);
    FrameLoop.SceneFrame = 200;
    for (auto _ : state) {
        ClearDrawTarget();
        DrawMenuBackground();
        PresentFrame();
    }
    state.SetLabel(PathLabel());
}
BENCHMARK(BM_MenuBackgroundFrame)->Unit(benchmark::kMicrosecond);

// The baseline the two frames below are read against: clear and present only.
void BM_EmptyFrame(benchmark::State& state) {
    if (!Game().started) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) {
        ClearDrawTarget();
        PresentFrame();
    }
    state.SetLabel(PathLabel());
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

constexpr int kNumbersPerFrame = 200;

void BM_DrawNumberFrame(benchmark::State& state) {
    if (!Game().started) {
        state.SkipWithError("the game did not start");
        return;
    }
    const int style = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ClearDrawTarget();
        for (int i = 0; i < kNumbersPerFrame; ++i) {
            DrawNumber(static_cast<float>(600 - (i % 4) * 150), static_cast<float>(i % 50 * 9),
                       123456789u + static_cast<std::uint32_t>(i), 9, style, 0);
        }
        PresentFrame();
    }
    state.SetLabel(PathLabel());
}
BENCHMARK(BM_DrawNumberFrame)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// The peer: the same digits through the library's formatted text in its default font.
void BM_PrintFormattedTextFrame(benchmark::State& state) {
    if (!Game().started) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) {
        ClearDrawTarget();
        for (int i = 0; i < kNumbersPerFrame; ++i) {
            PrintFormattedText(450 - (i % 4) * 150, i % 50 * 9, 0xFFFFFF, "%09u",
                               123456789u + static_cast<unsigned>(i));
        }
        PresentFrame();
    }
    state.SetLabel(PathLabel());
}
BENCHMARK(BM_PrintFormattedTextFrame)->Unit(benchmark::kMicrosecond);

// One pass of the game's loop on a screen (input, the scene's drawing, present), the pacing
// clock never waiting. Wall time gives the frames a second the screen can reach; the process's
// CPU time (llvmpipe's drawing threads included) is what a frame costs the machine.
void RunPasses(benchmark::State& state) {
    for (int i = 0; i < 10; ++i) GamePass();  // untimed: programs made, drivers' memory taken
    for (auto _ : state) GamePass();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(PathLabel());
}

// The extras room's two pages heavy with text: the achievement list (20 names and the chosen
// one's condition) and the article list (a page of 20 titles and the event box), with the
// progress the screen tests use.
void BM_ExtrasPageFrame(benchmark::State& state) {
    if (!Game().started) {
        state.SkipWithError("the game did not start");
        return;
    }
    SettingsAndProgress.ProgressData = ProgressRecord{};
    for (int n : {0, 1, 2, 7, 12}) SettingsAndProgress.ProgressData.achievements[n] = 1;
    for (int a = 0; a < 200; a += 3) SettingsAndProgress.ProgressData.articlesRead[a] = 1;
    SettingsAndProgress.ProgressData.articlesReadCount = 67;
    FrameLoop.SceneId = SceneExtrasRoom;
    FrameLoop.SceneFrame = 0;
    LoadAssets(1);
    ExtrasRoom.ExtrasCursor = static_cast<int>(state.range(0));
    ExtrasRoom.ExtrasSubCursor = ExtrasRoom.ExtrasCursor == ExtrasAchievementList ? 12 : 45;
    ExtrasRoom.ExtrasDialogState = 0;
    RunPasses(state);
}
BENCHMARK(BM_ExtrasPageFrame)
    ->ArgName("page")
    ->Arg(ExtrasAchievementList)
    ->Arg(ExtrasArticleList)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The title screen as it idles: the menu over the background with its sparkles (filled circles
// added in), frame after frame.
void BM_TitleFrame(benchmark::State& state) {
    if (!Game().started) {
        state.SkipWithError("the game did not start");
        return;
    }
    FrameLoop.SceneId = SceneTitle;
    FrameLoop.SceneFrame = 0;
    LoadAssets(1);
    for (int i = 0; i < 300; ++i) GamePass();  // past the opening, sparkles up
    RunPasses(state);
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// The game ends as the program does: a process left with the sound thread running would end
// in std::terminate.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Game().started) GameTeardown();
    return 0;
}
