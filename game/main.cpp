// Program entry: the game's own entry does everything. The command line is read only for
// --help, which answers with the usage and starts nothing; any other argument gets the usage
// on standard error and status 2, and nothing starts either.
#include "game/frame_loop.h"
#include "platform/help_flag.h"
#include "platform/window.h"

namespace {

const char kUsage[] =
    "usage: rudur [--help]\n"
    "Plays the game in a 640 x 480 window. It reads and writes its files in the folder it\n"
    "starts in (./run starts it in build/play): Resource.lhd, MapData\\ and Replay\\demo1.dat\n"
    "are read; settings and progress (Data\\), replays (Replay\\), screenshots (ScreenShot\\),\n"
    "exported wallpapers (Wallpaper\\) and Log.txt are written there.\n"
    "\n"
    "Keys: arrows move; Z decides in menus and acts in play; X cancels in menus and jumps\n"
    "(held: hovers); C acts in play; A advances event text; S is a spare button; F5 pauses;\n"
    "P held saves a screenshot; Esc quits at once, from any scene and without asking. A pad\n"
    "works as well; its buttons can be bound again in the options' key configuration.\n"
    "\n"
    "Environment:\n"
    "  RUDUR_SOFTWARE_SCREEN=1    draw on the software path, never on the OpenGL device\n"
    "  RUDUR_ALLOW_SOFTWARE_GL=1  use the OpenGL device on a software renderer too (Mesa's\n"
    "                             llvmpipe); without it such a renderer gets the software path\n"
    "  SDL_VIDEODRIVER=offscreen  run with no display (nothing is shown); without a display\n"
    "                             and without this the game ends at once: use xvfb-run -a ./run\n";

}  // namespace

int main(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc > 1) return RefuseArguments(kUsage);
    platform::SetVirtualDisplayCommand("xvfb-run -a ./run");
    return GameMain();
}
