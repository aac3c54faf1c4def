// The plain-file back end: direct and thread-mode reads agree, element-granular reads and
// seeks, the asynchronous idle test, the read-ahead cache, share rules, full paths, find and
// temporary files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "system/files/plain_file.h"
#include "tests/support/wait_until.h"
#include "tests/system/archive_fixture.h"

namespace file_plain_test {
namespace {

using qvtest::ScratchDir;

// Gives one way of opening a file: cache and async go straight to OpenPlainFile as its second and
// fourth arguments.
struct Mode {
    const char* name;
    int cache;
    int async;
};
const Mode kModes[] = {
    {"direct", 0, 0}, {"thread", 0, 1}, {"thread+cache", 1, 0}, {"thread+cache+async", 1, 1}};

// Sleeps 1 ms between polls and sets no limit, so a file that never goes idle hangs the test.
void WaitIdle(PlainFile* file) {
    while (!WaitPlainFileIdle(file)) platform::SleepMilliseconds(1);
}

// Once the last command is done, waits for the thread to read ahead after its 100 ms idle, so
// that the next read finds the cache filled.
bool WaitForReadAhead(PlainFile* file) {
    // Waits out the pending commands first, so the idle time is counted from the end of the last
    // one.
    WaitIdle(file);
    // Returns true once any bytes have been read ahead, or false if the wait gives up first.
    return qvtest::WaitUntil([file] { return PlainFileBytesReadAhead(file) > 0; });
}

TEST(PlainFile, ThirtyByteFileReadsSevenWholeElementsInEveryMode) {
    ScratchDir scratch;
    std::string bytes;
    // Byte n is 'A' + n, so offset 8 is 'I', 9 is 'J', 28 is ']' and 29 is '^'.
    for (int i = 0; i < 30; ++i) bytes.push_back(static_cast<char>('A' + i));
    qvtest::WriteFileBytes("thirty.bin", bytes);
    for (const Mode& mode : kModes) {
        // The file was written in lower case and is opened by its upper-case name.
        PlainFile* file = OpenPlainFile("THIRTY.BIN", mode.cache, 1, mode.async);
        ASSERT_NE(file, nullptr) << mode.name;
        char buffer[40] = {};
        // Ten 4-byte elements are asked for, but 30 bytes hold only 7 whole ones (28 bytes); the
        // result counts elements, not bytes.
        EXPECT_EQ(ReadPlainFile(buffer, 4, 10, file), 7u) << mode.name;
        // The thread modes may still be filling the buffer, so it is compared only once the file
        // is idle.
        WaitIdle(file);
        EXPECT_EQ(std::string(buffer, 28), bytes.substr(0, 28)) << mode.name;
        EXPECT_EQ(TellPlainFile(file), 28);
        EXPECT_EQ(IsPlainFileEnd(file), 0);
        // The 2 bytes left do not make a whole element, so the read returns 0, sets end-of-file
        // and leaves the position at 28.
        EXPECT_EQ(ReadPlainFile(buffer, 4, 10, file), 0u) << mode.name;
        EXPECT_EQ(IsPlainFileEnd(file), -1);
        EXPECT_EQ(TellPlainFile(file), 28);  // the last 2 bytes are not read

        // Origin 2 is relative to the end: 30 - 2 = 28, and the seek clears the end flag.
        EXPECT_EQ(SeekPlainFile(file, -2, 2), 0);
        EXPECT_EQ(IsPlainFileEnd(file), 0);
        EXPECT_EQ(ReadPlainFile(buffer, 1, 10, file), 2u);
        WaitIdle(file);
        EXPECT_EQ(std::string(buffer, 2), "]^") << mode.name;
        // The read after this seek past the end returns 0 and sets end-of-file.
        EXPECT_EQ(SeekPlainFile(file, 100, 0), 0);  // past the end is accepted
        EXPECT_EQ(ReadPlainFile(buffer, 1, 1, file), 0u);
        EXPECT_EQ(IsPlainFileEnd(file), -1);
        // The refused seek leaves the earlier position of 100 in place.
        EXPECT_EQ(SeekPlainFile(file, -1, 0), -1);  // before the start is refused
        EXPECT_EQ(TellPlainFile(file), 100);
        EXPECT_EQ(SeekPlainFile(file, 5, 0), 0);
        // Origin 1 is relative to the current position: 5 + 3 = 8, so the one 2-byte element is
        // offsets 8 and 9.
        EXPECT_EQ(SeekPlainFile(file, 3, 1), 0);
        EXPECT_EQ(ReadPlainFile(buffer, 2, 1, file), 1u);
        WaitIdle(file);
        EXPECT_EQ(std::string(buffer, 2), "IJ") << mode.name;
        EXPECT_EQ(ClosePlainFile(file), 0);
    }
}

TEST(PlainFile, ThreadReadsEqualDirectReadsOnScatteredPieces) {
    ScratchDir scratch;
    const std::vector<unsigned char> data = qvtest::Noise(400000, 3);
    qvtest::WriteBytes("big.bin", data);
    struct Piece {
        int offset;
        std::uint32_t size;
    } pieces[] = {{0, 1000},    {1000, 150000},   {151000, 7},    {90000, 300},
                  {399990, 10}, {200000, 131072}, {331072, 60000}};
    for (const Mode& mode : kModes) {
        PlainFile* file = OpenPlainFile("big.bin", mode.cache, 1, mode.async);
        ASSERT_NE(file, nullptr);
        for (const Piece& piece : pieces) {
            std::vector<unsigned char> buffer(piece.size);
            ASSERT_EQ(SeekPlainFile(file, piece.offset, 0), 0);
            // One piece comes from a cache filled after the seek.
            if (mode.cache && piece.size == 7) {
                // In the cache modes, only the 7-byte piece at 151,000 waits, so that piece comes
                // from what the thread read ahead after the seek.
                ASSERT_TRUE(WaitForReadAhead(file));
            }
            EXPECT_EQ(ReadPlainFile(buffer.data(), 1, piece.size, file), piece.size);
            WaitIdle(file);
            // Every piece lies inside the file, so the delivered count must equal the size asked
            // for.
            EXPECT_EQ(PlainFileBytesDelivered(file), piece.size);
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin() + piece.offset))
                << mode.name << " at " << piece.offset;
        }
        ClosePlainFile(file);
    }
}

TEST(PlainFile, SequentialReadsThroughTheReadAheadCacheMatch) {
    ScratchDir scratch;
    const std::vector<unsigned char> data = qvtest::Noise(300000, 9);
    qvtest::WriteBytes("seq.bin", data);
    // Opens with the cache on and async off, so each read waits for its data.
    PlainFile* file = OpenPlainFile("seq.bin", 1, 1, 0);
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> out;
    std::vector<unsigned char> chunk(50000);
    // Six reads of 50,000 bytes cover the 300,000 bytes exactly, so the extra read after the loop
    // must return 0.
    for (int i = 0; i < 6; ++i) {
        // While the file is idle the thread fills its 128 KB cache ahead: the whole cache at
        // first, then the 50,000 bytes each read took, until the end of the file is in it
        // (after the fourth read; nothing is left to read ahead after the fifth).
        if (i < 5) {
            ASSERT_TRUE(WaitForReadAhead(file));
        }
        const std::uint32_t got = ReadPlainFile(chunk.data(), 1, 50000, file);
        // Appends only the bytes that came, so a short read shows up as a mismatch with data.
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    }
    EXPECT_EQ(ReadPlainFile(chunk.data(), 1, 50000, file), 0u);
    EXPECT_EQ(out, data);
    ClosePlainFile(file);
}

TEST(PlainFile, ReadOfAFileThatShrankAfterTheOpenIsReportedShort) {
    ScratchDir scratch;
    const std::vector<unsigned char> data = qvtest::Noise(1000, 4);
    for (const Mode& mode : kModes) {
        // Rewrites all 1000 bytes each round, because the previous round shrank the file.
        qvtest::WriteBytes("shrinks.bin", data);
        PlainFile* file = OpenPlainFile("shrinks.bin", mode.cache, 1, mode.async);
        ASSERT_NE(file, nullptr) << mode.name;
        // A cache reads the whole file ahead before it shrinks.
        if (mode.cache) {
            ASSERT_TRUE(WaitForReadAhead(file));
        }
        // Worked: 402 bytes hold 100 whole 4-byte elements with 2 bytes left over.
        std::filesystem::resize_file("shrinks.bin", 402);
        std::vector<unsigned char> buffer(1000);
        // The size known at the open allows 250 elements of 4 bytes; the file now has 100.
        const std::uint32_t got = ReadPlainFile(buffer.data(), 4, 250, file);
        WaitIdle(file);
        // What the cache read ahead came whole; a read from the file gets what is left.
        const std::uint32_t delivered = PlainFileBytesDelivered(file);
        // The cache modes deliver the 1000 bytes read earlier, and the others get the 402 bytes
        // still on disk.
        EXPECT_EQ(delivered, mode.cache ? 1000u : 402u) << mode.name;
        // Waited-for reads count what came; an asynchronous read reports what was asked.
        EXPECT_EQ(got, mode.async ? 250u : delivered / 4) << mode.name;
        // Only the delivered prefix is compared, since the rest of the buffer was never written.
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + delivered, data.begin()))
            << mode.name;
        ClosePlainFile(file);
    }
}

TEST(PlainFile, AsynchronousReadReturnsAtOnceAndIdleTellsWhenItIsDone) {
    ScratchDir scratch;
    // 4 << 20 is 4 MiB, so 4096 elements of 1024 bytes cover the whole file.
    const std::vector<unsigned char> data = qvtest::Noise(4 << 20, 5);
    qvtest::WriteBytes("async.bin", data);
    PlainFile* file = OpenPlainFile("async.bin", 0, 1, 1);
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> buffer(data.size());
    // The full count returns at once, before the data is in place.
    EXPECT_EQ(ReadPlainFile(buffer.data(), 1024, 4096, file), 4096u);
    int polls = 0;
    while (!WaitPlainFileIdle(file)) {
        ++polls;
        platform::SleepMilliseconds(0);
    }
    // Once idle, the file stays idle for a second check.
    EXPECT_EQ(WaitPlainFileIdle(file), 1);
    EXPECT_EQ(buffer, data);
    ClosePlainFile(file);
    // The poll count depends on timing, so it is only reported and never checked.
    SUCCEED() << polls << " polls";
}

TEST(PlainFile, ThreadOpenOfAHeldFileFailsWithItsLineAndMissingFilesAreSilent) {
    ScratchDir scratch;
    qvtest::StartTestLog();
    qvtest::WriteFileBytes("held.bin", "12345");
    PlainFile* direct = OpenPlainFile("held.bin", 0, 1, 0);
    ASSERT_NE(direct, nullptr);
    // While a direct reader holds the file, an open in async mode fails and writes this line to
    // the log.
    EXPECT_EQ(OpenPlainFile("held.bin", 0, 1, 1), nullptr);
    EXPECT_TRUE(qvtest::LogHasLine("ファイルのオープンに失敗しました\n"));
    // Two direct opens can share the file.
    PlainFile* second = OpenPlainFile("held.bin", 0, 1, 0);  // readers share
    EXPECT_NE(second, nullptr);
    ClosePlainFile(second);
    ClosePlainFile(direct);

    PlainFile* threaded = OpenPlainFile("held.bin", 0, 1, 1);
    ASSERT_NE(threaded, nullptr);
    // With the async open holding the file, a direct open now fails.
    EXPECT_EQ(OpenPlainFile("held.bin", 0, 1, 0), nullptr);  // it holds the file alone
    ClosePlainFile(threaded);

    // The log is counted before and after, so that failed opens of a missing file add no line in
    // either mode.
    const std::size_t lines = qvtest::ReadLogLinesMasked("Log.txt").size();
    EXPECT_EQ(OpenPlainFile("missing.bin", 0, 1, 1), nullptr);
    EXPECT_EQ(OpenPlainFile("missing.bin", 0, 1, 0), nullptr);
    EXPECT_EQ(qvtest::ReadLogLinesMasked("Log.txt").size(), lines);
}

TEST(PlainFile, FullPathBuilders) {
    struct Case {
        int kind;  // 0 MakeFullPath, 1 MakeFullPathUnc
        const char* relative;
        const char* base;
        int result;
        const char* expected;
    } cases[] = {
        {0, "..\\..\\..\\X", "C:\\A\\B", 0, "C:\\X"},
        {0, "D:Y", "C:\\A", 0, "D:\\Y"},
        {0, "a\\\\b", "C:\\A", -1, ""},
        {0, "\\top\\f", "C:\\A\\B", 0, "C:\\top\\f"},
        {0, "/top/f", "C:\\A\\B", 0, "C:\\top\\f"},
        {0, ".\\x\\.\\y", "C:\\A", 0, "C:\\A\\x\\y"},
        {0, nullptr, "C:\\A", 0, "C:\\A"},
        {0, "..\\x", "\\home\\user", 0, "\\home\\x"},
        {0, "..\\..\\..\\x", "\\home\\user", 0, "\\x"},
        {0, "\\etc\\f", "\\home\\user", 0, "\\etc\\f"},
        {1, "\\\\srv\\share\\f", "C:\\A", 0, "\\\\srv\\share\\f"},
        {1, "a\\\\b", "C:\\A", 0, "C:\\A\\a\\b"},
        // A double-byte name whose trail byte is a backslash stays whole.
        {0, "\x95\x5C\\f", "C:\\A", 0, "C:\\A\\\x95\x5C\\f"},
    };
    // The buffer starts as "junk" so that an untouched result would show; it is compared only on
    // success.
    for (const Case& c : cases) {
        char result[260] = "junk";
        // The table shows these rules: climbing past the root stops there ("C:\\X", "\\x"); a
        // drive prefix keeps its drive and begins at its root; forward slashes become backslashes;
        // and a doubled separator is refused by MakeFullPath but merged by the UNC builder.
        const int got = c.kind == 0 ? MakeFullPath(c.relative, result, c.base)
                                    : MakeFullPathUnc(c.relative, result, c.base);
        EXPECT_EQ(got, c.result) << (c.relative ? c.relative : "(null)");
        if (got == 0) {
            EXPECT_STREQ(result, c.expected) << c.relative;
        }
    }
    // A 300-character name cannot fit the 260-byte result, so it is refused with -1.
    std::string longPath(300, 'a');
    char result[260];
    EXPECT_EQ(MakeFullPath(longPath.c_str(), result, "C:\\A"), -1);
}

TEST(PlainFile, UpperFullPathStartsAtTheCurrentDirectory) {
    ScratchDir scratch;
    char current[260];
    QueryPlainCurrentDir(current);
    ASSERT_EQ(current[0], '\\');
    char result[260];
    // Worked: "res/img.png" becomes "\\RES\\IMG.PNG" after the current directory, which is
    // upper-cased as well.
    ASSERT_EQ(MakeUpperFullPath("res/img.png", result), 0);
    std::string expected = current;
    // Casting to unsigned char keeps high bytes out of the negative range that std::toupper does
    // not accept.
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::string(result), expected + "\\RES\\IMG.PNG");
}

TEST(PlainFile, FindListsMatchesWithSizesAndFlags) {
    ScratchDir scratch;
    qvtest::WriteFileBytes("a.png", "12345");
    qvtest::WriteFileBytes("B.PNG", "1");
    qvtest::WriteFileBytes("c.txt", "1");
    std::filesystem::create_directory("sub.png");
    FindRecord record;
    // The pattern matches "B.PNG" and the directory "sub.png" as well, giving three records;
    // "c.txt" is left out.
    FindHandle find = FindFirstPlainFile("*.png", &record);
    ASSERT_NE(find, -1);
    std::map<std::string, FindRecord> found;
    do {
        found[record.name] = record;
    } while (FindNextPlainFile(find, &record) == 0);
    EXPECT_EQ(FindClosePlainFile(find), 0);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found["a.png"].sizeLow, 5u);
    EXPECT_EQ(found["a.png"].directory, 0u);
    EXPECT_GE(found["a.png"].lastWrite[0], 2020);
    EXPECT_EQ(found["sub.png"].directory, 1u);
    // With no match, -1 comes back even though the record pointer is null.
    EXPECT_EQ(FindFirstPlainFile("*.bmp", nullptr), -1);
}

TEST(PlainFile, TempFileIsNewEmptyWritableAndNamedWithItsFullPath) {
    ScratchDir scratch;
    char name[260] = {};
    platform::FileHandle file = CreateTempFile(name);
    ASSERT_NE(file, platform::kNoFile);
    // The name is filled with a full path in the system form, starting with a backslash.
    EXPECT_EQ(name[0], '\\');
    EXPECT_NE(std::string(name).find("\\tmp"), std::string::npos);
    EXPECT_EQ(platform::WriteFile(file, "hello", 5), 5);
    platform::CloseFile(file);
    PlainFile* back = OpenPlainFile(name, 0, 1, 0);
    ASSERT_NE(back, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(ReadPlainFile(buffer, 1, 8, back), 5u);
    EXPECT_STREQ(buffer, "hello");
    ClosePlainFile(back);
    EXPECT_TRUE(platform::RemoveFile(name));
    char other[260] = {};
    platform::FileHandle second = CreateTempFile(other);
    // The two names differ even though the first file has already been removed.
    EXPECT_STRNE(name, other);
    platform::CloseFile(second);
    platform::RemoveFile(other);
}

}  // namespace
}  // namespace file_plain_test
