// The event engine: story dialogues, one-time remarks, news, newspaper articles and scripted
// conversations, shown line by line in one box at the bottom of the screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/actors.h"
#include "game/stage/feedback.h"

struct EventStateRecord {
    std::uint8_t kind;  // 0 story, 1 remark, 2 and 3 news, 4 article, 5 conversation
    std::uint8_t active;
    std::uint8_t nextIndex;
    std::uint8_t index;
    std::uint8_t freeze;  // 1 while the running event freezes play
    std::uint32_t timer;  // frames until the next random event
    std::uint8_t lineIndex;
    std::uint8_t nextKind;
};

extern EventStateRecord EventState;
extern std::uint32_t EventLineTimer;  // frames the current line has been shown
extern std::uint32_t EventSlideIn;    // 0 when idle, else 1 to 30
extern std::uint32_t EventSlideOut;

void InitNewspaperTables();
void InitStageEvents();
void StartEvent(std::uint8_t kind, std::uint8_t index);
void UpdateEvent();
void DrawEventBox();
// "No.%03d %s" with the article's number and headline; writes at most size bytes.
void FormatArticleTitle(char* out, std::size_t size, std::uint32_t index);
