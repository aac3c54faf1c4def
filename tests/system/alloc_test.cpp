// The tracked allocator: headers, totals, realloc, the check and the report.
#include "system/alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "system/log.h"
#include "system/system_state.h"
#include "tests/support/scratch_dir.h"

namespace alloc_test {
namespace {

// Each test gets its own scratch folder. The start directory is pointed there before StartLogFile,
// so Log.txt opens in that folder and Lines() reads only what this test wrote.
class AllocTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_system.startDirectory = platform::FromHostName(scratch.path());
        StartLogFile();
    }
    std::vector<std::string> Lines() { return qvtest::ReadLogLinesMasked(scratch.File("Log.txt")); }

    qvtest::ScratchDir scratch;
};

}  // namespace

// All checks compare totals before and after, so blocks held by other code do not disturb them.
TEST_F(AllocTest, BlocksAreAlignedAndCounted) {
    AllocTotals before = QueryAllocTotals();
    void* a = AllocTracked(10, "a.cpp", 1);
    void* b = AllocTrackedZero(33, "b.cpp", 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(static_cast<unsigned char*>(b)[i], 0);
    AllocTotals during = QueryAllocTotals();
    // Totals count the sizes asked for, not headers or padding: 10 + 33 = 43 bytes in two blocks.
    EXPECT_EQ(during.bytes - before.bytes, 43);
    EXPECT_EQ(during.blocks - before.blocks, 2);
    FreeTracked(a);
    FreeTracked(b);
    // A null free must leave the totals unchanged, and the later equality checks confirm it.
    FreeTracked(nullptr);
    AllocTotals after = QueryAllocTotals();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(CheckAllocations(), 0);
}

TEST_F(AllocTest, ReallocKeepsBytesZeroesGrowthAndTakesANewId) {
    auto* block = static_cast<unsigned char*>(AllocTracked(4, "r.cpp", 7));
    std::memcpy(block, "wxyz", 4);
    // The header sits directly before the pointer handed out, so stepping back sizeof(AllocHeader)
    // reaches its fields.
    const AllocHeader* header = reinterpret_cast<const AllocHeader*>(block - sizeof(AllocHeader));
    const std::uint16_t oldId = header->fields.id;
    AllocTotals before = QueryAllocTotals();

    auto* grown = static_cast<unsigned char*>(ReallocTracked(block, 4096, "r.cpp", 8));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "wxyz", 4), 0);
    // Every byte past the old 4 must read zero, not only the first few.
    for (int i = 4; i < 4096; ++i) ASSERT_EQ(grown[i], 0) << i;
    header = reinterpret_cast<const AllocHeader*>(grown - sizeof(AllocHeader));
    EXPECT_NE(header->fields.id, oldId);
    EXPECT_EQ(header->fields.line, 8);
    // Growing from 4 to 4096 adds 4096 − 4 = 4092 bytes. The block count stays the same because
    // the realloc replaces the block.
    EXPECT_EQ(QueryAllocTotals().bytes - before.bytes, 4092);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
    EXPECT_EQ(CheckAllocations(), 0);
    FreeTracked(grown);
}

TEST_F(AllocTest, TagKeepsTheLastFifteenCharacters) {
    void* block = AllocTracked(1, "0123456789abcdefghij", 3);
    const AllocHeader* header =
        reinterpret_cast<const AllocHeader*>(static_cast<char*>(block) - sizeof(AllocHeader));
    // The file name has 20 characters. Keeping the last 15 drops "01234" and leaves
    // "56789abcdefghij".
    EXPECT_STREQ(header->fields.tag, "56789abcdefghij");
    FreeTracked(block);
}

TEST_F(AllocTest, ImpossibleSizeFailsWithDumpAndNoChange) {
    AllocTotals before = QueryAllocTotals();
    // Under the sanitizer this relies on allocator_may_return_null, set in the test main, so the
    // failure comes back as null.
    EXPECT_EQ(AllocTracked(SIZE_MAX / 2, "big", 1), nullptr);
    void* block = AllocTracked(8, "keep", 2);
    // A failed realloc returns null without freeing or changing the block it was given.
    EXPECT_EQ(ReallocTracked(block, SIZE_MAX / 2, "big", 3), nullptr);
    EXPECT_EQ(QueryAllocTotals().bytes, before.bytes + 8);  // the old block stays valid
    FreeTracked(block);
    auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    // Each failure writes a dump. As the empty-dump test shows, its heading follows a blank "T:"
    // line, so it is the second line.
    EXPECT_EQ(lines[1], "T:Alloc memory dump");
}

TEST_F(AllocTest, EmptyDumpHasHeadingTotalsAndBlankLine) {
    DumpAllocations();
    // With no blocks live, the dump is a blank line, the heading, a zero totals line and a closing
    // blank line.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"T:", "T:Alloc memory dump",
                                                 "T:\tTotal size:0(0.000kb)  Alloc num:0", "T:"}));
}

// Live blocks past 2 GiB (a peer can make the library hold that much) are counted exactly and
// reported as they are. The blocks are never touched, so the pages stay unbacked.
TEST_F(AllocTest, TotalsPastTwoGibibytesStayExact) {
    // 3 × 0x30000000 = 0x90000000 = 2415919104 bytes, which is more than a signed 32-bit total can
    // hold.
    constexpr std::size_t kBlock = 0x30000000;  // 768 MiB; three make 2.25 GiB
    const AllocTotals before = QueryAllocTotals();
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(AllocTracked(kBlock, "big.cpp", 1));
        ASSERT_NE(blocks.back(), nullptr);
    }
    const AllocTotals during = QueryAllocTotals();
    EXPECT_EQ(during.bytes - before.bytes, std::int64_t{3} * 0x30000000);
    EXPECT_EQ(during.blocks - before.blocks, 3);
    // Restarting the log leaves only the totals line in it.
    StartLogFile();
    LogAllocTotals();
    char expected[128];
    // The expected line is built from the measured totals, since other live blocks may already be
    // counted in them.
    std::snprintf(expected, sizeof expected, "T:\tTotal size:%lld(%.3fkb)  Alloc num:%lld",
                  static_cast<long long>(during.bytes), static_cast<double>(during.bytes) / 1024.0,
                  static_cast<long long>(during.blocks));
    EXPECT_EQ(Lines(), (std::vector<std::string>{expected}));
    for (void* block : blocks) FreeTracked(block);
    EXPECT_EQ(QueryAllocTotals().bytes, before.bytes);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
}

// The block is dumped while it is still live, as a leak would be. 0x41 shows as 'A' and the two
// unprintable bytes show as '.'. Size 3 is 3 / 1024 = 0.00293 kb, printed as 0.003kb.
TEST_F(AllocTest, LeakedBlockAppearsInTheReportWithItsBytes) {
    auto* block = static_cast<unsigned char*>(AllocTracked(3, "leak.cpp", 42));
    block[0] = 0x41;
    block[1] = 0x01;
    block[2] = 0xFF;
    const AllocHeader* header = reinterpret_cast<const AllocHeader*>(block - sizeof(AllocHeader));
    DumpAllocations();
    auto lines = Lines();
    // Five lines: blank, heading, the one block, totals, blank.
    ASSERT_EQ(lines.size(), 5u);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "T:\tsize:3(0.003kb)  file:leak.cpp  line:42  ID:%d  addr:%08llx  data:<A..> "
                  "[41 01 ff]",
                  header->fields.id,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(block)));
    EXPECT_EQ(lines[2], expected);
    EXPECT_EQ(lines[3], "T:\tTotal size:3(0.003kb)  Alloc num:1");
    FreeTracked(block);
}

TEST_F(AllocTest, CheckFindsAnOverwrittenHeader) {
    void* older = AllocTracked(16, "older", 1);
    auto* block = static_cast<unsigned char*>(AllocTracked(16, "victim", 2));
    EXPECT_EQ(CheckAllocations(), 0);
    // An underrun from the block runs into the header's checked half (its `next` link).
    AllocHeader* header = reinterpret_cast<AllocHeader*>(block - sizeof(AllocHeader));
    // The size is saved so that it can be restored and both blocks freed normally.
    const std::uint32_t savedSize = header->fields.size;
    header->fields.size = 0x7777;
    // 0x7777 is 30583, the size the corruption line reports.
    EXPECT_EQ(CheckAllocations(), -1);
    auto lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(
        lines.back().rfind(qvtest::Utf8(u8"T:以下のメモリ確保情報が破損しました\tsize:30583"), 0),
        0u)
        << lines.back();
    // With the size restored, the check passes again and the frees see a sound header.
    header->fields.size = savedSize;
    EXPECT_EQ(CheckAllocations(), 0);
    FreeTracked(block);
    FreeTracked(older);
}

namespace {

// The lines of the log without their time prefix, cut to their first `width` bytes.
std::vector<std::string> Heads(const std::vector<std::string>& lines, size_t width) {
    std::vector<std::string> heads;
    for (const std::string& line : lines) heads.push_back(line.substr(0, width));
    return heads;
}

}  // namespace

// Each case starts a fresh log, sets the switches, makes the same five calls, and compares only
// the trace lines that appear.
TEST_F(AllocTest, TraceSwitchesChooseWhichCallsAreTraced) {
    struct Case {
        int traceAll;
        int traceSize;
        std::vector<std::string> expected;  // heads of the trace lines of the calls below
    };
    // The calls: alloc 0 bytes, alloc 24, realloc the 24 to 8, free both.
    const Case cases[] = {
        {0, 0, {"T:mem alloc  \tsize:0(", "T:mem free  \tsize:0("}},  // size 0 by default
        {0, 24, {"T:mem alloc  \tsize:24("}},
        {0, 8, {"T:mem realloc  \tsize:8(", "T:mem free  \tsize:8("}},
        {1,
         1000,
         {"T:mem alloc  \tsize:0(", "T:mem alloc  \tsize:24(", "T:mem realloc  \tsize:8(",
          "T:mem free  \tsize:8(", "T:mem free  \tsize:0("}},
        {0,
         -1,
         {"T:mem alloc  \tsize:0(", "T:mem alloc  \tsize:24(", "T:mem realloc  \tsize:8(",
          "T:mem free  \tsize:8(", "T:mem free  \tsize:0("}},
    };
    for (const Case& c : cases) {
        // The default traceSize 0 traces only the 0-byte block. traceSize 24 catches the alloc but
        // not the realloc to 8. traceSize 8 catches the realloc and the free of its result.
        // traceAll or −1 trace all five calls.
        SCOPED_TRACE(c.traceSize);
        StartLogFile();
        g_allocTrace.traceAll = c.traceAll;
        g_allocTrace.traceSize = c.traceSize;
        void* empty = AllocTracked(0, "t.cpp", 1);
        void* block = AllocTracked(24, "t.cpp", 2);
        block = ReallocTracked(block, 8, "t.cpp", 3);
        FreeTracked(block);
        FreeTracked(empty);
        // The defaults go back before the next case, so one case's switches cannot trace another's
        // calls.
        g_allocTrace = AllocTraceSwitches{};
        std::vector<std::string> heads;
        for (const std::string& line : Lines()) {
            // Each line is cut just after its first '(', dropping the kb figure, id and address,
            // which vary. A line with no '(' gives npos + 1 = 0, an empty head.
            heads.push_back(line.substr(0, line.find('(') + 1));
            EXPECT_NE(line.find("  file:t.cpp  line:"), std::string::npos) << line;
        }
        EXPECT_EQ(heads, c.expected);
    }
}

TEST_F(AllocTest, TotalsAndCheckAfterEachCall) {
    g_allocTrace.traceSize = 1;  // no block of that size: only the totals lines appear
    g_allocTrace.totalsAfterEachCall = 1;
    void* block = AllocTracked(2048, "t.cpp", 1);
    FreeTracked(block);
    // 2048 / 1024 prints as 2.000kb. One totals line follows the alloc and one follows the free.
    EXPECT_EQ(Heads(Lines(), 64),
              (std::vector<std::string>{"T:\tTotal size:2048(2.000kb)  Alloc num:1",
                                        "T:\tTotal size:0(0.000kb)  Alloc num:0"}));

    // With the check on, the next call reports a header overwritten since the last one.
    StartLogFile();
    g_allocTrace.totalsAfterEachCall = 0;
    g_allocTrace.checkAfterEachCall = 1;
    auto* victim = static_cast<unsigned char*>(AllocTracked(4, "victim", 2));
    void* middle = AllocTracked(4, "middle", 3);  // keeps the victim's links unchanged below
    auto* header = reinterpret_cast<AllocHeader*>(victim - sizeof(AllocHeader));
    // The header is changed after its allocation, so only the check run by the next call, the
    // alloc of "other", can find it.
    header->fields.line = 99;
    void* other = AllocTracked(4, "other", 4);
    auto lines = Lines();
    // Only the corruption line appears, because totals-after-each-call is off again.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(qvtest::Utf8(u8"T:以下のメモリ確保情報が破損しました\tsize:4(")), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("file:victim  line:99"), std::string::npos) << lines[0];
    // The line is restored before the frees, so they work on a sound header.
    header->fields.line = 2;
    g_allocTrace = AllocTraceSwitches{};
    FreeTracked(other);
    FreeTracked(middle);
    FreeTracked(victim);
}

}  // namespace alloc_test
