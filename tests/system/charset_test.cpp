// The system's texts are Shift-JIS at run time although the sources are UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "tests/support/scratch_dir.h"

namespace charset_test {

TEST(Charset, JapaneseLiteralIsShiftJisAtRunTime) {
    const std::string literal = "成功しました";
    // 成 = 90 AC, 功 = 8C F7, し = 82 B5, ま = 82 DC, し = 82 B5, た = 82 BD
    const std::string expected = "\x90\xAC\x8C\xF7\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
    EXPECT_EQ(literal, expected);
}

TEST(Charset, ConvertsBothWaysAndMarksBadBytes) {
    const std::string sjis = "ＣＯＭの初期化";
    const std::string utf8 = platform::Cp932ToUtf8(sjis);
    EXPECT_EQ(utf8, qvtest::Utf8(u8"ＣＯＭの初期化"));
    EXPECT_EQ(platform::Utf8ToCp932(utf8), sjis);
    // A lone lead byte at the end and an undefined pair each become one '?'.
    EXPECT_EQ(platform::Cp932ToUtf8("A\x82"), "A?");
    EXPECT_EQ(platform::Cp932ToUtf8(std::string("\x85\x40Z", 3)), "?Z");
    EXPECT_EQ(platform::Utf8ToCp932("\xE2\x82\xAC!"), "?!");  // the euro sign has no CP932 form
}

}  // namespace charset_test
