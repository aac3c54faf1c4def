// The event engine: dialogue boxes, remarks, conversations and newspaper articles.
// FIXME: only the state and the start-up fill exist; the engine comes with issue 31.
#pragma once

#include <cstdint>

struct EventStateRecord {
    std::uint8_t kind;
    std::uint8_t active;
    std::uint8_t nextIndex;
    std::uint8_t index;
    std::uint8_t freeze;  // 1 while the running event freezes play
    std::uint32_t timer;
    std::uint8_t lineIndex;
    std::uint8_t nextKind;
};

extern EventStateRecord EventState;

void InitNewspaperTables();
