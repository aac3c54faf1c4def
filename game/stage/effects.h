// Effects and background particles.
// FIXME: only the background particle pool and the two calls the title makes exist; the
// effect pool, the spawners and the update come with the effects issue.
#pragma once

#include "game/stage/actor_record.h"

constexpr int kBackgroundParticleCount = 64;

// The slow particles behind the title menu (kind 1) and the stage (kind 0). `cooldown` holds a
// particle's lifetime.
extern ActorRecord BackgroundParticlePool[kBackgroundParticleCount];

void SpawnBackgroundParticleA(int cell, int layer);
void UpdateEffects();
