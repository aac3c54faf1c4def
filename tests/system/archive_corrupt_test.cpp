// Corrupted and truncated archives: every header field, truncation at many lengths and bit
// flips all over the file. Each either fails to open with a log line or opens and reads
// without touching memory outside its buffers (the sanitizers watch).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "system/files/archive.h"
#include "system/files/archive_table.h"
#include "tests/system/archive_fixture.h"

namespace archive_corrupt_test {
namespace {

using qvtest::File;
using qvtest::Folder;

// Four members: a short text, 2000 packable bytes, and under d, 300 bytes of noise and 900
// packable bytes. The archive is keyed with "pelvo".
std::vector<unsigned char> SmallArchive() {
    ArchiveWriterOptions options;
    options.keyString = "pelvo";
    return WriteArchive(Folder("", {File("a.txt", qvtest::Bytes("stored text")),
                                    File("p.bin", qvtest::Compressible(2000, 5)),
                                    Folder("d", {File("e.bin", qvtest::Noise(300, 1)),
                                                 File("f.bin", qvtest::Compressible(900, 2))})}),
                        options);
}

// The key is applied over the whole file from offset 0. The tests use the same call both to remove
// the key and to put it back.
void Rekey(std::vector<unsigned char>& archive) {
    unsigned char key[12];
    BuildArchiveKey("pelvo", key);
    ApplyArchiveKey(archive.size(), archive.data(), 0, key);
}

// Little-endian, matching how the header fields are read below.
void PutU32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Opens from memory; when it opens, reads every member through the image. Returns the open's
// result; the caller's bytes must come back unchanged either way.
int OpenFromMemoryAndRead(std::vector<unsigned char> image) {
    // The copy lets the check at the end prove that the open left the caller's bytes as they were.
    const std::vector<unsigned char> original = image;
    ArchiveState state;
    InitArchive(&state);
    const int result = OpenArchiveFromMemory(&state, image.data(),
                                             static_cast<std::uint32_t>(image.size()), "pelvo");
    // Each member that is found is read over its full stored length. The volatile sum keeps the
    // reads from being optimised away, so the sanitizers see every byte touched.
    if (result == 0) {
        for (const char* path : {"a.txt", "p.bin", "d\\e.bin", "d\\f.bin"}) {
            std::uint32_t offset = 0, size = 0;
            if (FindArchiveFileImage(&state, path, &offset, &size) == 0) {
                volatile unsigned char sum = 0;
                const unsigned char* data = GetArchiveImage(&state) + offset;
                ArchiveFileHeader header;
                FindArchiveFileHeader(path, &state, &header);
                // kArchiveStored in the packed size marks an unpacked member, whose stored length
                // is then its plain size.
                const std::uint32_t stored =
                    header.packedSize == kArchiveStored ? header.size : header.packedSize;
                for (std::uint32_t i = 0; i < stored; ++i) sum = sum + data[i];
            }
        }
        FindRecord record;
        // The search may return null on a damaged directory, and the loop and the free both accept
        // that.
        ArchiveFind* find = StartArchiveFind(&state, "d\\*", &record);
        while (find && NextArchiveFindEntry(find, &record) == 0) AdvanceArchiveFind(find);
        FreeArchiveFind(find);
        ReleaseArchive(&state);
    }
    EXPECT_EQ(image, original);
    return result;
}

// Writes the archive as Res.lhd and reads every member through OpenDataFile. Returns the
// number of members that opened.
int ReadThroughFiles(const std::vector<unsigned char>& archive) {
    // Closing unused archives first stops a copy left open by an earlier case from being reused
    // and lets Res.lhd be rewritten.
    CloseUnusedArchives();
    qvtest::WriteBytes("Res.lhd", archive);
    int opened = 0;
    for (const char* path : {"Res\\a.txt", "Res\\p.bin", "Res\\d\\e.bin", "Res\\d\\f.bin"}) {
        DataFileHandle file = OpenDataFile(path, 0, 1, 0);
        if (!file) continue;
        ++opened;
        qvtest::ReadAll(file);
        // After a full read, seeking back to offset 3 and reading again exercises a re-read of the
        // member.
        SeekDataFile(file, 3, 0);
        qvtest::ReadAll(file);
        CloseDataFile(file);
    }
    CloseUnusedArchives();
    return opened;
}

class CorruptArchives : public ::testing::Test {
protected:
    // With this key string and extension, the "Res\\…" paths in ReadThroughFiles are served from
    // Res.lhd.
    void SetUp() override {
        qvtest::StartTestLog();
        ChangeArchiveKeyString("pelvo");
        ChangeArchiveExtension("lhd");
    }
    qvtest::ScratchDir scratch_;
};

TEST_F(CorruptArchives, EveryHeaderFieldOutOfRangeFailsWithALogLine) {
    std::vector<unsigned char> good = SmallArchive();
    // The untouched archive must open and read both ways, so each failure below comes from the
    // edited field.
    ASSERT_EQ(OpenFromMemoryAndRead(good), 0);
    ASSERT_EQ(ReadThroughFiles(good), 4);
    Rekey(good);  // plain bytes from here on
    // The whole file's length is the base for the past-the-end values.
    const std::uint32_t size = static_cast<std::uint32_t>(good.size());
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int width;
    } cases[] = {
        {"magic", 0, 'X', 1},
        {"version 4", 2, 4, 2},
        {"version 0xFFFF", 2, 0xFFFF, 2},
        {"block size past the end", 4, size, 4},
        {"block size huge", 4, 0xFFFFFFF0, 4},
        {"data start past the end", 8, size + 1, 4},
        {"data start inside the header", 8, 3, 4},
        {"block position past the end", 12, size - 2, 4},
        {"block position huge", 12, 0xFFFFFFFF, 4},
        {"block position in the header", 12, 0, 4},
        {"file-header table offset huge", 16, 0x7FFFFFFF, 4},
        {"directory table offset huge", 20, 0xFFFFFFF8, 4},
        {"directory table at the block end", 20, 0, 4},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        // The block size at offset 4 places the directory table 8 bytes before the block's end.
        // The root record's fields reach at least 16 bytes in, so 8 bytes cannot hold it.
        if (std::strcmp(c.what, "directory table at the block end") == 0) {
            const std::uint32_t block = bad[4] | bad[5] << 8 | bad[6] << 16 | bad[7] << 24;
            PutU32(bad, 20, block - 8);
        } else if (c.width == 1) {
            bad[c.at] = static_cast<unsigned char>(c.value);
        } else if (c.width == 2) {
            bad[c.at] = static_cast<unsigned char>(c.value);
            bad[c.at + 1] = static_cast<unsigned char>(c.value >> 8);
        } else {
            PutU32(bad, c.at, c.value);
        }
        // The edit is made on plain bytes, then the key goes back so the reader sees an ordinary
        // keyed file.
        Rekey(bad);
        EXPECT_EQ(OpenFromMemoryAndRead(bad), -1) << c.what;
        EXPECT_EQ(ReadThroughFiles(bad), 0) << c.what;
    }
    EXPECT_TRUE(qvtest::LogHasLine("アーカイブファイルが壊れています : version"));
    EXPECT_TRUE(qvtest::LogHasLine("アーカイブファイルが壊れています : directory block range"));
}

TEST_F(CorruptArchives, DirectoryBlockFieldsOutOfRangeFail) {
    std::vector<unsigned char> good = SmallArchive();
    Rekey(good);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(good[at] | good[at + 1] << 8 | good[at + 2] << 16 |
                                          good[at + 3] << 24);
    };
    // The table offsets at 16 and 20 count from the block position at 12.
    const std::uint32_t block = u32(12);
    const std::uint32_t fileTable = block + u32(16);
    const std::uint32_t dirTable = block + u32(20);
    // The root's entries start after the root's own header (44 bytes): a.txt, d, p.bin.
    const std::uint32_t firstEntry = fileTable + 44;
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {"root entry count", dirTable + 8, 0x10000000},
        {"root first entry", dirTable + 12, 0xFFFFFF00},
        {"root parent", dirTable + 4, 0x7FFFFFF0},
        {"name offset", firstEntry + 0, 0xFFFFFFF0},
        {"member data offset", firstEntry + 32, 0x7FFFFFF0},
        {"member size", firstEntry + 36, 0x10000},
        {"packed size", firstEntry + 44 * 2 + 40, 0xFFFFFF00},
        {"packed size below a head", firstEntry + 44 * 2 + 40, 5},
        {"unpacked size beyond the block's reach", firstEntry + 44 * 2 + 36, 0x7FFFFFFF},
        {"directory record offset", firstEntry + 44 + 32, 0xFFFFFFF0},
        {"name length", block + 12, 0xFFFF},  // a.txt, after the root's 12-byte name
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        // Every field here is 4 bytes wide, so each case writes one little-endian word.
        PutU32(bad, c.at, c.value);
        Rekey(bad);
        EXPECT_EQ(OpenFromMemoryAndRead(bad), -1) << c.what;
        EXPECT_EQ(ReadThroughFiles(bad), 0) << c.what;
    }
}

TEST_F(CorruptArchives, PackedBlockThatDisagreesWithItsMemberDoesNotOpen) {
    std::vector<unsigned char> good = SmallArchive();
    Rekey(good);
    // p.bin (2000 bytes) is the first member packed, the third entry after the root's header.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(good[at] | good[at + 1] << 8 | good[at + 2] << 16 |
                                          good[at + 3] << 24);
    };
    // The block start, the file table and the root header (44 bytes) plus two entries reach
    // p.bin's entry.
    const std::size_t pEntry = u32(12) + u32(16) + 44 + 44 * 2;
    // The entry's data offset plus 24 gives the packed data's place in the file. Its packed size
    // then gives where those bytes end.
    const std::size_t data = 24 + u32(pEntry + 32);
    const std::size_t dataEnd = data + u32(pEntry + 40);
    struct Case {
        const char* what;
        void (*spoil)(std::vector<unsigned char>& bytes, std::size_t data, std::size_t end);
    } cases[] = {
        {"head's unpacked size", [](std::vector<unsigned char>& bytes, std::size_t data,
                                    std::size_t) { PutU32(bytes, data, 1999); }},
        {"head's packed size",
         [](std::vector<unsigned char>& bytes, std::size_t data, std::size_t end) {
             PutU32(bytes, data + 4, static_cast<std::uint32_t>(end - data - 1));
         }},
        // The head agrees, but literal codes alone give fewer bytes than the member's 2000.
        {"too few bytes out",
         [](std::vector<unsigned char>& bytes, std::size_t data, std::size_t end) {
             bytes[data + 8] = 0xFF;  // the escape
             std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(data + 9),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end), 'q');
         }},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        c.spoil(bad, data, dataEnd);
        Rekey(bad);
        // Only p.bin fails to open. The other three members still open, so the damage stays within
        // one member.
        EXPECT_EQ(ReadThroughFiles(bad), 3) << c.what;
    }
    // LogHasLine drops the text's trailing line feed before it matches.
    EXPECT_TRUE(qvtest::LogHasLine("アーカイブ内のファイルの展開に失敗しました\n"));
}

TEST_F(CorruptArchives, ArchiveFileCutShortAfterItsOpenReadsNothing) {
    qvtest::WriteBytes("Res.lhd", SmallArchive());
    DataFileHandle stored = OpenDataFile("Res\\a.txt", 0, 1, 0);
    ASSERT_NE(stored, 0u);
    char buffer[16] = {};
    EXPECT_EQ(ReadDataFile(buffer, 1, 6, stored), 6u);
    // The first 6 bytes of "stored text".
    EXPECT_STREQ(buffer, "stored");
    // The archive stays open streamed: its members now lie past the end of the file.
    std::filesystem::resize_file("Res.lhd", 30);
    EXPECT_EQ(ReadDataFile(buffer, 1, 5, stored), 0u);
    EXPECT_EQ(OpenDataFile("Res\\p.bin", 0, 1, 0), 0u);  // packed: read whole at the open
    EXPECT_TRUE(qvtest::LogHasLine("アーカイブファイルが壊れています : short read"));

    // Background reads learn it once the file is idle: the member then reads nothing more.
    DataFileHandle packed = OpenDataFile("Res\\p.bin", 0, 1, 1);
    ASSERT_NE(packed, 0u);  // its packed bytes are still on their way
    EXPECT_EQ(ReadDataFile(buffer, 1, 5, packed), 0u);
    DataFileHandle later = OpenDataFile("Res\\d\\e.bin", 0, 1, 1);
    ASSERT_NE(later, 0u);
    EXPECT_EQ(ReadDataFile(buffer, 1, 5, later), 5u);  // asked for, not yet done
    while (!IsDataFileIdle(later)) platform::SleepMilliseconds(0);
    EXPECT_EQ(ReadDataFile(buffer, 1, 5, later), 0u);
    for (DataFileHandle file : {stored, packed, later}) CloseDataFile(file);
    CloseUnusedArchives();
}

// Unlike LogHasLine, this counts the matches and keeps any line feed, so a test can check that
// exactly one new line appeared.
int LogLinesEndingWith(const std::string& sjisText) {
    const std::string wanted = platform::Cp932ToUtf8(sjisText);
    int count = 0;
    for (const std::string& line : qvtest::ReadLogLinesMasked("Log.txt")) {
        if (line.size() >= wanted.size() &&
            line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            ++count;
    }
    return count;
}

TEST_F(CorruptArchives, FoldersThatLoopOrLeaveTheBlockFailTheOpenWithOneLogLine) {
    for (const qvtest::CraftedArchive& crafted : qvtest::CraftedArchives("pelvo")) {
        if (!crafted.problem) continue;
        const std::string line =
            std::string("アーカイブファイルが壊れています : ") + crafted.problem;
        // Counting before and after each open proves that each failed open writes one line, even
        // when earlier cases wrote the same text.
        const int before = LogLinesEndingWith(line);
        EXPECT_EQ(OpenFromMemoryAndRead(crafted.bytes), -1) << crafted.what;
        EXPECT_EQ(LogLinesEndingWith(line), before + 1) << crafted.what;
        // The open also reports the fault text, the same one that went into the log.
        EXPECT_STREQ(ArchiveOpenProblem(), crafted.problem) << crafted.what;
        EXPECT_EQ(ReadThroughFiles(crafted.bytes), 0) << crafted.what;
    }
}

TEST_F(CorruptArchives, AFolderNameEndingInALeadByteHidesOnlyWhatLiesBelowIt) {
    for (const qvtest::CraftedArchive& crafted : qvtest::CraftedArchives("pelvo")) {
        // Only the lead-byte archive opens.
        if (crafted.problem) continue;
        std::vector<unsigned char> image = crafted.bytes;
        ArchiveState state;
        InitArchive(&state);
        ASSERT_EQ(OpenArchiveFromMemory(&state, image.data(),
                                        static_cast<std::uint32_t>(image.size()), "pelvo"),
                  0);
        ArchiveFileHeader header;
        // The file beside the odd folder is still found, so only paths through that folder are
        // affected.
        EXPECT_TRUE(FindArchiveFileHeader("top.txt", &state, &header));
        // The lead byte takes the separator as its second byte: one element, found nowhere.
        EXPECT_FALSE(FindArchiveFileHeader("d\x81\\f.txt", &state, &header));
        // The folder stays reachable by its own name, with no separator after the lead byte.
        EXPECT_EQ(ChangeArchiveDirectory(&state, "d\x81", 1, nullptr), 0);
        ReleaseArchive(&state);
    }
}

TEST_F(CorruptArchives, TruncationAtAnyLengthFails) {
    const std::vector<unsigned char> good = SmallArchive();
    // Every length below 64 is tried, then every 37th, so the whole header is covered and the rest
    // sampled. Length 0 is included.
    for (std::size_t length = 0; length < good.size(); length += (length < 64 ? 1 : 37)) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + length);
        EXPECT_EQ(OpenFromMemoryAndRead(cut), -1) << length;
        // The slower path through files runs on every fifth length only.
        if (length % 5 == 0) {
            EXPECT_EQ(ReadThroughFiles(cut), 0) << length;
        }
    }
}

TEST_F(CorruptArchives, BitFlipsAnywhereFailOrReadSafely) {
    const std::vector<unsigned char> good = SmallArchive();
    int opened = 0;
    // Every byte of the first 24 is flipped, then every third byte. The bit flipped cycles with
    // the position, at % 8.
    for (std::size_t at = 0; at < good.size(); at += (at < 24 ? 1 : 3)) {
        std::vector<unsigned char> bad = good;
        bad[at] ^= static_cast<unsigned char>(1u << (at % 8));
        if (OpenFromMemoryAndRead(bad) == 0) ++opened;
        // Either result is acceptable here, so it is not checked: the sanitizers decide whether
        // the reads stayed inside their buffers.
        if (at % 4 == 0) ReadThroughFiles(bad);
    }
    // Flips in member data leave the archive readable.
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace archive_corrupt_test
