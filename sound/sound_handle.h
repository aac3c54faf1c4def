// Sound handles: load sound files into handles and play, stop, measure and delete them.
#pragma once

#include <cstdint>

// Library handle shape, kind 2; -1 means none or failure.
using SoundHandle = int;

// Play types of PlaySoundHandle.
constexpr int kSoundPlayWait = 0;
constexpr int kSoundPlayBackground = 1;
constexpr int kSoundPlayLoop = 3;

SoundHandle AddSoundData(SoundHandle requested);
int SetSoundLoadMode(int mode);
int GetSoundLoadMode();
SoundHandle LoadSoundHandle(const char* fileName, int bufferCount, int unused = -1);
SoundHandle CreateSoundHandleFromMemory(const void* data, int size, int bufferCount,
                                        SoundHandle shareHandle);
// One stream sound: the head file once, then the loop file forever.
SoundHandle LoadTwoPartSoundHandle(const char* headFile, const char* loopFile);
int PlaySoundHandle(SoundHandle handle, int playType, int fromTop);
int StopSoundHandle(SoundHandle handle);
int IsSoundHandlePlaying(SoundHandle handle);
// Volume 0 to 255 first, as the callers pass it.
int SetSoundHandleVolume(int volume, SoundHandle handle);
int GetSoundHandlePosition(SoundHandle handle);
int GetSoundLengthMs(SoundHandle handle);
int GetSoundLengthSamples(SoundHandle handle);
int DeleteSoundHandle(SoundHandle handle);
int DeleteAllSoundHandles();
int PlaySoundFromFile(const char* fileName, int playType);
int StopSoundFromFile();
