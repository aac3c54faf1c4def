// Sound's part in what the system layer drives: its steps in the library's start and end, and
// what the window procedure and the pump ask of movies and music. The system sits below sound
// and cannot call it by name, so sound registers these when the program loads.
#include "sound/movie.h"
#include "sound/sound_system.h"
#include "sound/yuv_tables.h"
#include "system/library_steps.h"
#include "system/upper_layer_calls.h"

namespace {

void FillSoundSteps(LibrarySteps& steps) {
    steps.buildYuvToRgbTables = BuildYuvToRgbTables;
    steps.initSoundSystem = InitSoundSystem;
    steps.stopMusicFile = StopMusicFile;
    steps.endSoundSystem = EndSoundSystem;
}

void FillSoundCalls(UpperLayerCalls& calls) {
    calls.resumePlayingMovies = ResumePlayingMovies;
    calls.pauseAllMovies = PauseAllMovies;
    calls.placeWindowMovies = PlaceWindowMovies;
    calls.onMciMusicNotify = OnMciMusicNotify;
    calls.refreshMusicPlayState = RefreshMusicPlayState;
}

int RegisterSoundHooks() {
    RegisterLibrarySteps(FillSoundSteps);
    FillSoundCalls(g_upperLayerCalls);
    return 1;
}

}  // namespace

// Named on the link line (CMakeLists.txt), so that every program linking the library keeps
// this file, and so its registration, although nothing calls into it.
extern "C" const int qv_sound_hooks_registered = RegisterSoundHooks();
