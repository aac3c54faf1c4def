// The companion.
// FIXME: only its record exists; the companion itself comes with its issue (UpdateCompanion
// does nothing until then).
#pragma once

#include "game/stage/actor_record.h"

extern ActorRecord CompanionRecord;

void UpdateCompanion(ActorRecord* record);
// Whether the companion's ritual can take the record's drain (the marker and the heroine's
// down action read it).
bool IsInCompanionActionRange(const ActorRecord* record);
