// Small helpers the heroine, the companion and the shot pool share: a velocity along a byte
// angle, the table's angle from one point toward another, and a sound effect played directly
// (from the top, outside the cool-down).
#pragma once

#include <cstdint>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/stage/actor_record.h"
#include "sound/sound_handle.h"

namespace player_side {

inline void SetVelocityAlong(ActorRecord* r, int angle, float speed) {
    r->vx = CosOf(angle) * speed;
    r->vy = SinOf(angle) * speed;
}

// The angle in the tables' sense (their sine is negated, so 256 minus DirectionTo) from the
// point (fromX, fromY) toward (toX, toY).
inline int AimAt(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY) {
    return (256 - DirectionTo(fromX, fromY, toX, toY)) & 0xFF;
}
inline int AimFrom(const ActorRecord& from, const ActorRecord& to) {
    return AimAt(TruncToInt(from.x), TruncToInt(from.y), TruncToInt(to.x), TruncToInt(to.y));
}

inline void PlayDirect(int effectId) {
    PlaySoundHandle(Assets.SoundEffectHandles[effectId], 1, 1);
}

}  // namespace player_side
