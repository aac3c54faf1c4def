// Stream sounds: one looping ring of a second per sound, refilled by the sound thread from up
// to three parts played in order; and the thread itself.
#include <algorithm>
#include <cstring>

#include "platform/threads.h"
#include "sound/sound_internal.h"
#include "system/alloc.h"
#include "system/files/file_functions.h"
#include "system/files/memory_stream.h"
#include "system/log.h"
#include "system/message_pump.h"

namespace {

// The 46 bytes are 12 for the RIFF header and WAVE tag, 8 for the "fmt " chunk header, 18 for the
// format fields and 8 for the "data" chunk header, which is where MakeWavImage puts the PCM.
constexpr std::uint32_t kWavHeaderBytes = 46;

// A zero block align becomes 1, so the divisions and roundings by it below never divide by zero.
std::uint32_t Align(const SoundRecord* r) {
    return r->format.blockAlign ? r->format.blockAlign : 1;
}
// The % operator keeps the sign of the dividend, so a negative remainder is shifted up by one
// ring: position -100 in a ring of 44100 gives -100, returned as 44000. The ring must not be zero.
std::uint32_t Wrap(std::int64_t position, std::uint32_t ring) {
    const std::int64_t m = position % ring;
    return static_cast<std::uint32_t>(m < 0 ? m + ring : m);
}
// 8-bit PCM is unsigned and centred on 0x80; wider samples are signed, so silence is 0.
std::uint8_t SilenceByte(const SoundRecord* r) {
    return r->format.bitsPerSample == 8 ? 0x80 : 0;
}

// The ring a stream sound plays through: its own, or its owner's; -1 when the owner is gone.
platform::AudioBuffer RingOf(const SoundRecord* record, SoundRecord** ringOwner) {
    const SoundRecord* owner = record;
    if (record->bufferOwner != -1) owner = FindSound(record->bufferOwner);
    // No owner record, or an owner without a ring in slot 0, both give -1, and then `ringOwner` is
    // left untouched.
    if (!owner || !owner->buffers[0].inUse) return -1;
    if (ringOwner) *ringOwner = const_cast<SoundRecord*>(owner);
    return owner->buffers[0].buffer;
}

// Whether `handle` may use the ring; with `steal`, another user is stopped first.
bool AcquireStreamBuffer(SoundHandle handle, SoundRecord* record, bool steal) {
    SoundRecord* owner = nullptr;
    if (RingOf(record, &owner) < 0) return false;
    // A free ring, or one already claimed by this handle, is claimed without stopping anything.
    if (owner->bufferUser == -1 || owner->bufferUser == handle) {
        owner->bufferUser = handle;
        return true;
    }
    if (!steal) return false;
    // Stopping clears bufferUser only for a sharing user; the next line overwrites it in either
    // case.
    StopStreamSound(owner->bufferUser);
    owner->bufferUser = handle;
    return true;
}

bool MayUse(SoundHandle handle, SoundRecord* record) {
    SoundRecord* owner = nullptr;
    if (RingOf(record, &owner) < 0) return false;
    // The same test as AcquireStreamBuffer, without taking the claim.
    return owner->bufferUser == -1 || owner->bufferUser == handle;
}

// The window runs from the guard to the write position, inclusive; when the guard is above the
// write position it wraps past the ring's end. With write 200 and guard 450 in a ring of 1000,
// cursor 900 is inside and cursor 300 is not.
bool CursorInWindow(const SoundRecord* r, std::uint32_t cursor) {
    const std::uint32_t guard = static_cast<std::uint32_t>(r->guardPosition);
    const std::uint32_t write = static_cast<std::uint32_t>(r->writePosition);
    if (guard <= write) return cursor >= guard && cursor <= write;
    return cursor >= guard || cursor <= write;
}

// Adds to playedBytes the distance the play cursor moved since the last call, across the ring's
// end if needed: last 900, cursor 100, ring 1000 adds 200. Pass -1 to read the cursor from the
// device.
void UpdateStreamPlayedBytes(SoundHandle handle, SoundRecord* r, std::int64_t cursorOrMinus1) {
    if (!r->prepared || !MayUse(handle, r)) return;
    SoundRecord* owner = nullptr;
    const platform::AudioBuffer ring = RingOf(r, &owner);
    std::uint32_t cursor = static_cast<std::uint32_t>(cursorOrMinus1);
    if (cursorOrMinus1 < 0 && !platform::GetAudioBufferPosition(ring, &cursor)) return;
    if (cursor == r->lastPlayCursor) return;
    const std::uint32_t size = owner->ringSize;
    const std::uint32_t last = r->lastPlayCursor;
    const std::uint32_t wrapAt = r->wrapWritePosition;
    bool passed = false;
    // When a jump back to a loop start was written and the cursor has crossed that point,
    // playedBytes restarts from loopStartBytes. With last 800, cursor 100, wrapAt 950 and ring
    // 1000, the cursor passed 950, so playedBytes becomes 0 + (1000 - 950 + 100) = 150.
    if (r->wrapPending) {
        passed = last <= cursor ? (wrapAt > last && wrapAt <= cursor)
                                : (wrapAt > last || wrapAt <= cursor);
    }
    if (passed) {
        r->playedBytes = static_cast<std::uint32_t>(r->loopStartBytes) +
                         (cursor >= wrapAt ? cursor - wrapAt : size - wrapAt + cursor);
        r->wrapPending = 0;
    } else {
        r->playedBytes += cursor >= last ? cursor - last : size - last + cursor;
    }
    r->lastPlayCursor = cursor;
}

// Clears prepared as well, so the next PrepareStreamSound seeks part 0 to position 0 and fills the
// ring again.
void RewindStream(SoundRecord* r) {
    r->allPartsDone = 0;
    r->positionInPart = 0;
    r->playedBytes = 0;
    r->wrapPending = 0;
    r->playsOfPart = 0;
    r->currentPart = 0;
    r->prepared = 0;
}

void SeekPartToStart(SoundRecord* r) {
    r->positionInPart = 0;
    SeekPcmConvert(&r->parts[r->currentPart].convert, 0);
}

// FillChunk keeps reading after OtherPart; after SamePart, Nothing or End it stops the chunk, and
// the next pass of RefillStreamSound goes on from the part's new position.
enum class Sequence { SamePart, OtherPart, End, Nothing };

// The current part ran out: repeat it, move on, jump back to part 0, or end.
Sequence AdvancePart(SoundRecord* r, std::uint32_t offsetReached, std::uint32_t cursor) {
    // playsOfPart counts finished plays. With repeatCount 1, the first end gives 1 <= 1, so the
    // part repeats; the second end gives 2 > 1, so it moves on: n + 1 plays in all.
    ++r->playsOfPart;
    StreamPart& part = r->parts[r->currentPart];
    if (part.repeatCount == -1) {
        // Only one jump back is tracked at a time. Until the cursor crosses the earlier wrap
        // point, Nothing is returned and the part is not rewound.
        if (r->wrapPending) return Sequence::Nothing;
        r->loopStartBytes = 0;
        r->wrapPending = 1;
        r->wrapWritePosition = offsetReached;
        SeekPartToStart(r);
        return Sequence::SamePart;
    }
    if (r->playsOfPart <= part.repeatCount) {
        SeekPartToStart(r);
        return Sequence::SamePart;
    }
    const bool last = r->currentPart == r->partCount - 1;
    // A looping sound's last part waits in the same way while an earlier wrap point is still ahead
    // of the cursor.
    if (last && r->lastPlayType == kSoundPlayLoop && r->wrapPending) return Sequence::Nothing;
    r->playsOfPart = 0;
    if (!last) {
        ++r->currentPart;
        SeekPartToStart(r);
        return Sequence::OtherPart;
    }
    r->allPartsDone = 1;
    // Without looping, the ring offset where the PCM ended and the cursor at that moment are kept;
    // RefillStreamSound stops the ring once the cursor passes that offset.
    if (r->lastPlayType != kSoundPlayLoop) {
        r->endWritten = 1;
        r->endWritePosition = offsetReached;
        r->endCursor = cursor;
        return Sequence::End;
    }
    // Looping goes back to part 0 and records the wrap point, so UpdateStreamPlayedBytes restarts
    // the count at 0 there. With several parts OtherPart lets the same chunk keep reading.
    r->currentPart = 0;
    r->loopStartBytes = 0;
    r->wrapPending = 1;
    r->wrapWritePosition = offsetReached;
    SeekPartToStart(r);
    return r->partCount > 1 ? Sequence::OtherPart : Sequence::SamePart;
}

// Writes PCM (or, at the end, silence) into the locked chunk; returns the PCM bytes written.
std::uint32_t FillChunk(SoundRecord* r, std::uint32_t ringSize, std::uint32_t offset,
                        std::uint8_t* regions[2], std::uint32_t sizes[2], std::uint32_t cursor) {
    // The locked chunk can come in two regions when it crosses the ring's end; `region` and
    // `inRegion` walk them in order.
    std::uint32_t written = 0;
    int region = 0;
    std::uint32_t inRegion = 0;
    const std::uint32_t chunk = sizes[0] + sizes[1];
    while (written < chunk) {
        if (inRegion == sizes[region]) {
            ++region;
            inRegion = 0;
            continue;
        }
        // A result of 0 or less means the current part has no more PCM.
        const int got =
            ReadPcmConvert(&r->parts[r->currentPart].convert, regions[region] + inRegion,
                           static_cast<int>(sizes[region] - inRegion));
        if (got > 0) {
            inRegion += static_cast<std::uint32_t>(got);
            written += static_cast<std::uint32_t>(got);
            r->positionInPart += got;
            continue;
        }
        // The ring offset where the part ran out, wrapped: offset 43000 plus 2000 written in a
        // ring of 44100 gives 900.
        const Sequence next = AdvancePart(r, Wrap(offset + written, ringSize), cursor);
        if (next == Sequence::OtherPart) continue;
        if (next == Sequence::End) {
            // Up to 1/8 s of silence after the data; the write position counts the PCM only.
            std::uint32_t silence = std::min(chunk - written, ringSize / 8 / Align(r) * Align(r));
            while (silence > 0) {
                if (inRegion == sizes[region]) {
                    ++region;
                    inRegion = 0;
                    continue;
                }
                const std::uint32_t n = std::min(silence, sizes[region] - inRegion);
                std::memset(regions[region] + inRegion, SilenceByte(r), n);
                inRegion += n;
                silence -= n;
            }
        }
        break;
    }
    return written;
}

// The first write after a prepare starts at offset 0, so the write position is just the byte count
// and the guard sits at 0.
void AdvanceWrite(SoundRecord* r, std::uint32_t ringSize, std::uint32_t bytes) {
    if (r->writePosition == kWriteNothingYet) {
        r->writePosition = static_cast<int>(bytes);
        r->guardPosition = 0;
        return;
    }
    r->writePosition = static_cast<int>(Wrap(r->writePosition + std::int64_t{bytes}, ringSize));
    // The guard trails the write position by three quarters of the ring, rounded up to whole
    // blocks. With ring 176400 and align 4 that is 132300; write 10000 puts the guard at 10000 -
    // 132300 + 176400 = 54100.
    const std::uint32_t threeQuarters = (ringSize * 3 / 4 + Align(r) - 1) / Align(r) * Align(r);
    r->guardPosition =
        static_cast<int>(Wrap(r->writePosition - std::int64_t{threeQuarters}, ringSize));
}

// Returns false when the device lock fails. A missing second region gets size 0, so callers can
// add the two sizes.
bool LockChunk(platform::AudioBuffer ring, std::uint32_t offset, std::uint32_t bytes,
               std::uint8_t* regions[2], std::uint32_t sizes[2]) {
    void *first = nullptr, *second = nullptr;
    if (!platform::LockAudioBuffer(ring, offset, bytes, &first, &sizes[0], &second, &sizes[1]))
        return false;
    regions[0] = static_cast<std::uint8_t*>(first);
    regions[1] = static_cast<std::uint8_t*>(second);
    if (!second) sizes[1] = 0;
    return true;
}

// Writes an eighth of the ring of silence at the write position and moves the write position past
// it. RefillStreamSound calls it after the end was written, while it waits for the cursor to pass
// the end.
void WriteSilence(SoundRecord* r, platform::AudioBuffer ring, std::uint32_t ringSize) {
    const std::uint32_t bytes = ringSize / 8 / Align(r) * Align(r);
    std::uint8_t* regions[2];
    std::uint32_t sizes[2];
    if (!LockChunk(ring, static_cast<std::uint32_t>(r->writePosition), bytes, regions, sizes))
        return;
    std::memset(regions[0], SilenceByte(r), sizes[0]);
    if (regions[1]) std::memset(regions[1], SilenceByte(r), sizes[1]);
    platform::UnlockAudioBuffer(ring);
    AdvanceWrite(r, ringSize, bytes);
}

// The part's PCM as a WAV file image: 46 bytes of header, then the PCM.
std::uint8_t* MakeWavImage(const platform::WaveFormat& format, const void* pcm, std::uint32_t bytes,
                           std::uint32_t* imageSize) {
    *imageSize = kWavHeaderBytes + bytes;
    auto* image = static_cast<std::uint8_t*>(QV_ALLOC(*imageSize));
    if (!image) return nullptr;
    std::memcpy(image, "RIFF", 4);
    // The RIFF size field counts everything after its own 8 bytes.
    platform::WriteLe32(image + 4, *imageSize - 8);
    std::memcpy(image + 8, "WAVEfmt ", 8);
    // An 18-byte fmt chunk holds the format fields; extraSize is zeroed below because the data is
    // plain PCM.
    platform::WriteLe32(image + 16, 18);
    platform::WaveFormat pcmFormat = format;
    pcmFormat.extraSize = 0;
    platform::WriteWaveFormat(pcmFormat, image + 20);
    std::memcpy(image + 38, "data", 4);
    platform::WriteLe32(image + 42, bytes);
    std::memcpy(image + kWavHeaderBytes, pcm, bytes);
    return image;
}

// The source's bytes whole, in a tracked block.
std::uint8_t* ReadSourceWhole(const StreamOps* ops, StreamHandle source, std::uint32_t* size) {
    // Seek origin 2 goes to the end, so tell gives the size; the source is put back at the start
    // before anything is read.
    ops->seek(source, 0, 2);
    const int end = ops->tell(source);
    ops->seek(source, 0, 0);
    if (end < 0) return nullptr;
    *size = static_cast<std::uint32_t>(end);
    // At least one byte is allocated, so an empty source still gets a block the caller can free.
    auto* data = static_cast<std::uint8_t*>(QV_ALLOC(end > 0 ? end : 1));
    if (!data) {
        WriteLog("ストリームの読み込みに必要なメモリの確保に失敗しました");
        return nullptr;
    }
    // Read as bytes: a plain file counts whole elements, an archive member counts bytes, and
    // with one-byte elements both give the size.
    if (end > 0 && ops->read(data, 1, *size, source) != *size) {
        FreeTracked(data);
        return nullptr;
    }
    return data;
}

// A memory stream opened by OpenPart is always closed. A caller's source is closed only when
// `sourceOwned` is set. The part is then zeroed so its slot can be reused.
void ClosePart(StreamPart* part, bool sourceOwned) {
    ClosePcmConvert(&part->convert);
    if (part->memoryStream)
        CloseMemoryStream(part->source);
    else if (sourceOwned && part->ops)
        part->ops->close(part->source);
    if (part->copy) FreeTracked(part->copy);
    *part = StreamPart{};
}

// Opens the part's conversion by its load mode; false on failure with everything released.
bool OpenPart(StreamPart* part, const StreamOps* ops, StreamHandle source, int loadMode) {
    ops->seek(source, 0, 0);
    if (loadMode == 3) {
        if (OpenSoundDecoder(ops, source, &part->convert) == -1) {
            WriteLog("音声データのオープンに失敗しました");
            return false;
        }
        part->ops = ops;
        part->source = source;
        return true;
    }
    std::uint32_t size = 0;
    std::uint8_t* data = ReadSourceWhole(ops, source, &size);
    if (!data) {
        WriteLog("音声データの読み込みに失敗しました");
        return false;
    }
    if (loadMode == 0) {
        // The whole decode uses a temporary memory stream and decoder, both released before the
        // image is built; the && chain skips the later steps after the first failure.
        PcmConvertState whole{};
        const StreamHandle stream = OpenMemoryStream(data, size);
        platform::WaveFormat format{};
        void* pcm = nullptr;
        int pcmBytes = 0;
        const bool ok = stream && OpenSoundDecoder(QueryMemoryStreamOps(), stream, &whole) != -1 &&
                        ConvertAllToPcm(&whole, &format, &pcm, &pcmBytes) != -1;
        ClosePcmConvert(&whole);
        if (stream) CloseMemoryStream(stream);
        FreeTracked(data);
        if (!ok) {
            WriteLog("音声データの変換に失敗しました");
            return false;
        }
        data = MakeWavImage(format, pcm, static_cast<std::uint32_t>(pcmBytes), &size);
        FreeTracked(pcm);
        if (!data) {
            WriteLog("音声データの変換に失敗しました");
            return false;
        }
    }
    part->copy = data;
    part->copySize = size;
    part->source = OpenMemoryStream(data, size);
    part->ops = QueryMemoryStreamOps();
    part->memoryStream = 1;
    // On failure the copy is freed and the part is zeroed, so the caller sees an empty slot.
    if (!part->source || OpenSoundDecoder(part->ops, part->source, &part->convert) == -1) {
        WriteLog("音声データのオープンに失敗しました");
        if (part->source) CloseMemoryStream(part->source);
        FreeTracked(data);
        *part = StreamPart{};
        return false;
    }
    return true;
}

// The length is in sample frames for one pass through every part, repeats not counted. Parts of
// 176400 and 88200 bytes with align 4 give 44100 + 22050 = 66150.
void RecountLength(SoundRecord* r) {
    std::int64_t frames = 0;
    for (int i = 0; i < r->partCount; ++i)
        frames += GetPcmConvertSize(&r->parts[i].convert) / static_cast<int>(Align(r));
    r->totalLength = static_cast<int>(frames);
}

}  // namespace

int AddSreamSound(const StreamOps* ops, StreamHandle source, int repeatCount, SoundHandle handle,
                  int loadMode, int* ownCopy, SoundHandle shareHandle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* r = FindSound(handle);
    if (!r) return -1;
    // Only a sound that already has parts is checked; the first part decides the format and the
    // ring.
    if (r->partCount > 0) {
        if (!r->stream) {
            WriteLog("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
            return -1;
        }
        const platform::AudioBuffer ring = RingOf(r, nullptr);
        // Adding is refused only while this handle itself is what plays on the ring.
        if (ring >= 0 && (platform::GetAudioBufferStatus(ring) & platform::kAudioPlaying) &&
            MayUse(handle, r)) {
            WriteLog("既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
            return -1;
        }
        if (r->partCount >= kStreamPartsMax) {
            WriteLog("ストリーム風サウンドの制御データ領域がいっぱいです\n");
            return -1;
        }
    }
    // The next free slot. partCount grows only at the end, so any failure leaves the count as it
    // was.
    StreamPart& part = r->parts[r->partCount];
    part = StreamPart{};
    part.loadMode = loadMode;
    if (!OpenPart(&part, ops, source, loadMode)) return -1;
    *ownCopy = loadMode == 3 ? 0 : 1;
    platform::WaveFormat format{};
    GetPcmConvertFormat(&part.convert, &format);
    // A part with no PCM could never be played through, and a loop of it would never end.
    if (GetPcmConvertSize(&part.convert) <= 0) {
        WriteLog("音声データのオープンに失敗しました");
        // Passing false keeps the caller's source open; the caller closes it after a -1.
        ClosePart(&part, false);
        return -1;
    }
    if (r->partCount == 0) {
        // The ring is shared only with a stream sound that owns its own ring and has exactly the
        // same format; otherwise one ring of a second is created for this sound.
        SoundRecord* share = shareHandle != -1 ? FindSound(shareHandle) : nullptr;
        if (share && share->stream && share->bufferOwner == -1 &&
            SameWaveFormat(share->format, format)) {
            r->format = format;
            r->stream = 1;
            r->bufferCount = 1;
            InsertLinkNode(g_sound.streamTail.previous, &r->node, handle, r);
            r->bufferOwner = shareHandle;
            // shareCount on the owner counts its sharers; ReleaseStreamSound counts them down.
            ++share->shareCount;
        } else {
            if (CreateSoundHandleBuffers(format, 0, 1, 1, handle) == -1) {
                ClosePart(&part, false);
                return -1;
            }
            r->bufferOwner = -1;
            r->defaultFrequency = static_cast<int>(format.samplesPerSecond);
        }
        r->shareCount = 0;
        r->bufferUser = -1;
        r->deletePending = 0;
    } else if (!SameWaveFormat(r->format, format)) {
        ClosePart(&part, false);
        WriteLog("フォーマットの違う音声データは同時に使うことは出来ません");
        return -1;
    }
    part.repeatCount = repeatCount;
    ++r->partCount;
    RecountLength(r);
    return 0;
}

int AddStreamSoundFile(const char* fileName, int repeatCount, SoundHandle handle, int loadMode,
                       SoundHandle shareHandle) {
    const DataFileHandle file = OpenDataFile(fileName, 0, 1, 0);
    // Both 0 and -1 from OpenDataFile are treated as failure.
    if (file == 0 || file == static_cast<DataFileHandle>(-1)) {
        WriteLogFormat("右記のＷＡＶファイルのロードに失敗しました：%s ", fileName);
        return -1;
    }
    int ownCopy = 0;
    if (AddSreamSound(QueryFileStreamOps(), file, repeatCount, handle, loadMode, &ownCopy,
                      shareHandle) == -1) {
        CloseDataFile(file);
        WriteLogFormat("右記のＷＡＶファイルのセットアップに失敗しました：%s ", fileName);
        return -1;
    }
    if (ownCopy) CloseDataFile(file);
    SoundRecord* r = FindSound(handle);
    // The flag matters only for mode 3 parts; parts over a memory stream take ClosePart's first
    // branch, and their file is already closed above.
    r->partSourceOwned[r->partCount - 1] = 1;
    return 0;
}

int AddStreamSoundMemory(const void* data, int size, int repeatCount, SoundHandle handle,
                         int loadMode, SoundHandle shareHandle) {
    // Mode 3 becomes 2, so the part copies the bytes instead of reading this memory stream, which
    // is closed below.
    if (loadMode == 3) loadMode = 2;
    const StreamHandle stream = OpenMemoryStream(data, static_cast<std::uint32_t>(size));
    if (!stream) {
        WriteLog("ＷＡＶファイルのストリームイメージハンドルの作成に失敗しました \n");
        return -1;
    }
    int ownCopy = 0;
    if (AddSreamSound(QueryMemoryStreamOps(), stream, repeatCount, handle, loadMode, &ownCopy,
                      shareHandle) == -1) {
        CloseMemoryStream(stream);
        WriteLog("ＷＡＶファイルのストリームイメージのセットアップに失敗しました \n");
        return -1;
    }
    CloseMemoryStream(stream);  // modes 0 and 2 always take their own copy
    return 0;
}

int PrepareStreamSound(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* r = FindSound(handle);
    if (!r || !r->stream || r->partCount == 0) return -1;
    const platform::AudioBuffer ring = RingOf(r, nullptr);
    // Refused while the ring plays, while another handle uses it, or when the sound is already
    // prepared.
    if (ring < 0 || (platform::GetAudioBufferStatus(ring) & platform::kAudioPlaying)) return -1;
    if (!MayUse(handle, r) || r->prepared) return -1;
    platform::SetAudioBufferPosition(ring, 0);
    // The sentinel write position makes the first refill pass write three quarters of the ring
    // from offset 0.
    r->writePosition = kWriteNothingYet;
    r->guardPosition = -1;
    r->lastPlayCursor = 0;
    r->endWritten = 0;
    // Resumes the current part where the last play stopped; positionInPart is in bytes and is
    // turned into blocks. After RewindStream it is 0.
    SeekPcmConvert(&r->parts[r->currentPart].convert,
                   r->positionInPart / static_cast<int>(Align(r)));
    r->prepared = 1;
    RefillStreamSound(handle);
    return 0;
}

int PlayStreamSound(SoundHandle handle, int playType, int fromTop) {
    {
        SoundLock hold(g_sound.lock);
        SoundRecord* r = FindSound(handle);
        if (!r || !AcquireStreamBuffer(handle, r, true)) return -1;
        const platform::AudioBuffer ring = RingOf(r, nullptr);
        if (fromTop == 0 && (platform::GetAudioBufferStatus(ring) & platform::kAudioPlaying))
            return 0;
        // Stopping clears a sharer's claim, so the ring is claimed again right after.
        StopStreamSound(handle);
        AcquireStreamBuffer(handle, r, true);
        // Bit 2 separates loop play (3) from types 0 and 1. Going from 1 to 3 gives 1 ^ 3 = 2, so
        // a sound that had finished all its parts starts from the top; 0 to 1 gives 1 and changes
        // nothing.
        if (((playType ^ r->lastPlayType) & 2) && r->allPartsDone) RewindStream(r);
        if (fromTop == 1) {
            r->allPartsDone = 0;
            // fromTop 1 rewinds only when something was already played.
            if (r->playedBytes != 0) RewindStream(r);
        }
        r->lastPlayType = playType;
        PrepareStreamSound(handle);
        platform::SetAudioBufferVolume(ring, r->defaultVolume);
        // Pan is reset to the centre; volume and frequency come from the record's defaults.
        platform::SetAudioBufferPan(ring, 0);
        platform::SetAudioBufferFrequency(ring, static_cast<std::uint32_t>(r->defaultFrequency));
        platform::PlayAudioBuffer(ring, true);
        r->startTime = QueryMilliseconds();
    }
    // The wait type polls every millisecond until the sound stops or PumpMessages returns nonzero.
    if (playType == kSoundPlayWait) {
        while (PumpMessages() == 0 && IsStreamSoundPlaying(handle) == 1)
            platform::SleepMilliseconds(1);
    }
    return 0;
}

int StopStreamSound(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* r = FindSound(handle);
    if (!r) return -1;
    // The played count is brought up to the cursor before stopping, so the position stays where
    // playback stopped.
    UpdateStreamPlayedBytes(handle, r, -1);
    SoundRecord* owner = nullptr;
    const platform::AudioBuffer ring = RingOf(r, &owner);
    if (ring >= 0 && MayUse(handle, r)) {
        // Only a sharer gives up the owner's ring claim; an owning sound keeps its bufferUser.
        if (r->bufferOwner != -1) owner->bufferUser = -1;
        if (platform::GetAudioBufferStatus(ring) & platform::kAudioPlaying)
            platform::StopAudioBuffer(ring);
    }
    return 0;
}

int IsStreamSoundPlaying(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* r = FindSound(handle);
    if (!r) return -1;
    // While another handle uses the ring, this one reports 0, even if the ring is playing.
    if (!MayUse(handle, r)) return 0;
    return (platform::GetAudioBufferStatus(RingOf(r, nullptr)) & platform::kAudioPlaying) ? 1 : 0;
}

int GetStreamSoundPosition(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* r = FindSound(handle);
    if (!r || !r->format.samplesPerSecond) return -1;
    UpdateStreamPlayedBytes(handle, r, -1);
    // Frames are turned into milliseconds and capped at one pass's length: 352800 bytes with align
    // 4 at 44100 Hz is 88200 frames, or 2000 ms.
    const std::int64_t ms =
        static_cast<std::int64_t>(r->playedBytes / Align(r)) * 1000 / r->format.samplesPerSecond;
    const std::int64_t length =
        static_cast<std::int64_t>(r->totalLength) * 1000 / r->format.samplesPerSecond;
    return static_cast<int>(std::min(ms, length));
}

int RefillStreamSound(SoundHandle handle) {
    SoundLock hold(g_sound.lock);
    SoundRecord* r = FindSound(handle);
    // Returns 0 when there is nothing to do and -1 when the lock fails or the cursor is outside
    // the written window.
    if (!r || !r->stream || !r->prepared || !MayUse(handle, r)) return 0;
    SoundRecord* owner = nullptr;
    const platform::AudioBuffer ring = RingOf(r, &owner);
    const std::uint32_t ringSize = owner->ringSize;
    const std::uint32_t align = Align(r);
    UpdateStreamPlayedBytes(handle, r, -1);
    std::uint32_t cursor = 0;
    while (!r->endWritten) {
        const int status = platform::GetAudioBufferStatus(ring);
        std::uint32_t offset = 0, chunk = 0;
        platform::GetAudioBufferPosition(ring, &cursor);
        // A stopped ring gets data only on the first pass after a prepare: three quarters of it
        // from offset 0.
        if (!(status & platform::kAudioPlaying)) {
            if (r->writePosition != kWriteNothingYet) return 0;
            chunk = ringSize * 3 / 4 / align * align;
        } else {
            offset = static_cast<std::uint32_t>(r->writePosition);
            chunk = ringSize / 8 / align * align;
            if (!CursorInWindow(r, cursor)) return -1;
            // `ahead` is the data still in front of the cursor, in 512ths of the ring. Below 192
            // the chunk tops it up to 192. With ring 176400, ahead 44100 is 128, so the chunk is
            // 64 * 176400 / 512 = 22050, rounded to 22048.
            const std::uint32_t ahead = Wrap(std::int64_t{offset} - cursor, ringSize);
            const std::uint32_t ahead512 =
                static_cast<std::uint32_t>(std::uint64_t{ahead} * 512 / ringSize);
            if (ahead512 < 192)
                chunk =
                    static_cast<std::uint32_t>((192 - ahead512) * std::uint64_t{ringSize} / 512) /
                    align * align;
        }
        std::uint8_t* regions[2];
        std::uint32_t sizes[2];
        if (!LockChunk(ring, offset, chunk, regions, sizes)) return -1;
        std::uint32_t written = FillChunk(r, ringSize, offset, regions, sizes, cursor);
        if (written == 0 && !r->endWritten) {
            // Nothing came (a jump back still pending): 1/8 s of silence keeps the pass moving.
            written = std::min(chunk, ringSize / 8 / align * align);
            std::uint32_t left = written;
            for (int i = 0; i < 2 && left > 0; ++i) {
                const std::uint32_t n = std::min(left, sizes[i]);
                std::memset(regions[i], SilenceByte(r), n);
                left -= n;
            }
        }
        platform::UnlockAudioBuffer(ring);
        AdvanceWrite(r, ringSize, written);
    }
    platform::GetAudioBufferPosition(ring, &cursor);
    // The end written at the cursor itself had nothing left to play; counting it as written
    // across the wrap would ask for a cursor both above and below one point, and the sound
    // would never stop.
    const bool endWrapped = r->endCursor > r->endWritePosition;
    // With endWritePosition 1000 and endCursor 500, cursor 1200 stops the ring. With endCursor
    // 150000, the write had wrapped, so 1200 stops it and 160000 does not.
    if (cursor > r->endWritePosition && (!endWrapped || cursor < r->endCursor)) {
        platform::StopAudioBuffer(ring);
        r->endWritten = 0;
        // The stopped sound is rewound and unprepared, so the next play starts from part 0.
        RewindStream(r);
        return 0;
    }
    if (!CursorInWindow(r, cursor)) return -1;
    WriteSilence(r, ring, ringSize);
    return 0;
}

void StreamSoundThread() {
    // About every 30 ms, with the sound lock held and while the device is up, each prepared stream
    // in the list gets one refill; the `node->next` test skips the tail sentinel.
    while (g_sound.stopFlag != 1) {
        {
            SoundLock hold(g_sound.lock);
            if (g_sound.up) {
                for (LinkNode* node = g_sound.streamHead.next; node && node->next;
                     node = node->next) {
                    if (static_cast<SoundRecord*>(node->data)->prepared)
                        RefillStreamSound(node->value);
                }
            }
        }
        platform::SleepMilliseconds(30);
    }
    // 2 tells the code that asked for the stop that the loop has ended.
    g_sound.stopFlag = 2;
}

bool ReleaseStreamSound(SoundHandle handle, SoundRecord* r) {
    // A sharer drops its claim on the owner's ring. When it was the last sharer of an owner whose
    // delete was pending, the owner is deleted now.
    if (r->bufferOwner != -1) {
        SoundRecord* owner = FindSound(r->bufferOwner);
        if (owner) {
            if (owner->bufferUser == handle) owner->bufferUser = -1;
            if (--owner->shareCount <= 0 && owner->deletePending) {
                owner->shareCount = 0;
                DeleteSoundHandle(r->bufferOwner);
            }
        }
    }
    // An owner that still has sharers is only marked; it is freed later through the last sharer's
    // release.
    if (r->shareCount > 0) {
        r->deletePending = 1;
        return false;
    }
    if (r->node.previous || r->node.next) UnlinkLinkNode(&r->node);
    // Each part closes its caller's source only when partSourceOwned says so.
    for (int i = 0; i < r->partCount; ++i) ClosePart(&r->parts[i], r->partSourceOwned[i] != 0);
    for (SoundBufferSlot& slot : r->buffers) {
        if (slot.inUse) platform::ReleaseAudioBuffer(slot.buffer);
        // Each slot is reset to unused with no buffer, whether or not it held one.
        slot = SoundBufferSlot{0, -1};
    }
    return true;
}
