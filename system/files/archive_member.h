// Members of an archive opened as files: a packed member is decoded whole at open, a stored
// one is read piecewise from the memory image or the keyed backing file.
#pragma once

#include <cstdint>

#include "system/files/archive.h"

struct ArchiveMemberFile {
    int slot;  // the archive's slot in the archive table
    ArchiveState* archive;
    ArchiveFileHeader header;
    unsigned char* decoded;  // the whole unpacked member (packed members)
    unsigned char* packed;   // the packed bytes while they are read in the background
    std::uint32_t position;  // 0..size
    int endFlag;
    int async;
    int pending;  // 0 nothing, 1 packed bytes being read, 2 stored bytes being read
    int failed;   // the member's data turned out bad: reads give nothing
    std::uint32_t shortReadsBefore;  // the backing file's short-read count at the last post
    std::uint32_t dataPosition;
    unsigned char* pendingDestination;
    std::uint32_t pendingLength;
};

int OpenInArchiveFile(ArchiveMemberFile* member, int slot, const char* innerPath, int async);
std::uint32_t ReadInArchiveFile(ArchiveMemberFile* member, void* buffer, std::uint32_t bytes);
int SeekInArchiveFile(ArchiveMemberFile* member, int offset, int origin);
int TellInArchiveFile(ArchiveMemberFile* member);
int IsInArchiveFileEnd(ArchiveMemberFile* member);
int ReadInArchiveWait(ArchiveMemberFile* member);
int CloseInArchiveFile(ArchiveMemberFile* member);
