// Steering and velocity blending.
#include "game/stage/steering.h"

#include "game/game_math.h"

namespace {

// The window is open at both ends: with ageLow 10 and ageHigh 20, only ages 11 to 19 act, and an
// age of exactly 10 or 20 is skipped.
bool InWindow(const ActorRecord& record, std::int32_t ageLow, std::int32_t ageHigh) {
    return ageLow < record.age && record.age < ageHigh;
}

// The one steering step; `nearWeights` says which weights blend toward the wanted direction.
void Steer(ActorRecord* record, const ActorRecord& target, std::int32_t ageLow,
           std::int32_t ageHigh, std::int16_t weightOld, std::int16_t weightNew, std::int16_t turn,
           bool callerWeightsNear) {
    if (!InWindow(*record, ageLow, ageHigh)) return;
    const float vx = record->vx;
    const float vy = record->vy;
    // The direction from DirectionTo on the truncated positions is subtracted from 256 and masked,
    // so it stays within 0 to 255 and a direction of 0 stays 0.
    const int wanted = (256 - DirectionTo(TruncToInt(record->x), TruncToInt(record->y),
                                          TruncToInt(target.x), TruncToInt(target.y))) &
                       0xFF;
    const float dx = CosOf(wanted) * record->speed;
    const float dy = SinOf(wanted) * record->speed;
    // v turned by the largest allowed step to either side.
    const float c = CosOf(turn);
    const float s = SinOf(turn);
    // r1 is v rotated by +turn and r2 is v rotated by -turn. Both keep the length of v, while the
    // wanted vector has the length of speed.
    const float r1x = c * vx - s * vy;
    const float r1y = s * vx + c * vy;
    const float r2x = c * vx + s * vy;
    const float r2y = c * vy - s * vx;
    float chosenX;
    float chosenY;
    // The wanted direction counts as within the turn when its projection on v exceeds r1's
    // projection on v. It is then reached through a first blend, 16 : 1 unless the caller's
    // weights are asked for.
    if (dx * vx + dy * vy > r1x * vx + r1y * vy) {
        chosenX = vx;
        chosenY = vy;
        BlendVelocity(&chosenX, &chosenY, dx, dy, callerWeightsNear ? weightOld : 16,
                      callerWeightsNear ? weightNew : 1);
    } else {
        const float toX = target.x - record->x;
        const float toY = target.y - record->y;
        // Outside the turn, the turned vector with the larger dot product against the offset to
        // the target wins, so the velocity swings toward the target's side.
        const bool first = r1x * toX + r1y * toY > r2x * toX + r2y * toY;
        chosenX = first ? r1x : r2x;
        chosenY = first ? r1y : r2y;
    }
    // A second blend toward the chosen vector, so the near case blends twice.
    BlendVelocity(&record->vx, &record->vy, chosenX, chosenY, weightOld, weightNew);
    // The velocity is scaled by 100 before truncation so slow motion keeps its direction: a vx of
    // 0.05 becomes 5 instead of 0.
    record->angle = static_cast<std::uint8_t>(
        (256 - DirectionTo(0, 0, TruncToInt(record->vx * 100), TruncToInt(record->vy * 100))) &
        0xFF);
}

}  // namespace

void ScaleVelocityInAgeWindow(ActorRecord* record, float factor, std::int32_t ageLow,
                              std::int32_t ageHigh) {
    if (!InWindow(*record, ageLow, ageHigh)) return;
    record->vx *= factor;
    record->vy *= factor;
    // Speed is scaled with the vector so Steer's wanted vector keeps the same length as the
    // velocity.
    record->speed *= factor;
}

void BlendVelocity(float* x, float* y, float ax, float ay, std::int32_t wa, std::int32_t wb) {
    // Both weights 0 would divide by zero; the vector then stays.
    if (static_cast<std::int64_t>(wa) + wb == 0) return;
    *x = static_cast<float>(WeightedMean(*x, ax, wa, wb));
    *y = static_cast<float>(WeightedMean(*y, ay, wa, wb));
}

void SteerTowardTarget(ActorRecord* record, const ActorRecord& target, std::int32_t ageLow,
                       std::int32_t ageHigh, std::int16_t weightOld, std::int16_t weightNew,
                       std::int16_t turn) {
    Steer(record, target, ageLow, ageHigh, weightOld, weightNew, turn, false);
}

void SteerTowardTargetWeighted(ActorRecord* record, const ActorRecord& target, std::int32_t ageLow,
                               std::int32_t ageHigh, std::int16_t weightOld, std::int16_t weightNew,
                               std::int16_t turn) {
    Steer(record, target, ageLow, ageHigh, weightOld, weightNew, turn, true);
}
