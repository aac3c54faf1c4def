// One shown line of an event text table as the generator writes it (tools/eventtext): which
// stage and event it belongs to, its place in the event, its bytes and its Shift-JIS rows.
// The fillers expand these rows into whole 107-byte event lines.
#pragma once

#include <cstdint>

struct EventTextRow {
    std::uint8_t stage;  // 0 in the tables that are the same for every stage
    std::uint8_t event;
    std::uint8_t line;
    std::uint8_t command;
    std::uint8_t portrait;
    std::uint8_t time;
    const char* text1;  // Shift-JIS, at most 51 bytes
    const char* text2;
};

// The generated tables, one per source file in game/text/.
extern const EventTextRow StageStoryDataRows[];
extern const int StageStoryDataRowCount;
extern const EventTextRow RemarkDataRows[];
extern const int RemarkDataRowCount;
extern const EventTextRow FollowUpNewsDataRows[];
extern const int FollowUpNewsDataRowCount;
extern const EventTextRow NewsDataRows[];
extern const int NewsDataRowCount;
extern const EventTextRow ArticleDataRows[];
extern const int ArticleDataRowCount;
extern const EventTextRow StageConversationDataRows[];
extern const int StageConversationDataRowCount;
