// The companion.
#include "game/stage/companion.h"

ActorRecord CompanionRecord{};
