// The event text tables and their fillers. The texts live as compact rows generated from the
// UTF-8 sources beside this file; each filler clears its whole table, then writes the rows.
#include "game/text/event_tables.h"

#include <cstring>

#include "game/game_state.h"
#include "game/text/event_text_rows.h"
#include "system/log.h"

EventTablesBlock EventTables;

namespace {

constexpr int kStageCount = 8;

template <int Events>
void FillTable(EventLines (&table)[Events], const EventTextRow* rows, int count, int stage) {
    std::memset(table, 0, sizeof table);
    for (int i = 0; i < count; ++i) {
        const EventTextRow& row = rows[i];
        if (row.stage != stage || row.event >= Events || row.line >= kEventLinesPerEvent) continue;
        EventLine& line = table[row.event][row.line];
        line.command = row.command;
        line.portrait = row.portrait;
        line.time = row.time;
        // The generator keeps every row within 51 bytes; the copy stays inside the field anyway.
        std::strncpy(line.text1, row.text1, kEventTextField - 1);
        std::strncpy(line.text2, row.text2, kEventTextField - 1);
    }
}

// The stage of the per-stage tables; -1 (and a log line) outside 0 to 7, which a replay file
// can carry.
int CheckedStage(const char* table) {
    if (FrameLoop.StageIndex >= 0 && FrameLoop.StageIndex < kStageCount)
        return FrameLoop.StageIndex;
    WriteLogFormat("%s: no texts for stage %d\n", table, FrameLoop.StageIndex);
    return -1;
}

}  // namespace

void FillStageStoryTable() {
    FillTable(EventTables.StoryEventTable, StageStoryDataRows, StageStoryDataRowCount,
              CheckedStage("story dialogues"));
}

void FillRemarkTable() {
    FillTable(EventTables.RemarkEventTable, RemarkDataRows, RemarkDataRowCount, 0);
    std::memset(EventTables.RemarkSeenFlags, 0, sizeof EventTables.RemarkSeenFlags);
}

void FillNewspaperTableA() {
    FillTable(EventTables.FollowUpNewsEventTable, FollowUpNewsDataRows, FollowUpNewsDataRowCount,
              0);
}

void FillNewspaperTableB() {
    FillTable(EventTables.NewsEventTable, NewsDataRows, NewsDataRowCount, 0);
}

void FillNewspaperTableC() {
    FillTable(EventTables.ArticleEventTable, ArticleDataRows, ArticleDataRowCount, 0);
}

void FillStageConversationTable() {
    FillTable(EventTables.ConversationEventTable, StageConversationDataRows,
              StageConversationDataRowCount, CheckedStage("conversations"));
}

const EventLine* EventLineAt(int kind, int index, int line) {
    if (kind < 0 || kind >= kEventKindCount || index < 0 || index >= kEventTableEvents[kind] ||
        line < 0 || line >= kEventLinesPerEvent) {
        return nullptr;
    }
    EventLines* const tables[kEventKindCount] = {
        EventTables.StoryEventTable,        EventTables.RemarkEventTable,
        EventTables.FollowUpNewsEventTable, EventTables.NewsEventTable,
        EventTables.ArticleEventTable,      EventTables.ConversationEventTable};
    return &tables[kind][index][line];
}
