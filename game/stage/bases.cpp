// Bases and the lap director.
#include "game/stage/bases.h"

LiveBase LiveBases[kLiveBaseCount] = {};
int StageClearCounter = 0;
std::uint8_t LapIndex = 0;
std::int32_t LapTimer = 0;
std::int32_t LastLapState = 0;

// FIXME: the bases' issue builds the director; until then no base comes up.
void UpdateBaseDirector() {}
// FIXME: the bases' issue.
bool FindBaseInReach(ActorRecord*, int, bool) {
    return false;
}
// FIXME: the bases' issue.
void WipeOutBaseActors(LiveBase*, int) {}
