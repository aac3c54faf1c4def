// Fuzz target: the map editor's scene over the headless stage driver. The input gives the
// stage, the map file's bytes (or a fixture made here) and, for up to 300 passes, the input
// word, the mouse and the editor switches a person would flip with keys.
//   byte 0: stage (mod 8); byte 1: bit 0 set = the fixture map; bytes 2-3: map length L;
//   then L map bytes; then 11 bytes a pass: the word (4), mouse x and y (2 each, signed),
//   the button bits, a byte of switches (bit 0 wheel, bit 3 sets the mode to bits 4-7
//   mod 7) and the keys held (bits 0 to 4: Space, V, L, left Shift, K).
#include "game/stage/map_editor.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/harness_hooks.h"
#include "game/stage/stage_driver.h"
#include "game/stage/stage_map.h"
#include "platform/input.h"

namespace {

constexpr int kMaxPasses = 300;
constexpr std::size_t kPassBytes = 11;
// The editor's keys by the bits of a pass's last byte.
constexpr SDL_Scancode kEditorKeys[] = {SDL_SCANCODE_SPACE, SDL_SCANCODE_V, SDL_SCANCODE_L,
                                        SDL_SCANCODE_LSHIFT, SDL_SCANCODE_K};

struct MouseScript {
    int x = 0, y = 0, buttons = 0, wheel = 0;
};
MouseScript g_mouse;

int ScriptedMouse(int* x, int* y, int* wheel) {
    *x = g_mouse.x;
    *y = g_mouse.y;
    *wheel = g_mouse.wheel;
    g_mouse.wheel = 0;
    return g_mouse.buttons;
}

void MoveScriptedMouse(int x, int y) {
    g_mouse.x = x;
    g_mouse.y = y;
}

// A 24 x 18 map with a floor, a few tiles and two base places in lap 0.
std::vector<std::uint8_t> FixtureMap() {
    StageMapBlock map{};
    map.SizeX = 24;
    map.SizeY = 18;
    for (int c = 0; c < 24; ++c) map.Tiles[c + kMapCells * 16] = 5;
    map.Tiles[4 + kMapCells * 15] = 80;
    map.GroupCount[0][0] = 1;
    map.BaseCount[0][0] = 2;
    map.BaseRecords[0][0][0] = BaseRecord{1, 320, 480, 0, 336, 336, 128, 128};
    map.BaseRecords[0][0][1] = BaseRecord{1, 384, 480, 2, 400, 336, 40, 90};
    std::vector<std::uint8_t> bytes(kStageMapFileSize);
    EncodeStageMap(map, bytes.data());
    return bytes;
}

void EnterPlayFolder() {
    static bool entered = false;
    if (entered) return;
    char folder[] = "/tmp/fuzz_map_editor_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    std::string maps = std::string(folder) + "/MapData";
    if (mkdir(maps.c_str(), 0700) != 0) std::abort();
    entered = true;
}

std::int16_t Int16(const std::uint8_t* at) {
    return static_cast<std::int16_t>(at[0] | at[1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    EnterPlayFolder();
    const int stage = data[0] % 8;
    const bool fixture = (data[1] & 1) != 0;
    std::size_t mapLength = data[2] | data[3] << 8;
    if (mapLength > size - 4) mapLength = size - 4;
    std::vector<std::uint8_t> bytes =
        fixture ? FixtureMap() : std::vector<std::uint8_t>(data + 4, data + 4 + mapLength);
    char name[32];
    std::snprintf(name, sizeof name, "MapData/%02d.lhm", stage);
    if (std::FILE* file = std::fopen(name, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    const std::uint8_t* passData = data + 4 + mapLength;
    const std::size_t passes =
        std::min<std::size_t>((size - 4 - mapLength) / kPassBytes, kMaxPasses);
    std::vector<std::uint32_t> words;
    for (std::size_t p = 0; p < passes; ++p) {
        const std::uint8_t* at = passData + kPassBytes * p;
        words.push_back(at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t{at[3]} << 24);
    }
    // Two passes more than the script: the scene starts on its second.
    const int totalPasses = static_cast<int>(passes) + 2;
    words.insert(words.begin(), 2, 0);
    StartStageRun(stage, 1, words, totalPasses);
    FrameLoop.SceneId = SceneMapEditor;
    g_mouse = MouseScript{};
    GameHarness.mouse = ScriptedMouse;
    GameHarness.moveMouse = MoveScriptedMouse;
    for (int pass = 0; pass < totalPasses; ++pass) {
        if (pass >= 2) {
            const std::uint8_t* at = passData + kPassBytes * static_cast<std::size_t>(pass - 2);
            g_mouse.x = Int16(at + 4);
            g_mouse.y = Int16(at + 6);
            g_mouse.buttons = at[8];
            const std::uint8_t switches = at[9];
            if (switches & 1) g_mouse.wheel = 1;
            if (switches & 8) MapEditor.mode = static_cast<std::uint8_t>((switches >> 4) % 7);
            for (int k = 0; k < 5; ++k)
                platform::NoteKeyEvent(kEditorKeys[k], (at[10] >> k & 1) != 0);
        }
        StepStageRun();
    }
    EndStageRun();
    return 0;
}
