// FIXME: placeholders until the sound handles land (issue 24). Each answers as after a failed
// sound start: -1, nothing plays.
#include "game/library_calls.h"

#define QV_PLACEHOLDER __attribute__((weak))

QV_PLACEHOLDER int PlaySoundHandle(int, int, int) {
    return -1;
}
QV_PLACEHOLDER int DeleteAllSoundHandles() {
    return -1;
}
QV_PLACEHOLDER int PlaySoundFromFile(const char*, int) {
    return -1;
}
QV_PLACEHOLDER int StopSoundFromFile() {
    return -1;
}
