// The heroine.
#include "game/stage/heroine.h"

ActorRecord HeroineRecord{};
int AirStopMode = 0;
int CarryMode = 0;
int InvocationFrames = 0;
int GraceFrames = 0;
int JumpHoldFrames = 0;
int HeroineShotCount = 0;
int SpecialMusicHandle = -1;
std::uint8_t BaseFelledFlag = 0;

// FIXME: the heroine's issue builds her update; until then she stands where the stage put her.
void UpdateHeroine(ActorRecord*) {}
