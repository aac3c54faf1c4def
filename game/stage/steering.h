// Steering and velocity blending: small operations on a record's velocity that act only while
// its age lies strictly inside a caller's window, so callers may run them every frame.
#pragma once

#include <cstdint>

#include "game/stage/actor_record.h"

void ScaleVelocityInAgeWindow(ActorRecord* record, float factor, std::int32_t ageLow,
                              std::int32_t ageHigh);
// x, y := (wa (x, y) + wb (ax, ay)) / (wa + wb); both weights 0 leave the vector as it is.
void BlendVelocity(float* x, float* y, float ax, float ay, std::int32_t wa, std::int32_t wb);
// Turns the velocity toward the target by at most `turn` steps, blended 16 : 1 toward the
// wanted direction when it lies within the turn.
void SteerTowardTarget(ActorRecord* record, const ActorRecord& target, std::int32_t ageLow,
                       std::int32_t ageHigh, std::int16_t weightOld, std::int16_t weightNew,
                       std::int16_t turn);
// The same with the caller's weights in that blend.
void SteerTowardTargetWeighted(ActorRecord* record, const ActorRecord& target, std::int32_t ageLow,
                               std::int32_t ageHigh, std::int16_t weightOld, std::int16_t weightNew,
                               std::int16_t turn);
