// Memory streams: fread-like reads (a final partial element is delivered but not counted),
// clamped seeks, the end flag.
#include <gtest/gtest.h>

#include <cstring>

#include "system/alloc.h"
#include "system/files/memory_stream.h"
#include "system/files/stream.h"

namespace stream_memory_test {
namespace {

// Ten bytes read as 4-byte elements, three at a time: the first read yields two whole elements (8
// bytes), the second delivers the 2 leftover bytes but counts 0, and only a read that starts at
// the end raises the end flag.
TEST(MemoryStream, ReadsWholeElementsThenThePartialOneUncountedThenNothing) {
    const unsigned char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const StreamOps* ops = QueryMemoryStreamOps();
    StreamHandle stream = OpenMemoryStream(data, sizeof data);
    ASSERT_NE(stream, 0u);
    unsigned char buffer[12] = {};
    EXPECT_EQ(ops->read(buffer, 4, 3, stream), 2u);
    EXPECT_EQ(ops->tell(stream), 8);
    EXPECT_EQ(0, std::memcmp(buffer, data, 8));
    EXPECT_EQ(ops->isEnd(stream), 0);

    // Filling with 0xEE shows which bytes the partial read leaves untouched.
    std::memset(buffer, 0xEE, sizeof buffer);
    // The last 2 bytes arrive as a partial element, counted as no whole element.
    EXPECT_EQ(ops->read(buffer, 4, 3, stream), 0u);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[1], 9);
    EXPECT_EQ(buffer[2], 0xEE);
    EXPECT_EQ(ops->tell(stream), 10);
    EXPECT_EQ(ops->isEnd(stream), 0);

    // This read starts at position 10, so it is the one that sets the end flag.
    EXPECT_EQ(ops->read(buffer, 4, 3, stream), 0u);
    EXPECT_NE(ops->isEnd(stream), 0);
    EXPECT_EQ(ops->isIdle(stream), 1);
    EXPECT_EQ(ops->close(stream), 0);
}

TEST(MemoryStream, SeeksClampAndClearTheEndFlag) {
    const unsigned char data[10] = {};
    StreamHandle stream = OpenMemoryStream(data, sizeof data);
    unsigned char buffer[16];
    // Each seek starts at the end, with the end flag set.
    struct Case {
        // Origin 0 counts from the start, 1 from the current position (here 10), 2 from the end;
        // results clamp to 0..10, e.g. {-19, 1}: 10 − 19 = −9, clamped to 0.
        int offset, origin, expected;
    } cases[] = {
        {-5, 0, 0}, {15, 0, 10}, {2, 0, 2},  {3, 1, 10},
        {-4, 1, 6}, {-19, 1, 0}, {-3, 2, 7}, {5, 2, 10},
    };
    for (const Case& c : cases) {
        SeekMemoryStream(stream, 0, 0);
        // The first read takes all 10 bytes without setting the flag; the second starts at the
        // end.
        ReadMemoryStream(buffer, 1, 16, stream);
        ReadMemoryStream(buffer, 1, 16, stream);  // at the end: sets the flag
        ASSERT_NE(IsMemoryStreamEnd(stream), 0);
        EXPECT_EQ(SeekMemoryStream(stream, c.offset, c.origin), 0);
        EXPECT_EQ(TellMemoryStream(stream), c.expected) << c.offset << " from " << c.origin;
        EXPECT_EQ(IsMemoryStreamEnd(stream), 0);
    }
    CloseMemoryStream(stream);
}

TEST(MemoryStream, EmptyStreamEndsAtOnceAndZeroSizedReadsReadNothing) {
    unsigned char buffer[4] = {7, 7, 7, 7};
    StreamHandle empty = OpenMemoryStream(nullptr, 0);
    EXPECT_EQ(ReadMemoryStream(buffer, 1, 4, empty), 0u);
    EXPECT_NE(IsMemoryStreamEnd(empty), 0);
    CloseMemoryStream(empty);

    const unsigned char data[3] = {1, 2, 3};
    StreamHandle stream = OpenMemoryStream(data, 3);
    // A zero count or a zero element size reads nothing, keeps the position at 0 and leaves the
    // buffer as it was.
    EXPECT_EQ(ReadMemoryStream(buffer, 4, 0, stream), 0u);
    EXPECT_EQ(ReadMemoryStream(buffer, 0, 4, stream), 0u);
    EXPECT_EQ(TellMemoryStream(stream), 0);
    EXPECT_EQ(buffer[0], 7);
    CloseMemoryStream(stream);
}

// Opening allocates exactly one block, counted by QueryAllocTotals, and closing releases it; the
// caller's bytes stay as they were.
TEST(MemoryStream, CloseFreesTheRecordButNotTheData) {
    const AllocTotals before = QueryAllocTotals();
    unsigned char data[5] = {5, 4, 3, 2, 1};
    StreamHandle stream = OpenMemoryStream(data, 5);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks + 1);
    CloseMemoryStream(stream);
    EXPECT_EQ(QueryAllocTotals().blocks, before.blocks);
    const unsigned char expected[5] = {5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(data, expected, 5));
}

}  // namespace
}  // namespace stream_memory_test
