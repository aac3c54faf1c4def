// FIXME: no sound device is opened yet; start-up goes on silent, as it does when sound
// cannot start.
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
int OnMciMusicNotify() { return 0; }
