// Program entry: the game's own entry does everything; the command line is not read.
#include "game/frame_loop.h"

int main() {
    return GameMain();
}
