// String, memory, number and formatting utilities.
#include "system/base_util.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cstring>
#include <string>

namespace base_util_test {

// The trail byte of the first pair has the backslash's value, so a byte-by-byte search would stop
// at offset 1.
TEST(BaseUtil, FindCharSjisStepsOverTrailBytes) {
    // 表 is 95 5C: its trail byte must not be found; the later backslash must.
    const char text[] =
        "\x95\x5C"
        "a\\b";
    char* found = FindCharSjis(text, '\\');
    ASSERT_NE(found, nullptr);
    // Worked: bytes 0 and 1 are the pair, byte 2 is 'a' and byte 3 is the backslash.
    EXPECT_EQ(found - text, 3);
    // Even with nothing after the pair, its trail byte is never a match.
    EXPECT_EQ(FindCharSjis("\x95\x5C", '\\'), nullptr);
    EXPECT_EQ(FindCharSjis("abc", 'z'), nullptr);
}

TEST(BaseUtil, UpperCaseLeavesDoubleByteCharactersAlone) {
    char text[] = "abc\x82\x81xyz";  // 82 81 is full-width a
    UpperCaseSjis(text);
    EXPECT_STREQ(text, "ABC\x82\x81XYZ");
}

TEST(BaseUtil, IntToStringTable) {
    struct Case {
        int value;
        int radix;
        const char* expected;
    };
    // Each row runs through a 40-byte buffer, which is wider than the 31 binary digits of the
    // INT_MAX row plus its terminator; INT_MIN prints its full magnitude, and radix 36 maps 35 to
    // 'z'.
    const Case cases[] = {{0, 10, "0"},
                          {-255, 16, "-ff"},
                          {255, 16, "ff"},
                          {12345, 10, "12345"},
                          {INT_MIN, 10, "-2147483648"},
                          {INT_MAX, 2, "1111111111111111111111111111111"},
                          {35, 36, "z"}};
    for (const Case& c : cases) {
        char buffer[40];
        EXPECT_STREQ(IntToString(c.value, buffer, c.radix), c.expected) << c.value;
    }
}

TEST(BaseUtil, CompareFunctions) {
    EXPECT_EQ(CompareStrings("abc", "abc"), 0);
    // Here unequal strings give 1 rather than a signed ordering, although "abc" sorts first.
    EXPECT_EQ(CompareStrings("abc", "abd"), 1);
    EXPECT_EQ(CompareBytes("ab", "xy", 0), 0);
    EXPECT_EQ(CompareBytes("ab", "ax", 2), 1);
    EXPECT_EQ(CompareBytesCounted("ab", "xy", 0), 0);
    // A negative count gives 1 even for equal bytes, while a zero count gives 0 for any input.
    EXPECT_EQ(CompareBytesCounted("ab", "ab", -1), 1);
    EXPECT_EQ(CompareBytesCounted("ab", "ab", 2), 0);
}

TEST(BaseUtil, MoveBytesHandlesOverlapBothWays) {
    char up[] = "abcdefgh";
    // The destination lies above the source, so the copy has to run from the end backwards;
    // copying forwards would spread 'a' into "aaaaaaaa".
    MoveBytes(up + 1, up, 7);
    EXPECT_EQ(std::string(up, 8), "aabcdefg");
    char down[] = "abcdefgh";
    // Moving down copies forwards, and the last byte keeps its old 'h'.
    MoveBytes(down, down + 1, 7);
    EXPECT_EQ(std::string(down, 8), "bcdefghh");
}

TEST(BaseUtil, ConversionsTruncateTowardZero) {
    EXPECT_EQ(DoubleToInt(-2.7), -2);
    EXPECT_EQ(DoubleToInt(2.7), 2);
    EXPECT_EQ(FloatToInt(-0.5f), 0);
    EXPECT_EQ(DoubleToInt(1e20), INT_MIN);  // out of range: the integer indefinite value
    const double in[4] = {1.9, -1.9, 1e10, -3.0};
    int out[4];
    DoublesToInts4(in, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], INT_MIN);
    EXPECT_EQ(out[3], -3);
    EXPECT_EQ(AbsInt(-5), 5);
    // +2147483648 has no int form, so the result stays INT_MIN.
    EXPECT_EQ(AbsInt(INT_MIN), INT_MIN);
    // Whatever rounding mode the processor is left in.
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TONEAREST}) {
        // A mode-driven conversion would fail here: with FE_DOWNWARD, -2.7 gives -3, and with
        // FE_UPWARD, 2.7 gives 3.
        std::fesetround(mode);
        // volatile stops the compiler from folding the conversion at build time, where the
        // run-time mode would not apply.
        volatile double value = -2.7;
        volatile float single = 2.7f;
        EXPECT_EQ(DoubleToInt(value), -2) << mode;
        EXPECT_EQ(FloatToInt(single), 2) << mode;
    }
    std::fesetround(FE_TONEAREST);
}

TEST(BaseUtil, FormatStringCutsAtCharacterBoundary) {
    char buffer[6];
    // "ab" + 表 + 表: a cut at 5 bytes would leave a lone lead byte.
    FormatString(buffer, sizeof buffer, "%s", "ab\x95\x5C\x95\x5C");
    // Worked: five bytes fit beside the terminator, "ab" plus one pair is four, and a fifth byte
    // would be a lead byte.
    EXPECT_STREQ(buffer, "ab\x95\x5C");
    FormatString(buffer, sizeof buffer, "%d", 1234567);
    // Plain digits are cut at the full five bytes.
    EXPECT_STREQ(buffer, "12345");
    FormatString(buffer, sizeof buffer, "%s", "abc");
    EXPECT_STREQ(buffer, "abc");
}

TEST(BaseUtil, LinkListNewestFirst) {
    LinkNode head, tail, first, second;
    InitLinkList(&head, &tail);
    EXPECT_EQ(head.value, -1);
    EXPECT_EQ(head.next, &tail);
    // Each insert goes right after the head, so the later node comes first.
    InsertLinkNode(&head, &first, 1, nullptr);
    InsertLinkNode(&head, &second, 2, nullptr);
    EXPECT_EQ(head.next, &second);
    EXPECT_EQ(second.next, &first);
    EXPECT_EQ(first.next, &tail);
    EXPECT_EQ(tail.previous, &first);
    // Unlinking rejoins both neighbours, fixing the forward and the back link.
    UnlinkLinkNode(&second);
    EXPECT_EQ(head.next, &first);
    EXPECT_EQ(first.previous, &head);
}

}  // namespace base_util_test
