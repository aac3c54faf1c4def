// FIXME: sound handles, stream sounds and the sound thread are not built yet. Until they are,
// sound never starts (InitSoundSystem returns -1), and every call answers as it does while
// sound is down: -1, doing nothing.
#include "sound/sound_handle.h"

SoundHandle AddSoundData(SoundHandle) {
    return -1;
}
int SetSoundLoadMode(int) {
    return -1;
}
int GetSoundLoadMode() {
    return -1;
}
SoundHandle LoadSoundHandle(const char*, int, int) {
    return -1;
}
SoundHandle CreateSoundHandleFromMemory(const void*, int, int, SoundHandle) {
    return -1;
}
SoundHandle LoadTwoPartSoundHandle(const char*, const char*) {
    return -1;
}
int PlaySoundHandle(SoundHandle, int, int) {
    return -1;
}
int StopSoundHandle(SoundHandle) {
    return -1;
}
int IsSoundHandlePlaying(SoundHandle) {
    return -1;
}
int SetSoundHandleVolume(int, SoundHandle) {
    return -1;
}
int GetSoundHandlePosition(SoundHandle) {
    return -1;
}
int GetSoundLengthMs(SoundHandle) {
    return -1;
}
int GetSoundLengthSamples(SoundHandle) {
    return -1;
}
int DeleteSoundHandle(SoundHandle) {
    return -1;
}
int DeleteAllSoundHandles() {
    return -1;
}
int PlaySoundFromFile(const char*, int) {
    return -1;
}
int StopSoundFromFile() {
    return -1;
}
