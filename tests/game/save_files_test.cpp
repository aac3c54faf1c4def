// The five settings and save files on real scratch files: layouts, kinds, short files,
// missing folders and failed writes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"
#include "tests/game/member_count.h"

namespace save_files_test {
namespace {

using gametest::GameTest;

// Builds an unsigned 32-bit value from four bytes in little-endian order, whatever the host's byte
// order; for example, the bytes FE FF FF FF give 0xFFFFFFFE. The caller must keep offset + 3
// inside bytes, which is why each test asserts the file size before reading fields.
std::uint32_t U32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Each char goes through uint8_t before it is widened, so a byte with its high bit set
        // cannot sign-extend into the upper bits of value.
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i]))
                 << (8 * i);
    }
    return value;
}
// The unsigned cast makes bytes such as 0xEE compare as 238 and not as a negative char.
std::uint8_t U8At(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint8_t>(bytes[offset]);
}

// Sorts the names so that comparisons against an expected vector do not depend on directory order.
// std::filesystem::directory_iterator throws if folder does not exist, so callers list only
// folders that are known to be present.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every save path in these tests lies under Data, and the GameTest case near the end shows that
// nothing is written when that folder is absent, so this fixture creates it.
class SaveFileTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // create_directory returns false without error when Data already exists, so calling SetUp
        // again inside a test is harmless.
        std::filesystem::create_directory("Data");
    }
};

// Kind 0 writes the config block, but kind 3 is the one that reads it back. The four fields are
// stored as 4-byte little-endian words, so -2 appears as 0xFFFFFFFE and 0x01020304 appears as the
// bytes 04 03 02 01.
TEST_F(SaveFileTest, ConfigIsWrittenAsKindZeroAndReadAsKindThree) {
    SettingsAndProgress.ConfigData = ConfigRecord{1, -2, 0x01020304, 0};
    WriteSaveFile("Data\\config.sav", 0);
    const std::string bytes = qvtest::ReadFileBytes("Data/config.sav");
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(U32At(bytes, 0), 1u);
    EXPECT_EQ(U32At(bytes, 4), 0xFFFFFFFEu);
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x04\x03\x02\x01", 4));
    // The block is zeroed before the read, so the checked values can only have come from the file.
    SettingsAndProgress.ConfigData = ConfigRecord{};
    ReadSaveFile("Data\\config.sav", 3);
    EXPECT_EQ(SettingsAndProgress.ConfigData.smoothDrawing, 1);
    EXPECT_EQ(SettingsAndProgress.ConfigData.bgmVolume, -2);
    EXPECT_EQ(SettingsAndProgress.ConfigData.seVolume, 0x01020304);
    EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, 0);
}

// Five 32-bit bindings make a 20-byte file. Offset 12 holds the fourth entry, 0x8000000.
TEST_F(SaveFileTest, KeyBindingsRoundTripAsKindOne) {
    const std::uint32_t keys[5] = {0x100000, 2, 0, 0x8000000, 0xFFFFFFFF};
    std::memcpy(SettingsAndProgress.KeyBindings, keys, sizeof keys);
    WriteSaveFile("Data\\key.inf", 1);
    const std::string bytes = qvtest::ReadFileBytes("Data/key.inf");
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(U32At(bytes, 12), 0x8000000u);
    // The bindings are cleared before the read so that the memcmp proves the file restored all 20
    // bytes.
    std::memset(SettingsAndProgress.KeyBindings, 0, sizeof SettingsAndProgress.KeyBindings);
    ReadSaveFile("Data\\key.inf", 1);
    EXPECT_EQ(std::memcmp(SettingsAndProgress.KeyBindings, keys, sizeof keys), 0);
}

// The offsets below imply eight 100-byte records. Within a record, runScore sits at 0, runGrade at
// 12 followed by 3 zero bytes, scores at 16, bestGauges at 36, averageGauges at 56 and grades at
// 76. Names occupy 5 × 3 bytes from 81, so names[4][2] lands at 81 + 12 + 2 = 95. cleared sits at
// 96 and is followed by 3 zero bytes.
TEST_F(SaveFileTest, TheScoreTableKeepsItsRecordLayout) {
    // The reset gives the untouched fields known defaults, which the checks on rank 1 and the
    // default name rely on.
    ResetScoreTable();
    SettingsAndProgress.ScoreTable[0].runScore = 0xAABBCCDD;
    SettingsAndProgress.ScoreTable[0].runGrade = 9;
    SettingsAndProgress.ScoreTable[2].scores[4] = 123456;
    SettingsAndProgress.ScoreTable[2].bestGauges[0] = 7;
    SettingsAndProgress.ScoreTable[2].averageGauges[4] = 8;
    SettingsAndProgress.ScoreTable[2].grades[0] = 12;
    SettingsAndProgress.ScoreTable[2].names[4][2] = 73;
    SettingsAndProgress.ScoreTable[7].cleared = 1;
    WriteSaveFile("Data\\score.sav", 2);
    const std::string bytes = qvtest::ReadFileBytes("Data/score.sav");
    // Eight records of 100 bytes each make 800.
    ASSERT_EQ(bytes.size(), 800u);
    EXPECT_EQ(U32At(bytes, 0), 0xAABBCCDDu);
    EXPECT_EQ(U8At(bytes, 12), 9);
    EXPECT_EQ(bytes.substr(13, 3), std::string(3, '\0'));  // padding
    EXPECT_EQ(U32At(bytes, 16), 100000u);                  // rank 1 of stage 0
    EXPECT_EQ(U32At(bytes, 200 + 16 + 16), 123456u);       // rank 5 of stage 2
    EXPECT_EQ(U32At(bytes, 200 + 36), 7u);
    EXPECT_EQ(U32At(bytes, 200 + 56 + 16), 8u);
    EXPECT_EQ(U8At(bytes, 200 + 76), 12);
    EXPECT_EQ(U8At(bytes, 200 + 81 + 14), 73);
    EXPECT_EQ(U8At(bytes, 81), 26 + 15);  // the default name "POM"
    EXPECT_EQ(U8At(bytes, 700 + 96), 1);
    EXPECT_EQ(bytes.substr(797, 3), std::string(3, '\0'));

    // Stage 2 is copied before the memset wipes the whole table, so the read-back can be compared
    // against what was written.
    const StageScoreRecord written = SettingsAndProgress.ScoreTable[2];
    std::memset(SettingsAndProgress.ScoreTable, 0, sizeof SettingsAndProgress.ScoreTable);
    ReadSaveFile("Data\\score.sav", 2);
    EXPECT_EQ(std::memcmp(&SettingsAndProgress.ScoreTable[2].scores, &written.scores,
                          sizeof written.scores),
              0);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[2].names[4][2], 73);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[0].runScore, 0xAABBCCDDu);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[7].cleared, 1);
}

// The offsets place achievements in bytes 0–19 and points in 20–23. wallpapers[9] lands at 33,
// extraEntry2 at 35, the two switches at 37 and 38, and playTimeFrames at 40. articlesRead starts
// at 44, so flag 199 is at 243, and the count fills 244–247, for 248 bytes in all.
TEST_F(SaveFileTest, ProgressRoundTripsAsKindFourWithItsOffsets) {
    SettingsAndProgress.ProgressData.achievements[19] = 1;
    SettingsAndProgress.ProgressData.points = 0x11223344;
    SettingsAndProgress.ProgressData.wallpapers[9] = 1;
    SettingsAndProgress.ProgressData.extraEntry2 = 1;
    SettingsAndProgress.ProgressData.fastPlaySwitch = 2;
    SettingsAndProgress.ProgressData.newsSwitch = 1;
    SettingsAndProgress.ProgressData.playTimeFrames = 987654;
    SettingsAndProgress.ProgressData.articlesRead[199] = 1;
    SettingsAndProgress.ProgressData.articlesReadCount = 200;
    WriteSaveFile("Data\\data.sav", 4);
    const std::string bytes = qvtest::ReadFileBytes("Data/data.sav");
    ASSERT_EQ(bytes.size(), 248u);
    EXPECT_EQ(U8At(bytes, 19), 1);
    EXPECT_EQ(U32At(bytes, 20), 0x11223344u);
    EXPECT_EQ(U8At(bytes, 33), 1);
    EXPECT_EQ(U8At(bytes, 35), 1);
    EXPECT_EQ(U8At(bytes, 37), 2);
    EXPECT_EQ(U8At(bytes, 38), 1);
    EXPECT_EQ(U8At(bytes, 39), 0);
    EXPECT_EQ(U32At(bytes, 40), 987654u);
    EXPECT_EQ(U8At(bytes, 243), 1);
    EXPECT_EQ(U32At(bytes, 244), 200u);
    const ProgressRecord written = SettingsAndProgress.ProgressData;
    SettingsAndProgress.ProgressData = ProgressRecord{};
    ReadSaveFile("Data\\data.sav", 4);
    // Comparing the whole struct checks that every byte, not only the fields set above, survives
    // the write and read.
    EXPECT_EQ(std::memcmp(&SettingsAndProgress.ProgressData, &written, sizeof written), 0);
}

// Read kind 0 fills ScreenSettings from four little-endian words (1, 0, 1, 5), whereas write kind
// 0 produces config.sav. The file is made by hand because no write kind produces it.
TEST_F(SaveFileTest, CnfDatIsReadAsKindZeroAndNeverWritten) {
    qvtest::WriteFileBytes("Data/cnf.dat",
                           std::string("\x01\0\0\0\0\0\0\0\x01\0\0\0\x05\0\0\0", 16));
    ReadSaveFile("Data\\cnf.dat", 0);
    EXPECT_EQ(SettingsAndProgress.ScreenSettings.windowMode, 1u);
    EXPECT_EQ(SettingsAndProgress.ScreenSettings.color16, 0u);
    EXPECT_EQ(SettingsAndProgress.ScreenSettings.noVSyncWait, 1u);
    EXPECT_EQ(SettingsAndProgress.ScreenSettings.halfRate, 5u);
    // Write kinds 3 and beyond write nothing, whatever the path.
    for (int kind : {3, 5, 6, -1}) WriteSaveFile("Data\\cnf2.dat", kind);
    // Only the hand-made file remains, so none of the four writes to cnf2.dat created anything.
    EXPECT_EQ(FilesIn("Data"), std::vector<std::string>{"cnf.dat"});
}

// A 100-byte data.sav covers achievements, points, unlocks, switches, play time and the first
// 56 read flags; the rest keeps its values.
TEST_F(SaveFileTest, AShortDataSavFillsOnlyItsLeadingBytes) {
    // Flags 55 and 56 and the count are preset to 7, 7 and 42 so the test can tell which bytes the
    // short file overwrites. Offset 44 + 55 = 99 is the last byte of a 100-byte file.
    SettingsAndProgress.ProgressData.articlesRead[55] = 7;
    SettingsAndProgress.ProgressData.articlesRead[56] = 7;
    SettingsAndProgress.ProgressData.articlesReadCount = 42;
    // The file is zero-filled, so every field it covers and that the test does not set reads as 0.
    std::string bytes(100, '\0');
    bytes[0] = 1;
    bytes[20] = 0x10;
    bytes[37] = 1;
    bytes[40] = 0x20;
    bytes[99] = 1;  // read flag 55
    qvtest::WriteFileBytes("Data/data.sav", bytes);
    ReadSaveFile("Data\\data.sav", 4);
    EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[0], 1);
    EXPECT_EQ(SettingsAndProgress.ProgressData.points, 0x10u);
    EXPECT_EQ(SettingsAndProgress.ProgressData.fastPlaySwitch, 1);
    EXPECT_EQ(SettingsAndProgress.ProgressData.playTimeFrames, 0x20u);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesRead[55], 1);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesRead[56], 7);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesReadCount, 42u);
}

// A 22-byte file ends two bytes into points (offsets 20–23). Only the low two bytes are replaced,
// 0x11 then 0x22, so 0xAABBCCDD becomes 0xAABB2211.
TEST_F(SaveFileTest, AFileEndingInsideAFieldFillsItsLeadingBytes) {
    SettingsAndProgress.ProgressData.points = 0xAABBCCDD;
    std::string bytes(22, '\0');
    bytes[20] = 0x11;
    bytes[21] = 0x22;
    qvtest::WriteFileBytes("Data/data.sav", bytes);
    ReadSaveFile("Data\\data.sav", 4);
    EXPECT_EQ(SettingsAndProgress.ProgressData.points, 0xAABB2211u);

    SettingsAndProgress.KeyBindings[0] = 0x12345678;
    // A one-byte key.inf replaces only the lowest byte of binding 0, turning 0x12345678 into
    // 0x123456FF. Binding 1 keeps 32 because the file never reaches it.
    qvtest::WriteFileBytes("Data/key.inf", std::string("\xFF", 1));
    ReadSaveFile("Data\\key.inf", 1);
    EXPECT_EQ(SettingsAndProgress.KeyBindings[0], 0x123456FFu);
    EXPECT_EQ(SettingsAndProgress.KeyBindings[1], 32u);
}

// A file longer than the block is accepted. The extra bytes of 0x7F do not leak in, since eventsOn
// comes out as 0 from bytes 12–15.
TEST_F(SaveFileTest, BytesBeyondTheBlockAreIgnored) {
    std::string bytes(16, '\0');
    bytes[4] = 5;
    bytes += std::string(100, '\x7F');
    qvtest::WriteFileBytes("Data/config.sav", bytes);
    SettingsAndProgress.ConfigData = ConfigRecord{9, 9, 9, 9};
    ReadSaveFile("Data\\config.sav", 3);
    EXPECT_EQ(SettingsAndProgress.ConfigData.bgmVolume, 5);
    EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, 0);
}

// Three inputs are tried in turn: no file, an empty file, and a directory bearing the file's name.
// None of them changes the block preset to 1, 2, 3, 4.
TEST_F(SaveFileTest, AMissingFileOrAnEmptyOneLeavesTheBlock) {
    SettingsAndProgress.ConfigData = ConfigRecord{1, 2, 3, 4};
    ReadSaveFile("Data\\config.sav", 3);
    qvtest::WriteFileBytes("Data/config.sav", "");
    ReadSaveFile("Data\\config.sav", 3);
    std::filesystem::create_directory("Data/folder.sav");
    ReadSaveFile("Data\\folder.sav", 3);
    EXPECT_EQ(SettingsAndProgress.ConfigData.seVolume, 3);
    EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, 4);
}

// The folder becomes DATA and the file Key.Inf, yet the path "Data\\key.inf" still reaches them.
// This shows that backslashes are mapped to slashes and names are matched without regard to case.
TEST_F(SaveFileTest, PathsGoThroughTheTranslationInAnyLetterCase) {
    std::filesystem::rename("Data", "DATA");
    qvtest::WriteFileBytes("DATA/Key.Inf", std::string(20, '\x01'));
    ReadSaveFile("Data\\key.inf", 1);
    // Twenty bytes of 0x01 make each binding 0x01010101.
    EXPECT_EQ(SettingsAndProgress.KeyBindings[4], 0x01010101u);
    SettingsAndProgress.KeyBindings[4] = 9;
    WriteSaveFile("Data\\key.inf", 1);
    // The write reuses the existing Key.Inf rather than creating a second, lower-case file.
    EXPECT_EQ(FilesIn("DATA"), std::vector<std::string>{"Key.Inf"});
    EXPECT_EQ(U32At(qvtest::ReadFileBytes("DATA/Key.Inf"), 16), 9u);
}

TEST_F(SaveFileTest, ResetScoreTablePutsTheDefaultRanks) {
    // Filling the table and the run record with 0xEE makes any field the reset skips show up as
    // 0xEE.
    std::memset(SettingsAndProgress.ScoreTable, 0xEE, sizeof SettingsAndProgress.ScoreTable);
    std::memset(&SettingsAndProgress.CurrentRunRecord, 0xEE,
                sizeof SettingsAndProgress.CurrentRunRecord);
    ResetScoreTable();
    for (const StageScoreRecord* record :
         {&SettingsAndProgress.ScoreTable[0], &SettingsAndProgress.ScoreTable[7],
          &SettingsAndProgress.CurrentRunRecord}) {
        EXPECT_EQ(record->runScore, 0u);
        EXPECT_EQ(record->runGrade, 0);
        EXPECT_EQ(record->cleared, 0);
        const std::uint32_t scores[5] = {100000, 90000, 80000, 70000, 60000};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(record->scores[k], scores[k]);
            EXPECT_EQ(record->bestGauges[k], 0u);
            EXPECT_EQ(record->averageGauges[k], 0u);
            EXPECT_EQ(record->grades[k], 0);
        }
    }
    EXPECT_EQ(SettingsAndProgress.ScoreTable[3].names[2][0], 26 + 15);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[3].names[2][2], 26 + 12);
    EXPECT_EQ(SettingsAndProgress.CurrentRunRecord.names[0][0],
              0xEE);  // names of the run record are left alone
}

// A write that cannot finish (the disk refuses the bytes) leaves the old file whole and no
// stray file beside it.
TEST_F(SaveFileTest, AFailedWriteKeepsTheOldFile) {
    // The old file has the full 248-byte data.sav size, with every byte 0x5A.
    const std::string old(248, '\x5A');
    qvtest::WriteFileBytes("Data/data.sav", old);
    SettingsAndProgress.ProgressData.points = 1;

    // Ignoring SIGXFSZ means that exceeding the file-size limit makes the write fail with an error
    // instead of killing the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    // A 100-byte cap is below the 248 bytes the block needs, so the write cannot complete.
    tiny.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    WriteSaveFile("Data\\data.sav", 4);
    // The limit is restored straight after the write so later tests in the same process can write
    // full-size files.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(qvtest::ReadFileBytes("Data/data.sav"), old);
    EXPECT_EQ(FilesIn("Data"), std::vector<std::string>{"data.sav"});
}

// This test uses plain GameTest, so no Data folder exists. Startup still succeeds on defaults, and
// writes in every saving kind leave the current directory empty under either spelling of the
// folder name.
TEST_F(GameTest, WithoutADataFolderTheGameStartsOnDefaultsAndSavesNothing) {
    ASSERT_EQ(GameStart(), 0);
    EXPECT_EQ(SettingsAndProgress.ScreenSettings.windowMode, 0u);
    EXPECT_EQ(SettingsAndProgress.KeyBindings[4], 256u);
    EXPECT_EQ(SettingsAndProgress.ConfigData.bgmVolume, 20);
    EXPECT_EQ(SettingsAndProgress.ScoreTable[0].scores[0], 100000u);
    for (int kind : {0, 1, 2, 4}) WriteSaveFile("Data\\any.sav", kind);
    WriteSaveFile("Data\\config.sav", 0);
    EXPECT_FALSE(std::filesystem::exists("Data"));
    EXPECT_FALSE(std::filesystem::exists("data"));
    EXPECT_TRUE(FilesIn(".").empty());
}

// A 4-byte key.inf sets only binding 0. Binding 1 keeps 32, and the eventsOn check shows that the
// zero bytes of config.sav are read as well.
TEST_F(SaveFileTest, StartUpReadsTheFilesInTheirKinds) {
    std::string config(16, '\0');
    config[4] = 3;  // BGM volume 3
    qvtest::WriteFileBytes("Data/config.sav", config);
    std::string data(248, '\0');
    data[20] = 9;   // points: read after the defaults are put in
    data[244] = 4;  // article count
    qvtest::WriteFileBytes("Data/data.sav", data);
    qvtest::WriteFileBytes("Data/key.inf", std::string("\x01\0\0\0", 4));
    ASSERT_EQ(GameStart(), 0);
    EXPECT_EQ(SettingsAndProgress.ConfigData.bgmVolume, 3);
    EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, 0);
    EXPECT_EQ(SettingsAndProgress.ProgressData.points, 9u);
    EXPECT_EQ(SettingsAndProgress.ProgressData.articlesReadCount, 4u);
    EXPECT_EQ(SettingsAndProgress.KeyBindings[0], 1u);
    EXPECT_EQ(SettingsAndProgress.KeyBindings[1], 32u);
}

}  // namespace

// Walks the settings and progress list: the members it names, the save block of each Saved
// field, and whether changing that field changes its block's file image.
struct SavedWalk {
    // A running total of elements over every Kept and Saved field, compared against MemberCount of
    // the block type.
    std::size_t members = 0;
    // One entry per Saved call. After sorting, this equals the five blocks exactly only if each
    // block is named once.
    std::vector<SaveBlock> blocks;
    // Names of Saved fields whose first byte does not change the encoded image of their block.
    std::vector<std::string> notInImage;
    template <class T>
    void Kept(const char*, T&) {
        members += gametest::Elements<T>();
    }
    template <class T>
    void Saved(const char* name, T& field, SaveBlock of) {
        members += gametest::Elements<T>();
        blocks.push_back(of);
        std::uint8_t before[kLargestSaveBlockSize];
        std::uint8_t after[kLargestSaveBlockSize];
        EncodeSaveBlock(of, before);
        auto* first = reinterpret_cast<std::uint8_t*>(&field);
        *first ^= 1;
        EncodeSaveBlock(of, after);
        *first ^= 1;
        if (std::memcmp(before, after, SaveBlockFileSize(of)) == 0) notInImage.push_back(name);
    }
};

TEST(SettingsAndProgress, TheListNamesEveryMemberAndEachSaveBlockOnceAsItsFileImage) {
    SavedWalk walk;
    // VisitFields calls Kept or Saved on walk for each listed member of the global
    // SettingsAndProgress.
    VisitFields(walk, SettingsAndProgress);
    EXPECT_EQ(walk.members, gametest::MemberCount<SettingsAndProgressBlock>());
    std::sort(walk.blocks.begin(), walk.blocks.end());
    EXPECT_EQ(walk.blocks,
              (std::vector<SaveBlock>{SaveBlock::kScreenSettings, SaveBlock::kKeyBindings,
                                      SaveBlock::kScoreTable, SaveBlock::kConfigData,
                                      SaveBlock::kProgressData}));
    EXPECT_EQ(walk.notInImage, std::vector<std::string>{});
}

}  // namespace save_files_test
