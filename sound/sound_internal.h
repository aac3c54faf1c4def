// The sound state shared by the start and end, the handles and the stream sounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/audio.h"
#include "sound/pcm_convert.h"
#include "sound/sound_handle.h"
#include "system/base_util.h"
#include "system/files/stream.h"
#include "system/library_handle.h"

constexpr int kSoundSlots = 32768;
constexpr int kSoundBuffersMax = 10;
constexpr int kStreamPartsMax = 3;
constexpr int kWriteNothingYet = -800;

struct StreamPart {
    int repeatCount;  // -1 forever, else n + 1 plays
    int loadMode;
    std::uint8_t* copy;
    std::uint32_t copySize;
    const StreamOps* ops;
    StreamHandle source;
    int memoryStream;  // the source is a MemoryStream we opened over `copy`
    PcmConvertState convert;
};

struct SoundBufferSlot {
    int inUse;
    platform::AudioBuffer buffer;
};

struct SoundRecord {
    std::uint32_t check;
    SoundBufferSlot buffers[kSoundBuffersMax];
    platform::WaveFormat format;
    int stream;
    int lastPlayType;
    int startTime;

    SoundHandle bufferOwner;
    int shareCount;
    SoundHandle bufferUser;
    int deletePending;
    std::uint32_t ringSize;
    int writePosition;
    int guardPosition;
    StreamPart parts[kStreamPartsMax];
    int partCount;
    int currentPart;
    int playsOfPart;
    int positionInPart;
    int totalLength;
    std::uint32_t playedBytes;
    std::uint32_t lastPlayCursor;
    std::uint8_t prepared, endWritten, wrapPending, allPartsDone;
    int loopStartBytes;
    std::uint32_t endWritePosition, endCursor, wrapWritePosition;
    LinkNode node;
    std::uint8_t partSourceOwned[kStreamPartsMax];

    std::uint32_t dataSize;
    std::uint8_t* pcm;
    int* pcmReferences;
    int filled[kSoundBuffersMax];
    int bufferCount;
    int nextBuffer;
    int defaultVolume;
    int defaultPan;
    int defaultFrequency;
};

struct SoundState {
    // Stops the sound thread of a program that ends without ending the library.
    ~SoundState();
    std::atomic<bool> up{false};  // the device is open; every call tests it first
    std::recursive_mutex lock;    // the sound lock: before the mixer's own lock, never after
    platform::AudioBuffer silentBuffer = -1;
    LinkNode streamHead{}, streamTail{};
    int loadMode = 0;
    std::thread thread;
    std::atomic<int> stopFlag{0};  // 0 run, 1 stop asked, 2 stopped
    SoundHandle playFromFile = -1;

    void* slots[kSoundSlots] = {};
    HandleTable table{kHandleKindSound, kSoundSlots, nullptr, 0, 0, 0};
};
extern SoundState g_sound;

// The 18 bytes of two formats, field by field (the struct has padding).
inline bool SameWaveFormat(const platform::WaveFormat& a, const platform::WaveFormat& b) {
    return a.formatTag == b.formatTag && a.channels == b.channels &&
           a.samplesPerSecond == b.samplesPerSecond &&
           a.averageBytesPerSecond == b.averageBytesPerSecond && a.blockAlign == b.blockAlign &&
           a.bitsPerSample == b.bitsPerSample && a.extraSize == b.extraSize;
}

using SoundLock = std::lock_guard<std::recursive_mutex>;

SoundRecord* FindSound(SoundHandle handle);
// Makes the record's buffers: kind 1 one ring of a second, kind 0 `count` static buffers.
int CreateSoundHandleBuffers(const platform::WaveFormat& format, std::uint32_t bytes, int kind,
                             int count, SoundHandle handle);

int AddSreamSound(const StreamOps* ops, StreamHandle source, int repeatCount, SoundHandle handle,
                  int loadMode, int* ownCopy, SoundHandle shareHandle);
int AddStreamSoundFile(const char* fileName, int repeatCount, SoundHandle handle, int loadMode,
                       SoundHandle shareHandle);
int AddStreamSoundMemory(const void* data, int size, int repeatCount, SoundHandle handle,
                         int loadMode, SoundHandle shareHandle);
int PrepareStreamSound(SoundHandle handle);
int PlayStreamSound(SoundHandle handle, int playType, int fromTop);
int StopStreamSound(SoundHandle handle);
int IsStreamSoundPlaying(SoundHandle handle);
int GetStreamSoundPosition(SoundHandle handle);
int RefillStreamSound(SoundHandle handle);
void StreamSoundThread();
// The stream steps of a delete; false when the record only got marked delete-pending.
bool ReleaseStreamSound(SoundHandle handle, SoundRecord* record);
// Frees the record and empties its slot.
void FreeSoundRecord(SoundHandle handle);
