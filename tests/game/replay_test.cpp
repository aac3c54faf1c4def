// Replay files and the replay state: the parser's refusals, the writer's bytes, recording,
// saving into a slot, playback and what a playback puts back at its end.
#include "game/replay.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "game/scenes/results.h"
#include "tests/game/game_fixture.h"
#include "tests/game/replay_bytes.h"

namespace replay_test {
namespace {

using gametest::AppendU32;
using gametest::GameTest;
using gametest::ReplayBytes;
using gametest::ReplayImage;
using standin::CallsOf;

// Views the string's own storage as bytes without copying, so the string must outlive the span;
// each caller passes a string that lives through the parse.
std::span<const std::uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// A header of 19 bytes with the given N and stage, followed by `rest` bytes of zero.
std::string HeaderThen(std::uint32_t count, std::uint32_t stage, std::size_t rest) {
    // Field order after the three name bytes is score, stage, seed, then the word count N, each as
    // four little-endian bytes, giving 3 + 4 × 4 = 19 bytes. A whole file is 19 + 4N + 248 + 20 =
    // 287 + 4N bytes, so `rest` must be 268 + 4N for the size to match.
    std::string bytes = "\x1a\x1b\x1c";
    AppendU32(bytes, 1234);
    AppendU32(bytes, stage);
    AppendU32(bytes, 99);
    AppendU32(bytes, count);
    return bytes + std::string(rest, '\0');
}

// One malformed input: a label printed on failure, the file bytes, and the refusal the parser must
// return for them.
struct RefusalCase {
    const char* what;
    std::string bytes;
    ReplayRefusal expected;
};

// The N = 0xFFFFFFFF case mirrors the wrap case: 4N is 0xFFFFFFFC in 32 bits, which acts as minus
// 4, so its 283-byte file (19 + 264) would match 287 + 4N. It must still be refused for its word
// count. Stage 8 is the first refused stage, since 7 is accepted below.
std::vector<RefusalCase> RefusalCases() {
    return {
        {"empty", "", ReplayRefusal::kShort},
        {"18 bytes", std::string(18, '\0'), ReplayRefusal::kShort},
        {"header only, N = 0", HeaderThen(0, 0, 0), ReplayRefusal::kSizeMismatch},
        {"286 bytes, N = 0", HeaderThen(0, 0, 267), ReplayRefusal::kSizeMismatch},
        {"287 + 4N - 1", HeaderThen(5, 0, 268 + 20 - 1), ReplayRefusal::kSizeMismatch},
        {"287 + 4N + 1", HeaderThen(5, 0, 268 + 20 + 1), ReplayRefusal::kSizeMismatch},
        {"N = 180,001", HeaderThen(180001, 0, 268 + 4 * 180001), ReplayRefusal::kTooManyWords},
        // 4N wraps 32 bits to 4: a 291-byte file would match in 32-bit arithmetic.
        {"4N wraps", HeaderThen(0x40000001u, 0, 268 + 4), ReplayRefusal::kTooManyWords},
        {"N = 0xFFFFFFFF", HeaderThen(0xFFFFFFFFu, 0, 268 - 4), ReplayRefusal::kTooManyWords},
        {"stage 8", HeaderThen(0, 8, 268), ReplayRefusal::kBadStage},
        {"stage 0xFFFFFFFF", HeaderThen(0, 0xFFFFFFFFu, 268), ReplayRefusal::kBadStage},
    };
}

// The seed 777 and the single word 5 are markers: a refusal must return before anything is written
// into the result.
TEST(ReplayFile, RefusesBadFilesAndLeavesTheResultAlone) {
    for (const RefusalCase& c : RefusalCases()) {
        ReplayContents out;
        out.header.seed = 777;
        out.words = {5};
        EXPECT_EQ(ParseReplayFile(Span(c.bytes), &out), c.expected) << c.what;
        EXPECT_EQ(out.header.seed, 777u) << c.what;
        EXPECT_EQ(out.words, std::vector<std::uint32_t>{5}) << c.what;
    }
}

// The smallest file is N = 0 with 268 trailing bytes, 287 in all, using stage 7, the highest stage
// accepted. The largest uses N = 180,000, one below the refused count.
TEST(ReplayFile, TakesTheSmallestAndTheLargestFiles) {
    ReplayContents out;
    EXPECT_EQ(ParseReplayFile(Span(HeaderThen(0, 7, 268)), &out), ReplayRefusal::kNone);
    EXPECT_EQ(out.header.stageIndex, 7u);
    EXPECT_TRUE(out.words.empty());
    ReplayContents large;
    const std::string bytes = HeaderThen(180000, 0, 268 + 4 * 180000);
    // 287 + 4 × 180,000 = 720,287.
    EXPECT_EQ(bytes.size(), 720287u);
    EXPECT_EQ(ParseReplayFile(Span(bytes), &large), ReplayRefusal::kNone);
    EXPECT_EQ(large.words.size(), 180000u);
}

// The writer's bytes are compared with a layout spelled out by hand, and then parsed back, so both
// directions are pinned to the same format.
TEST(ReplayFile, WriterGivesTheFileLayoutAndTheParserReadsItBack) {
    ReplayContents contents;
    const std::uint8_t name[3] = {41, 40, 38};
    std::memcpy(contents.header.name, name, 3);
    contents.header.score = 0x01020304;
    contents.header.stageIndex = 5;
    contents.header.seed = 0xA1B2C3D4;
    contents.words = {0x10, 0xFFFFFFFF, 0x0000ABCD};
    // Progress bytes 0..247 and key bytes 200..219 are all different, so a shifted or misplaced
    // block shows up in the comparison.
    for (int i = 0; i < 248; ++i) contents.progress[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 20; ++i) contents.keys[i] = static_cast<std::uint8_t>(200 + i);

    // The name bytes 41, 40, 38 in hex, then score, stage, seed and N as little-endian words. The
    // score 0x01020304 is written lowest byte first.
    std::string expected = "\x29\x28\x26";
    expected += std::string("\x04\x03\x02\x01", 4);
    expected += std::string("\x05\x00\x00\x00", 4);
    expected += std::string("\xD4\xC3\xB2\xA1", 4);
    expected += std::string("\x03\x00\x00\x00", 4);
    // The three words in order, each little-endian; 0x0000ABCD is written as CD AB 00 00.
    expected += std::string("\x10\x00\x00\x00\xFF\xFF\xFF\xFF\xCD\xAB\x00\x00", 12);
    for (int i = 0; i < 248; ++i) expected += static_cast<char>(i);
    for (int i = 0; i < 20; ++i) expected += static_cast<char>(200 + i);

    const std::vector<std::uint8_t> written = WriteReplayFile(contents);
    // 287 fixed bytes plus 4 × 3 for the words.
    ASSERT_EQ(written.size(), 287u + 12u);
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);

    ReplayContents back;
    ASSERT_EQ(ParseReplayFile(written, &back), ReplayRefusal::kNone);
    EXPECT_EQ(std::memcmp(back.header.name, name, 3), 0);
    EXPECT_EQ(back.header.score, 0x01020304u);
    EXPECT_EQ(back.header.seed, 0xA1B2C3D4u);
    EXPECT_EQ(back.words, contents.words);
    EXPECT_EQ(std::memcmp(back.progress, contents.progress, 248), 0);
    EXPECT_EQ(std::memcmp(back.keys, contents.keys, 20), 0);
}

// The replay state over real files in the scratch folder -----------------------------------

class ReplayTest : public GameTest {
protected:
    // Every test here records as the name P O M, with score 4321, into slot 3, with events on; the
    // expected files below repeat these values.
    void SetUp() override {
        GameTest::SetUp();
        SettingsAndProgress.ConfigData.eventsOn = 1;
        Results.ResultsName[0] = 41;  // P
        Results.ResultsName[1] = 40;  // O
        Results.ResultsName[2] = 38;  // M
        Results.ResultsScore = 4321;
        Replay.ReplaySlot = 3;
    }
    void TearDown() override {
        // Stops any recording or playback a test left running, so the next test starts with the
        // replay state idle.
        EndReplay(&Replay.ReplayMode);
        GameTest::TearDown();
    }
    // The passes of a recording: the replay step with each word as the pass's input.
    void Record(const std::vector<std::uint32_t>& words) {
        for (std::uint32_t word : words) {
            Input.InputWord = word;
            RunReplayStep();
        }
    }
    std::string Slot(int slot) {
        char name[32];
        // Slot 3 gives "Replay/mxr_03.rep"; the two-digit field keeps the names the same width.
        std::snprintf(name, sizeof name, "Replay/mxr_%02d.rep", slot);
        return name;
    }
};

TEST_F(ReplayTest, ARecordingOfAThousandPassesIsSavedAndPlaysBackToItsEnd) {
    std::filesystem::create_directory("Replay");
    FrameLoop.StageIndex = 4;
    standin::S().now = 0x5EED;
    Replay.ReplayMode = 1;
    StartReplay(&Replay.ReplayMode, nullptr);
    // The seed is logged in decimal: 0x5EED is 24301.
    EXPECT_EQ(CallsOf("SeedRandom"), std::vector<std::string>{"SeedRandom(24301)"});
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < 1000; ++i) words.push_back(i * 7);
    Record(words);
    // Progress is copied at save time, not at start, so points set just before EndReplay land in
    // the file.
    SettingsAndProgress.ProgressData.points = 77;
    EndReplay(&Replay.ReplayMode);
    EXPECT_EQ(Replay.ReplayMode, 0);
    EXPECT_EQ(Replay.ReplayBuffer, nullptr);

    ReplayImage image;
    image.name[0] = 41;
    image.name[1] = 40;
    image.name[2] = 38;
    image.score = 4321;
    image.stage = 4;
    image.seed = 0x5EED;
    image.words = words;
    // progress[39] is 2 because the fixture turned events on.
    image.progress[20] = 77;  // points, little-endian
    image.progress[39] = 2;   // events on when saved
    const std::string file = qvtest::ReadFileBytes(Slot(3));
    // 287 + 4 × 1000 words.
    EXPECT_EQ(file.size(), 4287u);
    EXPECT_EQ(file, ReplayBytes(image));

    FrameLoop.StageIndex = 0;
    Replay.ReplayMode = 2;
    // Playback takes the name without the folder; the stage comes from the header, so StageIndex
    // is reset first to prove it is restored to 4.
    StartReplay(&Replay.ReplayMode, "mxr_03.rep");
    EXPECT_EQ(Replay.ReplayMode, 2);
    EXPECT_EQ(FrameLoop.StageIndex, 4);
    EXPECT_EQ(Replay.ReplayFrameCount, 1000u);
    // Passes 1 to 999 each consume a word and keep going; the 1000th consumes the last word and
    // ends the playback.
    for (int pass = 1; pass < 1000; ++pass) {
        RunReplayStep();
        ASSERT_EQ(Replay.PlaybackContinues, 1) << pass;
    }
    RunReplayStep();
    EXPECT_EQ(Replay.ReplayIndex, 1000u);
    EXPECT_EQ(Replay.PlaybackContinues, 0);
}

TEST_F(ReplayTest, AnEmptyReplayEndsAtOnce) {
    std::filesystem::create_directory("Replay");
    // A default image has no words, so the file is the bare 287 bytes with N = 0.
    qvtest::WriteFileBytes("Replay/empty.rep", ReplayBytes(ReplayImage{}));
    Replay.ReplayMode = 2;
    StartReplay(&Replay.ReplayMode, "empty.rep");
    ASSERT_EQ(Replay.ReplayMode, 2);
    // With zero words, the first step already finds the index at the count and stops.
    RunReplayStep();
    EXPECT_EQ(Replay.PlaybackContinues, 0);
    // A pass that runs after the end reads no word.
    Replay.ReplayIndex = 5;
    // An index past the count, here 5 against 0, must give an input word of 0 and not read the
    // buffer.
    SampleInput(0);
    EXPECT_EQ(Input.InputWord, 0u);
}

TEST_F(ReplayTest, AnUnsavedRecordingLeavesNoFileAndDoesNotDisturbTheNext) {
    std::filesystem::create_directory("Replay");
    Replay.ReplayMode = 1;
    StartReplay(&Replay.ReplayMode, nullptr);
    Record({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Replay.ReplayOverflow = 1;  // the stage was left with F1
    Record({11, 12});
    // Nothing is written while recording; a save happens only in EndReplay, and setting overflow
    // without ending leaves the folder empty.
    EXPECT_TRUE(std::filesystem::is_empty("Replay"));

    Replay.ReplayMode = 1;
    // A new recording must clear the abandoned one's overflow flag and word count, or its file
    // would start with the old words.
    StartReplay(&Replay.ReplayMode, nullptr);
    EXPECT_EQ(Replay.ReplayOverflow, 0);
    EXPECT_EQ(Replay.ReplayFrameCount, 0u);
    Record({21, 22});
    EndReplay(&Replay.ReplayMode);
    ReplayImage image;
    image.name[0] = 41;
    image.name[1] = 40;
    image.name[2] = 38;
    image.score = 4321;
    image.seed = 1000;
    image.words = {21, 22};
    image.progress[39] = 2;
    EXPECT_EQ(qvtest::ReadFileBytes(Slot(3)), ReplayBytes(image));
}

TEST_F(ReplayTest, SavingIntoAUsedSlotReplacesTheWholeFile) {
    std::filesystem::create_directory("Replay");
    // The old slot file is 5000 bytes, larger than any file this test writes, so a truncating
    // rewrite would also show up.
    qvtest::WriteFileBytes(Slot(3), std::string(5000, 'x'));
    // A second name of the old file: an in-place rewrite would change what it shows.
    ASSERT_EQ(::link(Slot(3).c_str(), "old_slot_3"), 0);
    Replay.ReplayMode = 1;
    StartReplay(&Replay.ReplayMode, nullptr);
    Record({9});
    EndReplay(&Replay.ReplayMode);
    // 287 + 4 bytes for the single word.
    EXPECT_EQ(qvtest::ReadFileBytes(Slot(3)).size(), 291u);
    // The hard link still holds the old 5000 bytes, so the save put a new file in place instead of
    // rewriting the old one.
    EXPECT_EQ(qvtest::ReadFileBytes("old_slot_3"), std::string(5000, 'x'));
    // Exactly one entry remains in the folder, so the save leaves no extra file beside the slot.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Replay"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ReplayTest, AFailedSaveKeepsTheOldReplayAndIsLogged) {
    std::filesystem::create_directory("Replay");
    const std::string old = ReplayBytes(ReplayImage{});
    qvtest::WriteFileBytes(Slot(3), old);
    Replay.ReplayMode = 1;
    StartReplay(&Replay.ReplayMode, nullptr);
    // 500 words make a file of 287 + 2000 = 2287 bytes, above the 1000-byte limit set below. The
    // old 287-byte file fits under that limit.
    std::vector<std::uint32_t> words(500, 3);
    Record(words);

    // Files may grow to 1000 bytes only: the new replay's 2287 bytes cannot be written.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would kill the process; ignoring it makes the
    // write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EndReplay(&Replay.ReplayMode);
    // The limit and the handler are put back before any assertion, so a failure here cannot leave
    // later tests with the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(Replay.ReplayMode, 0);
    EXPECT_EQ(qvtest::ReadFileBytes(Slot(3)), old);
    const std::vector<std::string> logged = CallsOf("WriteLog");
    ASSERT_EQ(logged.size(), 1u);
    // The log line uses a backslash path, as the game builds it, not the test's slash path.
    EXPECT_NE(logged[0].find("Replay\\mxr_03.rep"), std::string::npos);
}

TEST_F(ReplayTest, NoReplayFolderLogsAndTheResultsGoOn) {
    Replay.ReplayMode = 1;
    StartReplay(&Replay.ReplayMode, nullptr);
    Record({1});
    // Without a Replay folder the save fails, but the recording still ends and only one log line
    // is written.
    EndReplay(&Replay.ReplayMode);
    EXPECT_EQ(Replay.ReplayMode, 0);
    EXPECT_EQ(standin::CountOf("WriteLog"), 1);
    // The save does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists("Replay"));
}

// A playback that cannot start: one log line, the live state as it was, back to the title.
TEST_F(ReplayTest, MissingAndBadFilesAreRefusedWithTheLiveStateUnchanged) {
    std::filesystem::create_directory("Replay");
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;  // written under the name unless the file is to be missing
        bool missing;
    };
    std::vector<Case> cases = {{"missing", "none.rep", "", true}};
    for (const RefusalCase& c : RefusalCases()) {
        if (c.bytes.size() > 100000) continue;  // the N = 180,001 case is covered by the parser
        cases.push_back({c.what, "bad.rep", c.bytes, false});
    }
    for (const Case& c : cases) {
        standin::Reset();
        // Every bad case reuses bad.rep and overwrites the previous case's bytes; the missing case
        // reads none.rep, which is never written.
        if (!c.missing) qvtest::WriteFileBytes("Replay/bad.rep", c.bytes);
        FrameLoop.StageIndex = 3;
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 0;
        SettingsAndProgress.ProgressData.points = 55;
        SettingsAndProgress.KeyBindings[0] = 4096;
        Replay.ReplaySeed = 42;
        Replay.ReplayMode = 2;
        // Stage, points, a key binding and the seed are set to markers first; a refused start must
        // leave all of them as they were and only switch the scene to the title.
        StartReplay(&Replay.ReplayMode, c.name);
        EXPECT_EQ(Replay.ReplayMode, 0) << c.what;
        EXPECT_EQ(FrameLoop.SceneId, SceneTitle) << c.what;
        EXPECT_EQ(FrameLoop.StageIndex, 3) << c.what;
        EXPECT_EQ(SettingsAndProgress.ProgressData.points, 55u) << c.what;
        EXPECT_EQ(SettingsAndProgress.KeyBindings[0], 4096u) << c.what;
        EXPECT_EQ(Replay.ReplaySeed, 42u) << c.what;
        // No seeding happens, so the random state is also left as it was.
        EXPECT_EQ(standin::CountOf("SeedRandom"), 0) << c.what;
        const std::vector<std::string> logged = CallsOf("WriteLog");
        ASSERT_EQ(logged.size(), 1u) << c.what;
        EXPECT_NE(logged[0].find(std::string("Replay\\") + c.name), std::string::npos) << c.what;
    }
    // The missing file's line names the reason in the game's own words.
    standin::Reset();
    Replay.ReplayMode = 2;
    StartReplay(&Replay.ReplayMode, "none.rep");
    EXPECT_EQ(CallsOf("WriteLog"),
              std::vector<std::string>{
                  "WriteLog(\"動作保存ファイルがありません : Replay\\none.rep\n\")"});
}

TEST_F(ReplayTest, APlaybackPutsBackTheLiveBindingsProgressAndEventsOption) {
    // The restore is run once without and once with a Data folder, and must give the same live
    // state both times.
    for (bool dataFolder : {false, true}) {
        std::filesystem::remove_all("Data");
        if (dataFolder) std::filesystem::create_directory("Data");
        std::filesystem::create_directory("Replay");
        ReplayImage image;
        image.words = {0, 0, 0};
        image.keys[0] = 1;
        image.progress[0] = 1;   // the first achievement
        image.progress[20] = 9;  // points
        image.progress[39] = 1;  // recorded with events off
        qvtest::WriteFileBytes("Replay/run.rep", ReplayBytes(image));

        // Starts from an all-zero record so that the byte comparison after the playback covers
        // every field.
        SettingsAndProgress.ProgressData = ProgressRecord{};
        // Unlocked in this session, never saved.
        SettingsAndProgress.ProgressData.achievements[7] = 1;
        SettingsAndProgress.ProgressData.points = 300;
        SettingsAndProgress.ProgressData.playTimeFrames = 12345;
        SettingsAndProgress.KeyBindings[0] = 2048;
        SettingsAndProgress.ConfigData.eventsOn = 1;
        // A full copy of the live progress, taken before the playback overwrites it with the
        // file's progress.
        const ProgressRecord before = SettingsAndProgress.ProgressData;

        Replay.ReplayMode = 2;
        StartReplay(&Replay.ReplayMode, "run.rep");
        ASSERT_EQ(Replay.ReplayMode, 2);
        EXPECT_EQ(SettingsAndProgress.KeyBindings[0], 1u);
        EXPECT_EQ(SettingsAndProgress.ProgressData.points, 9u);
        EXPECT_EQ(SettingsAndProgress.ProgressData.achievements[0], 1);
        EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, 0);
        // Changes made during playback, here three more frames of play time, must be thrown away
        // when the copy is put back.
        SettingsAndProgress.ProgressData.playTimeFrames += 3;

        EndReplay(&Replay.ReplayMode);
        EXPECT_EQ(Replay.ReplayMode, 0);
        EXPECT_EQ(SettingsAndProgress.KeyBindings[0], 2048u) << dataFolder;
        // A byte-for-byte comparison: the achievement unlocked in this session and the play time
        // of 12345 come back as well.
        EXPECT_EQ(std::memcmp(&SettingsAndProgress.ProgressData, &before, sizeof before), 0)
            << dataFolder;
        EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, 1) << dataFolder;
    }
}

// Words played without StartReplay (the stage driver's runs) took no copy of the live state:
// ending them, as a defeat does, keeps the bindings, progress and events option as they are,
// even after an earlier playback whose copy was already put back.
TEST_F(ReplayTest, EndingWordsPlayedWithoutStartReplayPutsNothingBack) {
    std::filesystem::create_directory("Replay");
    ReplayImage image;
    image.words = {0, 0};
    image.keys[0] = 1;
    qvtest::WriteFileBytes("Replay/run.rep", ReplayBytes(image));
    SettingsAndProgress.KeyBindings[0] = 2048;
    Replay.ReplayMode = 2;
    StartReplay(&Replay.ReplayMode, "run.rep");
    ASSERT_EQ(Replay.ReplayMode, 2);
    EndReplay(&Replay.ReplayMode);
    ASSERT_EQ(SettingsAndProgress.KeyBindings[0], 2048u);

    // These words are handed straight to the replay state; StartReplay is never called, so no copy
    // of the live state is taken.
    std::uint32_t words[3] = {0, 0, 0};
    SettingsAndProgress.KeyBindings[0] = 16;
    SettingsAndProgress.ProgressData.points = 77;
    SettingsAndProgress.ConfigData.eventsOn = 0;
    Replay.ReplayMode = 2;
    Replay.ReplayBuffer = words;
    Replay.ReplayFrameCount = 3;
    // Ending must not reuse the copy that the first playback already put back; the bindings,
    // points and option set just above stay.
    EndReplay(&Replay.ReplayMode);
    EXPECT_EQ(Replay.ReplayMode, 0);
    EXPECT_EQ(SettingsAndProgress.KeyBindings[0], 16u);
    EXPECT_EQ(SettingsAndProgress.ProgressData.points, 77u);
    EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, 0);
}

TEST_F(ReplayTest, TheEventsOptionByteChoosesThePlaybacksOption) {
    std::filesystem::create_directory("Replay");
    struct Case {
        std::uint8_t byte;
        int live;
        int during;
    };
    // Byte 0 keeps the live option, byte 1 turns events off for the playback, and byte 2 turns
    // them on; the live value returns at the end in every case.
    for (const Case c : {Case{0, 1, 1}, Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 1}}) {
        ReplayImage image;
        image.progress[39] = static_cast<char>(c.byte);
        qvtest::WriteFileBytes("Replay/run.rep", ReplayBytes(image));
        SettingsAndProgress.ConfigData.eventsOn = c.live;
        Replay.ReplayMode = 2;
        StartReplay(&Replay.ReplayMode, "run.rep");
        EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, c.during) << int(c.byte);
        EndReplay(&Replay.ReplayMode);
        EXPECT_EQ(SettingsAndProgress.ConfigData.eventsOn, c.live) << int(c.byte);
    }
    // The recording notes the option it ran with.
    for (int option : {0, 1, 5}) {
        SettingsAndProgress.ConfigData.eventsOn = option;
        Replay.ReplayMode = 1;
        StartReplay(&Replay.ReplayMode, nullptr);
        EndReplay(&Replay.ReplayMode);
        // Byte 39 of the progress block sits at file offset 19 + 39 = 58; option 1 is written as
        // 2, and any other value, 0 or 5, as 1.
        EXPECT_EQ(qvtest::ReadFileBytes("Replay/mxr_03.rep")[19 + 39], option == 1 ? 2 : 1);
    }
    // data.sav never carries it.
    std::filesystem::create_directory("Data");
    WriteSaveFile("Data\\data.sav", 4);
    // The save file's byte 39 is always 0, whatever the live option is.
    EXPECT_EQ(qvtest::ReadFileBytes("Data/data.sav")[39], 0);
}

// A key held across the starting pass counts the same in the recording and in the playback.
TEST_F(ReplayTest, TheStartingPassSetsTheHoldCountersFromWordZero) {
    std::filesystem::create_directory("Replay");
    // Counts carried over from the title: a recording or playback that trusted them would start
    // from different counts.
    Input.HoldButton[0][0] = 57;  // held through the title
    Input.HoldDown[0] = 3;
    Input.HoldLeft[0] = 9;
    Replay.ReplayMode = 1;
    StartReplay(&Replay.ReplayMode, nullptr);
    Input.InputWord = 16 | 1;  // button 0 and down
    // Word 16 | 1 sets button 0 and down; the starting pass sets those counts to 1 and clears
    // left, which the word leaves unset.
    RunReplayStep();
    EXPECT_EQ(Input.HoldButton[0][0], 1);
    EXPECT_EQ(Input.HoldDown[0], 1);
    EXPECT_EQ(Input.HoldLeft[0], 0);
    // Later passes count on as usual.
    Input.HoldButton[0][0] = 5;
    // Only the starting pass rewrites the counts; this step leaves the 5 as it is.
    RunReplayStep();
    EXPECT_EQ(Input.HoldButton[0][0], 5);
    EndReplay(&Replay.ReplayMode);

    ReplayImage image;
    image.words = {16, 16, 0};
    qvtest::WriteFileBytes("Replay/run.rep", ReplayBytes(image));
    Input.HoldButton[0][0] = 0;  // not held in the browser's last pass
    Replay.ReplayMode = 2;
    StartReplay(&Replay.ReplayMode, "run.rep");
    // The starting pass of the playback reads word 0 (16) and moves the index to 1, giving the
    // same count of 1 as the recording.
    RunReplayStep();
    EXPECT_EQ(Input.HoldButton[0][0], 1);
    EXPECT_EQ(Replay.ReplayIndex, 1u);
    // Word 1 is also 16, so the held count goes from 1 to 2.
    SampleInput(0);  // the first stage pass reads word 1
    EXPECT_EQ(Input.HoldButton[0][0], 2);
}

TEST_F(ReplayTest, RecordingStopsAtItsLimit) {
    Replay.ReplayMode = 1;
    StartReplay(&Replay.ReplayMode, nullptr);
    // One word left before the limit; the next word fills the last place.
    Replay.ReplayFrameCount = kReplayWordLimit - 1;
    Record({7});
    EXPECT_EQ(Replay.ReplayFrameCount, kReplayWordLimit);
    EXPECT_EQ(Replay.ReplayBuffer[kReplayWordLimit - 1], 7u);
    // A word past the limit is dropped: the count stays at the limit and the overflow flag is set.
    Record({8});
    EXPECT_EQ(Replay.ReplayFrameCount, kReplayWordLimit);
    EXPECT_EQ(Replay.ReplayOverflow, 1);
}

}  // namespace
}  // namespace replay_test
