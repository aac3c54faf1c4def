// Fuzz target: an archive image opened from memory, every directory listed and every member
// unpacked; one input in eight (by length) also goes through a file, streamed, member by
// member, as the file layer reads it (that way costs a reader thread per run); one in eight of
// those read their members in the background.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "system/files/archive.h"
#include "system/files/archive_member.h"
#include "system/files/archive_table.h"
#include "system/files/lz_decode.h"

namespace {

using FileVisitor = std::function<void(const std::string& path)>;

void Walk(ArchiveState* state, const std::string& inner, int depth, const FileVisitor& visit) {
    if (depth > 8) return;
    FindRecord record;
    const std::string pattern = inner.empty() ? "*" : inner + "\\*";
    ArchiveFind* find = StartArchiveFind(state, pattern.c_str(), &record);
    if (!find) return;
    std::vector<FindRecord> entries;
    do {
        if (std::strcmp(record.name, ".") != 0 && std::strcmp(record.name, "..") != 0)
            entries.push_back(record);
    } while (entries.size() < 64 && NextArchiveFindEntry(find, &record) == 0 &&
             (AdvanceArchiveFind(find), true));
    FreeArchiveFind(find);
    for (const FindRecord& entry : entries) {
        const std::string path = inner.empty() ? entry.name : inner + "\\" + entry.name;
        if (entry.directory) {
            Walk(state, path, depth + 1, visit);
        } else {
            visit(path);
        }
    }
}

void UnpackInMemory(ArchiveState* state, const std::string& path) {
    ArchiveFileHeader header;
    std::uint32_t offset = 0;
    if (!FindArchiveFileHeader(path.c_str(), state, &header) ||
        FindArchiveFileImage(state, path.c_str(), &offset, nullptr) != 0)
        return;
    if (header.packedSize == kArchiveStored || state->header.version < 2) return;
    std::vector<unsigned char> out(header.size + 1);
    DecodeArchiveLz(GetArchiveImage(state) + offset, header.packedSize, out.data(), header.size);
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
    Walk(&state, "", 0, [&](const std::string& path) { UnpackInMemory(&state, path); });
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
        Walk(ArchiveSlotState(slot), "", 0,
             [&](const std::string& path) { ReadMember(slot, path, size % 64 == 8); });
        DropArchiveReference(slot);
    }
    CloseUnusedArchives();
    return 0;
}
