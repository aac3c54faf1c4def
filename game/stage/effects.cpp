// Effects and background particles.
#include "game/stage/effects.h"

ActorRecord BackgroundParticlePool[kBackgroundParticleCount] = {};

// FIXME: the effects issue builds the spawner (its random draws are part of what a replay
// repeats); until then the title's sparkles never appear.
void SpawnBackgroundParticleA(int, int) {}

// FIXME: the effects issue builds the update; until then nothing moves or ages.
void UpdateEffects() {}
