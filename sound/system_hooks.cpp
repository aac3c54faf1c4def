// Sound's part in what the system layer drives: its steps in the library's start and end, and
// what the window procedure and the pump ask of movies and music. The system sits below sound
// and includes nothing of it: it declares RegisterSoundWithSystem itself and calls it as the
// program loads.
#include "sound/movie.h"
#include "sound/sound_system.h"
#include "sound/yuv_tables.h"
#include "system/layer_registration.h"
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

}  // namespace

void RegisterSoundWithSystem() {
    RegisterLibrarySteps(FillSoundSteps);
    FillSoundCalls(g_upperLayerCalls);
}
