// lhdpack: makes, lists and unpacks the library's keyed archives ("lhd" files).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "system/files/archive.h"
#include "system/files/archive_member.h"
#include "system/files/archive_table.h"
#include "system/files/archive_writer.h"
#include "system/base_util.h"

namespace {

const char kHelp[] =
    "usage:\n"
    "  lhdpack pack    [options] ARCHIVE FOLDER   pack FOLDER's contents into ARCHIVE\n"
    "  lhdpack list    [--key S | --fallback-key] ARCHIVE\n"
    "  lhdpack extract [--key S | --fallback-key] ARCHIVE FOLDER\n"
    "\n"
    "options of pack:\n"
    "  --key S          key the file with the key made from S (at most 12 characters are\n"
    "                   used; a shorter S repeats); without --key the no-key-string key\n"
    "  --fallback-key   key with the reader's fallback key (tried when the key fails)\n"
    "  --version N      format version 0 to 3 (default 3); 0 and 1 store every member\n"
    "                   as it is with 40-byte file headers, 2 and 3 use 44-byte headers\n"
    "  --store          store every member as it is (no LZ packing)\n"
    "  --time T         give every entry the file time T (100 ns steps since 1601) for\n"
    "                   creation, access and last write; default: the files' own times\n"
    "\n"
    "What the writer chooses where the format leaves it open (the reader accepts all):\n"
    "  - root entry: the file-header table begins with a header for the root itself:\n"
    "    empty name, directory attribute, data offset 0 (the root record), size 0; it is\n"
    "    not listed in any directory. The root record's own-header offset is 0.\n"
    "  - directories: size 0, and from version 2 packed size 0xFFFFFFFF (stored).\n"
    "  - a member is LZ-packed only when that makes it smaller; empty members are stored.\n"
    "  - padding: member data lies back to back from position 24 without padding; the\n"
    "    directory block follows at the next 4-byte boundary (zero fill). In the block the\n"
    "    name table, file-header table and directory table follow one another; each name\n"
    "    record is zero-padded to a 4-byte boundary after its 0-terminated written name.\n"
    "  - order: entries of a directory sorted by upper-cased name (then written name);\n"
    "    directories laid out breadth first, so the same input gives the same bytes.\n"
    "  - names: host names (UTF-8) are stored as Shift-JIS.\n"
    "\n"
    "extract refuses entry names that are not one plain path element (empty, \".\",\n"
    "\"..\", or holding '\\', '/' or ':').\n";

int Usage() {
    std::fputs(kHelp, stderr);
    return 2;
}

std::string Sjis(const char* utf8) {
    return platform::Utf8ToCp932(utf8);
}

bool ReadHostFile(const std::string& sjisPath, std::vector<unsigned char>* data) {
    platform::FileHandle file = platform::OpenFileForRead(sjisPath, platform::FileShare::kRead);
    if (file == platform::kNoFile) return false;
    const std::int64_t size = platform::FileSize(file);
    data->resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const bool ok = size >= 0 && platform::ReadFile(file, data->data(), data->size()) == size;
    platform::CloseFile(file);
    return ok;
}

bool Gather(const std::string& folder, ArchiveWriterEntry* into, bool fixedTime,
            std::uint64_t time) {
    platform::FindEntry entry;
    platform::FindState* find = platform::FindFirstFile(folder + "\\*", &entry);
    if (!find) return true;
    bool ok = true;
    do {
        if (entry.name == "." || entry.name == "..") continue;
        ArchiveWriterEntry child;
        child.name = entry.name;
        child.directory = entry.directory;
        child.creationTime = fixedTime ? time : entry.creationTime;
        child.accessTime = fixedTime ? time : entry.writeTime;
        child.writeTime = fixedTime ? time : entry.writeTime;
        const std::string path = folder + "\\" + entry.name;
        if (entry.directory) {
            ok = Gather(path, &child, fixedTime, time) && ok;
        } else if (!ReadHostFile(path, &child.data)) {
            std::fprintf(stderr, "cannot read %s\n", platform::Cp932ToUtf8(path).c_str());
            ok = false;
        }
        into->children.push_back(std::move(child));
    } while (platform::FindNextFile(find, &entry));
    platform::FindClose(find);
    return ok;
}

int Pack(const std::string& archive, const std::string& folder, const ArchiveWriterOptions& options,
         bool fixedTime, std::uint64_t time) {
    ArchiveWriterEntry root;
    root.directory = true;
    root.creationTime = root.accessTime = root.writeTime = fixedTime ? time : 0;
    if (!Gather(folder, &root, fixedTime, time)) return 1;
    const std::vector<unsigned char> bytes = WriteArchive(root, options);
    if (!platform::CreateEmptyFile(archive) ||
        !platform::AppendToFile(archive, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", platform::Cp932ToUtf8(archive).c_str());
        return 1;
    }
    return 0;
}

// True when an entry name is one plain path element: not empty, not "." or "..", and
// without separators or a drive colon (double-byte characters stepped over, as a trail byte
// can be 0x5C). Anything else could write outside the folder being extracted to.
bool IsPlainElement(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (IsSjisLead(byte) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (byte == '\\' || byte == '/' || byte == ':') return false;
    }
    return true;
}

// Walks the archive's directory `inner` ("" for the root), listing or extracting.
bool Walk(int slot, const std::string& inner, const std::string* outFolder) {
    ArchiveState* state = ArchiveSlotState(slot);
    FindRecord record;
    const std::string pattern = inner.empty() ? "*" : inner + "\\*";
    if (pattern.size() >= kFindNameSize) {
        // Also what ends a directory that lists itself as its own child.
        std::fprintf(stderr, "path too long: %s\n", platform::Cp932ToUtf8(inner).c_str());
        return false;
    }
    ArchiveFind* find = StartArchiveFind(state, pattern.c_str(), &record);
    if (!find) return true;
    std::vector<FindRecord> entries;
    do {
        if (std::strcmp(record.name, ".") != 0 && std::strcmp(record.name, "..") != 0)
            entries.push_back(record);
    } while (NextArchiveFindEntry(find, &record) == 0 && (AdvanceArchiveFind(find), true));
    FreeArchiveFind(find);

    bool ok = true;
    for (const FindRecord& entry : entries) {
        const std::string path = inner.empty() ? entry.name : inner + "\\" + entry.name;
        if (!outFolder) {
            ArchiveFileHeader header{};
            FindArchiveFileHeader(path.c_str(), state, &header);
            if (entry.directory) {
                std::printf("%-10s %10s  %s\\\n", "dir", "", platform::Cp932ToUtf8(path).c_str());
            } else if (header.packedSize == kArchiveStored) {
                std::printf("%10u %10s  %s\n", entry.sizeLow, "stored",
                            platform::Cp932ToUtf8(path).c_str());
            } else {
                std::printf("%10u %10u  %s\n", entry.sizeLow, header.packedSize,
                            platform::Cp932ToUtf8(path).c_str());
            }
        }
        if (outFolder && !IsPlainElement(entry.name)) {
            std::fprintf(stderr, "unsafe name, not extracted: %s\n",
                         platform::Cp932ToUtf8(path).c_str());
            ok = false;
            continue;
        }
        const std::string target = outFolder ? *outFolder + "\\" + entry.name : "";
        if (entry.directory) {
            if (outFolder && !platform::CreateDirectoryPath(target)) return false;
            const std::string sub = target;
            ok = Walk(slot, path, outFolder ? &sub : nullptr) && ok;
            continue;
        }
        if (!outFolder) continue;
        ArchiveMemberFile member;
        if (OpenInArchiveFile(&member, slot, path.c_str(), 0) != 0) {
            std::fprintf(stderr, "cannot unpack %s\n", platform::Cp932ToUtf8(path).c_str());
            ok = false;
            continue;
        }
        std::vector<unsigned char> data(member.header.size);
        const std::uint32_t got = ReadInArchiveFile(&member, data.data(), member.header.size);
        CloseInArchiveFile(&member);
        if (got != data.size() || !platform::CreateEmptyFile(target) ||
            !platform::AppendToFile(target, data.data(), data.size())) {
            std::fprintf(stderr, "cannot extract %s\n", platform::Cp932ToUtf8(path).c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    ArchiveWriterOptions options;
    std::string key;
    bool hasKey = false;
    bool fixedTime = false;
    std::uint64_t time = 0;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--key" && i + 1 < argc) {
            key = Sjis(argv[++i]);
            hasKey = true;
        } else if (arg == "--fallback-key") {
            options.fallbackKey = true;
        } else if (arg == "--version" && i + 1 < argc) {
            options.version = std::atoi(argv[++i]);
            if (options.version < 0 || options.version > 3) return Usage();
        } else if (arg == "--store") {
            options.pack = false;
        } else if (arg == "--time" && i + 1 < argc) {
            fixedTime = true;
            time = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            rest.push_back(Sjis(arg.c_str()));
        }
    }
    options.keyString = hasKey ? key.c_str() : nullptr;
    if (command == "pack" && rest.size() == 2) {
        return Pack(rest[0], rest[1], options, fixedTime, time);
    }
    if ((command == "list" && rest.size() == 1) || (command == "extract" && rest.size() == 2)) {
        // A wrong key fails over to the fallback key by itself.
        ApplyArchiveKeyString(hasKey ? key.c_str() : nullptr);
        const int slot = OpenArchiveSlot(-1, rest[0].c_str(), 0, 0);
        if (slot < 0) {
            std::fprintf(stderr, "cannot open %s as an archive\n",
                         platform::Cp932ToUtf8(rest[0]).c_str());
            return 1;
        }
        bool ok = true;
        if (command == "list") {
            ok = Walk(slot, "", nullptr);
        } else {
            ok = platform::CreateDirectoryPath(rest[1]) && Walk(slot, "", &rest[1]);
        }
        DropArchiveReference(slot);
        CloseUnusedArchives();
        return ok ? 0 : 1;
    }
    return Usage();
}
