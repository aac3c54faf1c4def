// The archive writer: lays out data, names, file headers and directory records, then keys the
// whole file with the reader's own key builder.
#include "system/files/archive_writer.h"

#include <algorithm>
#include <cstring>

#include "system/files/archive.h"
#include "system/files/archive_lz_encoder.h"

namespace {

// A little-endian byte buffer: every multi-byte value is written least significant byte first.
struct Bytes {
    std::vector<unsigned char> data;
    void U16(std::uint32_t v) {
        for (int i = 0; i < 2; ++i) data.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    // Writes the low 32 bits first, then the high 32 bits.
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void PadTo4() {
        while (data.size() % 4) data.push_back(0);
    }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(data.size()); }
};

// Shift-JIS lead-byte ranges.
bool IsLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Upper-cases ASCII letters only. The byte after a lead byte is skipped, so a trail byte in a–z
// stays untouched: "a.png" becomes "A.PNG".
std::string UpperName(const std::string& name) {
    std::string upper = name;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const auto b = static_cast<unsigned char>(upper[i]);
        if (IsLead(b) && i + 1 < upper.size()) {
            ++i;
            continue;
        }
        if (b >= 'a' && b <= 'z') upper[i] = static_cast<char>(b - 32);
    }
    return upper;
}

// Appends a name record; returns its offset.
std::uint32_t PutName(Bytes& names, const std::string& name) {
    // The offset is relative to the start of the name table, which opens the directory block.
    const std::uint32_t offset = names.Size();
    const std::string upper = UpperName(name);
    // units = (length + 4) / 4 always leaves at least one zero byte after the upper name. "A.PNG"
    // (5 bytes) gives 2 units, that is 8 bytes; the empty root name gives 1 unit of zeros.
    const std::uint32_t units = static_cast<std::uint32_t>((upper.size() + 4) / 4);
    std::uint16_t check = 0;
    // The check is the byte sum of the upper name, wrapping at 65536.
    for (unsigned char b : upper) check = static_cast<std::uint16_t>(check + b);
    names.U16(units);
    names.U16(check);
    names.data.insert(names.data.end(), upper.begin(), upper.end());
    names.data.resize(offset + 4 + 4 * units, 0);
    names.data.insert(names.data.end(), name.begin(), name.end());
    names.data.push_back(0);
    names.PadTo4();
    return offset;
}

// ownHeader and firstHeader are offsets inside the file-header table; parent is an offset inside
// the directory table.
struct PlannedDirectory {
    const ArchiveWriterEntry* entry;
    std::uint32_t ownHeader;  // offset of its file header
    std::uint32_t parent;     // offset of the parent record, kArchiveNoParent for the root
    std::vector<const ArchiveWriterEntry*> children;  // sorted
    std::uint32_t firstHeader = 0;
};

std::vector<const ArchiveWriterEntry*> SortedChildren(const ArchiveWriterEntry& entry) {
    std::vector<const ArchiveWriterEntry*> children;
    for (const ArchiveWriterEntry& child : entry.children) children.push_back(&child);
    std::sort(children.begin(), children.end(), [](const auto* a, const auto* b) {
        const std::string ua = UpperName(a->name);
        const std::string ub = UpperName(b->name);
        // Names that differ only in case sort by their bytes as written, so the order does not
        // depend on the input order.
        return ua != ub ? ua < ub : a->name < b->name;
    });
    return children;
}

}  // namespace

std::vector<unsigned char> WriteArchive(const ArchiveWriterEntry& root,
                                        const ArchiveWriterOptions& options) {
    const int version = std::clamp(options.version, 0, 3);
    const std::uint32_t headerSize = ArchiveFileHeaderSize(static_cast<std::uint16_t>(version));

    // Directories breadth first; record i sits at offset 16 * i of the directory table.
    std::vector<PlannedDirectory> directories;
    directories.push_back({&root, 0, kArchiveNoParent, SortedChildren(root)});
    std::uint32_t nextHeader = headerSize;  // the root's own header comes first
    // The queue grows while it is walked, so each directory's child headers follow all headers of
    // earlier directories. With header size H, the root's n children take H through H + (n-1)H.
    for (std::size_t i = 0; i < directories.size(); ++i) {
        directories[i].firstHeader = nextHeader;
        nextHeader += headerSize * static_cast<std::uint32_t>(directories[i].children.size());
        // This directory's own record offset, stored as `parent` in the records of its
        // subdirectories.
        const std::uint32_t self = static_cast<std::uint32_t>(i) * kArchiveDirectoryRecordSize;
        for (std::size_t c = 0; c < directories[i].children.size(); ++c) {
            const ArchiveWriterEntry* child = directories[i].children[c];
            if (!child->directory) continue;
            const std::uint32_t own =
                directories[i].firstHeader + static_cast<std::uint32_t>(c) * headerSize;
            directories.push_back({child, own, self, SortedChildren(*child)});
        }
    }

    Bytes file;
    file.data.resize(kArchiveHeaderSize, 0);
    Bytes names;
    Bytes headers;
    PutName(names, "");  // the root's header: empty name, the root record
    headers.U32(0);
    headers.U32(kArchiveAttributeDirectory);
    headers.U64(root.creationTime);
    headers.U64(root.accessTime);
    headers.U64(root.writeTime);
    headers.U32(0);
    headers.U32(0);
    if (version >= 2) headers.U32(kArchiveStored);

    // Starts at 1 because record 0 is the root. Directories are met here in the order they were
    // queued, so this running index matches their positions in `directories`.
    std::size_t nextDirectory = 1;
    for (const PlannedDirectory& directory : directories) {
        for (const ArchiveWriterEntry* child : directory.children) {
            const std::uint32_t nameOffset = PutName(names, child->name);
            std::uint32_t dataOffset = 0;
            std::uint32_t size = 0;
            std::uint32_t packedSize = kArchiveStored;
            if (child->directory) {
                dataOffset =
                    static_cast<std::uint32_t>(nextDirectory++) * kArchiveDirectoryRecordSize;
            } else {
                // Data offsets count from the end of the 24-byte archive header.
                dataOffset = file.Size() - kArchiveHeaderSize;
                size = static_cast<std::uint32_t>(child->data.size());
                std::vector<unsigned char> packed;
                if (version >= 2 && options.pack && !child->data.empty()) {
                    packed = EncodeArchiveLz(child->data.data(), child->data.size());
                }
                // The packed form is kept only when strictly smaller; otherwise the data is stored
                // raw and packedSize stays kArchiveStored. Empty members are always stored.
                if (!packed.empty() && packed.size() < child->data.size()) {
                    packedSize = static_cast<std::uint32_t>(packed.size());
                    file.data.insert(file.data.end(), packed.begin(), packed.end());
                } else {
                    file.data.insert(file.data.end(), child->data.begin(), child->data.end());
                }
            }
            headers.U32(nameOffset);
            headers.U32(child->directory ? kArchiveAttributeDirectory : 0);
            headers.U64(child->creationTime);
            headers.U64(child->accessTime);
            headers.U64(child->writeTime);
            headers.U32(dataOffset);
            headers.U32(size);
            if (version >= 2) headers.U32(packedSize);
        }
    }

    Bytes records;
    for (const PlannedDirectory& directory : directories) {
        records.U32(directory.ownHeader);
        records.U32(directory.parent);
        records.U32(static_cast<std::uint32_t>(directory.children.size()));
        records.U32(directory.firstHeader);
    }

    file.PadTo4();
    // The block position is taken after padding, so the name table starts on a 4-byte boundary.
    const std::uint32_t blockPosition = file.Size();
    // Table offsets are relative to the start of the block, where the names begin at 0.
    const std::uint32_t fileTableOffset = names.Size();
    const std::uint32_t directoryTableOffset = fileTableOffset + headers.Size();
    file.data.insert(file.data.end(), names.data.begin(), names.data.end());
    file.data.insert(file.data.end(), headers.data.begin(), headers.data.end());
    file.data.insert(file.data.end(), records.data.begin(), records.data.end());

    Bytes head;
    head.data = {'Q', 'V'};
    head.U16(static_cast<std::uint32_t>(version));
    // Magic, version, block size, header size, block position and two table offsets: 2 + 2 + 5 × 4
    // = 24 bytes, copied over the zeros reserved at the start.
    head.U32(file.Size() - blockPosition);
    head.U32(kArchiveHeaderSize);
    head.U32(blockPosition);
    head.U32(fileTableOffset);
    head.U32(directoryTableOffset);
    std::memcpy(file.data.data(), head.data.data(), kArchiveHeaderSize);

    unsigned char key[kArchiveKeySize];
    if (options.fallbackKey) {
        BuildArchiveFallbackKey(key);
    } else {
        BuildArchiveKey(options.keyString, key);
    }
    // Keys the whole file from offset 0, header included.
    ApplyArchiveKey(file.data.size(), file.data.data(), 0, key);
    return file.data;
}
