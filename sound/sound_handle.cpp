// Sound handles: the slot table, plain sounds in up to ten static buffers, and the calls that
// hand stream sounds over to the stream code.
#include "sound/sound_handle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/threads.h"
#include "sound/sound_internal.h"
#include "system/alloc.h"
#include "system/files/file_functions.h"
#include "system/files/memory_stream.h"
#include "system/log.h"
#include "system/message_pump.h"

namespace {

// Longest plain sound in whole seconds. Decoded PCM whose bytes divided by average bytes per
// second exceed this is played as a stream from memory instead of through static buffers.
constexpr int kPlainLimitSeconds = 180;

platform::AudioBuffer BufferOf(const SoundRecord* record, int index) {
    // -1 for an index out of range or a slot not in use, so the callers' platform calls receive -1
    // as the buffer.
    if (index < 0 || index >= kSoundBuffersMax || !record->buffers[index].inUse) return -1;
    return record->buffers[index].buffer;
}

void ReleaseBuffers(SoundRecord* record) {
    for (SoundBufferSlot& slot : record->buffers) {
        if (slot.inUse) platform::ReleaseAudioBuffer(slot.buffer);
        // Every slot is reset to not in use with buffer -1, so a second call releases nothing.
        slot = SoundBufferSlot{0, -1};
    }
}

// The whole file through the data-file layer, in a tracked block; null on failure (logged).
std::uint8_t* ReadWholeFile(const char* fileName, int* size) {
    const DataFileHandle file = OpenDataFile(fileName, 0, 1, 0);
    // Both 0 and -1 are treated as a failed open.
    if (file == 0 || file == static_cast<DataFileHandle>(-1)) {
        WriteLogFormat("右記のファイルのオープンに失敗しました：%s", fileName);
        return nullptr;
    }
    // The size comes from seeking to the end (origin 2) and telling; the seek back to the start is
    // needed before the read.
    SeekDataFile(file, 0, 2);
    *size = TellDataFile(file);
    SeekDataFile(file, 0, 0);
    // At least one byte is allocated, so an empty file still gives a non-null block, with *size
    // left at 0.
    auto* data = static_cast<std::uint8_t*>(QV_ALLOC(*size > 0 ? *size : 1));
    if (!data) {
        WriteLogFormat("右記のファイルのロードに必要なメモリの確保に失敗しました：%s", fileName);
        CloseDataFile(file);
        return nullptr;
    }
    ReadDataFile(data, static_cast<std::uint32_t>(*size), 1, file);
    CloseDataFile(file);
    return data;
}

}  // namespace

SoundRecord* FindSound(SoundHandle handle) {
    if (!g_sound.up) return nullptr;
    return LookupHandle<SoundRecord>(g_sound.table, handle);
}

// A requested handle keeps its slot only when it maps to a sound slot that is empty; otherwise the
// request is dropped and a free slot is chosen as for -1.
SoundHandle AddSoundData(SoundHandle requested) {
    if (!g_sound.up) return -1;
    SoundLock hold(g_sound.lock);
    HandleTable& table = g_sound.table;
    int slot = -1;
    if (requested != -1) {
        slot = HandleSlotOfKind(requested, kHandleKindSound, kSoundSlots);
        if (slot >= 0 && table.slots[slot]) slot = -1;
    }
    if (slot < 0) {
        requested = -1;
        if (table.count >= kSoundSlots) {
            WriteLog("サウンドの数が許容量を越えました\n");
            return -1;
        }
        slot = ChooseHandleSlot(table);
    }
    auto* record = static_cast<SoundRecord*>(QV_ALLOC_ZERO(sizeof(SoundRecord)));
    if (!record) {
        WriteLog("メモリ領域の確保に失敗しました in AddSoundData");
        return -1;
    }
    // The zeroed allocation would leave buffer, owner and user at 0, while -1 is what marks them
    // as none.
    for (SoundBufferSlot& buffer : record->buffers) buffer.buffer = -1;
    record->bufferOwner = -1;
    record->bufferUser = -1;
    if (requested == -1) return InstallHandleRecord(table, slot, record);
    // The check bits are taken from the requested handle so that this exact handle value refers to
    // the record. The count and high-water mark are kept by hand here, because InstallHandleRecord
    // is not used on this path.
    record->check = (static_cast<std::uint32_t>(requested) & kHandleCheckMask) >> 16;
    table.slots[slot] = record;
    ++table.count;
    table.highWater = std::max({table.highWater, slot + 1, table.count});
    return requested;
}

int CreateSoundHandleBuffers(const platform::WaveFormat& format, std::uint32_t bytes, int kind,
                             int count, SoundHandle handle) {
    SoundRecord* record = FindSound(handle);
    if (!record) return -1;
    record->format = format;
    // Kind 1 gets one ring of about one second: the low 24 bits of bytes per second, rounded up to
    // a whole block. Example: 176401 with align 6 gives (176401+5)/6*6 = 176406.
    if (kind == 1) {
        const std::uint32_t perSecond = format.averageBytesPerSecond & 0xFFFFFF;
        const std::uint32_t align = format.blockAlign ? format.blockAlign : 1;
        const std::uint32_t size = (perSecond + align - 1) / align * align;
        const platform::AudioBuffer ring = platform::CreateAudioBuffer(format, size);
        // A ring the mixer refuses fails the load only; ending the game under the sound lock
        // would also keep the sound thread from being joined.
        if (ring < 0) {
            WriteLog("ストリーム風サウンドバッファの作成に失敗しました\n");
            return -1;
        }
        record->buffers[0] = SoundBufferSlot{1, ring};
        record->ringSize = size;
        record->bufferCount = 1;
    } else {
        int made = 0;
        for (; made < count; ++made) {
            // Only the first buffer is created at full size; each later one is a duplicate of it.
            // A failed duplicate keeps the buffers made so far, while a failed first buffer fails
            // the call.
            platform::AudioBuffer buffer =
                made == 0 ? platform::CreateAudioBuffer(format, bytes)
                          : platform::DuplicateAudioBuffer(record->buffers[0].buffer);
            if (buffer < 0) {
                if (made > 0) break;
                ReleaseBuffers(record);
                WriteLog("DirectSoundBuffer の作成に失敗しました\n");
                return -1;
            }
            record->buffers[made] = SoundBufferSlot{1, buffer};
            record->filled[made] = 0;
        }
        record->bufferCount = made;
    }
    record->stream = kind;
    // Only kind-1 records join the stream list, at its tail.
    if (kind == 1) InsertLinkNode(g_sound.streamTail.previous, &record->node, handle, record);
    return 0;
}

int SetSoundLoadMode(int mode) {
    // Mode 1 is stored as 0. Values above 3 are refused, and any others are kept as given.
    if (mode > 3) return -1;
    g_sound.loadMode = mode == 1 ? 0 : mode;
    return 0;
}
int GetSoundLoadMode() {
    return g_sound.loadMode;
}

SoundHandle LoadSoundHandle(const char* fileName, int bufferCount, int) {
    if (!g_sound.up) return -1;
    SoundLock hold(g_sound.lock);
    // Requests above kSoundBuffersMax are cut down to it.
    bufferCount = std::min(bufferCount, kSoundBuffersMax);
    // Mode 0 reads the whole file and goes through the memory path, which decodes it into plain
    // buffers when it fits.
    if (g_sound.loadMode == 0) {
        int size = 0;
        std::uint8_t* data = ReadWholeFile(fileName, &size);
        if (!data) {
            WriteLogFormat("右記の音声ファイルのロードに失敗しました_1：%s", fileName);
            return -1;
        }
        const SoundHandle handle = CreateSoundHandleFromMemory(data, size, bufferCount, -1);
        if (handle == -1)
            WriteLogFormat("右記の音声ファイルのロードに失敗しました_2：%s", fileName);
        FreeTracked(data);
        return handle;
    }
    const SoundHandle handle = AddSoundData(-1);
    if (handle == -1) return -1;
    if (AddStreamSoundFile(fileName, 0, handle, g_sound.loadMode, -1) == -1) {
        DeleteSoundHandle(handle);
        return -1;
    }
    PrepareStreamSound(handle);
    return handle;
}

SoundHandle CreateSoundHandleFromMemory(const void* data, int size, int bufferCount,
                                        SoundHandle shareHandle) {
    if (!g_sound.up || bufferCount > kSoundBuffersMax) return -1;
    SoundLock hold(g_sound.lock);
    const SoundHandle handle = AddSoundData(-1);
    if (handle == -1) return -1;
    // The too-long case below switches loadMode to 2 for the stream call. Both fail and the normal
    // exit therefore restore the caller's mode.
    const int savedMode = g_sound.loadMode;
    auto fail = [&] {
        DeleteSoundHandle(handle);
        g_sound.loadMode = savedMode;
        return -1;
    };
    if (g_sound.loadMode == 0) {
        PcmConvertState convert{};
        const StreamHandle stream = OpenMemoryStream(data, static_cast<std::uint32_t>(size));
        if (!stream || OpenSoundDecoder(QueryMemoryStreamOps(), stream, &convert) == -1) {
            WriteLog("音声ファイルのＰＣＭへの変換に失敗しました");
            if (stream) CloseMemoryStream(stream);
            return fail();
        }
        platform::WaveFormat format{};
        void* pcm = nullptr;
        int pcmBytes = 0;
        const int converted = ConvertAllToPcm(&convert, &format, &pcm, &pcmBytes);
        ClosePcmConvert(&convert);
        CloseMemoryStream(stream);
        if (converted == -1) {
            WriteLog("音声ファイルを格納するメモリ領域の確保に失敗しました");
            return fail();
        }
        SoundRecord* record = FindSound(handle);
        const std::uint32_t perSecond =
            format.averageBytesPerSecond ? format.averageBytesPerSecond : 1;
        // Integer seconds, so anything under 181 s stays plain. Example: 16-bit stereo at 44100 Hz
        // is 176400 B/s, and 40,000,000 bytes gives 226 s, which makes it a stream.
        if (static_cast<std::uint32_t>(pcmBytes) / perSecond > kPlainLimitSeconds ||
            CreateSoundHandleBuffers(format, static_cast<std::uint32_t>(pcmBytes), 0, bufferCount,
                                     handle) == -1) {
            FreeTracked(pcm);
            // The decoded PCM is dropped and mode 2 makes the code below stream the original data
            // from memory.
            g_sound.loadMode = 2;
        } else {
            record->defaultFrequency = static_cast<int>(format.samplesPerSecond);
            // A shared count of the PCM's users, starting at 1; DeleteSoundHandle frees the PCM
            // when it drops to 0.
            record->pcmReferences = static_cast<int*>(QV_ALLOC(sizeof(int)));
            if (!record->pcmReferences) {
                WriteLog("サウンドデータの参照数を保存するメモリ領域の確保に失敗しました");
                FreeTracked(pcm);
                return fail();
            }
            *record->pcmReferences = 1;
            record->format = format;
            record->dataSize = static_cast<std::uint32_t>(pcmBytes);
            record->pcm = static_cast<std::uint8_t*>(pcm);
            for (int i = 0; i < record->bufferCount; ++i) {
                if (record->filled[i] == 1) continue;
                void *first, *second;
                std::uint32_t firstBytes, secondBytes;
                // A lock can return the region in two parts, so the second part continues from
                // firstBytes into the PCM.
                if (!platform::LockAudioBuffer(record->buffers[i].buffer, 0, record->dataSize,
                                               &first, &firstBytes, &second, &secondBytes)) {
                    WriteLog("サウンドデータの転送に失敗しました_1");
                    return fail();
                }
                std::memcpy(first, record->pcm, firstBytes);
                if (second) std::memcpy(second, record->pcm + firstBytes, secondBytes);
                if (!platform::UnlockAudioBuffer(record->buffers[i].buffer)) {
                    WriteLog("サウンドデータの転送に失敗しました_2");
                    return fail();
                }
                record->filled[i] = 1;
            }
            return handle;
        }
    }
    // Reached when loadMode was nonzero on entry, or was set to 2 above.
    if (AddStreamSoundMemory(data, size, 0, handle, g_sound.loadMode, shareHandle) == -1)
        return fail();
    PrepareStreamSound(handle);
    g_sound.loadMode = savedMode;
    return handle;
}

SoundHandle LoadTwoPartSoundHandle(const char* headFile, const char* loopFile) {
    if (!g_sound.up) return -1;
    SoundLock hold(g_sound.lock);
    const SoundHandle handle = AddSoundData(-1);
    if (handle == -1) return -1;
    // Both files feed the same handle, the second with -1 in place of 0, before the stream is
    // prepared once.
    if (AddStreamSoundFile(headFile, 0, handle, g_sound.loadMode, -1) == -1 ||
        AddStreamSoundFile(loopFile, -1, handle, g_sound.loadMode, -1) == -1) {
        DeleteSoundHandle(handle);
        return -1;
    }
    PrepareStreamSound(handle);
    return handle;
}

int PlaySoundHandle(SoundHandle handle, int playType, int fromTop) {
    {
        SoundLock hold(g_sound.lock);
        SoundRecord* record = FindSound(handle);
        if (!record) return -1;
        if (record->stream) return PlayStreamSound(handle, playType, fromTop);
        if (record->bufferCount <= 0) return -1;
        std::uint32_t cursor = 0;
        // Plain sounds rotate through their buffers: the cursor is read from the last one played,
        // and the next one is played. Example: with 3 buffers and nextBuffer 2, buffer 2's cursor
        // is read and buffer 0 plays.
        platform::GetAudioBufferPosition(BufferOf(record, record->nextBuffer), &cursor);
        record->nextBuffer = (record->nextBuffer + 1) % record->bufferCount;
        const platform::AudioBuffer buffer = BufferOf(record, record->nextBuffer);
        const int status = platform::GetAudioBufferStatus(buffer);
        if (status < 0) return -1;
        if (status & platform::kAudioPlaying) {
            // Already playing with fromTop 0 returns without a restart, but nextBuffer has still
            // advanced.
            if (fromTop == 0) return 0;
            platform::StopAudioBuffer(buffer);
        }
        // fromTop 1 starts at 0; any other value continues from the previous buffer's cursor.
        platform::SetAudioBufferPosition(buffer, fromTop == 1 ? 0 : cursor);
        platform::SetAudioBufferVolume(buffer, record->defaultVolume);
        platform::SetAudioBufferPan(buffer, 0);
        platform::SetAudioBufferFrequency(buffer,
                                          static_cast<std::uint32_t>(record->defaultFrequency));
        if (!platform::PlayAudioBuffer(buffer, playType == kSoundPlayLoop)) return -1;
        record->startTime = QueryMilliseconds();
    }
    // The lock's scope ends before this wait, so other calls can take it while this loop polls
    // every 1 ms until the pump returns nonzero or playback ends.
    if (playType == kSoundPlayWait) {
        while (PumpMessages() == 0 && IsSoundHandlePlaying(handle) == 1)
            platform::SleepMilliseconds(1);
    }
    return 0;
}

int StopSoundHandle(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* record = FindSound(handle);
    if (!record) return -1;
    if (record->stream) return StopStreamSound(handle);
    for (int i = 0; i < record->bufferCount; ++i) {
        const int status = platform::GetAudioBufferStatus(BufferOf(record, i));
        // A negative status ends the loop with -1 and leaves later buffers untouched.
        if (status < 0) return -1;
        if (status & platform::kAudioPlaying) platform::StopAudioBuffer(BufferOf(record, i));
    }
    return 0;
}

int IsSoundHandlePlaying(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* record = FindSound(handle);
    if (!record) return -1;
    if (record->stream) return IsStreamSoundPlaying(handle);
    for (int i = 0; i < record->bufferCount; ++i) {
        const int status = platform::GetAudioBufferStatus(BufferOf(record, i));
        if (status > 0 && (status & platform::kAudioPlaying)) return 1;
    }
    return 0;
}

int SetSoundHandleVolume(int volume, SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* record = FindSound(handle);
    if (!record) return -1;
    // 0..255 maps to the platform scale as 1000 × log10(volume/255), and 0 or below is silent.
    // Example: 128 gives -299. The value is also kept for later plays.
    volume = std::min(volume, 255);
    int level = platform::kAudioVolumeSilent;
    if (volume > 0)
        level = std::max(static_cast<int>(std::log10(volume / 255.0) * 10 * 100),
                         platform::kAudioVolumeSilent);
    for (int i = 0; i < record->bufferCount; ++i)
        platform::SetAudioBufferVolume(BufferOf(record, i), level);
    record->defaultVolume = level;
    return 0;
}

int GetSoundHandlePosition(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* record = FindSound(handle);
    if (!record) return -1;
    if (record->stream) return GetStreamSoundPosition(handle);
    std::uint32_t cursor = 0;
    // A last buffer that no longer exists reads as position 0.
    if (!platform::GetAudioBufferPosition(BufferOf(record, record->nextBuffer), &cursor)) return 0;
    if (!record->format.blockAlign || !record->format.samplesPerSecond) return 0;
    // Milliseconds from the cursor in whole frames. Example: cursor 88200, align 4 at 44100 Hz
    // gives 22050 × 1000 / 44100 = 500.
    return static_cast<int>(static_cast<std::int64_t>(cursor / record->format.blockAlign) * 1000 /
                            record->format.samplesPerSecond);
}

int GetSoundLengthSamples(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* record = FindSound(handle);
    if (!record) return -1;
    // Streams report their stored totalLength; plain sounds report frames, from dataSize divided
    // by blockAlign.
    if (record->stream) return record->totalLength;
    return record->format.blockAlign
               ? static_cast<int>(record->dataSize / record->format.blockAlign)
               : 0;
}

int GetSoundLengthMs(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* record = FindSound(handle);
    if (!record) return -1;
    if (!record->format.samplesPerSecond) return 0;
    // Example: 441000 frames at 44100 Hz gives 10000 ms.
    return static_cast<int>(static_cast<std::int64_t>(GetSoundLengthSamples(handle)) * 1000 /
                            record->format.samplesPerSecond);
}

void FreeSoundRecord(SoundHandle handle) {
    // Only removes and frees the record; buffers and PCM must already be released.
    const int slot = FindHandleSlot(g_sound.table, handle);
    if (slot < 0) return;
    FreeTracked(RemoveHandleRecord(g_sound.table, slot));
}

int DeleteSoundHandle(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* record = FindSound(handle);
    if (!record) return -1;
    if (record->stream) {
        StopStreamSound(handle);
        // When the stream release returns false, the record stays in its slot and the call still
        // returns 0.
        if (!ReleaseStreamSound(handle, record)) return 0;
    } else {
        if (record->buffers[0].inUse) StopSoundHandle(handle);
        ReleaseBuffers(record);
        // A record whose load failed before its PCM was stored has no count to drop.
        if (record->pcmReferences && --*record->pcmReferences == 0) {
            FreeTracked(record->pcm);
            FreeTracked(record->pcmReferences);
        } else if (!record->pcmReferences && record->pcm) {
            FreeTracked(record->pcm);
        }
    }
    FreeSoundRecord(handle);
    return 0;
}

int DeleteAllSoundHandles() {
    if (!g_sound.up) return -1;
    SoundLock hold(g_sound.lock);
    for (int slot = 0; slot < kSoundSlots; ++slot) {
        if (!g_sound.slots[slot]) continue;
        DeleteSoundHandle(HandleOfSlot(g_sound.table, slot));
        // A delete-pending owner goes with the last sound borrowing its ring; one still
        // marked here is freed now, as every sound goes.
        if (g_sound.slots[slot]) {
            const SoundHandle handle = HandleOfSlot(g_sound.table, slot);
            // A zero shareCount makes the second delete free a record that the first delete left
            // in place.
            static_cast<SoundRecord*>(g_sound.slots[slot])->shareCount = 0;
            DeleteSoundHandle(handle);
        }
    }
    // Every handle is gone, so the remembered play-from-file handle is cleared as well.
    g_sound.playFromFile = -1;
    return 0;
}

int PlaySoundFromFile(const char* fileName, int playType) {
    if (!g_sound.up) return -1;
    // Each call replaces the previous play-from-file sound; the new one has one buffer and plays
    // from the top. The play result is not returned.
    if (g_sound.playFromFile != -1) DeleteSoundHandle(g_sound.playFromFile);
    g_sound.playFromFile = LoadSoundHandle(fileName, 1, -1);
    if (g_sound.playFromFile == -1) return -1;
    PlaySoundHandle(g_sound.playFromFile, playType, 1);
    return 0;
}

int StopSoundFromFile() {
    if (!g_sound.up) return -1;
    // With no sound loaded this way there is nothing to stop, and the call succeeds.
    if (g_sound.playFromFile == -1) return 0;
    return StopSoundHandle(g_sound.playFromFile);
}
