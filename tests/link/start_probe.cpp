// A small program linked as the library's users link it: the layers' static libraries as they
// are, with no object forced in (see CMakeLists.txt beside it). It starts the library and says
// what started; it exits 0 only when start-up brought graphics (a screen to draw on) and sound
// (a sound system that hands out handles) with it.
#include <cstdio>

#include "graphics/draw_settings.h"
#include "graphics/screen.h"
#include "sound/sound_handle.h"
#include "system/library.h"

int main() {
    // The software drawing path, which every machine has and which starts fastest.
    ChangeHardwareUse(0);
    const bool started = StartLibrary() == 0;
    const bool graphics = started && ChangeDrawTarget(-2) == 0;
    const SoundHandle sound = started ? AddSoundData(-1) : -1;
    std::printf("start-up: %s\ngraphics: %s\nsound: %s\n", started ? "done" : "failed",
                graphics ? "started" : "missing", sound != -1 ? "started" : "missing");
    if (sound != -1) DeleteSoundHandle(sound);
    EndLibrary();
    return started && graphics && sound != -1 ? 0 : 1;
}
