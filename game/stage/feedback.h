// Feedback every actor uses: the full-playfield flash, the screen-shake request and the emote
// balloons over the heroine (slot 0), the companion (slot 1) and one other actor (slot 2).
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"
#include "game/stage/stage_pools.h"
#include "game/stage/stage_state.h"

void StartScreenFlash(std::int8_t timer, std::int8_t length);
// Raises the shake to `strength`; a weaker request never lowers a stronger shake.
void RequestScreenShake(std::int8_t strength);
// Shows balloon `kind` over `record` in `slot`; refused while the slot shows or cools down
// unless forced. A slot outside 0 to 2 does nothing.
void StartEmote(const ActorRecord& record, int kind, int slot, std::uint8_t force);
void TickEmotes();
