// The companion.
// FIXME: only its record exists; the companion itself comes with its issue.
#pragma once

#include "game/stage/actor_record.h"

extern ActorRecord CompanionRecord;
