// lhdpack: makes, lists and unpacks the library's keyed archives ("lhd" files).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/help_flag.h"
#include "system/base_util.h"
#include "system/files/archive.h"
#include "system/files/archive_bytes.h"
#include "system/files/archive_member.h"
#include "system/files/archive_table.h"
#include "system/files/archive_writer.h"

namespace {

// Printed by AnswerHelp, by the "help" command and by every RefuseArguments call below, so any
// command line that fits none of the three forms ends with this whole text.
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
    "\"..\", holding '\\', '/' or ':', or ending in the first byte of a double-byte\n"
    "character), and list and extract refuse archives whose folders loop.\n";

// Every path and key from the command line goes through this before use, so archive paths, folder
// names and the key string are all Shift-JIS inside the program; Host converts back only for
// messages.
std::string Sjis(const char* utf8) {
    return platform::Utf8ToCp932(utf8);
}

// Reads a whole host file into data. It returns false when the file cannot be opened, when its
// size comes back negative, or when fewer bytes than the size are read. A zero-byte file gives
// true with empty data.
bool ReadHostFile(const std::string& sjisPath, std::vector<unsigned char>* data) {
    platform::FileHandle file = platform::OpenFileForRead(sjisPath, platform::FileShare::kRead);
    if (file == platform::kNoFile) return false;
    const std::int64_t size = platform::FileSize(file);
    // A negative size is turned into an empty vector before the unsigned cast; `ok` below still
    // reports that case as a failure.
    data->resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const bool ok = size >= 0 && platform::ReadFile(file, data->data(), data->size()) == size;
    platform::CloseFile(file);
    return ok;
}

// Adds one child to `into` for each entry of folder except "." and "..", recursing into subfolders
// and reading each file's contents into memory. A folder that cannot be listed counts as empty and
// as success. A file that fails to read is reported and still added, and the walk goes on, so
// every read error is printed before Pack gives up.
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
            // The recursive call stands before `&& ok` so an earlier failure does not
            // short-circuit it and the subfolder is still gathered and checked.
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

// Returns the exit status. It returns 1 when any file could not be read, in which case nothing is
// written, or when the write itself fails.
int Pack(const std::string& archive, const std::string& folder, const ArchiveWriterOptions& options,
         bool fixedTime, std::uint64_t time) {
    ArchiveWriterEntry root;
    root.directory = true;
    // The root has no host entry of its own, so without --time its three times are zero.
    root.creationTime = root.accessTime = root.writeTime = fixedTime ? time : 0;
    if (!Gather(folder, &root, fixedTime, time)) return 1;
    const std::vector<unsigned char> bytes = WriteArchive(root, options);
    // Beside the target and renamed over it, as the game's saves: a run stopped half-way
    // leaves the old archive whole, never a torn one.
    if (!platform::WriteFileAtomically(archive, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", platform::Cp932ToUtf8(archive).c_str());
        return 1;
    }
    return 0;
}

// Why an entry name cannot be extracted, or null when it is one plain path element: not empty,
// not "." or "..", without separators or a drive colon (double-byte characters stepped over,
// as a trail byte can be 0x5C), and not ending in the first byte of a double-byte character
// (which would swallow the separator after it, so nothing below a folder of that name could
// be found).
const char* NameProblem(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return "unsafe name";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (IsSjisLead(byte)) {
            // A lead byte in the last position has no trail byte to step over, so the name is
            // refused here rather than read past its end.
            if (i + 1 == name.size()) return "malformed name (it ends in a lead byte)";
            ++i;
            continue;
        }
        if (byte == '\\' || byte == '/' || byte == ':') return "unsafe name";
    }
    return nullptr;
}

// Holds the state of one list or extract run: the open archive slot, the name used in messages,
// the output folder whose presence selects extraction in Walk, and the set of records already
// entered, which bounds the walk.
struct WalkContext {
    int slot;
    std::string archive;              // as the user named it (UTF-8)
    const std::string* outFolder;     // null: list
    std::set<std::uint32_t> entered;  // directory records walked so far
};

std::string Host(const std::string& sjis) {
    return platform::Cp932ToUtf8(sjis);
}

// Always returns false so that callers can write `return Fail(...)` or `ok = Fail(...)`. The
// Shift-JIS path is printed as UTF-8.
bool Fail(const WalkContext& context, const char* what, const std::string& sjisPath) {
    std::fprintf(stderr, "%s: %s: %s\n", context.archive.c_str(), what, Host(sjisPath).c_str());
    return false;
}

// Opens the member by its full archive path through the context's slot, reads header.size bytes in
// one call, then creates target and appends the bytes. An open failure or a short read reports
// "cannot unpack". A failure after CreateEmptyFile leaves the created file in place, because
// nothing here removes it.
bool ExtractMember(WalkContext& context, const std::string& path, const std::string& target) {
    ArchiveMemberFile member;
    if (OpenInArchiveFile(&member, context.slot, path.c_str(), 0) != 0)
        return Fail(context, "cannot unpack", path);
    std::vector<unsigned char> data(member.header.size);
    const std::uint32_t got = ReadInArchiveFile(&member, data.data(), member.header.size);
    CloseInArchiveFile(&member);
    if (got != data.size()) return Fail(context, "cannot unpack", path);
    if (!platform::CreateEmptyFile(target) ||
        !platform::AppendToFile(target, data.data(), data.size()))
        return Fail(context, "cannot write", target);
    return true;
}

// Walks the directory record `record` (path `inner`, "" for the root) entry by entry, listing
// or extracting into `folder`. A record met a second time is refused: the reader refuses such
// archives at the open, and a walk must end whatever the archive holds.
bool Walk(WalkContext& context, std::uint32_t record, const std::string& inner,
          const std::string& folder) {
    // insert reports false for a record already in the set. This refuses loops, and it also
    // refuses a record reached a second time through another parent, so each record is walked at
    // most once.
    if (!context.entered.insert(record).second)
        return Fail(context, "folder records loop, entered again", inner);
    const ArchiveState* state = ArchiveSlotState(context.slot);
    // As read here, a directory record holds its entry count at byte 8 and the table offset of its
    // first file header at byte 12, both little-endian. `record` is relative to the directory
    // table.
    const unsigned char* dir = state->directoryBlock + state->header.directoryTableOffset + record;
    const std::uint32_t count = ReadLe32(dir + 8);
    const std::uint32_t first = ReadLe32(dir + 12);
    // A directory's file headers lie back to back, so entry i is found at first + i * headerSize.
    // For example, with 44-byte headers the third entry (i = 2) is at first + 88.
    const std::uint32_t headerSize = ArchiveFileHeaderSize(state->header.version);
    bool ok = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const ArchiveFileHeader entry = ReadArchiveFileHeaderAt(state, first + i * headerSize);
        const std::string name = ArchiveEntryName(state, entry);
        const bool directory = (entry.attributes & kArchiveAttributeDirectory) != 0;
        const std::string path = inner.empty() ? name : inner + "\\" + name;
        // Listing writes nothing, so it prints and descends even into entries whose names
        // NameProblem would refuse. The folder argument is unused and passed as "".
        if (!context.outFolder) {
            if (directory) {
                std::printf("%-10s %10s  %s\\\n", "dir", "", Host(path).c_str());
            } else if (entry.packedSize == kArchiveStored) {
                std::printf("%10u %10s  %s\n", entry.size, "stored", Host(path).c_str());
            } else {
                std::printf("%10u %10u  %s\n", entry.size, entry.packedSize, Host(path).c_str());
            }
            if (directory) ok = Walk(context, entry.dataOffset, path, "") && ok;
            continue;
        }
        // A refused entry sets the result to failure, but its siblings are still handled. A
        // refused directory's contents are never walked.
        if (const char* problem = NameProblem(name)) {
            ok = Fail(context, (std::string(problem) + ", not extracted").c_str(), path);
            continue;
        }
        // The member is opened by its archive path `path` and written to `target`, which joins the
        // output folder with this one element.
        const std::string target = folder + "\\" + name;
        if (!directory) {
            ok = ExtractMember(context, path, target) && ok;
        } else if (!platform::CreateDirectoryPath(target)) {
            ok = Fail(context, "cannot make folder", target);
        } else {
            ok = Walk(context, entry.dataOffset, path, target) && ok;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kHelp)) return 0;
    if (argc < 2) return RefuseArguments(kHelp);
    const std::string command = argv[1];
    if (command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    ArchiveWriterOptions options;
    std::string key;
    bool hasKey = false;
    bool fixedTime = false;
    std::uint64_t time = 0;
    std::vector<std::string> rest;
    // Options are taken in any position and for any command. A value-taking switch given as the
    // last argument does not match its own test and falls through to the IsSwitch check.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--key" && i + 1 < argc) {
            key = Sjis(argv[++i]);
            hasKey = true;
        } else if (arg == "--fallback-key") {
            options.fallbackKey = true;
        } else if (arg == "--version" && i + 1 < argc) {
            // std::atoi gives 0 for text that is not a number, so such a value selects version 0
            // rather than being refused.
            options.version = std::atoi(argv[++i]);
            if (options.version < 0 || options.version > 3) return RefuseArguments(kHelp);
        } else if (arg == "--store") {
            options.pack = false;
        } else if (arg == "--time" && i + 1 < argc) {
            fixedTime = true;
            // std::strtoull gives 0 for text that is not a number, and the value is not
            // range-checked.
            time = std::strtoull(argv[++i], nullptr, 10);
        } else if (IsSwitch(arg.c_str())) {
            return RefuseArguments(kHelp);
        } else {
            rest.push_back(Sjis(arg.c_str()));
        }
    }
    // keyString points into `key`, which lives until main returns and so outlasts Pack's use of
    // options.
    options.keyString = hasKey ? key.c_str() : nullptr;
    // Any other operand count for pack falls through to the refusal at the end of main.
    if (command == "pack" && rest.size() == 2) {
        return Pack(rest[0], rest[1], options, fixedTime, time);
    }
    if ((command == "list" && rest.size() == 1) || (command == "extract" && rest.size() == 2)) {
        // A wrong key fails over to the fallback key by itself.
        ApplyArchiveKeyString(hasKey ? key.c_str() : nullptr);
        // A negative slot means the open failed. ArchiveOpenProblem may then give a reason, or
        // null when it has none.
        const int slot = OpenArchiveSlot(-1, rest[0].c_str(), 0, 0);
        if (slot < 0) {
            const char* problem = ArchiveOpenProblem();
            std::fprintf(stderr, "cannot open %s as an archive%s%s\n", Host(rest[0]).c_str(),
                         problem ? ": " : "", problem ? problem : "");
            return 1;
        }
        // outFolder starts null, which selects listing. Extraction sets it only after the output
        // folder exists.
        WalkContext context{slot, Host(rest[0]), nullptr, {}};
        bool ok = true;
        if (command == "list") {
            ok = Walk(context, 0, "", "");
        } else if (!platform::CreateDirectoryPath(rest[1])) {
            ok = Fail(context, "cannot make folder", rest[1]);
        } else {
            context.outFolder = &rest[1];
            ok = Walk(context, 0, "", rest[1]);
        }
        // The reference is dropped before CloseUnusedArchives, so the slot counts as unused when
        // that call runs.
        DropArchiveReference(slot);
        CloseUnusedArchives();
        return ok ? 0 : 1;
    }
    return RefuseArguments(kHelp);
}
