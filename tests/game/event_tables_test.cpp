// The filled event tables against their shapes, written here row by row: line counts,
// portraits, display times, one-row lines, last-line commands, and every text rule (valid
// Shift-JIS, row lengths, no '%', no control bytes, NUL-terminated and zero-padded).
#include "game/text/event_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "tests/game/game_fixture.h"

namespace event_tables_test {
namespace {

using gametest::GameTest;

// Stage story events: portraits by line, display times by line (vxk: k lines of v), lines
// (from 1) whose second row is empty.
struct StoryShape {
    // portraits holds space-separated portrait numbers, one per used line. Its count sets how many
    // lines the event is expected to use.
    const char* portraits;
    // times holds comma-separated display times, where "vxk" stands for k copies of v. Numbers
    // expands "128x3, 192" to 128, 128, 128, 192, and the expanded list must be exactly as long as
    // portraits.
    const char* times;
    // oneRow lists 1-based line numbers whose text2 must be empty. "none" is skipped by Numbers,
    // so it gives an empty list.
    const char* oneRow;
};
// Indexed as stage * 8 + event, for eight stages of eight events each. For example, entry 9 is
// stage 1, event 1. The trailing letter and digit tag each row with its stage and event.
const StoryShape kStoryShapes[64] = {
    {"0 1 2 0 0 0 2 1 2", "128x3, 192, 224x3, 128x2", "1, 2, 3, 8, 9"},                // A 0
    {"1 2 1 0 2 2 1 0 2 1", "128x2, 160, 128, 160, 192x2, 160x3", "1, 2, 4"},          // A 1
    {"0 1 0 2 1 1 0 2 2 0", "160x2, 192x2, 160, 192, 128, 160, 192, 160", "none"},     // A 2
    {"0 1 0 1 2 1 2", "160, 192, 160x3, 128, 96", "6, 7"},                             // A 3
    {"1 4 4 1 4 0 4 1 5 0 4 2 5 2 5 5 5 4 0 0 4 0 5 2", "132x24", "1, 2, 5, 8, 18"},   // A 4
    {"5 4 1 0 2 0 1", "192, 128, 160x2, 192x3", "none"},                               // A 5
    {"5 4 2 1 0 1", "192, 160x4, 96", "6"},                                            // A 6
    {"5 5 4 5 5 0 2 1", "192, 160, 192x2, 160, 128x3", "6, 8"},                        // A 7
    {"4 1 4 0 0", "128, 192x4", "1"},                                                  // B 0
    {"5 2 4 5 0 5 2", "192, 128, 192x2, 160, 192, 160", "2, 5, 7"},                    // B 1
    {"1 5 1 2 1", "192x3, 160, 128", "5"},                                             // B 2
    {"4 1 0 4 1 2", "128x2, 192x4", "1, 2, 6"},                                        // B 3
    {"1 5 1 1 5 5 0 2 1", "160, 192, 128, 192, 128x2, 48x2, 96", "1, 5, 6, 7, 8, 9"},  // B 4
    {"2 2 0 1 4 0", "192x3, 128x2, 192", "4, 5"},                                      // B 5
    {"1 0 0 1 4 5 2 0 0", "160, 192x2, 160, 128x2, 160x2, 192", "1, 2, 5, 6, 7, 8"},   // B 6
    {"0 2 0 2 5 2 1", "192, 160, 128, 160x4", "3, 7"},                                 // B 7
    {"4 1 1 0 1 0", "160x2, 128, 160, 192x2", "3"},                                    // C 0
    {"1 0 1 0 1", "192x2, 128x3", "5"},                                                // C 1
    {"4 1 4 1 0 1", "160, 192x2, 128, 160, 128", "4, 6"},                              // C 2
    {"1 0 0 1", "160x2, 192, 128", "4"},                                               // C 3
    {"2 5 0 2 1 4 2", "160x2, 128, 192, 160x3", "1, 3, 7"},                            // C 4
    {"1 0 4 0 0 1", "160, 128x2, 192x2, 128", "2, 3"},                                 // C 5
    {"5 1 5 1 1 0 2 4 0 1", "128x2, 192, 128, 160, 96x3, 160, 128",
     "1, 2, 4, 5, 6, 7, 8, 10"},  // C 6
    {"1 4 1 2 0 1 0 0 1 4 5 2", "128, 160, 128, 160, 128, 160x2, 128, 96, 128x3",
     "1, 3, 4, 5, 7, 8, 9, 12"},                                                   // C 7
    {"4 1 0 1 0", "128, 160x3, 128", "1, 3, 5"},                                   // D 0
    {"4 1 4 4 1 0", "160x2, 192, 160x2, 128", "1, 2, 4, 5, 6"},                    // D 1
    {"1 0 0 0 1 4 0", "160, 128, 192x2, 160, 128x2", "1, 2, 6, 7"},                // D 2
    {"2 5 0 2 5 4 0", "128x2, 160, 192, 160x2, 192", "1, 2, 5"},                   // D 3
    {"1 0 0 0", "128, 160x3", "1"},                                                // D 4
    {"4 1 0 1 4 5 2", "128, 160, 128, 160x2, 128x2", "1, 2, 3, 4, 6, 7"},          // D 5
    {"1 0 5 4 0", "160, 192x2, 160, 128", "5"},                                    // D 6
    {"2 1 2 1 0", "160x2, 128, 192, 128", "2, 3, 4"},                              // D 7
    {"1 0 1 0 0 2", "128, 160x3, 192, 128", "1, 6"},                               // E 0
    {"4 1 5 1", "160, 192x2, 128", "4"},                                           // E 1
    {"0 1 2 2 0 1 4 1", "160x2, 192x2, 128, 160x2, 128", "2, 5, 6, 8"},            // E 2
    {"5 1 5 5 5 5 1 5", "160, 128, 192x3, 160x2, 192", "2, 7"},                    // E 3
    {"1 2 2 1 4", "160x3, 192, 160", "3"},                                         // E 4
    {"4 1 2 4 2 4 2", "128, 160x2, 128, 96, 192, 160", "1, 4, 5, 7"},              // E 5
    {"1 0 2 2 4 1", "160, 192x2, 160, 128x2", "1, 4, 5, 6"},                       // E 6
    {"0 1 0 1 2", "128, 160, 192, 128, 160", "1, 2, 4"},                           // E 7
    {"1 4 0", "128, 192x2", "1"},                                                  // F 0
    {"4 1 0 1", "128, 192x2, 160", "1, 4"},                                        // F 1
    {"0 0 1 0", "160x2, 128, 192", "3"},                                           // F 2
    {"1 4 4 1 4", "160x2, 192, 128, 192", "4"},                                    // F 3
    {"2 0 5 1 2 1 5", "128x2, 192, 160x2, 128x2", "1, 2, 4, 5, 6, 7"},             // F 4
    {"0 2 2 1 5 5 1", "160, 192x2, 128, 192x2, 160", "4, 7"},                      // F 5
    {"1 0 0 2 4 0", "160, 192x3, 160, 128", "1, 6"},                               // F 6
    {"1 4 5 4 5 2 1", "160x2, 192, 128x3, 160", "1, 4, 5, 6, 7"},                  // F 7
    {"4 1 0 1 0", "160, 128x2, 160x2", "1, 2, 3, 5"},                              // G 0
    {"1 0 4 2 5", "160x3, 128, 160", "2, 4"},                                      // G 1
    {"0 1 2", "160, 192x2", "none"},                                               // G 2
    {"1 4 5 0 1", "160, 128, 192x2, 160", "2, 5"},                                 // G 3
    {"2 0 1 0 2 1 5 4", "160, 128x2, 48x2, 56, 160, 128", "1, 2, 3, 4, 5, 6, 8"},  // G 4
    {"1 1 0 2 1 4 5", "192x2, 128, 192, 96, 160, 192", "3, 4, 5, 6"},              // G 5
    {"1 0 2 1 0", "160, 192x3, 160", "1, 5"},                                      // G 6
    {"1 2 0 4 1", "160x2, 128, 192, 160", "1, 2, 3, 5"},                           // G 7
    {"0 1 1 2 1 1 2", "160, 128x3, 160x3", "2, 3, 4, 5, 6, 7"},                    // H 0
    {"1 4 1 4 4 1 1 4 5", "128, 160x4, 192, 160, 192, 160", "1, 2, 3, 9"},         // H 1
    {"1 2 1 2 1", "160x2, 128, 160, 128", "2, 3, 5"},                              // H 2
    {"5 1 0", "192, 160, 192", "none"},                                            // H 3
    {"1 0 0 1", "160x2, 192, 160", "1"},                                           // H 4
    {"2 1 4 5 1", "192, 160x3, 128", "2, 5"},                                      // H 5
    {"1 0 0 5 2", "128, 160, 192x2, 160", "1"},                                    // H 6
    {"5 4 0 1 2", "128x2, 192x2, 160", "1, 2, 5"},                                 // H 7
};

// Remarks, lines counted from 0.
struct RemarkShape {
    // These are the same three lists as StoryShape, but already numeric. Here oneRow counts lines
    // from 0, not from 1.
    std::vector<int> portraits, times, oneRow;
};
// Shapes for remarks 0 to 4 only. The remark test expects every later remark to be wholly zero.
const RemarkShape kRemarkShapes[5] = {
    {{1, 4, 1, 2, 1, 4, 0, 1, 0}, {128, 160, 96, 128, 160, 160, 192, 160, 192}, {2, 3, 7}},
    {{1, 4, 2, 0, 1, 4}, {160, 128, 192, 192, 128, 96}, {5}},
    {{1, 0, 0, 1, 0}, {128, 160, 128, 128, 160}, {0, 2, 3}},
    {{0, 0, 1, 2}, {192, 128, 128, 128}, {1, 2, 3}},
    {{2, 0, 1, 1, 5, 4, 1, 2}, {128, 160, 128, 160, 192, 128, 160, 192}, {0, 3, 5, 6}},
};

// Commas become spaces, then each word is read separately. "none" adds nothing. A word with 'x'
// adds the atoi of its front, repeated atoi(after the x) times. Any other word adds itself once.
// Because atoi stops at the 'x', "160x2, 96" gives 160, 160, 96.
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> out;
    std::string cleaned = text;
    for (char& c : cleaned) {
        if (c == ',') c = ' ';
    }
    std::istringstream words(cleaned);
    std::string word;
    while (words >> word) {
        if (word == "none") continue;
        const std::size_t x = word.find('x');
        const int value = std::atoi(word.c_str());
        const int times = x == std::string::npos ? 1 : std::atoi(word.c_str() + x + 1);
        for (int i = 0; i < times; ++i) out.push_back(value);
    }
    return out;
}

// The rules every field keeps: Shift-JIS pairs whole, no single-byte '%' or control byte, at
// most `limit` bytes, then zeros to the end of the 52-byte field.
void ExpectFieldRules(const char* field, int limit, const std::string& where) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(field);
    int length = 0;
    while (length < kEventTextField && bytes[length] != 0) ++length;
    EXPECT_LE(length, limit) << where;
    // Every byte from the end of the text to the end of the field must be zero. An ASSERT failure
    // returns from this helper only, skipping the character checks for this field.
    for (int i = length; i < kEventTextField; ++i) {
        ASSERT_EQ(bytes[i], 0) << where << " byte " << i;
    }
    for (int i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        // Shift-JIS lead bytes 0x81–0x9F and 0xE0–0xFC start a two-byte character. Its trail byte
        // must lie inside the text and in 0x40–0xFC, excluding 0x7F. The pair is then skipped
        // whole, so the trail byte is never judged as a single-byte character.
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            ASSERT_LT(i + 1, length) << where << ": cut double-byte character";
            const unsigned char t = bytes[i + 1];
            EXPECT_TRUE(t >= 0x40 && t <= 0xFC && t != 0x7F) << where << ": bad trail byte";
            ++i;
            continue;
        }
        // The single-byte rules refuse '%', bytes below 0x20 and 0x7F.
        EXPECT_NE(c, '%') << where;
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << where;
    }
}

// Compares the raw bytes of the whole struct, padding included. A line counts as zero only if
// every one of its bytes is 0.
bool LineIsZero(const EventLine& line) {
    const auto* p = reinterpret_cast<const unsigned char*>(&line);
    for (std::size_t i = 0; i < sizeof line; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// Used lines of an event: lines up to the first last-line command, or all 24 of an open one.
int UsedLines(int kind, int index) {
    for (int l = 0; l < kEventLinesPerEvent; ++l) {
        if (EventLineAt(kind, index, l)->command != 0) return l + 1;
    }
    // When no line has a command, the count runs to the last nonzero line. Zero lines in between
    // still count as used.
    int used = 0;
    for (int l = 0; l < kEventLinesPerEvent; ++l) {
        if (!LineIsZero(*EventLineAt(kind, index, l))) used = l + 1;
    }
    return used;
}

// Checks the rules of every line of an event and that the lines behind the used ones are zero.
void ExpectEventRules(int kind, int index, int used, int limit, const std::string& where) {
    // Lines at or past used must be all zero. Each earlier line needs a nonempty text1, valid
    // text1 and text2 fields, portrait at most 13, time from 24 to 240, and command 0 unless it is
    // the last used line. The last line's command is left for callers to check. Passing used as 0
    // checks that the whole event is zero.
    for (int l = 0; l < kEventLinesPerEvent; ++l) {
        const EventLine& line = *EventLineAt(kind, index, l);
        const std::string at = where + " line " + std::to_string(l);
        if (l >= used) {
            EXPECT_TRUE(LineIsZero(line)) << at;
            continue;
        }
        ExpectFieldRules(line.text1, limit, at + " text1");
        ExpectFieldRules(line.text2, limit, at + " text2");
        EXPECT_NE(line.text1[0], 0) << at;
        EXPECT_LE(line.portrait, 13) << at;
        EXPECT_GE(line.time, 24) << at;
        EXPECT_LE(line.time, 240) << at;
        if (l + 1 < used) {
            EXPECT_EQ(line.command, 0) << at;
        }
    }
}

bool TableIsEmpty(int kind) {
    for (int e = 0; e < kEventTableEvents[kind]; ++e) {
        if (!LineIsZero(*EventLineAt(kind, e, 0))) return false;
    }
    return true;
}

class EventTablesTest : public GameTest {};

// Stages run twice, first in order and then shuffled. A fill that leaves lines from the previous
// stage behind then fails the zero checks of the next one.
TEST_F(EventTablesTest, StoryEventsMatchTheirShapesInEveryStageAndOrder) {
    for (const std::vector<int>& order :
         {std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, std::vector<int>{7, 2, 5, 0, 6, 3, 4, 1}}) {
        int total = 0;
        int oneRowTotal = 0;
        for (int stage : order) {
            // The fill is expected to follow FrameLoop.StageIndex, so the index is set before each
            // call.
            FrameLoop.StageIndex = stage;
            FillStageStoryTable();
            ASSERT_FALSE(TableIsEmpty(0)) << "no story texts for stage " << stage;
            for (int e = 0; e < 8; ++e) {
                const StoryShape& shape = kStoryShapes[stage * 8 + e];
                const std::vector<int> portraits = Numbers(shape.portraits);
                const std::vector<int> times = Numbers(shape.times);
                const std::vector<int> oneRow = Numbers(shape.oneRow);
                const std::string where =
                    "stage " + std::to_string(stage) + " event " + std::to_string(e);
                // The portrait count is the used-line count, so times must match it before any
                // per-line comparison.
                const int used = static_cast<int>(portraits.size());
                ASSERT_EQ(times.size(), portraits.size()) << where;
                EXPECT_EQ(UsedLines(0, e), used) << where;
                ExpectEventRules(0, e, used, 48, where);
                for (int l = 0; l < used; ++l) {
                    const EventLine& line = *EventLineAt(0, e, l);
                    const std::string at = where + " line " + std::to_string(l + 1);
                    EXPECT_EQ(line.portrait, portraits[l]) << at;
                    EXPECT_EQ(line.time, times[l]) << at;
                    // Only the last used line carries command 1. That matches the first pass of
                    // UsedLines, which stops at it.
                    EXPECT_EQ(line.command, l + 1 == used ? 1 : 0) << at;
                    bool single = false;
                    // Story oneRow numbers are 1-based, so they are compared with l + 1.
                    for (int n : oneRow) single = single || n == l + 1;
                    EXPECT_EQ(line.text2[0] == 0, single) << at;
                }
                total += used;
                oneRowTotal += static_cast<int>(oneRow.size());
            }
        }
        // These totals cross-check the shape table itself. Across all 64 events, the portrait
        // lists must add up to 415 lines and the oneRow lists to 180 entries.
        EXPECT_EQ(total, 415);
        EXPECT_EQ(oneRowTotal, 180);
    }
}

TEST_F(EventTablesTest, RemarksMatchTheirShapesAndClearTheSeenFlags) {
    // Every seen flag is set to 1 first, so the test can see that FillRemarkTable clears them.
    std::memset(EventTables.RemarkSeenFlags, 1, sizeof EventTables.RemarkSeenFlags);
    FillRemarkTable();
    for (std::uint8_t flag : EventTables.RemarkSeenFlags) EXPECT_EQ(flag, 0);
    for (int r = 0; r < kRemarkCount; ++r) {
        const std::string where = "remark " + std::to_string(r);
        // Remarks from 5 up to kRemarkCount - 1 have no shape and must stay wholly zero.
        if (r >= 5) {
            ExpectEventRules(1, r, 0, 48, where);
            continue;
        }
        const RemarkShape& shape = kRemarkShapes[r];
        const int used = static_cast<int>(shape.portraits.size());
        EXPECT_EQ(UsedLines(1, r), used) << where;
        ExpectEventRules(1, r, used, 48, where);
        for (int l = 0; l < used; ++l) {
            const EventLine& line = *EventLineAt(1, r, l);
            EXPECT_EQ(line.portrait, shape.portraits[l]) << where << " " << l;
            EXPECT_EQ(line.time, shape.times[l]) << where << " " << l;
            EXPECT_EQ(line.command, l + 1 == used ? 1 : 0) << where << " " << l;
            bool single = false;
            // Remark oneRow numbers count from 0, so n is compared with l directly.
            for (int n : shape.oneRow) single = single || n == l;
            EXPECT_EQ(line.text2[0] == 0, single) << where << " " << l;
        }
    }
}

TEST_F(EventTablesTest, ConversationsMatchTheirShapesAndKeepNothingOfTheStageBefore) {
    // Used lines of conversation event 0 for each stage, called the gate here. Stage 7 uses all 24
    // lines, so its end is found by the command and not by trailing zeros.
    const int gateLines[8] = {19, 16, 14, 12, 15, 19, 14, 24};
    // Portraits are gathered over every stage and both orders. At the end they must be exactly 0
    // to 13 without 3, so each of these portraits must appear somewhere.
    std::set<int> portraits;
    for (const std::vector<int>& order :
         {std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, std::vector<int>{7, 3, 0, 6, 1, 5, 2, 4}}) {
        for (int stage : order) {
            FrameLoop.StageIndex = stage;
            FillStageConversationTable();
            ASSERT_FALSE(TableIsEmpty(5)) << "no conversation texts for stage " << stage;
            const std::string where = "stage " + std::to_string(stage);
            EXPECT_EQ(UsedLines(5, 0), gateLines[stage]) << where;
            ExpectEventRules(5, 0, gateLines[stage], 51, where + " gate");
            // The gate's last used line must carry a nonzero command. ExpectEventRules has already
            // required command 0 on the lines before it.
            EXPECT_NE(EventLineAt(5, 0, gateLines[stage] - 1)->command, 0) << where;
            // Stage 7 fills events 1 and 2 with three lines each and leaves event 3 empty. Every
            // other stage fills event 1 with one line (portrait 0, time 192, command 0) and leaves
            // events 2 and 3 empty.
            if (stage == 7) {
                for (int e = 1; e <= 2; ++e) {
                    EXPECT_EQ(UsedLines(5, e), 3) << where << " " << e;
                    ExpectEventRules(5, e, 3, 51, where + " event " + std::to_string(e));
                }
                ExpectEventRules(5, 3, 0, 51, where + " event 3");
            } else {
                const EventLine& single = *EventLineAt(5, 1, 0);
                EXPECT_EQ(single.command, 0) << where;
                EXPECT_EQ(single.portrait, 0) << where;
                EXPECT_EQ(single.time, 192) << where;
                ExpectEventRules(5, 1, 1, 51, where + " event 1");
                ExpectEventRules(5, 2, 0, 51, where + " event 2");
                ExpectEventRules(5, 3, 0, 51, where + " event 3");
            }
            for (int e = 0; e < 4; ++e) {
                for (int l = 0; l < kEventLinesPerEvent; ++l) {
                    const EventLine& line = *EventLineAt(5, e, l);
                    if (LineIsZero(line)) continue;
                    portraits.insert(line.portrait);
                    // Within a conversation, each command is 0 or 1 and each time is one of four
                    // values. Zero lines are skipped, so empty events do not add to the portrait
                    // set.
                    EXPECT_LE(line.command, 1);
                    const std::set<int> times = {64, 128, 160, 192};
                    EXPECT_TRUE(times.count(line.time)) << where << " " << int(line.time);
                }
            }
        }
    }
    EXPECT_EQ(portraits, (std::set<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// Stage 2 is filled first so the tables hold data. Stage 8 must then leave both per-stage tables
// all zero, not keep stage 2's lines, and -1 and 200 must also leave them zero.
TEST_F(EventTablesTest, AStageOutsideTheTableLeavesThePerStageTablesZero) {
    FrameLoop.StageIndex = 2;
    FillStageStoryTable();
    FillStageConversationTable();
    for (int stage : {8, -1, 200}) {
        FrameLoop.StageIndex = stage;
        // standin::Reset is called before the two fills. The test then expects a WriteLog count of
        // exactly 2 for each out-of-range stage, the same as the number of fill calls made.
        standin::Reset();
        FillStageStoryTable();
        FillStageConversationTable();
        for (int e = 0; e < 8; ++e) ExpectEventRules(0, e, 0, 48, "story");
        for (int e = 0; e < 4; ++e) ExpectEventRules(5, e, 0, 51, "conversation");
        EXPECT_EQ(standin::CountOf("WriteLog"), 2) << stage;
    }
}

// The news tables: line counts per event, command-2 events, and the portrait and time counts.
struct NewsShape {
    // The table index passed to EventLineAt and used with kEventTableEvents.
    int kind;
    std::vector<int> lines;  // used lines of events 0, 1, ...; the rest empty
    // Events whose last used line must carry command 2. Every other used event must end with
    // command 1.
    std::set<int> followUpEnds;
    // How many used lines carry each portrait across the whole table. The map is compared whole,
    // so any portrait left unlisted fails.
    std::map<int, int> portraitCounts;
    // Times that are not keys are tallied under -1. A map without a -1 key therefore requires
    // every time in the table to be listed.
    std::map<int, int> timeCounts;  // -1: the other values together
};

// Walks every event of the table. Events past the end of shape.lines must be empty. For each used
// event it checks the last line's command, then tallies portraits and times over all used lines.
// The tallies are compared with the expected maps only at the end.
void ExpectNewsShape(const NewsShape& shape) {
    std::map<int, int> portraits, times;
    for (int e = 0; e < kEventTableEvents[shape.kind]; ++e) {
        const std::string where =
            "kind " + std::to_string(shape.kind) + " event " + std::to_string(e);
        const int used = e < static_cast<int>(shape.lines.size()) ? shape.lines[e] : 0;
        EXPECT_EQ(UsedLines(shape.kind, e), used) << where;
        ExpectEventRules(shape.kind, e, used, 51, where);
        if (used == 0) continue;
        EXPECT_EQ(EventLineAt(shape.kind, e, used - 1)->command,
                  shape.followUpEnds.count(e) ? 2 : 1)
            << where;
        for (int l = 0; l < used; ++l) {
            const EventLine& line = *EventLineAt(shape.kind, e, l);
            portraits[line.portrait] += 1;
            // A time that is a key of timeCounts counts under itself. Any other time goes into the
            // -1 bucket, so an article with time 96 adds to -1.
            times[shape.timeCounts.count(line.time) ? line.time : -1] += 1;
        }
    }
    EXPECT_EQ(portraits, shape.portraitCounts);
    EXPECT_EQ(times, shape.timeCounts);
}

TEST_F(EventTablesTest, FollowUpNews) {
    FillNewspaperTableA();
    ASSERT_FALSE(TableIsEmpty(2)) << "no follow-up news texts";
    // Nine follow-up events with 5+3+3+3+4+2+9+2+4 = 35 lines, all with portrait 10. Events 1 and
    // 3 end with command 2. 32 lines show 192 and 3 show 160, with no other times.
    ExpectNewsShape({2, {5, 3, 3, 3, 4, 2, 9, 2, 4}, {1, 3}, {{10, 35}}, {{192, 32}, {160, 3}}});
}

TEST_F(EventTablesTest, News) {
    FillNewspaperTableB();
    ASSERT_FALSE(TableIsEmpty(3)) << "no news texts";
    int total = 0;
    std::vector<int> lines;
    // Line counts are read from the table itself and bounded to 2–16 per event. Feeding them back
    // as the shape means ExpectNewsShape checks the other rules, and also requires any events past
    // 58 to be empty.
    for (int e = 0; e < 58; ++e) {
        const int used = UsedLines(3, e);
        EXPECT_GE(used, 2) << e;
        EXPECT_LE(used, 16) << e;
        lines.push_back(used);
        total += used;
    }
    EXPECT_EQ(lines[26], 16);
    // The portrait map asks for 227 lines of portrait 10 and the times add up to 200+7+6+8+3+2+1 =
    // 227, so both must agree with this total.
    EXPECT_EQ(total, 227);
    ExpectNewsShape({3,
                     lines,
                     {11, 12, 16, 29, 55, 56},
                     {{10, 227}},
                     {{192, 200}, {160, 7}, {128, 6}, {48, 8}, {96, 3}, {64, 2}, {240, 1}}});
}

TEST_F(EventTablesTest, ArticlesEachHaveAHeadline) {
    FillNewspaperTableC();
    ASSERT_FALSE(TableIsEmpty(4)) << "no article texts";
    int total = 0;
    std::vector<int> lines;
    for (int e = 0; e < 200; ++e) {
        const int used = UsedLines(4, e);
        EXPECT_GE(used, 4) << e;
        EXPECT_LE(used, 13) << e;
        lines.push_back(used);
        total += used;
        // Every article needs a second row on its first line. Elsewhere an empty text2 marks a
        // one-row line.
        EXPECT_NE(EventLineAt(4, e, 0)->text2[0], 0) << "article " << e << " has no headline";
    }
    EXPECT_EQ(total, 1214);
    // Articles never end with command 2. The portrait counts add up to 1169+38+5+2 = 1214, and the
    // times to 1202 lines of 192 plus 12 pooled lines of any other time.
    ExpectNewsShape({4, lines, {}, {{3, 1169}, {9, 38}, {1, 5}, {4, 2}}, {{192, 1202}, {-1, 12}}});
}

}  // namespace
}  // namespace event_tables_test
