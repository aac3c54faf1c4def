// The stage's pools: the heroine's and the companion's records, the actors, shots, items,
// effects, background particles and emote balloons, the live bases and the radar's blips, in one
// block. Its list is what the stage start empties and what the digest reads, slot by slot
// through each record's own list (ActorRecord, LiveBase, RadarBlipEntry).
#pragma once

#include "game/field_lists.h"
#include "game/stage/actor_record.h"
#include "game/stage/live_base.h"
#include "game/stage/radar_blip.h"

constexpr int kActorCount = 512;
constexpr int kShotCount = 255;
constexpr int kItemCount = 16;
constexpr int kEffectCount = 2048;
constexpr int kBackgroundParticleCount = 64;
constexpr int kEmoteSlotCount = 3;

struct StagePoolsBlock {
    ActorRecord HeroineRecord{};
    ActorRecord CompanionRecord{};
    ActorRecord ActorPool[kActorCount] = {};
    ActorRecord ShotPool[kShotCount] = {};
    ActorRecord ItemPool[kItemCount] = {};
    ActorRecord EffectPool[kEffectCount] = {};
    // The slow particles behind the title menu (kind 1) and the stage (kind 0). `cooldown`
    // holds a particle's lifetime.
    ActorRecord BackgroundParticlePool[kBackgroundParticleCount] = {};
    // `kind` the balloon 0 to 6, `age` frames left on screen, `state` 1 while showing,
    // `cooldown` frames before an unforced balloon is accepted (counts down while idle),
    // `owner` from the record the balloon belongs to.
    ActorRecord EmoteSlots[kEmoteSlotCount] = {};
    LiveBase LiveBases[kLiveBaseCount] = {};
    RadarBlipEntry RadarBlip[kRadarBlipCount] = {};
};

extern StagePoolsBlock StagePools;

// The list: a stage starts with every pool empty (then places the heroine and the companion).
template <class V>
void VisitFields(V& v, StagePoolsBlock& b) {
    v.Reset("HeroineRecord", b.HeroineRecord, Emptied{});
    v.Reset("CompanionRecord", b.CompanionRecord, Emptied{});
    v.Reset("ActorPool", b.ActorPool, Emptied{});
    v.Reset("ShotPool", b.ShotPool, Emptied{});
    v.Reset("ItemPool", b.ItemPool, Emptied{});
    v.Reset("EffectPool", b.EffectPool, Emptied{});
    v.Reset("BackgroundParticlePool", b.BackgroundParticlePool, Emptied{});
    v.Reset("EmoteSlots", b.EmoteSlots, Emptied{});
    v.Reset("LiveBases", b.LiveBases, Emptied{});
    v.Reset("RadarBlip", b.RadarBlip, Emptied{});
}
