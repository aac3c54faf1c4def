// The companion.
#include "game/stage/companion.h"

ActorRecord CompanionRecord{};

// FIXME: the companion's issue builds its update; until then it stays where the stage put it.
void UpdateCompanion(ActorRecord*) {}
// FIXME: the companion's issue builds the test.
bool IsInCompanionActionRange(const ActorRecord*) {
    return false;
}
