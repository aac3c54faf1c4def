// Making the sample set again gives the same bytes in every file; the set is made only when
// its stamp is missing or differs; what the player made (settings, saves, replays, shots,
// exported wallpapers) is never touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/system/archive_fixture.h"
#include "tests/tools/sampledata_set.h"
#include "tools/sampledata/sample_set.h"

namespace sampledata_repeat_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// What the player made in a folder the game has used: settings, a save, a replay, a
// screenshot and an exported wallpaper.
const std::vector<std::pair<std::string, std::string>> kPlayersFiles = {
    {"Data/cnf.dat", std::string(16, '\x07')},
    {"Data/data.sav", "progress"},
    {"Replay/mxr_01.rep", "a replay"},
    {"ScreenShot/20260101000000.png", "a shot"},
    {"Wallpaper/w01_1600_1200.png", "an export"},
};

bool IsPlayers(const std::string& file) {
    for (const auto& [name, text] : kPlayersFiles)
        if (name == file) return true;
    return false;
}

TEST(SampleSetRepeat, ASecondRunGivesTheSameBytesAndLeavesThePlayersFiles) {
    qvtest::ScratchDir scratch;
    qvtest::StartTestLog();
    for (const char* folder :
         {"again", "again/Data", "again/Replay", "again/ScreenShot", "again/Wallpaper"})
        fs::create_directory(folder);
    for (const auto& [name, text] : kPlayersFiles) qvtest::WriteFileBytes("again/" + name, text);

    sampledata::SampleSetOptions options;
    options.folder = "again";
    options.force = true;
    options.quiet = true;
    ASSERT_EQ(sampledata::MakeSampleSet(options), 0);
    for (const auto& [name, text] : kPlayersFiles)
        EXPECT_EQ(qvtest::ReadFileBytes("again/" + name), text) << name;

    const fs::path first = qvtest::SampleSetFolder();
    const fs::path second = fs::path(scratch.path()) / "again";
    std::vector<std::string> made = FilesUnder(second);
    std::erase_if(made, IsPlayers);
    std::vector<std::string> reference = FilesUnder(first);
    std::erase_if(reference, IsPlayers);
    ASSERT_EQ(reference, made);
    EXPECT_GE(made.size(), 11u);  // archive, eight maps, demo, stamp
    for (const std::string& file : made)
        EXPECT_TRUE(qvtest::ReadHostBytes(first / file) == qvtest::ReadHostBytes(second / file))
            << file;
}

TEST(SampleSetRepeat, ACurrentSetIsNotMadeAgainAndAStaleOneIsSeen) {
    qvtest::ScratchDir scratch;
    qvtest::StartTestLog();
    fs::copy(qvtest::SampleSetFolder(), "play", fs::copy_options::recursive);
    ASSERT_TRUE(sampledata::SampleSetIsCurrent("play"));

    // With the stamp current, a call changes nothing, not even a damaged member.
    qvtest::WriteFileBytes("play/MapData/00.lhm", "damaged");
    sampledata::SampleSetOptions options;
    options.folder = "play";
    options.quiet = true;
    ASSERT_EQ(sampledata::MakeSampleSet(options), 0);
    EXPECT_EQ(qvtest::ReadFileBytes("play/MapData/00.lhm"), "damaged");

    // Another stamp, or a missing part of the set, makes it stale.
    qvtest::WriteFileBytes(std::string("play/") + sampledata::kStampFile, "sampledata 0\n");
    EXPECT_FALSE(sampledata::SampleSetIsCurrent("play"));
    qvtest::WriteFileBytes(std::string("play/") + sampledata::kStampFile,
                           sampledata::SampleDataStamp() + "\n");
    EXPECT_TRUE(sampledata::SampleSetIsCurrent("play"));
    fs::remove("play/Replay/demo1.dat");
    EXPECT_FALSE(sampledata::SampleSetIsCurrent("play"));
}

}  // namespace
}  // namespace sampledata_repeat_test
