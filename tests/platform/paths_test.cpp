// System paths (Shift-JIS, backslashes, any case) to host paths.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "tests/support/scratch_dir.h"

namespace paths_test {
namespace {

std::string Sjis(const char8_t* utf8) {
    return platform::Utf8ToCp932(qvtest::Utf8(utf8));
}

}  // namespace

TEST(Paths, SeparatorsStepOverDoubleByteCharacters) {
    struct Case {
        std::string system;
        std::string host;
    };
    const Case cases[] = {
        {"Data\\cnf.dat", "Data/cnf.dat"},
        {"\x95\x5C\\a", "\x95\x5C/a"},  // 表 ends in 0x5C: kept, the real separator turns
        {"\x83\x5C\x83\x5C", "\x83\x5C\x83\x5C"},  // ソソ
        {"a\\\\b\\", "a//b/"},
        {"tail\x95", "tail\x95"},  // a lone lead byte at the end is kept
    };
    for (const Case& c : cases) EXPECT_EQ(platform::SlashSeparators(c.system), c.host) << c.system;
}

TEST(Paths, ConvertsToUtf8AndResolvesLetterCase) {
    qvtest::ScratchDir scratch;
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(scratch.path()) / "Resource" / "Image");
    qvtest::WriteFileBytes(scratch.File("Resource/Image/A.dat"), "x");
    fs::create_directories(fs::path(scratch.path()) / qvtest::Utf8(u8"表セーブ"));
    qvtest::WriteFileBytes(scratch.path() + "/" + qvtest::Utf8(u8"表セーブ") + "/Data.SAV", "y");

    struct Case {
        std::string system;
        std::string host;
    };
    const Case cases[] = {
        {"Resource\\Image\\A.dat", "Resource/Image/A.dat"},      // exact
        {"resource\\IMAGE\\a.DAT", "Resource/Image/A.dat"},      // every component by case
        {"RESOURCE\\image\\New.dat", "Resource/Image/New.dat"},  // a file about to be created
        {"missing\\Image\\a.dat", "missing/Image/a.dat"},        // nothing below a missing folder
        {Sjis(u8"表セーブ\\data.sav"), qvtest::Utf8(u8"表セーブ/Data.SAV")},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ToHostPath(c.system), c.host) << c.host;

    const std::string absolute = platform::FromHostName(scratch.path()) + "\\RESOURCE\\image";
    EXPECT_EQ(platform::ToHostPath(absolute), scratch.path() + "/Resource/Image");
}

}  // namespace paths_test
