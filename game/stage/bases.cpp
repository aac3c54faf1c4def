// Bases and the lap director: each lap's groups put up one base each at a place drawn from the
// map's candidates; a base breeds actors while the heroine keeps away, stands when she comes
// near, and on falling wipes out its actors for score. An emptied lap opens the next one; an
// emptied last lap clears the stage.
#include "game/stage/bases.h"

#include <algorithm>
#include <cstdint>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"
#include "game/stage/items.h"
#include "game/stage/special_tune.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_map.h"

namespace {

constexpr int kLastLap = 7;
constexpr std::int32_t kFirstGroupFrame = 64;  // group g comes up at lap frame 64 + 24 g
constexpr std::int32_t kGroupSpacing = 24;
constexpr std::int32_t kLapSettledFrame = 65;  // a lap can end only after this frame
constexpr std::int32_t kSingleBaseEventFrame = 72;
constexpr int kFieldCreatureLap = 6;

constexpr std::int32_t kStandDistanceSquared = 45796;  // 214 pixels
constexpr std::int32_t kBreedDistanceSquared = 55225;  // 235 pixels
constexpr std::int32_t kFallFrames = 96;
constexpr int kFallRadiusStep = 28;
constexpr std::int32_t kFallSoundFrames[] = {55, 63, 71};

constexpr std::int32_t kStartTimer = 16;
constexpr std::uint8_t kStartStrength = 100;
constexpr std::int32_t kStartRange = 180;
constexpr std::int16_t kSwitchBonus = 2000;
constexpr int kMarkedItemValue = 1500;

constexpr int kAchievementLowGauge = 13;
constexpr int kAchievementUntrained = 16;
constexpr int kAchievementUnhurt = 12;
constexpr std::uint32_t kLowAverageGauge = 500;

constexpr std::int32_t kWipeOutBasePoints = 50;
constexpr std::int64_t kWipeOutPointCap = 10000;
// The single-precision constant nearest to 1/3,000,000, as the points rule holds it.
constexpr float kPointScale = 3.3333333e-7f;

enum BaseState : std::uint8_t {
    BaseFree = 0,
    BaseBreeding = 1,
    BaseStanding = 2,
    BaseEngaged = 3,
    BaseFalling = 4,
    BaseGone = 5,
};

// Breeding in state 1: inside a window of `windowLength` frames every `period` of the spawn
// clock, one spawn every 8 frames below `fastBelow` actors, one every `slowEvery` frames below
// `slowBelow`, none above.
struct BreedRule {
    std::int32_t period;
    int fastBelow;
    int slowBelow;
    std::int32_t slowEvery;
};
constexpr std::int32_t kBreedWindow = 120;
constexpr std::int32_t kFastEvery = 8;

// A single live base breeds by its bonus level: the first row it reaches.
struct SingleBaseRow {
    std::int16_t bonusAtLeast;
    int cap;
    std::int32_t periodCut;  // the window comes every 400 - cut frames
};
constexpr SingleBaseRow kSingleBaseRows[] = {
    {2000, 255, 80},
    {1000, 192, 160},
    {INT16_MIN, 128, 0},
};
constexpr BreedRule kTwoBasesRule = {600, 42, 64, 12};
constexpr BreedRule kManyBasesRule = {1000, 42, 64, 16};

BreedRule BreedRuleFor(int liveBases, const LiveBase& base) {
    if (liveBases == 2) return kTwoBasesRule;
    if (liveBases != 1) return kManyBasesRule;
    for (const SingleBaseRow& row : kSingleBaseRows) {
        if (base.bonus >= row.bonusAtLeast) {
            return BreedRule{400 - row.periodCut, 3 * row.cap / 4, row.cap, 12};
        }
    }
    return kManyBasesRule;  // not reached: the last row takes every bonus
}

bool IsLive(const LiveBase& base) {
    return base.state >= BaseBreeding && base.state <= BaseFalling;
}

int CountLiveBases() {
    return static_cast<int>(
        std::count_if(std::begin(StagePools.LiveBases), std::end(StagePools.LiveBases), IsLive));
}

// The heroine (0) or the companion (1) by an owner index; null for any other value.
const ActorRecord* SideRecord(int owner) {
    if (owner == 0) return &StagePools.HeroineRecord;
    if (owner == 1) return &StagePools.CompanionRecord;
    return nullptr;
}

std::int32_t DistanceToHeroine(const LiveBase& base) {
    return SquaredDistance(base.x, base.y, StagePools.HeroineRecord.x, StagePools.HeroineRecord.y);
}

// Live actors linked to the base; a u8 field, so it stops at 255 rather than wrap.
std::uint8_t CountBaseActors(const LiveBase& base) {
    int count = 0;
    for (const ActorRecord& actor : StagePools.ActorPool) {
        if (actor.state != 0 && actor.baseLink == base.slot) ++count;
    }
    return static_cast<std::uint8_t>(std::min(count, 255));
}

// trunc(g^2 x 3.3333333e-7 x (f x 1.5)) + 50, at most 10,000: g is the gauge of the side that
// felled the base, f the base's actor count when the fall began.
std::int32_t WipeOutPoints(const LiveBase& base) {
    const ActorRecord* side = SideRecord(base.felledBy);
    const std::int64_t gauge = side ? side->value : 0;
    const double product = static_cast<double>(gauge * gauge) * static_cast<double>(kPointScale) *
                           (base.actorCount * 1.5);
    const double points = product + kWipeOutBasePoints;
    if (points >= static_cast<double>(kWipeOutPointCap)) return kWipeOutPointCap;
    return static_cast<std::int32_t>(product) + kWipeOutBasePoints;
}

void EnterState(LiveBase& base, BaseState state) {
    base.state = state;
    base.timer = 0;
}

void UpdateBreeding(LiveBase& base, int liveBases) {
    if (StageState.Events.EventState.freeze) return;
    if (DistanceToHeroine(base) <= kStandDistanceSquared) {
        EnterState(base, BaseStanding);
        return;
    }
    if (BaseSpawnsThisFrame(base, liveBases)) SpawnSpecialActor(0, &base);
    base.spawnClock += 1;
}

void UpdateStanding(LiveBase& base) {
    if (DistanceToHeroine(base) > kBreedDistanceSquared) EnterState(base, BaseBreeding);
}

// The engagement holds while the engaging side is still in its action state with a base
// action (kind 4 or more).
void UpdateEngaged(LiveBase& base) {
    const ActorRecord* side = SideRecord(base.felledBy);
    const bool holds = side && side->state == 3 && side->kind >= ActionDrainBase;
    if (!holds) EnterState(base, BaseBreeding);
}

void UpdateFalling(LiveBase& base) {
    for (std::int32_t frame : kFallSoundFrames) {
        if (base.timer == frame) PlaySoundEffect(kSoundBunsha, 1);
    }
    if (base.timer < kFallFrames) {
        WipeOutBaseActors(&base, base.timer * kFallRadiusStep);
    } else {
        base.state = BaseGone;
    }
}

void SpawnSparks(const LiveBase& base) {
    if (base.timer % 4 == 1) {
        SpawnEffect6(base, false);
        if (base.bonus >= 1000 && base.timer % 8 == 1) {
            SpawnEffect6(base, true);
            if (base.bonus >= 2000) SpawnEffect(base.x, base.y, 22, 24, 0, 0.0f);
        }
    }
    if (base.timer % 8 == 3) {
        SpawnEffect7(base, false);
        if (base.bonus >= 1000 && base.timer % 16 == 3) SpawnEffect7(base, true);
    }
}

void UpdateBase(LiveBase& base, int liveBases) {
    if (base.state != BaseFalling) base.actorCount = CountBaseActors(base);
    if (liveBases == 1 && StageState.Laps.LapTimer == kSingleBaseEventFrame) {
        if (StageState.Laps.LapIndex == kFieldCreatureLap) SpawnSpecialActor(1, &base);
        StartEvent(0, StageState.Laps.LapIndex);
    }
    switch (base.state) {
        case BaseBreeding:
            UpdateBreeding(base, liveBases);
            break;
        case BaseStanding:
            UpdateStanding(base);
            break;
        case BaseEngaged:
            UpdateEngaged(base);
            break;
        case BaseFalling:
            UpdateFalling(base);
            break;
        default:
            break;
    }
    if (base.state < BaseFalling) SpawnSparks(base);
    base.timer += 1;
    if (base.strikeLockout > 0) base.strikeLockout -= 1;
}

void ClearStage() {
    StageState.Laps.StageClearCounter = 1;
    StopSoundHandle(Assets.BgmHandle);
    PlaySpecialTune(kClearTune);
    PlaySoundEffect(kSoundFue, 1);
    if (FrameLoop.StageIndex >= 0 && FrameLoop.StageIndex < kStageCount)
        UnlockAchievement(FrameLoop.StageIndex);
    if (SettingsAndProgress.CurrentRunRecord.runAverageGauge < kLowAverageGauge)
        UnlockAchievement(kAchievementLowGauge);
    if (StagePools.CompanionRecord.timer <= 0) UnlockAchievement(kAchievementUntrained);
    if (StageState.ActorSide.HurtThisStage == 0) UnlockAchievement(kAchievementUnhurt);
}

// Puts up the lap's bases on their frames and ends the lap once none is live; returns the
// live count the rest of the pass breeds by (0 when the lap is not yet settled).
int DirectLap() {
    const int groups =
        std::min<int>(StageMap.GroupCount[StageState.Laps.LapIndex % kMapLaps][0], kMapGroups);
    for (int g = 0; g < groups; ++g) {
        if (StageState.Laps.LapTimer == kFirstGroupFrame + kGroupSpacing * g) {
            SpawnLiveBase(StageMap.GroupBaseType[StageState.Laps.LapIndex % kMapLaps][g],
                          static_cast<std::uint8_t>(g));
        }
    }
    if (StageState.Laps.LapTimer <= kLapSettledFrame) return 0;
    const int live = CountLiveBases();
    if (live != 0) return live;
    if (StageState.Laps.LapIndex < kLastLap) {
        StageState.Laps.LapIndex += 1;
        StageState.Laps.LapTimer = 0;
        OpenLapGateTiles();
    } else {
        ClearStage();
    }
    return 0;
}

}  // namespace

bool BaseSpawnsThisFrame(const LiveBase& base, int liveBases) {
    const BreedRule rule = BreedRuleFor(liveBases, base);
    const std::int32_t t = base.spawnClock;
    if (t % rule.period >= kBreedWindow) return false;
    const int c = base.actorCount;
    if (c < rule.fastBelow) return t % kFastEvery == 0;
    if (c < rule.slowBelow) return t % rule.slowEvery == 0;
    return false;
}

void SpawnLiveBase(std::uint8_t type, std::uint8_t group) {
    const int q = StagePools.HeroineRecord.value / 1000;
    const int lap = StageState.Laps.LapIndex;
    auto every = static_cast<std::uint8_t>(32 - q - lap);
    const auto quota = static_cast<std::uint8_t>(q + lap + 8);
    if (every < 16) every = 16;
    if (quota < 32) every = 32;

    LiveBase* base = std::find_if(std::begin(StagePools.LiveBases), std::end(StagePools.LiveBases),
                                  [](const LiveBase& b) { return b.state == BaseFree; });
    if (base == std::end(StagePools.LiveBases)) return;

    base->specialEvery = every;
    base->type = type;
    base->state = BaseBreeding;
    base->strength = kStartStrength;
    base->slot = static_cast<std::uint16_t>(base - StagePools.LiveBases);
    base->felledBy = 0;
    base->timer = kStartTimer;
    base->spawnClock = 0;
    base->actorCount = 0;
    base->spawnCount = 0;
    base->specialQuota = quota;
    base->bonus = SettingsAndProgress.ProgressData.baseBonusSwitch == 1 ? kSwitchBonus : 0;
    base->rangeX = base->rangeY = kStartRange;
    base->shape = BaseCircle;
    FillLiveBaseFromMap(base, group);
}

void FillLiveBaseFromMap(LiveBase* base, std::uint8_t group) {
    if (!base) return;
    const int lap = StageState.Laps.LapIndex % kMapLaps;
    const int g = group % kMapGroups;
    // A count past the list (a map edited or read in by hand) is held to the list's length.
    const int n = std::min<int>(StageMap.BaseCount[lap][g], kBasePlaces);
    // An empty list still draws once, and takes place 0.
    const int drawn = RandomUpTo(n - 1);
    const int i = std::clamp(drawn, 0, std::max(n - 1, 0));

    BaseRecord* places = StageMap.BaseRecords[lap][g];
    const BaseRecord& place = places[i];
    base->x = static_cast<float>(place.x + 16);
    base->y = static_cast<float>(place.y - 16);
    base->shape = place.shape;
    base->centreX = place.centreX;
    base->centreY = place.centreY;
    base->rangeX = place.rangeX;
    base->rangeY = place.rangeY;

    // Only the positions move down; the other fields of the places stay where they are.
    for (int k = i + 1; k < n; ++k) {
        places[k - 1].x = places[k].x;
        places[k - 1].y = places[k].y;
    }
    // An empty list stays empty instead of wrapping to 255.
    if (n > 0) StageMap.BaseCount[lap][g] = static_cast<std::uint8_t>(n - 1);
}

void UpdateBaseDirector() {
    if (FrameLoop.SceneId == SceneMapEditor) return;
    const int live = StageState.Laps.StageClearCounter == 0 ? DirectLap() : 0;
    for (LiveBase& base : StagePools.LiveBases) {
        if (IsLive(base)) UpdateBase(base, live);
    }
    StageState.Laps.LapTimer += 1;
}

void WipeOutBaseActors(LiveBase* base, int radius) {
    if (!base) return;
    for (ActorRecord& actor : StagePools.ActorPool) {
        if (actor.state == 0 || actor.kind == 8 || actor.baseLink != base->slot) continue;
        if (!WithinRadius(base->x, base->y, actor.x, actor.y, radius)) continue;
        RequestScreenShake(8);
        actor.state = 0;
        SpawnEffect0(actor);
        SpawnEffect1Burst(actor, 0);
        PlaySoundEffect(kSoundEdead, 1);
        if (actor.flag) SpawnItem(&actor, 0, kMarkedItemValue);
        const std::int32_t points = WipeOutPoints(*base);
        AddStageScore(points);
        SpawnEffect5(actor.x, actor.y, points, 0);
    }
}

bool FindBaseInReach(ActorRecord* record, int radius, bool testOnly) {
    if (!record) return false;
    if (StageState.Laps.LastLapState > 0) return false;
    // The last base of the last lap cannot be reached until an actor ends the last lap.
    if (StageState.Laps.LastLapState != -1 && CountLiveBases() == 1 &&
        StageState.Laps.LapIndex == kLastLap)
        return false;
    const auto r = static_cast<std::uint8_t>(radius);
    const std::int32_t reach = r * r;
    for (LiveBase& base : StagePools.LiveBases) {
        if (base.state != BaseStanding) continue;
        if (SquaredDistance(base.x, base.y, record->x, record->y) > reach) continue;
        if (StageState.ActorSide.FieldCreatureLive &&
            base.slot == StageState.ActorSide.FieldCreatureBase)
            continue;
        if (StageState.HeroineSide.InvocationFrames > 0) continue;
        if (!testOnly) {
            record->baseLink = static_cast<std::uint8_t>(base.slot);
            base.felledBy = static_cast<std::uint8_t>(record->owner);
        }
        return true;
    }
    return false;
}
