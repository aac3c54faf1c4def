// Effects and background particles: purely visual records that every other part of the stage
// spawns, moved and aged once a frame. Their spawners and update draw random numbers in a
// fixed order, which replays depend on; a full pool draws nothing.
#pragma once

#include "game/stage/actor_record.h"
#include "game/stage/stage_pools.h"

constexpr int kEffectKinds = 40;

void SpawnEffect0(const ActorRecord& rec);
void SpawnEffect3(const ActorRecord& rec);
void SpawnEffect4(const ActorRecord& rec);
void SpawnEffect15(const ActorRecord& rec);
void SpawnEffect14(const ActorRecord& rec, int b);
void SpawnEffect17Angled(const ActorRecord& rec, int a);
void SpawnEffect18Angled(const ActorRecord& rec, int a);
void SpawnEffect9(const ActorRecord& rec);
void SpawnEffect10(const LiveBase& base);
void SpawnEffect10B(const ActorRecord& rec);
void SpawnEffect19(const ActorRecord& rec);
void SpawnEffect5(float x, float y, int number, int variant);
void SpawnCameraEffect(int life);
void SpawnFollowEffect(const ActorRecord& parent, int variant);
void SpawnEffect(float x, float y, int kind, int life, int angle, float speed);
void SpawnEffect11Pair(const LiveBase& base);
void SpawnEffect11PairB(const ActorRecord& rec);
void SpawnEffect1Burst(const ActorRecord& rec, int variant);
void SpawnEffect16Burst(const ActorRecord& shot);
void SpawnEffect20Burst(const LiveBase& base);
void SpawnTileBreakEffect(int tileX, int tileY);
void SpawnEffect6(const LiveBase& base, bool strong);
void SpawnEffect7(const LiveBase& base, bool strong);

void SpawnBackgroundParticleA(int cell, int layer);
void SpawnBackgroundParticleB(int cell, int layer);

// Respawns, moves and ages the particles, then every live effect by its kind's rule.
void UpdateEffects();
