// The file-function table: the public entries forward to it, start-up fills it with the
// archive-aware or the plain set, and its directory operations read and set the current
// directory in the system's form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/base_util.h"
#include "system/files/data_file.h"
#include "tests/system/archive_fixture.h"

namespace file_functions_test {
namespace {

// Holds one counter per table entry, in table order from open at index 0 to find-close at 11; each
// stub bumps its counter and returns a value built from its arguments, so a result shows the call
// reached it.
int g_calls[12];
DataFileHandle CountOpen(const char*, int cache, int third, int async) {
    ++g_calls[0];
    // Packs the flags into decimal digits: cache 1, third 1 and async 0 give 1000 + 100 + 10 + 0 =
    // 1110.
    return 1000 + cache * 100 + third * 10 + async;
}
int CountClose(DataFileHandle) {
    return ++g_calls[1], 11;
}
int CountTell(DataFileHandle) {
    return ++g_calls[2], 22;
}
int CountSeek(DataFileHandle, int offset, int origin) {
    // Returns offset plus origin, so 40 and 2 give 42.
    return ++g_calls[3], offset + origin;
}
std::uint32_t CountRead(void*, std::uint32_t size, std::uint32_t count, DataFileHandle) {
    // Returns size times count, so 3 by 5 gives 15.
    return ++g_calls[4], size * count;
}
int CountEnd(DataFileHandle) {
    return ++g_calls[5], -1;
}
int CountIdle(DataFileHandle) {
    return ++g_calls[6], 0;
}
int CountSetDir(const char*) {
    return ++g_calls[7], 0;
}
int CountGetDir(char* buffer) {
    return ++g_calls[8], CopyString(buffer, "\\fake"), 0;
}
FindHandle CountFindFirst(const char*, FindRecord*) {
    return ++g_calls[9], 5;
}
int CountFindNext(FindHandle, FindRecord*) {
    return ++g_calls[10], -1;
}
int CountFindClose(FindHandle) {
    return ++g_calls[11], 0;
}

TEST(FileFunctions, PublicEntriesForwardToTheCallersTable) {
    // The stubs are placed by position, so this order has to match the table's field order.
    const FileFunctionTable counting = {CountOpen,   CountClose,     CountTell,     CountSeek,
                                        CountRead,   CountEnd,       CountIdle,     CountSetDir,
                                        CountGetDir, CountFindFirst, CountFindNext, CountFindClose};
    SetupFileFunctions(&counting);
    EXPECT_EQ(OpenDataFile("x", 1, 1, 0), 1110u);
    EXPECT_EQ(CloseDataFile(7), 11);
    EXPECT_EQ(TellDataFile(7), 22);
    EXPECT_EQ(SeekDataFile(7, 40, 2), 42);
    EXPECT_EQ(ReadDataFile(nullptr, 3, 5, 7), 15u);
    EXPECT_EQ(IsDataFileEnd(7), -1);
    EXPECT_EQ(IsDataFileIdle(7), 0);
    std::string directory;
    EXPECT_EQ(GetCurrentDirectoryThroughTable(&directory), 0);
    EXPECT_EQ(directory, "\\fake");
    SetCurrentDirectoryThroughTable("\\fake");
    const StreamOps* streams = QueryFileStreamOps();
    // The stream operations reach the same table, so their tell gives the stub's 22.
    EXPECT_EQ(streams->tell(7), 22);
    // Only the first nine counters are checked, because the find entries are not called here.
    for (int i = 0; i < 9; ++i) EXPECT_GE(g_calls[i], 1) << i;

    // With no argument, the setup picks the archive-aware set while archivesOff is 0 and the plain
    // set once it is 1.
    SetupFileFunctions();
    EXPECT_EQ(QueryFileFunctions()->open, QueryArchiveFileFunctions()->open);
    g_preStart.archivesOff = 1;
    SetupFileFunctions();
    EXPECT_EQ(QueryFileFunctions()->open, QueryPlainFileFunctions()->open);
    // Resets the flag and the table so that later tests start from the archive-aware set.
    g_preStart.archivesOff = 0;
    SetupFileFunctions();
}

TEST(FileFunctions, CurrentDirectoryRoundTripsInTheSystemForm) {
    qvtest::ScratchDir scratch;
    std::filesystem::create_directory("Sub Dir");
    std::string start;
    ASSERT_EQ(GetCurrentDirectoryThroughTable(&start), 0);
    EXPECT_EQ(start.find('/'), std::string::npos);
    EXPECT_EQ(start[0], '\\');
    // The lower-case name finds the directory made as "Sub Dir", and the path read back uses the
    // on-disk case, joined with a backslash.
    SetCurrentDirectoryThroughTable("sub dir");
    std::string inside;
    GetCurrentDirectoryThroughTable(&inside);
    EXPECT_EQ(inside, start + "\\Sub Dir");
    // Setting the path read at the start returns to it exactly.
    SetCurrentDirectoryThroughTable(start.c_str());
    std::string back;
    GetCurrentDirectoryThroughTable(&back);
    EXPECT_EQ(back, start);
}

}  // namespace
}  // namespace file_functions_test
