// FIXME: no sound device is opened yet; start-up goes on silent, as it does when sound
// cannot start. With no music and no movies open, the notification and movie calls have
// nothing to act on.
#include "sound/sound_system.h"

int InitSoundSystem() {
    return -1;
}
int EndSoundSystem() {
    return 0;
}
int StopMusicFile() {
    return 0;
}
int RefreshMusicPlayState() {
    return -1;
}
int OnMciMusicNotify() {
    return 0;
}
int ResumePlayingMovies() {
    return 0;
}
int PauseAllMovies() {
    return 0;
}
int PlaceWindowMovies() {
    return 0;
}
