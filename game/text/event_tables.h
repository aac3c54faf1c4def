// The six event text tables: the 107-byte event line, 24 lines an event, and the fillers that
// write each table whole from the generated rows.
#pragma once

#include <cstdint>

constexpr int kEventLinesPerEvent = 24;
constexpr int kEventTextField = 52;
constexpr int kEventKindCount = 6;
constexpr int kRemarkCount = 16;
// Events in the tables of kinds 0 to 5.
constexpr int kEventTableEvents[kEventKindCount] = {8, 16, 16, 64, 200, 4};

#pragma pack(push, 1)
struct EventLine {
    std::uint8_t
        command;  // 0: another line follows; else the event's last line (2: with a follow-up)
    std::uint8_t portrait;  // frame of the sheet "face"
    std::uint8_t time;      // display time; the line stays time x 1.1 frames
    char text1[kEventTextField];
    char text2[kEventTextField];
};
#pragma pack(pop)
static_assert(sizeof(EventLine) == 107);

using EventLines = EventLine[kEventLinesPerEvent];

// The tables and the remarks already shown. Each filler writes its table whole, so the list
// marks every field Kept.
struct EventTablesBlock {
    EventLines StoryEventTable[8];          // kind 0, the current stage's
    EventLines RemarkEventTable[16];        // kind 1
    EventLines FollowUpNewsEventTable[16];  // kind 2
    EventLines NewsEventTable[64];          // kind 3
    EventLines ArticleEventTable[200];      // kind 4
    EventLines ConversationEventTable[4];   // kind 5, the current stage's
    std::uint8_t RemarkSeenFlags[kRemarkCount];
};

extern EventTablesBlock EventTables;

template <class V>
void VisitFields(V& v, EventTablesBlock& b) {
    v.Kept("StoryEventTable", b.StoryEventTable);
    v.Kept("RemarkEventTable", b.RemarkEventTable);
    v.Kept("FollowUpNewsEventTable", b.FollowUpNewsEventTable);
    v.Kept("NewsEventTable", b.NewsEventTable);
    v.Kept("ArticleEventTable", b.ArticleEventTable);
    v.Kept("ConversationEventTable", b.ConversationEventTable);
    v.Kept("RemarkSeenFlags", b.RemarkSeenFlags);
}

// Per-stage tables read StageIndex; a stage outside 0 to 7 leaves them all zero (logged).
void FillStageStoryTable();
void FillRemarkTable();  // also clears RemarkSeenFlags
void FillNewspaperTableA();
void FillNewspaperTableB();
void FillNewspaperTableC();
void FillStageConversationTable();

// The line of an event, or null when the kind, index or line is outside its table.
const EventLine* EventLineAt(int kind, int index, int line);
