// Log.txt: line ends, time prefix, indentation, Shift-JIS safety, several threads.
#include "system/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "system/message_pump.h"
#include "system/system_state.h"
#include "tests/support/scratch_dir.h"

namespace log_test {
namespace {

// Fixture whose log file is started in a fresh scratch folder, so each test reads only its own
// Log.txt.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start directory must be set before StartLogFile: the LogWithoutStart test shows that
        // nothing is written while it is empty.
        g_system.startDirectory = platform::FromHostName(scratch.path());
        StartLogFile();
    }
    std::string Raw() { return qvtest::ReadFileBytes(scratch.File("Log.txt")); }
    // The expectations below show every time prefix as "T:", so the lines compare the same
    // whatever the clock reads.
    std::vector<std::string> Lines() { return qvtest::ReadLogLinesMasked(scratch.File("Log.txt")); }

    qvtest::ScratchDir scratch;
};

// Strips "<digits>:" prefixes from raw text that starts lines.
std::string WithoutTimes(const std::string& raw) {
    std::string out;
    bool lineStart = true;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (lineStart) {
            // At a line start, skip a run of digits only when it is followed by ':'. For
            // "123:ab\n", j stops at 3 and i becomes 4, so "ab\n" is kept. "12 x" and ":x" pass
            // through whole.
            size_t j = i;
            while (j < raw.size() && raw[j] >= '0' && raw[j] <= '9') ++j;
            if (j > i && j < raw.size() && raw[j] == ':') i = j + 1;
            lineStart = false;
            // A prefix that runs to the end of the text, as in "5:", leaves nothing to copy.
            if (i >= raw.size()) break;
        }
        out.push_back(raw[i]);
        // Only '\n' starts a new line, so a '\r' before it is kept and CRLF line ends survive the
        // stripping.
        if (raw[i] == '\n') lineStart = true;
    }
    return out;
}

}  // namespace

TEST_F(LogTest, BareLineFeedsBecomeCrLf) {
    WriteLog("one\ntwo\n");
    EXPECT_EQ(WithoutTimes(Raw()), "one\r\ntwo\r\n");
}

// Once the text holds a CRLF, its later bare line feed is not converted either.
TEST_F(LogTest, TextAlreadyInCrLfIsLeftAlone) {
    WriteLog("one\r\ntwo\n");
    EXPECT_EQ(WithoutTimes(Raw()), "one\r\ntwo\n");
}

TEST_F(LogTest, LeadByteBeforeByteTenIsNotSplit) {
    // 0x81 0x0A: the scanner steps over the pair; only the final line feed converts.
    WriteLog(
        "\x81\x0A"
        "a\n");
    std::string raw = WithoutTimes(Raw());
    // The pair itself is not valid CP932, so it leaves the system as one '?'.
    EXPECT_EQ(raw, "?a\r\n");
}

// The prefix is written only at a line start, so "abc " and "def\n" end up on one line.
TEST_F(LogTest, PartsOfOneLineShareOnePrefix) {
    WriteLog("abc ");
    WriteLog("def\n");
    WriteLog("ghi\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"T:abc def", "T:ghi"}));
}

TEST_F(LogTest, IndentationWritesTabsAfterThePrefix) {
    IndentLog();
    IndentLog();
    WriteLog("deep\n");
    OutdentLog();
    OutdentLog();
    // The third outdent leaves the depth at zero, so "flat" gets no tab.
    OutdentLog();  // never below zero
    WriteLog("flat\n");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"T:\t\tdeep", "T:flat"}));
    const std::string raw = Raw();
    // Lines() masks the prefix, so the raw bytes are checked here: everything before the first ':'
    // must be digits.
    size_t colon = raw.find(':');
    ASSERT_NE(colon, std::string::npos);
    for (size_t i = 0; i < colon; ++i) EXPECT_TRUE(raw[i] >= '0' && raw[i] <= '9');
}

// Both calls return -1 even when they write, and the file holds their text as UTF-8.
TEST_F(LogTest, WrittenAsUtf8AndAlwaysReturnsMinusOne) {
    EXPECT_EQ(WriteLog("ＣＯＭの初期化... 成功しました\n"), -1);
    EXPECT_EQ(WriteLogFormat("%s:%d", "値", 5), -1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{qvtest::Utf8(u8"T:ＣＯＭの初期化... 成功しました"),
                                                 qvtest::Utf8(u8"T:値:5")}));
}

TEST_F(LogTest, LongTextsAndLongFormatsAreWhole) {
    std::string longText(1000, 'x');
    longText += "\n";
    WriteLog(longText.c_str());
    // A format result past 1024 bytes is cut, keeping its line feed and whole characters.
    std::string huge;
    for (int i = 0; i < 700; ++i) huge += "表";
    WriteLogFormat("%s", huge.c_str());
    WriteLog("after\n");
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "T:" + std::string(1000, 'x'));
    const std::string utf8Char = qvtest::Utf8(u8"表");
    // After the two bytes of "T:", the rest must be a whole number of UTF-8 "表" characters, so the
    // cut split none. At 3 bytes each, that is a length divisible by 3.
    EXPECT_EQ((lines[1].size() - 2) % utf8Char.size(), 0u);
    EXPECT_EQ(lines[2], "T:after");
}

// 8 threads write 200 lines each, 1600 in all. The count check also needs each WriteLogFormat call
// to give its own line, though its format has no line feed.
TEST_F(LogTest, LinesOfSeveralThreadsStayWhole) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                WriteLogFormat("thread %d line %d ending", t, i);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    auto lines = Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::vector<int> counts(kThreads, 0);
    for (const std::string& line : lines) {
        int t = -1;
        int i = -1;
        char tail[16] = {};
        // A result of 3 with the tail "ending" means the line was neither cut nor mixed with
        // another thread's text.
        ASSERT_EQ(std::sscanf(line.c_str(), "T:thread %d line %d %15s", &t, &i, tail), 3) << line;
        EXPECT_STREQ(tail, "ending");
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ++counts[t];
    }
    // Every thread must have all 200 of its lines in the file.
    for (int count : counts) EXPECT_EQ(count, kLines);
}

TEST(LogWithoutStart, NothingIsWrittenBeforeTheStartDirectoryIsKnown) {
    qvtest::ScratchDir scratch;
    // g_system is global, so clearing the start directory here affects only what this test writes
    // after it.
    g_system.startDirectory.clear();
    WriteLog("lost\n");
    EXPECT_EQ(qvtest::ReadFileBytes(scratch.File("Log.txt")), "");
}

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class LogSwitchTest : public ::testing::Test {
protected:
    // StartLogFile is not called here, because each test first sets the g_preStart switches it
    // reads.
    void SetUp() override { g_system.startDirectory = platform::FromHostName(scratch.path()); }
    // The switches are reset after each test so that none carries over into the next.
    void TearDown() override { g_preStart = PreStartSwitches{}; }

    qvtest::ScratchDir scratch;
};

}  // namespace

TEST_F(LogSwitchTest, DatedNameCarriesTheStartTimeWithoutLeadingZeros) {
    g_preStart.datedLogName = 1;
    DateTimeRecord before;
    // Read before the start, so the year in the file name can be compared with it.
    QueryLocalDateTime(&before);
    EXPECT_EQ(StartLogFile(), 1);
    WriteLog("dated\n");
    const std::vector<std::string> files = FilesIn(scratch.path());
    ASSERT_EQ(files.size(), 1u);
    // "Log", year, month, day, hour and minute each followed by "_", the second, ".txt";
    // numbers in decimal without leading zeros.
    const std::string& name = files[0];
    ASSERT_EQ(name.rfind("Log", 0), 0u) << name;
    ASSERT_EQ(name.size() - name.rfind(".txt"), 4u) << name;
    std::vector<std::string> fields(1);
    // Drops the 3 bytes of "Log" and the 4 of ".txt" (3 + 4 = 7), then splits on '_'.
    // "Log1_2_3_4_5_6.txt" gives the fields "1" through "6".
    for (char c : name.substr(3, name.size() - 7)) {
        if (c == '_') {
            fields.emplace_back();
        } else {
            ASSERT_TRUE(c >= '0' && c <= '9') << name;
            fields.back() += c;
        }
    }
    ASSERT_EQ(fields.size(), 6u) << name;
    for (const std::string& field : fields) {
        ASSERT_FALSE(field.empty()) << name;
        // "0" alone is allowed, since an hour, minute or second can be zero.
        EXPECT_TRUE(field == "0" || field[0] != '0') << name;
    }
    EXPECT_EQ(std::stoi(fields[0]), before.year);
    EXPECT_LE(std::stoi(fields[1]), 12);
    EXPECT_LE(std::stoi(fields[5]), 60);
    EXPECT_EQ(qvtest::ReadLogLinesMasked(scratch.File(files[0])),
              (std::vector<std::string>{"T:dated"}));
}

TEST_F(LogSwitchTest, NoTimePrefixStartsLinesWithTheIndentation) {
    // Without a prefix the line starts with the tab, and "12:34" stays as written. The raw bytes
    // are compared, with no masking.
    g_preStart.noTimePrefix = 1;
    StartLogFile();
    IndentLog();
    WriteLog("12:34 looks like a time\n");
    OutdentLog();
    WriteLog("plain\n");
    EXPECT_EQ(qvtest::ReadFileBytes(scratch.File("Log.txt")),
              "\t12:34 looks like a time\r\nplain\r\n");
}

TEST_F(LogSwitchTest, LogOffWritesNoFile) {
    g_preStart.logOff = 1;
    // Starting still reports 1 with the log off, while WriteLog returns -1 and no file appears.
    EXPECT_EQ(StartLogFile(), 1);
    EXPECT_EQ(WriteLog("nowhere\n"), -1);
    EXPECT_TRUE(FilesIn(scratch.path()).empty());
}

TEST_F(LogSwitchTest, CallerWindowSendsTextToTheDebuggerOnly) {
    g_preStart.callerWindow = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(StartLogFile(), 1);
    WriteLog("ＣＯＭ\n");
    const std::string debugOutput = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(FilesIn(scratch.path()).empty());
    const char* quiet = std::getenv("QV_QUIET");
    // When QV_QUIET starts with '1', the captured output is not compared.
    if (!(quiet && quiet[0] == '1')) {
        // Converted line ends, no time prefix, UTF-8 on the way out.
        EXPECT_EQ(debugOutput, qvtest::Utf8(u8"ＣＯＭ\r\n"));
    }
}

TEST(LogInFolder, StartDirectoryEndingInA5CTrailByteGetsItsSeparator) {
    qvtest::ScratchDir scratch;
    // 表 is 0x95 0x5C in Shift-JIS: its trail byte is not a separator.
    const std::string folder = scratch.path() + "/" + qvtest::Utf8(u8"表");
    std::filesystem::create_directory(folder);
    // The working directory moves into the new folder and is moved back at the end, so later tests
    // do not run inside it.
    std::filesystem::current_path(folder);
    g_system.startDirectory = platform::FromHostName(folder);
    // The last byte of the converted name is 0x5C, the trail byte of 表, which a byte-wise check
    // would take for a separator.
    ASSERT_EQ(g_system.startDirectory.back(), '\x5C');
    StartLogFile();
    WriteLog("inside\n");
    EXPECT_EQ(qvtest::ReadLogLinesMasked(folder + "/Log.txt"),
              (std::vector<std::string>{"T:inside"}));
    // The scratch folder must hold only the new folder, so the log did not land beside it under a
    // joined name.
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{qvtest::Utf8(u8"表")}));
    std::filesystem::current_path(scratch.path());
}

}  // namespace log_test
