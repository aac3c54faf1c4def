// Archive members. Every use of the archive's state (directory walk, backing file) holds the
// archive's lock, so members of one archive can be read from several threads; a member
// itself is used by one thread at a time.
#include "system/files/archive_member.h"

#include <cstring>
#include <mutex>

#include "platform/threads.h"
#include "system/alloc.h"
#include "system/files/archive_bytes.h"
#include "system/files/archive_table.h"
#include "system/log.h"
#include "system/files/lz_decode.h"
#include "system/files/plain_file.h"

namespace {

// A member counts as stored either when the archive's header version is 1 or lower or when its
// packed size holds kArchiveStored. Stored members get no buffers and are read piecewise; the
// others are decoded whole.
bool IsStored(const ArchiveState* archive, const ArchiveFileHeader& header) {
    return archive->header.version <= 1 || header.packedSize == kArchiveStored;
}

// Decodes the packed block into the member's buffer; the block's head must agree with the
// file header and the output must be exactly the member's size.
bool DecodeMember(ArchiveMemberFile* member, const unsigned char* block) {
    const ArchiveFileHeader& header = member->header;
    // The block's head must repeat the directory's unpacked and packed sizes, and the decode must
    // yield exactly header.size bytes. A block that disagrees is rejected before DecodeArchiveLz
    // runs.
    const bool agrees = ReadLe32(block) == header.size && ReadLe32(block + 4) == header.packedSize;
    if (agrees && DecodeArchiveLz(block, header.packedSize, member->decoded, header.size) ==
                      static_cast<std::int64_t>(header.size)) {
        return true;
    }
    WriteLog("アーカイブ内のファイルの展開に失敗しました\n");
    return false;
}

// The archive file delivered less than its directory promised: it changed after the open.
void LogShortRead() {
    WriteLogFormat("アーカイブファイルが壊れています : %s", "short read");
}

// Both pointers are nulled after freeing, so a later FreeBuffers or close finds nothing left to
// free.
void FreeBuffers(ArchiveMemberFile* member) {
    if (member->decoded) FreeTracked(member->decoded);
    if (member->packed) FreeTracked(member->packed);
    member->decoded = nullptr;
    member->packed = nullptr;
}

void WaitPending(ArchiveMemberFile* member) {
    // ReadInArchiveWait returns 1 at once when nothing is pending. It returns 0 only while the
    // backing file is still busy, so this loop polls it every millisecond until the posted read
    // has been taken in.
    while (member->async && member->pending && !ReadInArchiveWait(member)) {
        platform::SleepMilliseconds(1);
    }
}

}  // namespace

int OpenInArchiveFile(ArchiveMemberFile* member, int slot, const char* innerPath, int async) {
    // Zeroing first means every early failure leaves null buffers and pending 0, which
    // CloseInArchiveFile handles.
    std::memset(member, 0, sizeof *member);
    ArchiveState* archive = ArchiveSlotState(slot);
    // The slot lock is held for the whole open, including the wait for the archive's load to
    // finish.
    std::lock_guard hold(ArchiveSlotLock(slot));
    while (!FinishArchiveLoad(archive)) platform::SleepMilliseconds(0);
    if (archive->loadFailed) return -1;
    ArchiveFileHeader header;
    if (!FindArchiveFileHeader(innerPath, archive, &header)) return -1;
    member->slot = slot;
    member->archive = archive;
    member->header = header;
    member->async = async;
    if (IsStored(archive, header)) return 0;

    // At least one byte is allocated, so even an empty packed member gets a non-null decoded
    // buffer. ReadInArchiveFile uses that buffer to choose the decoded path.
    member->decoded = static_cast<unsigned char*>(QV_ALLOC(header.size ? header.size : 1));
    if (!member->decoded) return -1;
    const std::uint32_t dataPosition = archive->header.dataStart + header.dataOffset;
    if (archive->inMemory) {
        // An in-memory image is decoded in place, so no packed copy is made.
        if (DecodeMember(member, archive->image + dataPosition)) return 0;
        FreeBuffers(member);
        return -1;
    }
    member->packed = static_cast<unsigned char*>(QV_ALLOC(header.packedSize));
    if (!member->packed) {
        FreeBuffers(member);
        return -1;
    }
    member->dataPosition = dataPosition;
    if (async) {
        // The short-read count is taken before the read is posted, so ReadInArchiveWait can tell
        // whether any read fell short since. Unkeying and decoding wait until then, with pending
        // 1.
        member->shortReadsBefore = PlainFileShortReads(archive->file);
        SeekPlainFile(archive->file, static_cast<int>(dataPosition), 0);
        ReadPlainFile(member->packed, header.packedSize, 1, archive->file);  // returns at once
        member->pending = 1;
        return 0;
    }
    const bool read = ReadArchiveKeyed(dataPosition, member->packed, header.packedSize,
                                       archive->file, archive->key) >= 0;
    if (!read) LogShortRead();
    const bool ok = read && DecodeMember(member, member->packed);
    // Only the decoded bytes are kept; the packed copy goes as soon as the decode is done.
    FreeTracked(member->packed);
    member->packed = nullptr;
    if (!ok) {
        FreeBuffers(member);
        return -1;
    }
    return 0;
}

int ReadInArchiveWait(ArchiveMemberFile* member) {
    if (!member->async || !member->pending) return 1;
    ArchiveState* archive = member->archive;
    std::lock_guard hold(ArchiveSlotLock(member->slot));
    // Returns 0 while the file is still busy; the caller retries.
    if (!WaitPlainFileIdle(archive->file)) return 0;
    // A short read since the post (ours, or one posted after it by another member of this
    // archive) means the file no longer holds what its directory says.
    const bool complete = PlainFileShortReads(archive->file) == member->shortReadsBefore;
    if (!complete) {
        LogShortRead();
        member->failed = 1;
    }
    // With pending 1, the packed bytes are unkeyed, decoded if no read fell short, and freed. With
    // pending 2, the caller's buffer is unkeyed in place. Both use the file offset saved when the
    // read was posted.
    if (member->pending == 1) {
        ApplyArchiveKey(member->header.packedSize, member->packed, member->dataPosition,
                        archive->key);
        if (complete && !DecodeMember(member, member->packed)) member->failed = 1;
        FreeTracked(member->packed);
        member->packed = nullptr;
    } else {
        ApplyArchiveKey(member->pendingLength, member->pendingDestination, member->dataPosition,
                        archive->key);
    }
    // Pending is cleared even on failure, so waiting ends; failed makes every later read return 0.
    member->pending = 0;
    return 1;
}

std::uint32_t ReadInArchiveFile(ArchiveMemberFile* member, void* buffer, std::uint32_t bytes) {
    WaitPending(member);
    if (member->failed || member->endFlag) return 0;
    const std::uint32_t size = member->header.size;
    // endFlag is set only by a read at or past the end, not by the read that takes the last bytes.
    if (member->position >= size) {
        member->endFlag = 1;
        return 0;
    }
    // The count is clipped to what remains: with size 100, position 90 and 32 asked, n is 10.
    const std::uint32_t n = bytes < size - member->position ? bytes : size - member->position;
    ArchiveState* archive = member->archive;
    if (member->decoded) {
        std::memcpy(buffer, member->decoded + member->position, n);
    } else if (archive->inMemory) {
        std::memcpy(buffer,
                    archive->image + archive->header.dataStart + member->header.dataOffset +
                        member->position,
                    n);
    } else {
        std::lock_guard hold(ArchiveSlotLock(member->slot));
        const std::uint32_t dataPosition =
            archive->header.dataStart + member->header.dataOffset + member->position;
        if (member->async) {
            member->shortReadsBefore = PlainFileShortReads(archive->file);
            // The seek is skipped when the file already stands at the wanted offset.
            if (static_cast<std::uint32_t>(TellPlainFile(archive->file)) != dataPosition) {
                SeekPlainFile(archive->file, static_cast<int>(dataPosition), 0);
            }
            ReadPlainFile(buffer, n, 1, archive->file);  // returns at once
            // The position advances now, though the bytes are still arriving. The caller's buffer
            // must stay valid until the wait unkeys it.
            member->pending = 2;
            member->dataPosition = dataPosition;
            member->pendingDestination = static_cast<unsigned char*>(buffer);
            member->pendingLength = n;
        } else if (ReadArchiveKeyed(dataPosition, buffer, n, archive->file, archive->key) < 0) {
            LogShortRead();
            return 0;  // the archive file changed under us: nothing read
        }
    }
    member->position += n;
    member->endFlag = 0;
    return n;
}

int SeekInArchiveFile(ArchiveMemberFile* member, int offset, int origin) {
    WaitPending(member);
    std::int64_t target = offset;
    // Origins 0, 1 and 2 count from the start, the current position and the end. The target is
    // clamped to 0..size: with size 100, offset -10 from the end gives 90, and then 50 from the
    // current position gives 140, clamped to 100.
    if (origin == 1) target += member->position;
    if (origin == 2) target += member->header.size;
    if (target < 0) target = 0;
    if (target > member->header.size) target = member->header.size;
    member->position = static_cast<std::uint32_t>(target);
    member->endFlag = 0;
    return 0;
}

int TellInArchiveFile(ArchiveMemberFile* member) {
    WaitPending(member);
    return static_cast<int>(member->position);
}

int IsInArchiveFileEnd(ArchiveMemberFile* member) {
    WaitPending(member);
    // Gives -1 only after a read attempt found the position at the end; seeking clears the flag.
    return member->endFlag ? -1 : 0;
}

int CloseInArchiveFile(ArchiveMemberFile* member) {
    // Any posted read finishes before the buffers are freed and the member is zeroed.
    WaitPending(member);
    FreeBuffers(member);
    std::memset(member, 0, sizeof *member);
    return 0;
}
