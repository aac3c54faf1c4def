// Fuzz target: an archive image opened from memory and through the file layer (streamed,
// member by member), every directory listed and every member read.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "system/archive.h"
#include "system/archive_member.h"
#include "system/archive_table.h"

namespace {

void ReadEverything(int slot, ArchiveState* state, const std::string& inner, int depth) {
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
            ReadEverything(slot, state, path, depth + 1);
            continue;
        }
        ArchiveMemberFile member;
        if (OpenInArchiveFile(&member, slot, path.c_str(), 0) != 0) continue;
        unsigned char buffer[4096];
        while (ReadInArchiveFile(&member, buffer, sizeof buffer) != 0) {
        }
        SeekInArchiveFile(&member, -7, 2);
        ReadInArchiveFile(&member, buffer, 100);
        CloseInArchiveFile(&member);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // In memory: the reader keys and unkeys the caller's copy.
    std::vector<unsigned char> image(data, data + size);
    ArchiveState state;
    InitArchive(&state);
    if (OpenArchiveFromMemory(&state, image.data(), static_cast<std::uint32_t>(image.size()),
                              "pelvo") != 0) {
        return 0;  // the streamed open checks the same way; only archives that pass go on
    }
    std::uint32_t offset = 0, length = 0;
    FindArchiveFileImage(&state, "a\\b.txt", &offset, &length);
    ChangeArchiveDirectory(&state, "a\\..\\b", 1, nullptr);
    ReleaseArchive(&state);

    // Streamed from a file, through the members (a reader thread each time, so only here).
    static const std::string path = [] {
        std::string host;
        platform::FileHandle file = platform::CreateTempFile(&host);
        platform::CloseFile(file);
        return host;
    }();
    platform::RemoveFile(path);
    platform::AppendToFile(path, data, size);
    ApplyArchiveKeyString("pelvo");
    const int slot = OpenArchiveSlot(-1, path.c_str(), 0, 0);
    if (slot >= 0) {
        ReadEverything(slot, ArchiveSlotState(slot), "", 0);
        DropArchiveReference(slot);
    }
    CloseUnusedArchives();
    return 0;
}
