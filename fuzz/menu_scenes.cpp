// Fuzz target: the options, the key configuration and the extras room, run a few hundred
// passes from arbitrary save blocks and scene state with arbitrary held buttons.
//   byte 0: scene (mod 3); bytes 1-4: cursor, sub-cursor, dialog state, view timer;
//   bytes 5-20: ConfigData; 21-40: KeyBindings; 41-288: ProgressData (as in their files);
//   then one byte a pass: bits 0-5 hold down, up, left, right, decide, cancel.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/game_state.h"
#include "game/input_word.h"
#include "game/save_files.h"
#include "game/scene_handlers.h"
#include "game/scenes/extras_room.h"
#include "game/scenes/options.h"
#include "game/stage/event_engine.h"

namespace {

constexpr std::size_t kHeaderBytes = 5;
constexpr std::size_t kBlocksBytes =
    kConfigDataFileSize + kKeyBindingsFileSize + kProgressDataFileSize;
constexpr int kMaxPasses = 400;
constexpr int kExtrasPlaces[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};

void EnterScratchFolder() {
    static bool entered = false;
    if (entered) return;
    char folder[] = "/tmp/fuzz_menu_scenes_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    if (mkdir("Data", 0700) != 0 || mkdir("Wallpaper", 0700) != 0) std::abort();
    InitNewspaperTables();
    entered = true;
}

// A held button's counter grows by one a pass; a released one drops to 0.
void Hold(int& counter, bool held) {
    counter = held ? counter + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderBytes + kBlocksBytes) return 0;
    EnterScratchFolder();
    const std::uint8_t* blocks = data + kHeaderBytes;
    ApplySaveBytes(SaveBlock::kConfigData, blocks, kConfigDataFileSize);
    blocks += kConfigDataFileSize;
    ApplySaveBytes(SaveBlock::kKeyBindings, blocks, kKeyBindingsFileSize);
    blocks += kKeyBindingsFileSize;
    ApplySaveBytes(SaveBlock::kProgressData, blocks, kProgressDataFileSize);

    const int scenes[] = {SceneOptions, SceneKeyConfig, SceneExtrasRoom};
    FrameLoop.SceneId = scenes[data[0] % 3];
    FrameLoop.SceneFrame = 0;
    Options.OptionsCursor = data[1] % 6;
    ExtrasRoom.ExtrasCursor = kExtrasPlaces[data[1] % std::size(kExtrasPlaces)];
    ExtrasRoom.ExtrasSubCursor = static_cast<std::int8_t>(data[2]);
    ExtrasRoom.ExtrasDialogState = data[3] % 5;
    ExtrasRoom.ExtrasViewTimer = data[4] % 31;
    StageState.Events.EventState = EventStateRecord{};
    for (int p = 0; p < kPlayerCount; ++p) {
        Input.HoldDown[p] = Input.HoldUp[p] = Input.HoldLeft[p] = Input.HoldRight[p] = 0;
        for (auto& button : Input.HoldButton) button[p] = 0;
    }

    const std::uint8_t* input = data + kHeaderBytes + kBlocksBytes;
    const std::size_t passes = size - kHeaderBytes - kBlocksBytes;
    for (std::size_t pass = 0; pass < passes && pass < kMaxPasses; ++pass) {
        const std::uint8_t bits = input[pass];
        Hold(Input.HoldDown[0], bits & 1);
        Hold(Input.HoldUp[0], bits & 2);
        Hold(Input.HoldLeft[0], bits & 4);
        Hold(Input.HoldRight[0], bits & 8);
        Hold(Input.HoldButton[0][0], bits & 16);
        Hold(Input.HoldButton[1][0], bits & 32);
        switch (FrameLoop.SceneId) {
            case SceneOptions:
                OptionsFrame();
                break;
            case SceneKeyConfig:
                KeyConfigFrame();
                break;
            case SceneExtrasRoom:
                ExtrasRoomFrame();
                break;
            default:  // left for the title: the run is over
                return 0;
        }
        FrameLoop.SceneFrame += 1;
    }
    return 0;
}
