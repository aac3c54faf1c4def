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
QV_PLACEHOLDER int SetSoundLoadMode(int) {
    return -1;
}
QV_PLACEHOLDER int LoadSoundHandle(const char*, int, int) {
    return -1;
}
QV_PLACEHOLDER int LoadTwoPartSoundHandle(const char*, const char*) {
    return -1;
}
QV_PLACEHOLDER int SetSoundHandleVolume(int, int) {
    return -1;
}
QV_PLACEHOLDER int StopSoundHandle(int) {
    return -1;
}
QV_PLACEHOLDER int DeleteSoundHandle(int) {
    return -1;
}
