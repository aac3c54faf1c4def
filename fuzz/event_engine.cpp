// Fuzz target: the event engine driven by a byte script of starts, steps, draws and changes to
// what it reads (events option, scene, stage, guardian slot, hold counters, heroine state, lap
// and clear counters). No script may read or write outside the tables or the records.
#include "game/stage/event_engine.h"

#include <cstddef>
#include <cstdint>

#include "game/game_state.h"
#include "game/input_word.h"
#include "game/save_files.h"
#include "game/stage/bases.h"
#include "game/stage/heroine.h"

namespace {

// Reads the fuzz input in order. Past the end, Byte returns 0, so an opcode whose operands are cut
// off still runs with zeros. Word is little-endian, for example 0x34, 0x12 gives 0x1234. The low
// byte is read in its own statement so the two reads cannot be reordered.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool More() const { return at < size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::uint16_t Word() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
};

// Keeps the one-time table setup to the first input of the process.
bool g_ready = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!g_ready) {
        InitNewspaperTables();
        g_ready = true;
    }
    // All state the engine reads is reset before each input, and InitStageEvents runs after it, so
    // one input's outcome does not depend on earlier ones.
    FrameLoop.SceneId = SceneStage;
    FrameLoop.SceneFrame = 0;
    FrameLoop.StageIndex = 0;
    SettingsAndProgress.ConfigData.eventsOn = 1;
    StagePools.HeroineRecord = ActorRecord{};
    StageState.Laps.LastLapState = 0;
    StageState.Laps.StageClearCounter = 0;
    StageState.ActorSide.GuardianSlot = kNoGuardian;
    InitStageEvents();

    Reader in{data, size};
    // The 4,096-step cap bounds each run. Each step's opcode is a byte taken modulo 12.
    for (int steps = 0; in.More() && steps < 4096; ++steps) {
        switch (in.Byte() % 12) {
            case 0: {
                // The kind is read first into a local because the order in which function
                // arguments are evaluated is unspecified.
                const std::uint8_t kind = in.Byte();
                StartEvent(kind, in.Byte());
                break;
            }
            case 1:
            // Two of the twelve opcodes step the engine, and each step advances the scene frame
            // after the update.
            case 2:
                UpdateEvent();
                FrameLoop.SceneFrame += 1;
                break;
            case 3:
                DrawEventBox();
                break;
            case 4:
                SettingsAndProgress.ConfigData.eventsOn = in.Byte() % 3;
                break;
            case 5:
                FrameLoop.SceneId = (in.Byte() & 1) ? SceneExtrasRoom : SceneStage;
                break;
            case 6:
                // Any 16-bit value can be set, not only valid slots.
                StageState.ActorSide.GuardianSlot = in.Word();
                break;
            case 7: {
                // The button index wraps into range, and the hold count can be any byte.
                const int button = in.Byte() % kButtonCount;
                Input.HoldButton[button][0] = in.Byte();
                break;
            }
            case 8:
                // The stage index is a signed byte and may be negative; the events are rebuilt for
                // it.
                FrameLoop.StageIndex = static_cast<std::int8_t>(in.Byte());
                InitStageEvents();
                break;
            case 9:
                StagePools.HeroineRecord.state = in.Byte() % 8;
                break;
            case 10:
                StageState.Laps.LastLapState = static_cast<std::int8_t>(in.Byte());
                StageState.Laps.StageClearCounter = in.Byte() % 3;
                break;
            default: {
                char title[64];
                // The length runs from 1 to 64, the size of the title buffer.
                FormatArticleTitle(title, 1 + in.Byte() % sizeof title, in.Word());
                break;
            }
        }
    }
    return 0;
}
