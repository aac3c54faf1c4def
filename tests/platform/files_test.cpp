// Host file services: reads and seeks, share rules between the library's own opens, temporary
// files, folders, find patterns and file times.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/scratch_dir.h"

namespace files_test {
namespace {

using qvtest::ScratchDir;

// The file is opened as "data.BIN" although it was written as "Data.bin". After the seek to 7,
// ReadFile returns the 3 bytes actually read rather than failing, and a further read at the end
// returns 0.
TEST(PlatformFiles, ReadsSeeksAndReportsShortReadsAtTheEnd) {
    ScratchDir scratch;
    qvtest::WriteFileBytes("Data.bin", "0123456789");
    platform::FileHandle file = platform::OpenFileForRead("data.BIN", platform::FileShare::kRead);
    ASSERT_NE(file, platform::kNoFile);
    EXPECT_EQ(platform::FileSize(file), 10);
    char buffer[16] = {};
    EXPECT_EQ(platform::ReadFile(file, buffer, 4), 4);
    EXPECT_TRUE(platform::SeekFile(file, 7));
    EXPECT_EQ(platform::ReadFile(file, buffer, 16), 3);  // short, and says so
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(platform::ReadFile(file, buffer, 16), 0);
    EXPECT_TRUE(platform::CloseFile(file));
    // A missing name and a folder both give kNoFile.
    EXPECT_EQ(platform::OpenFileForRead("missing", platform::FileShare::kRead), platform::kNoFile);
    std::filesystem::create_directory("folder");
    EXPECT_EQ(platform::OpenFileForRead("folder", platform::FileShare::kRead), platform::kNoFile);
}

// Two kRead opens coexist. A kNone open fails while any kRead handle is open, and once a kNone
// handle is held, a kRead open fails.
TEST(PlatformFiles, ExclusiveOpenExcludesReadersAndIsExcludedByThem) {
    ScratchDir scratch;
    qvtest::WriteFileBytes("f", "x");
    platform::FileHandle reader = platform::OpenFileForRead("f", platform::FileShare::kRead);
    platform::FileHandle second = platform::OpenFileForRead("f", platform::FileShare::kRead);
    EXPECT_NE(second, platform::kNoFile);
    EXPECT_EQ(platform::OpenFileForRead("f", platform::FileShare::kNone), platform::kNoFile);
    platform::CloseFile(reader);
    platform::CloseFile(second);
    platform::FileHandle alone = platform::OpenFileForRead("f", platform::FileShare::kNone);
    ASSERT_NE(alone, platform::kNoFile);
    EXPECT_EQ(platform::OpenFileForRead("f", platform::FileShare::kRead), platform::kNoFile);
    platform::CloseFile(alone);
}

TEST(PlatformFiles, TempFilesAreUniqueAndWritable) {
    ScratchDir scratch;
    // TMPDIR points at the scratch folder so the files are created there, and it is unset at the
    // end.
    setenv("TMPDIR", scratch.path().c_str(), 1);
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        std::string path;
        platform::FileHandle file = platform::CreateTempFile(&path);
        ASSERT_NE(file, platform::kNoFile);
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("tmp", 0), 0u);
        EXPECT_EQ(platform::WriteFile(file, "abc", 3), 3);
        platform::CloseFile(file);
        EXPECT_EQ(qvtest::ReadFileBytes(path), "abc");
        names.insert(path);
    }
    // Five paths in the set means no name repeated.
    EXPECT_EQ(names.size(), 5u);
    unsetenv("TMPDIR");
}

TEST(PlatformFiles, FoldersAndTheExistingHelpers) {
    ScratchDir scratch;
    EXPECT_TRUE(platform::CreateDirectoryPath("New"));
    // Backslash separators and any letter case reach the same folder and file as "New" on disk.
    EXPECT_TRUE(platform::CreateDirectoryPath("new"));  // exists already, any case
    EXPECT_TRUE(platform::CreateEmptyFile("New\\a.txt"));
    EXPECT_TRUE(platform::AppendToFile("NEW\\A.TXT", "hi", 2));
    EXPECT_EQ(qvtest::ReadFileBytes("New/a.txt"), "hi");
    EXPECT_TRUE(platform::RemoveFile("new\\a.txt"));
    EXPECT_FALSE(std::filesystem::exists("New/a.txt"));
}

TEST(PlatformFiles, FindMatchesPatternsIgnoringAsciiCase) {
    ScratchDir scratch;
    std::filesystem::create_directory("Dir");
    for (const char* name : {"Dir/a.png", "Dir/B.PNG", "Dir/c.txt", "Dir/ab.png"}) {
        qvtest::WriteFileBytes(name, "12345");
    }
    struct Case {
        const char* pattern;
        std::set<std::string> expected;
    } cases[] = {
        {"dir\\*.png", {"a.png", "B.PNG", "ab.png"}},
        {"DIR\\?.png", {"a.png", "B.PNG"}},
        {"Dir\\*", {".", "..", "a.png", "B.PNG", "c.txt", "ab.png"}},
        {"Dir\\C.TXT", {"c.txt"}},
        {"Dir\\*.*", {".", "..", "a.png", "B.PNG", "c.txt", "ab.png"}},
        {"Dir\\*.bmp", {}},
        {"Nowhere\\*", {}},
    };
    // A pattern that matches nothing, or names a missing folder, gives a null state and an empty
    // set. FindClose is called only after FindFirstFile succeeded. "?" matches one character, so
    // "ab.png" is left out. Both "*" and "*.*" also list "." and "..".
    for (const Case& c : cases) {
        std::set<std::string> found;
        platform::FindEntry entry;
        platform::FindState* find = platform::FindFirstFile(c.pattern, &entry);
        if (find) {
            do {
                found.insert(entry.name);
                if (entry.name == "a.png") {
                    EXPECT_EQ(entry.size, 5u);
                    EXPECT_FALSE(entry.directory);
                    // The write time is in the same 100-ns ticks as UnixTimeToFileTime, where
                    // 116444736000000000 is Unix time 0. The bound only requires a time well after
                    // that.
                    EXPECT_GT(entry.writeTime, 130000000000000000ull);
                }
            } while (platform::FindNextFile(find, &entry));
            platform::FindClose(find);
        }
        EXPECT_EQ(found, c.expected) << c.pattern;
    }
}

TEST(PlatformFiles, FileTimesConvertBothWays) {
    EXPECT_EQ(platform::UnixTimeToFileTime(0, 0), 116444736000000000ull);
    // One second adds 10,000,000 ticks and 500 ns adds 5, giving 116444746000000005 in total.
    EXPECT_EQ(platform::UnixTimeToFileTime(1, 500), 116444736010000005ull);
    // With TZ set to UTC, the local date equals the UTC time whatever zone the host uses.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2019-04-20 12:34:56 UTC
    const platform::LocalDate date =
        platform::FileTimeToLocalDate(platform::UnixTimeToFileTime(1555763696, 0));
    EXPECT_EQ(date.year, 2019);
    EXPECT_EQ(date.month, 4);
    EXPECT_EQ(date.day, 20);
    EXPECT_EQ(date.hour, 12);
    EXPECT_EQ(date.minute, 34);
    EXPECT_EQ(date.second, 56);
}

}  // namespace
}  // namespace files_test
