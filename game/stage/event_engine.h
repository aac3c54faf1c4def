// The event engine: story dialogues, one-time remarks, news, newspaper articles and scripted
// conversations, shown line by line in one box at the bottom of the screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/actors.h"
#include "game/stage/feedback.h"
#include "game/stage/stage_state.h"

void InitNewspaperTables();
void InitStageEvents();
void StartEvent(std::uint8_t kind, std::uint8_t index);
void UpdateEvent();
void DrawEventBox();
// "No.%03d %s" with the article's number and headline; writes at most size bytes.
void FormatArticleTitle(char* out, std::size_t size, std::uint32_t index);
