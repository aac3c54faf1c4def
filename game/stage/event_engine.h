// The event engine: story dialogues, one-time remarks, news, newspaper articles and scripted
// conversations, shown line by line in one box at the bottom of the screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/stage/actor_record.h"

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

// FIXME: the stage records and calls below belong to the stage world (issue 27), which
// declares and defines them; until it lands they are declared here and defined weakly in
// event_engine.cpp.
constexpr int kActorPoolCount = 512;
constexpr std::uint16_t kNoGuardian = 9999;
extern ActorRecord ActorPool[kActorPoolCount];
extern std::uint16_t GuardianSlot;  // slot of the stage guardian, 9999 for none
extern int LastLapState;
void StartEmote(ActorRecord* record, int kind, int slot, std::uint8_t force);
// FIXME: the achievements (their own issue) replace this; until then it only marks the flag.
void UnlockAchievement(int number);
