// Pickup items.
#include "game/stage/items.h"

#include <algorithm>
#include <cstdint>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/library_calls.h"
#include "game/stage/companion.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_map.h"

namespace {

constexpr int kItemBox = 24;
constexpr int kItemHalf = kItemBox / 2;
constexpr double kGravity = 0.1;
constexpr float kFallLimit = 5.0f;
// The only MoveBoxAgainstMap result that counts as a landing and makes the item bounce.
constexpr int kLandedResult = 1;
constexpr std::int32_t kCollectRadius = 32;
// A heroine or companion whose state is above 6 cannot collect.
constexpr std::uint8_t kCollectorStateLimit = 6;
constexpr int kTrainingLimit = 30000;
constexpr int kAchievementFullTraining = 15;
constexpr int kEmoteCollected = 3;
constexpr int kCompanionEmoteSlot = 1;

// The heroine first, then the companion: the first of them near enough collects.
const ActorRecord* Collector(const ActorRecord& item) {
    // The heroine is checked before the companion, so if both are within 32 pixels the heroine is
    // the one returned.
    for (const ActorRecord* side : {&StagePools.HeroineRecord, &StagePools.CompanionRecord}) {
        if (side->state > kCollectorStateLimit) continue;
        if (WithinRadius(side->x, side->y, item.x, item.y, kCollectRadius)) return side;
    }
    return nullptr;
}

}  // namespace

// A null source or a full item pool returns without spawning anything.
void SpawnItem(const ActorRecord* source, int kind, int value) {
    if (!source) return;
    ActorRecord* item = TakeFreeSlot(StagePools.ItemPool);
    if (!item) return;
    item->x = source->x;
    item->y = source->y;
    item->state = 1;
    const int spread = RandomUpTo(16);
    // Each item leaves at angle 56 plus a random spread from RandomUpTo(16), so items from one
    // source fan out.
    item->angle = static_cast<std::uint8_t>(56 + spread);
    const int boost = RandomUpTo(8);
    const double speed = 4.0 + 0.02 * boost;
    item->kind = static_cast<std::uint8_t>(kind);
    item->phase = static_cast<std::uint8_t>(RandomUpTo(4));
    // The tables hold values scaled by 256, so dividing by 256 gives the unit direction, which is
    // then multiplied by a speed of 4.0 plus 0.02 per step of boost.
    item->vx = static_cast<float>(CosineTable[item->angle] / 256.0f * speed);
    item->vy = static_cast<float>(SineTable[item->angle] / 256.0f * speed);
    item->value = value;
    item->flag = 1;
    item->age = 0;
}

void CollideItemWithMap(ActorRecord* item) {
    const int x = TruncToInt(item->x);
    const int y = TruncToInt(item->y);
    // Probes one pixel below the box; anything but solid ground there sets the airborne flag
    // again.
    if (ProbeMapTiles(x, y + 1, kItemBox, kItemBox, 0, 0) != kProbeSolid) item->flag = 1;
    // The previous position comes from trailX[0] and trailY[0], which UpdateItems fills through
    // PushTrail before moving the item.
    const int landed = MoveBoxAgainstMap(&item->x, &item->y, item->trailX[0], item->trailY[0],
                                         kItemBox, kItemBox, 0);
    // Back up at the speed it fell with.
    if (landed == kLandedResult) item->vy = -item->vy;

    const float right = static_cast<float>(kTileSize * StageMap.SizeX - 132);
    const float bottom = static_cast<float>(kTileSize * StageMap.SizeY);
    // Each reset lands just inside its own test. Here x under 16 becomes 16. On the right, x + 12
    // >= size - 132 means x >= size - 144, and x is reset to size - 145.
    if (item->x - kItemHalf < 4.0f) item->x = 16.0f;
    if (item->x + kItemHalf >= right)
        item->x = static_cast<float>(kTileSize * StageMap.SizeX - 145);
    // Above the map the item is held at y = 12 and loses its vertical speed. Past the bottom, y >=
    // height + 12 is reset to height + 11.
    if (item->y - kItemHalf < 0.0f) {
        item->y = 12.0f;
        item->vy = 0.0f;
    }
    if (item->y - kItemHalf >= bottom)
        item->y = static_cast<float>(kTileSize * StageMap.SizeY + 11);
}

bool TryCollectItem(ActorRecord* item) {
    if (!Collector(*item)) return false;
    item->state = 0;
    PlaySoundHandle(Assets.SoundEffectHandles[kSoundItem], 1, 1);
    // Held at the limit rather than wrapped through the 16-bit field.
    const std::int64_t training = std::int64_t{StagePools.CompanionRecord.timer} + item->value;
    if (training >= kTrainingLimit) {
        StagePools.CompanionRecord.timer = kTrainingLimit;
        UnlockAchievement(kAchievementFullTraining);
    } else {
        StagePools.CompanionRecord.timer =
            static_cast<std::int16_t>(std::max<std::int64_t>(training, INT16_MIN));
    }
    StartEmote(StagePools.CompanionRecord, kEmoteCollected, kCompanionEmoteSlot, 0);
    // On stage 0 a collection starts event 1 when no event is running.
    if (FrameLoop.StageIndex == 0 && !StageState.Events.EventState.active) StartEvent(1, 0);
    return true;
}

void UpdateItems() {
    for (ActorRecord& item : StagePools.ItemPool) {
        if (item.state == 0) continue;
        PushTrail(item);
        // Gravity adds 0.1 per frame up to 5.0, so an item at rest reaches the cap after 50
        // frames.
        item.vy = std::min(static_cast<float>(item.vy + kGravity), kFallLimit);
        item.x += item.vx;
        item.y += item.vy;
        CollideItemWithMap(&item);
        // A collection ends the pass: later items wait for the next frame.
        if (TryCollectItem(&item)) return;
        // Only items that were not collected age. An item expires after kItemLifeFrames, 3600
        // frames.
        item.age += 1;
        if (item.age >= kItemLifeFrames) item.state = 0;
    }
}
