// The archive-aware file layer: the candidate walk from a path to the archive named after its
// directory, members read back through OpenDataFile, shadowing of loose files, reference
// counts, the open-file table and several threads reading at once.
#include "system/files/archive_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "system/files/data_file.h"
#include "system/files/memory_stream.h"
#include "tests/system/archive_fixture.h"

namespace archive_table_test {
namespace {

using qvtest::File;
using qvtest::Folder;

// Resource\Image.lhd: stored and packed members, nested folders, mixed case and a Shift-JIS
// name whose trail byte is a backslash.
ArchiveWriterEntry ImageTree() {
    return Folder(
        "", {
                File("a.dat", qvtest::Compressible(30000, 1)),
                File("Noise.bin", qvtest::Noise(20000, 2)),
                File("表.dat", qvtest::Compressible(3000, 3)),
                File("empty.dat", {}),
                Folder("Sub", {File("MiXed.Txt", qvtest::Bytes("mixed case")),
                               Folder("deep", {File("b.bin", qvtest::Compressible(70000, 4))})}),
            });
}

// Each test runs in a fresh scratch directory, with the archive layer's key set to "pelvo", its
// extension set to "lhd", and a Resource folder made. TearDown closes archives no handle still
// references, so a later test reads its archive file anew.
class ArchiveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        qvtest::StartTestLog();
        ChangeArchiveKeyString("pelvo");
        ChangeArchiveExtension("lhd");
        std::filesystem::create_directories("Resource");
    }
    void TearDown() override { CloseUnusedArchives(); }

    // Uses the same key string SetUp gives the layer, so the layer can unkey what is written here.
    void WriteArchiveFile(const std::string& hostPath, const ArchiveWriterEntry& root,
                          int version = 3) {
        ArchiveWriterOptions options;
        options.version = version;
        options.keyString = "pelvo";
        qvtest::WriteBytes(hostPath, WriteArchive(root, options));
    }

    qvtest::ScratchDir scratch_;
};

// Reads a whole file through OpenDataFile. A failed open returns a two-byte marker instead of
// nothing, so it cannot pass for empty.dat, whose expected contents are empty.
std::vector<unsigned char> ReadPath(const char* path) {
    DataFileHandle file = OpenDataFile(path, 0, 1, 0);
    if (file == 0) return {0xDE, 0xAD};
    std::vector<unsigned char> bytes = qvtest::ReadAll(file);
    CloseDataFile(file);
    return bytes;
}

// The archive is rewritten for each format version from 0 to 3. CloseUnusedArchives runs first so
// that the layer does not keep the previous version open. The paths mix case and separators.
TEST_F(ArchiveFiles, PackedTreeReadsBackByteIdenticalThroughOpenDataFile) {
    for (int version : {0, 1, 2, 3}) {
        CloseUnusedArchives();
        WriteArchiveFile("Resource/Image.lhd", ImageTree(), version);
        EXPECT_EQ(ReadPath("Resource\\Image\\a.dat"), qvtest::Compressible(30000, 1)) << version;
        EXPECT_EQ(ReadPath("resource\\image\\NOISE.BIN"), qvtest::Noise(20000, 2));
        EXPECT_EQ(ReadPath("Resource\\Image\\表.dat"), qvtest::Compressible(3000, 3));
        EXPECT_EQ(ReadPath("Resource/Image/sub/mixed.txt"), qvtest::Bytes("mixed case"));
        EXPECT_EQ(ReadPath("Resource\\Image\\Sub\\Deep\\b.bin"), qvtest::Compressible(70000, 4));
        EXPECT_TRUE(ReadPath("Resource\\Image\\empty.dat").empty());
    }
}

// The archive is taken from the directory holding the member. The inner path comes back
// upper-cased, and the archive path comes back full and upper-cased, with the extension as it was
// set. Each successful call adds one reference to the slot, which DropArchiveReference gives back.
TEST_F(ArchiveFiles, CandidateWalkTakesTheShallowestArchiveAndGivesTheInnerPath) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    char archive[256];
    char inner[260];
    int slot = -1;
    ASSERT_EQ(FindArchiveForPath("Resource\\Image\\a.dat", &slot, archive, inner), 0);
    EXPECT_STREQ(inner, "A.DAT");
    EXPECT_NE(std::string(archive).find("\\RESOURCE\\IMAGE.lhd"), std::string::npos) << archive;
    EXPECT_EQ(ArchiveSlotReferences(slot), 1);
    DropArchiveReference(slot);

    // A bare name is made full first: it is looked up in the archives of its parents.
    std::filesystem::current_path("Resource");
    std::filesystem::create_directories("Image");
    ASSERT_EQ(FindArchiveForPath("Image\\sub\\mixed.txt", &slot, nullptr, inner), 0);
    EXPECT_STREQ(inner, "SUB\\MIXED.TXT");
    DropArchiveReference(slot);
    // Back in the scratch directory, a path under no archive returns -1.
    std::filesystem::current_path(scratch_.path());
    EXPECT_EQ(FindArchiveForPath("Elsewhere\\x.dat", &slot, nullptr, nullptr), -1);
}

// With both Resource.lhd and Resource\Image.lhd present, the shallower archive wins and the inner
// path keeps the folder "IMAGE". The deeper archive is then never reached, so Noise.bin, which
// only it holds, fails to open.
TEST_F(ArchiveFiles, ShallowerArchiveWinsAndHoldsTheRestAsItsInnerPath) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    WriteArchiveFile("Resource.lhd",
                     Folder("", {Folder("Image", {File("a.dat", qvtest::Bytes("outer"))})}));
    char archive[256];
    char inner[260];
    int slot = -1;
    ASSERT_EQ(FindArchiveForPath("Resource\\Image\\a.dat", &slot, archive, inner), 0);
    EXPECT_STREQ(inner, "IMAGE\\A.DAT");
    EXPECT_NE(std::string(archive).find("\\RESOURCE.lhd"), std::string::npos) << archive;
    DropArchiveReference(slot);
    EXPECT_EQ(ReadPath("Resource\\Image\\a.dat"), qvtest::Bytes("outer"));
    EXPECT_EQ(OpenDataFile("Resource\\Image\\Noise.bin", 0, 1, 0), 0u);
}

// The QVA file is found once the extension is reset, either by "" or by a 64-character string. A
// key string longer than 12 characters keys differently from "pelvo", so the member no longer
// opens.
TEST_F(ArchiveFiles, ExtensionAndKeySettings) {
    WriteArchiveFile("Resource/Image.QVA", ImageTree());
    ChangeArchiveExtension("");  // the default extension
    EXPECT_EQ(ReadPath("Resource\\Image\\a.dat"), qvtest::Compressible(30000, 1));
    CloseUnusedArchives();
    ChangeArchiveExtension(std::string(64, 'x').c_str());  // too long: the default again
    EXPECT_EQ(ReadPath("Resource\\Image\\a.dat"), qvtest::Compressible(30000, 1));
    CloseUnusedArchives();
    ChangeArchiveKeyString("pelvo-and-more-than-twelve");  // first 12 characters only
    EXPECT_EQ(OpenDataFile("Resource\\Image\\a.dat", 0, 1, 0), 0u);
}

TEST_F(ArchiveFiles, ArchiveShadowsLooseFilesOfItsDirectory) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    std::filesystem::create_directories("Resource/Image");
    qvtest::WriteFileBytes("Resource/Image/loose.dat", "loose");
    qvtest::WriteFileBytes("Resource/Image/a.dat", "loose a");
    qvtest::WriteFileBytes("Resource/other.dat", "other");
    EXPECT_EQ(OpenDataFile("Resource\\Image\\loose.dat", 0, 1, 0), 0u);
    EXPECT_EQ(ReadPath("Resource\\Image\\a.dat"), qvtest::Compressible(30000, 1));
    EXPECT_EQ(ReadPath("RESOURCE\\OTHER.DAT"), qvtest::Bytes("other"));  // no archive there

    // With archives off the plain set reads the loose files.
    g_preStart.archivesOff = 1;
    SetupFileFunctions();
    EXPECT_EQ(ReadPath("Resource\\Image\\loose.dat"), qvtest::Bytes("loose"));
    EXPECT_EQ(ReadPath("Resource\\Image\\a.dat"), qvtest::Bytes("loose a"));
    g_preStart.archivesOff = 0;
    SetupFileFunctions();
}

// Member handles carry 0xF0000000 in their top bits. Seeks are clamped to [0, size]. Origin 2
// counts from the end and origin 1 from the current position, and the unknown origin 7 acts as 0:
// from size - 10 it lands on 5, and then +100 gives 105.
TEST_F(ArchiveFiles, MembersSeekTellAndEndLikeFiles) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    const std::vector<unsigned char> noise = qvtest::Noise(20000, 2);
    for (const char* name : {"Resource\\Image\\Noise.bin", "Resource\\Image\\a.dat"}) {
        const std::vector<unsigned char> expected =
            std::string(name).find("Noise") != std::string::npos ? noise
                                                                 : qvtest::Compressible(30000, 1);
        const int size = static_cast<int>(expected.size());
        DataFileHandle file = OpenDataFile(name, 0, 1, 0);
        ASSERT_NE(file, 0u);
        EXPECT_EQ(file & 0xF0000000, 0xF0000000u);
        struct Case {
            int offset, origin, expected;
        } cases[] = {{-1, 0, 0}, {size + 5, 0, size}, {-10, 2, size - 10},
                     {5, 7, 5},  {100, 1, 105},       {-200, 1, 0}};
        for (const Case& c : cases) {
            EXPECT_EQ(SeekDataFile(file, c.offset, c.origin), 0);
            EXPECT_EQ(TellDataFile(file), c.expected);
        }
        // Reading 4 items of 4 bytes with 6 bytes left returns 6. The end flag is set only after a
        // read that gets nothing, and closing the handle a second time fails.
        SeekDataFile(file, size - 6, 0);
        unsigned char buffer[16];
        EXPECT_EQ(ReadDataFile(buffer, 4, 4, file), 6u);  // a member counts bytes
        EXPECT_TRUE(std::equal(buffer, buffer + 6, expected.end() - 6));
        EXPECT_EQ(IsDataFileEnd(file), 0);
        EXPECT_EQ(ReadDataFile(buffer, 1, 1, file), 0u);
        EXPECT_EQ(IsDataFileEnd(file), -1);
        EXPECT_EQ(IsDataFileIdle(file), 1);
        EXPECT_EQ(CloseDataFile(file), 0);
        EXPECT_EQ(CloseDataFile(file), -1);  // stale
    }
}

// The extra reference from FindArchiveForPath is dropped first, so the count of 2 is one per open
// handle. Reading 100 bytes moves only the first handle's position. After both close, the
// references reach 0, but the archive stays open until EndArchives.
TEST_F(ArchiveFiles, TwoHandlesOnOneMemberHaveTheirOwnPositionsAndShareTheArchive) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    DataFileHandle first = OpenDataFile("Resource\\Image\\a.dat", 0, 1, 0);
    DataFileHandle second = OpenDataFile("Resource\\Image\\a.dat", 0, 1, 0);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    int slot = -1;
    ASSERT_EQ(FindArchiveForPath("Resource\\Image\\a.dat", &slot, nullptr, nullptr), 0);
    DropArchiveReference(slot);
    EXPECT_EQ(ArchiveSlotReferences(slot), 2);
    unsigned char buffer[100];
    ReadDataFile(buffer, 1, 100, first);
    EXPECT_EQ(TellDataFile(first), 100);
    EXPECT_EQ(TellDataFile(second), 0);
    CloseDataFile(first);
    CloseDataFile(second);
    EXPECT_EQ(ArchiveSlotReferences(slot), 0);
    EXPECT_EQ(CountOpenArchives(), 1);  // kept open for the next lookup
    EndArchives();
    EXPECT_EQ(CountOpenArchives(), 0);
}

// Handles are handed out in order as 0xF0000000 | index. The 513th open fails and logs the
// over-limit line. After slots 77 and 5 are freed, the next open gets 5, the lower one.
TEST_F(ArchiveFiles, OpenFileTableHoldsFiveHundredTwelveFiles) {
    qvtest::WriteFileBytes("one.dat", "1");
    std::vector<DataFileHandle> handles;
    for (int i = 0; i < 512; ++i) {
        handles.push_back(OpenDataFile("one.dat", 0, 1, 0));
        ASSERT_EQ(handles.back(), 0xF0000000u | static_cast<unsigned>(i));
    }
    EXPECT_EQ(OpenDataFile("one.dat", 0, 1, 0), 0u);
    EXPECT_TRUE(qvtest::LogHasLine("同時に開けるファイルの数が限界を超えました\n"));
    CloseDataFile(handles[77]);
    CloseDataFile(handles[5]);
    EXPECT_EQ(OpenDataFile("one.dat", 0, 1, 0), 0xF0000000u | 5u);
    handles[5] = handles[77] = 0;
    for (DataFileHandle handle : handles) {
        if (handle) CloseDataFile(handle);
    }
    // Slot 5 was reopened after handles[5] was zeroed, so it is closed here.
    CloseDataFile(0xF0000000u | 5u);
    EXPECT_EQ(CountOpenDataFiles(), 0);
    // A zero handle, an index past the table (600) and a closed slot (3) are each rejected by
    // every call.
    for (DataFileHandle bad : {DataFileHandle{0}, DataFileHandle{0xF0000000u | 600u},
                               DataFileHandle{0xF0000000u | 3u}}) {
        EXPECT_EQ(TellDataFile(bad), -1);
        EXPECT_EQ(SeekDataFile(bad, 0, 0), -1);
        EXPECT_EQ(ReadDataFile(nullptr, 1, 1, bad), 0u);
        EXPECT_EQ(IsDataFileEnd(bad), -1);
        EXPECT_EQ(CloseDataFile(bad), -1);
    }
}

// Through the function table, a find inside an archive lists ".", "..", then the entries ordered
// without regard to case. In the plain Resource directory, "*.txt" finds only plain.txt. A pattern
// that matches nothing makes findFirst return -1.
TEST_F(ArchiveFiles, FindThroughTheTableListsArchiveAndPlainDirectories) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    qvtest::WriteFileBytes("Resource/plain.txt", "p");
    const FileFunctionTable* table = QueryFileFunctions();
    std::vector<std::string> names;
    FindRecord record;
    FindHandle find = table->findFirst("Resource\\Image\\Sub\\*", &record);
    ASSERT_NE(find, -1);
    do {
        names.push_back(record.name);
    } while (table->findNext(find, &record) == 0);
    EXPECT_EQ(table->findClose(find), 0);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "deep", "MiXed.Txt"}));

    find = table->findFirst("Resource\\*.txt", &record);
    ASSERT_NE(find, -1);
    EXPECT_STREQ(record.name, "plain.txt");
    EXPECT_EQ(table->findNext(find, &record), -1);
    table->findClose(find);
    EXPECT_EQ(table->findFirst("Resource\\Image\\*.none", &record), -1);
}

// The same seek, read, tell, idle, end and close calls go through the file StreamOps and the
// memory StreamOps. Both must land at offset 1010 with the same ten bytes.
TEST_F(ArchiveFiles, StreamSetsReadDataFilesAndMemoryAlike) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    const std::vector<unsigned char> expected = qvtest::Compressible(30000, 1);
    const StreamOps* files = QueryFileStreamOps();
    const StreamOps* memory = QueryMemoryStreamOps();
    StreamHandle streams[2] = {OpenDataFile("Resource\\Image\\a.dat", 0, 1, 0),
                               OpenMemoryStream(expected.data(), 30000)};
    const StreamOps* ops[2] = {files, memory};
    for (int i = 0; i < 2; ++i) {
        unsigned char buffer[10];
        EXPECT_EQ(ops[i]->seek(streams[i], 1000, 0), 0);
        EXPECT_NE(ops[i]->read(buffer, 10, 1, streams[i]), 0u);
        EXPECT_TRUE(std::equal(buffer, buffer + 10, expected.begin() + 1000));
        EXPECT_EQ(ops[i]->tell(streams[i]), 1010);
        EXPECT_EQ(ops[i]->isIdle(streams[i]), 1);
        EXPECT_EQ(ops[i]->isEnd(streams[i]), 0);
        EXPECT_EQ(ops[i]->close(streams[i]), 0);
    }
}

// Four threads run 25 rounds each, starting at different jobs and cycling through all four. The
// archive members and the loose file are therefore read at the same time. Each thread writes only
// its own failures slot, and at the end no data file may remain open.
TEST_F(ArchiveFiles, SeveralThreadsReadMembersAndPlainFilesAtOnce) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    qvtest::WriteBytes("loose.bin", qvtest::Noise(50000, 8));
    struct Job {
        const char* path;
        std::vector<unsigned char> expected;
    } jobs[] = {
        {"Resource\\Image\\Noise.bin", qvtest::Noise(20000, 2)},
        {"Resource\\Image\\a.dat", qvtest::Compressible(30000, 1)},
        {"Resource\\Image\\Sub\\deep\\b.bin", qvtest::Compressible(70000, 4)},
        {"loose.bin", qvtest::Noise(50000, 8)},
    };
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                const Job& job = jobs[(t + round) % 4];
                DataFileHandle file = OpenDataFile(job.path, 0, 1, 0);
                if (!file) {
                    failures[t] += 1;
                    continue;
                }
                std::vector<unsigned char> got;
                unsigned char buffer[3001];
                for (std::uint32_t n; (n = ReadDataFile(buffer, 1, sizeof buffer, file)) != 0;) {
                    got.insert(got.end(), buffer, buffer + n);
                }
                if (got != job.expected) failures[t] += 1;
                CloseDataFile(file);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    EXPECT_EQ(CountOpenDataFiles(), 0);
}

}  // namespace

namespace {

// The last OpenDataFile argument of 1 asks for asynchronous reads. After each read the test waits
// until IsDataFileIdle reports 1 before counting those bytes as delivered. A stored member and a
// packed member must both come back identical.
TEST_F(ArchiveFiles, AsynchronousMembersDeliverTheSameBytesOnceIdle) {
    WriteArchiveFile("Resource/Image.lhd", ImageTree());
    struct Job {
        const char* path;
        std::vector<unsigned char> expected;
    } jobs[] = {
        {"Resource\\Image\\Noise.bin", qvtest::Noise(20000, 2)},                // stored
        {"Resource\\Image\\Sub\\deep\\b.bin", qvtest::Compressible(70000, 4)},  // packed
    };
    for (const Job& job : jobs) {
        DataFileHandle file = OpenDataFile(job.path, 0, 1, 1);
        ASSERT_NE(file, 0u);
        std::vector<unsigned char> got(job.expected.size());
        std::size_t done = 0;
        while (done < got.size()) {
            const std::uint32_t n = ReadDataFile(got.data() + done, 1, 4096, file);
            ASSERT_NE(n, 0u);
            while (!IsDataFileIdle(file)) platform::SleepMilliseconds(0);
            done += n;
        }
        EXPECT_EQ(got, job.expected) << job.path;
        CloseDataFile(file);
    }
}

// kArchiveSlotCount archives are each held by an open find, so the extra archive gets no slot. Its
// path then falls back to plain files: it fails with no loose file and reads the loose file once
// one exists.
TEST_F(ArchiveFiles, FullArchiveTableFallsBackToThePlainFile) {
    // Finds hold archive references without using slots of the open-file table.
    const FileFunctionTable* table = QueryFileFunctions();
    ArchiveWriterEntry tree = Folder("", {File("x", qvtest::Bytes("in archive"))});
    std::vector<FindHandle> held;
    // The loop runs one step past kArchiveSlotCount. The last archive file is written, but no find
    // is started on it.
    for (int i = 0; i <= kArchiveSlotCount; ++i) {
        std::string name = "A";  // built in two steps: gcc 12 misreports "A" + string
        name += std::to_string(i);
        WriteArchiveFile(name + ".lhd", tree);
        if (i < kArchiveSlotCount) {
            FindRecord record;
            held.push_back(table->findFirst((name + "\\*").c_str(), &record));
            ASSERT_NE(held.back(), -1) << i;
        }
    }
    EXPECT_EQ(CountOpenArchives(), kArchiveSlotCount);
    std::string last = "A";
    last += std::to_string(kArchiveSlotCount);
    EXPECT_EQ(OpenDataFile((last + "\\x").c_str(), 0, 1, 0), 0u);  // no archive, no loose file
    std::filesystem::create_directories(last);
    qvtest::WriteFileBytes(last + "/x", "loose");
    EXPECT_EQ(ReadPath((last + "\\x").c_str()), qvtest::Bytes("loose"));
    // One archive let go: the next lookup closes it and opens the new one.
    table->findClose(held.back());
    held.pop_back();
    EXPECT_EQ(ReadPath((last + "\\x").c_str()), qvtest::Bytes("in archive"));
    for (FindHandle find : held) table->findClose(find);
}

}  // namespace
}  // namespace archive_table_test
