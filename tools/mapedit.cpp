// mapedit: the stage authors' map editor. Starts the game as the program does, then enters the
// editor scene (which no path through the game reaches) over the given stage, and runs passes
// until the window closes or Escape is held.
//
//   mapedit [STAGE]
//
// Run it in a play folder (Resource archives, Data, MapData). STAGE is 0 to 7 (default 0);
// the editor's first mode picks another. Button 2 writes the map to MapData\NN.lhm.
#include <cstdlib>

#include "game/assets.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "platform/help_flag.h"

int main(int argc, char** argv) {
    const char* usage =
        "usage: mapedit [STAGE]     (STAGE 0 to 7, default 0; run it in a play folder)\n";
    if (AnswerHelp(argc, argv, usage)) return 0;
    // Only a stage number starts the editor: anything else is a mistake, not stage 0.
    const bool stageGiven = argc == 2 && argv[1][0] >= '0' && argv[1][0] <= '7' && !argv[1][1];
    if (argc > 2 || (argc == 2 && !stageGiven)) return RefuseArguments(usage);
    const int stage = stageGiven ? argv[1][0] - '0' : 0;
    const int started = GameStart();
    if (started == -1) return 1;
    if (started == 0) {
        // As the title's stage pick does: the stage's assets, then its first frame.
        FrameLoop.StageIndex = stage;
        FrameLoop.SceneId = SceneMapEditor;
        FrameLoop.SceneFrame = 0;
        LoadAssets(1);
        while (GamePass() == 0) {
        }
    }
    GameTeardown();
    return 0;
}
