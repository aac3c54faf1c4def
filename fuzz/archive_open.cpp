// Fuzz target: an archive image opened from memory, every directory walked (to any depth, a
// directory record never twice), listed and every member unpacked; one input in eight (by length)
// also goes through a file, streamed, member by member, as the file layer reads it (that way costs
// a reader thread per run); one in eight of those read their members in the background.
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "system/files/archive.h"
#include "system/files/archive_bytes.h"
#include "system/files/archive_member.h"
#include "system/files/archive_table.h"
#include "system/files/lz_decode.h"

namespace {

using FileVisitor = std::function<void(const std::string& path, const ArchiveFileHeader& header)>;

// Lists the directory `path` through the find calls, as the file layer's find does.
void FindAll(ArchiveState* state, const std::string& path) {
    FindRecord record;
    const std::string pattern = path.empty() ? "*" : path + "\\*";
    ArchiveFind* find = StartArchiveFind(state, pattern.c_str(), &record);
    while (find && NextArchiveFindEntry(find, &record) == 0) AdvanceArchiveFind(find);
    FreeArchiveFind(find);
}

// Walks every directory record from the root, to any depth; a record met again is refused,
// so a tree that loops (which the open refuses) would still end here.
void Walk(ArchiveState* state, std::uint32_t record, const std::string& path,
          std::set<std::uint32_t>& entered, const FileVisitor& visit) {
    if (!entered.insert(record).second) __builtin_trap();  // the open let a loop through
    FindAll(state, path);
    const unsigned char* dir = state->directoryBlock + state->header.directoryTableOffset + record;
    const std::uint32_t count = ReadLe32(dir + 8);
    const std::uint32_t first = ReadLe32(dir + 12);
    const std::uint32_t headerSize = ArchiveFileHeaderSize(state->header.version);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ArchiveFileHeader entry = ReadArchiveFileHeaderAt(state, first + i * headerSize);
        const std::string name = ArchiveEntryName(state, entry);
        const std::string inner = path.empty() ? name : path + "\\" + name;
        if (entry.attributes & kArchiveAttributeDirectory) {
            Walk(state, entry.dataOffset, inner, entered, visit);
        } else {
            visit(inner, entry);
        }
    }
}

void WalkAll(ArchiveState* state, const FileVisitor& visit) {
    std::set<std::uint32_t> entered;
    Walk(state, 0, "", entered, visit);
}

void UnpackInMemory(ArchiveState* state, const std::string& path, const ArchiveFileHeader& entry) {
    ArchiveFileHeader header;
    std::uint32_t offset = 0;
    FindArchiveFileHeader(path.c_str(), state, &header);
    FindArchiveFileImage(state, path.c_str(), &offset, nullptr);
    // The entry walked to, which a path may not reach (a name ending in a lead byte).
    offset = state->header.dataStart + entry.dataOffset;
    if (entry.packedSize == kArchiveStored || state->header.version < 2) return;
    std::vector<unsigned char> out(entry.size + 1);
    DecodeArchiveLz(GetArchiveImage(state) + offset, entry.packedSize, out.data(), entry.size);
}

void ReadMember(int slot, const std::string& path, int async) {
    ArchiveMemberFile member;
    if (OpenInArchiveFile(&member, slot, path.c_str(), async) != 0) return;
    unsigned char buffer[4096];
    while (ReadInArchiveFile(&member, buffer, sizeof buffer) != 0) {
    }
    SeekInArchiveFile(&member, -7, 2);
    ReadInArchiveFile(&member, buffer, 100);
    CloseInArchiveFile(&member);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader keys and unkeys the caller's copy in place.
    std::vector<unsigned char> image(data, data + size);
    ArchiveState state;
    InitArchive(&state);
    if (OpenArchiveFromMemory(&state, image.data(), static_cast<std::uint32_t>(image.size()),
                              "pelvo") != 0) {
        return 0;  // the streamed open checks the same way
    }
    WalkAll(&state, [&](const std::string& path, const ArchiveFileHeader& entry) {
        UnpackInMemory(&state, path, entry);
    });
    ChangeArchiveDirectory(&state, "a\\..\\b", 1, nullptr);
    ReleaseArchive(&state);
    if (size % 8 != 0) return 0;

    static const std::string file = [] {
        std::string host;
        platform::CloseFile(platform::CreateTempFile(&host));
        return host;
    }();
    platform::RemoveFile(file);
    platform::AppendToFile(file, data, size);
    ApplyArchiveKeyString("pelvo");
    const int slot = OpenArchiveSlot(-1, file.c_str(), 0, 0);
    if (slot >= 0) {
        WalkAll(ArchiveSlotState(slot), [&](const std::string& path, const ArchiveFileHeader&) {
            ReadMember(slot, path, size % 64 == 8);
        });
        DropArchiveReference(slot);
    }
    CloseUnusedArchives();
    return 0;
}
