// The stage guardian: its states, the cruise bounds and lanes of every stage and its attack
// patterns as data; stage 6's dashes and stage 7's drain of bases as code.
#include "game/stage/guardian.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/stage/actors.h"
#include "game/stage/bases.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/heroine.h"

using namespace actor_rules;

// ---------------------------------------------------------------------------------------------
// Constants

namespace {

// The states UpdateGuardian switches on; Drifting and any unknown value do nothing but keep moving
// at the current velocity.
enum GuardianState : std::uint8_t {
    Hovering = 1,
    Cruising = 2,
    Drifting = 3,
    Attacking = 4,
    Approaching = 5,
    Still = 6,
};

constexpr int kDrainStage = 7;
constexpr int kDashStage = 6;
// Link values above every link a pattern uses (0 to 3): the stage-7 drain and a drain that was
// broken off.
constexpr std::uint16_t kDraining = 100;
constexpr std::uint16_t kDrainBroken = 101;
// How many slot draws BeginDrain makes before it gives up on finding a base.
constexpr int kDrainTries = 78;

// A speed written base + 0.1 R(draw).
struct Speed {
    float base;
    int draw;
};

// For example {2.0f, 8} gives 2.0 plus a tenth of RandomUpTo(8); a draw of 8 gives 2.8.
float Draw(Speed s) {
    const int d = RandomUpTo(s.draw);
    return s.base + 0.1f * d;
}

// Which way the guardian cruises across while its x lies in a band.
enum class Across : std::uint8_t { Right, Left, AwayFromHeroine };
struct AcrossBand {
    float upTo;  // the band holds x below this (or at it, when inclusive)
    bool inclusive;
    Across way;
};

// An x beyond any position, so the last band of a row catches everything the earlier bands miss.
constexpr float kPastMap = 1e9f;

struct CruiseRow {
    AcrossBand bands[6];
    Speed acrossOutside;  // in a band that sets the way
    Speed acrossInside;   // between the bounds, away from the heroine
    float bandTop;        // the down band
    float bandBottom;
    Speed downA;  // above the band
    Speed upA;    // below the band
    Speed downB;  // inside the band, by R(1)
    Speed upB;
    // The lane: cruising left below its left end or right beyond its right end ends the cruise.
    float laneLeft;
    float laneRight;
};

// Indexed by stage 0 to 7. StartCruise checks the bands in order and takes the first that holds x:
// on stage 0, x = 400 misses the first band (below 320) and falls in the second (up to 512
// inclusive), so the way is away from the heroine.
constexpr CruiseRow kCruise[8] = {
    {{{320, false, Across::Right},
      {512, true, Across::AwayFromHeroine},
      {kPastMap, false, Across::Left}},
     {2.0f, 8},
     {2.0f, 8},
     448,
     576,
     {0.5f, 8},
     {0.5f, 8},
     {0.2f, 4},
     {0.2f, 4},
     64,
     640},
    {{{3264, false, Across::Right},
      {3424, true, Across::AwayFromHeroine},
      {kPastMap, false, Across::Left}},
     {2.0f, 8},
     {2.0f, 8},
     512,
     672,
     {0.5f, 8},
     {0.5f, 8},
     {0.2f, 4},
     {0.2f, 4},
     3072,
     3584},
    // Two lanes side by side.
    {{{1376, false, Across::Right},
      {1440, true, Across::AwayFromHeroine},
      {1728, false, Across::Left},
      {1984, false, Across::Right},
      {2048, true, Across::AwayFromHeroine},
      {kPastMap, false, Across::Left}},
     {2.0f, 8},
     {2.0f, 8},
     224,
     384,
     {0.5f, 8},
     {0.5f, 8},
     {0.2f, 4},
     {0.2f, 4},
     1248,
     2176},
    {{{1312, false, Across::Right},
      {1408, true, Across::AwayFromHeroine},
      {kPastMap, false, Across::Left}},
     {2.0f, 8},
     {2.0f, 8},
     960,
     1184,
     {0.5f, 8},
     {0.5f, 12},
     {0.2f, 4},
     {0.2f, 12},
     1152,
     1568},
    {{{320, false, Across::Right},
      {512, true, Across::AwayFromHeroine},
      {kPastMap, false, Across::Left}},
     {2.0f, 8},
     {2.0f, 8},
     288,
     544,
     {1.0f, 16},
     {1.0f, 16},
     {0.2f, 16},
     {0.2f, 16},
     128,
     576},
    {{{576, false, Across::Right},
      {896, true, Across::AwayFromHeroine},
      {kPastMap, false, Across::Left}},
     {2.0f, 14},
     {2.0f, 14},
     2400,
     2592,
     {0.5f, 14},
     {0.5f, 14},
     {0.2f, 14},
     {0.2f, 14},
     320,
     1152},
    {{{1696, false, Across::Right},
      {1792, true, Across::AwayFromHeroine},
      {kPastMap, false, Across::Left}},
     {1.8f, 6},
     {1.8f, 6},
     160,
     256,
     {0.5f, 6},
     {0.5f, 6},
     {0.2f, 4},
     {0.2f, 4},
     1536,
     1952},
    {{{992, false, Across::Right},
      {1248, true, Across::AwayFromHeroine},
      {kPastMap, false, Across::Left}},
     {2.0f, 14},
     {2.0f, 8},
     1568,
     1600,
     {0.5f, 12},
     {0.5f, 12},
     {0.2f, 4},
     {0.2f, 4},
     800,
     1440},
};

// A value that depends on the guardian's life: the first while life is below the row's first
// threshold, the second while below its second, else the third.
struct ByLife {
    int belowFirst;
    int belowSecond;
    int otherwise;
};
// A value that is the same at every life.
constexpr ByLife Fixed(int v) {
    return {v, v, v};
}

// One attack pattern: volleys of `spawnType` while `from` <= age < `until`, every `period`
// frames counted from `from`; volley k spawns `count` params first + step i + perVolley k.
struct AttackPattern {
    int stage;
    // The pattern serves every link from linkLow to linkHigh inclusive.
    int linkLow;
    int linkHigh;
    // Both thresholds are compared with the guardian's life (its value field) by ByLifeValue.
    int firstThreshold;
    int secondThreshold;
    int from;
    ByLife until;
    ByLife period;
    int spawnType;
    ByLife first;
    ByLife count;
    int step;
    int perVolley;
    int sound;
    bool laneJump;  // stage 2's ring volley: a flash and a jump to the other lane
    int lastAge;    // the pattern ends once age is above it
    // The age EndPattern leaves for Hovering; Hover leaves once age reaches 120 plus a draw, so
    // 120 here shortens the next hover.
    int nextAge;
    int nextLink;  // -1: the link advances by one
};

// PatternFor takes the first row whose stage and link match. Rows with nextLink 1 and 0 alternate
// between two patterns. On stage 7, links 0 to 2 each advance by one and link 3 returns to 0.
// Stage 6 has only link 0; its nextLink of 1 hands links 1 to 3 to Dash. Stage 0, link 0, life
// 900: period 30 from age 50 until 100 gives volleys at ages 50 and 80, each of 16 shots with
// params 0 to 15.
constexpr AttackPattern kPatterns[] = {
    {0,
     0,
     0,
     600,
     1200,
     50,
     Fixed(100),
     {16, 30, 100},
     3,
     Fixed(0),
     Fixed(16),
     1,
     0,
     kSoundEshot1,
     false,
     179,
     0,
     1},
    {0,
     1,
     1,
     600,
     1200,
     60,
     Fixed(150),
     {15, 20, 30},
     4,
     Fixed(0),
     Fixed(2),
     1,
     2,
     kSoundEshot1,
     false,
     209,
     0,
     0},
    {1,
     0,
     0,
     600,
     1300,
     50,
     Fixed(80),
     {5, 6, 10},
     5,
     Fixed(0),
     Fixed(1),
     1,
     1,
     kSoundEshot1,
     false,
     179,
     0,
     1},
    {1,
     1,
     1,
     800,
     800,
     80,
     Fixed(120),
     {30, 60, 60},
     5,
     Fixed(10),
     Fixed(6),
     1,
     0,
     kSoundEshot1,
     false,
     209,
     0,
     0},
    {2,
     0,
     0,
     800,
     1400,
     50,
     Fixed(100),
     {10, 15, 100},
     7,
     Fixed(0),
     Fixed(3),
     1,
     0,
     kSoundEshot1,
     false,
     209,
     0,
     1},
    {2,
     1,
     1,
     600,
     1200,
     120,
     Fixed(121),
     Fixed(1),
     7,
     Fixed(10),
     {64, 32, 16},
     1,
     0,
     kSoundEshot1,
     true,
     479,
     0,
     0},
    {3,
     0,
     0,
     600,
     1300,
     50,
     {120, 100, 80},
     {3, 3, 4},
     8,
     Fixed(0),
     Fixed(4),
     1,
     0,
     kSoundEshot1,
     false,
     179,
     0,
     1},
    {3,
     1,
     1,
     600,
     1300,
     80,
     Fixed(160),
     {25, 30, 40},
     9,
     Fixed(10),
     Fixed(2),
     -10,
     1,
     kSoundEshot1,
     false,
     269,
     0,
     0},
    {4,
     0,
     0,
     600,
     1300,
     50,
     {150, 130, 100},
     {6, 6, 8},
     10,
     Fixed(0),
     Fixed(16),
     1,
     0,
     kSoundEshot1,
     false,
     159,
     120,
     1},
    {4,
     1,
     1,
     600,
     1300,
     60,
     Fixed(61),
     Fixed(1),
     11,
     {2, 1, 0},
     Fixed(1),
     1,
     0,
     kSoundAir,
     false,
     329,
     0,
     0},
    {5,
     0,
     0,
     700,
     1400,
     50,
     Fixed(120),
     {30, 40, 120},
     12,
     Fixed(0),
     Fixed(32),
     1,
     0,
     kSoundEshot1,
     false,
     159,
     120,
     1},
    {5,
     1,
     1,
     700,
     1400,
     50,
     Fixed(120),
     {30, 40, 120},
     12,
     Fixed(100),
     Fixed(32),
     1,
     0,
     kSoundEshot1,
     false,
     209,
     0,
     0},
    {6,
     0,
     0,
     800,
     1500,
     50,
     Fixed(51),
     Fixed(1),
     13,
     {130, 120, 110},
     Fixed(2),
     1,
     0,
     kSoundEshot1,
     false,
     199,
     90,
     1},
    {7,
     0,
     2,
     900,
     1600,
     40,
     {110, 100, 80},
     Fixed(4),
     14,
     Fixed(0),
     Fixed(1),
     1,
     0,
     kSoundEshot1,
     false,
     139,
     110,
     -1},
    {7,
     3,
     3,
     900,
     1600,
     80,
     Fixed(140),
     {8, 12, 16},
     15,
     Fixed(0),
     Fixed(1),
     1,
     1,
     kSoundEshot1,
     false,
     179,
     0,
     0},
};

// Below the first threshold wins, then below the second. With 600 and 1200, life 700 gives
// belowSecond and life 1200 gives otherwise.
int ByLifeValue(const ByLife& v, const AttackPattern& p, std::int32_t life) {
    if (life < p.firstThreshold) return v.belowFirst;
    if (life < p.secondThreshold) return v.belowSecond;
    return v.otherwise;
}

// The stage-6 dash: the wait before each dash by life (thresholds 600, 1200).
int DashWait(std::int32_t life) {
    if (life < 600) return 15;
    if (life < 1200) return 20;
    return 25;
}

// UpdateGuardian ignores any guardian whose result falls outside 0 to 7.
int StageOf(const ActorRecord& g) {
    return g.kind - kFirstGuardianKind;
}

// Returns to Hovering with age and link as given; the age sets how soon Hover's wait is over.
void EndPattern(ActorRecord* g, int age, int link) {
    g->state = Hovering;
    g->age = age;
    g->link = static_cast<std::uint16_t>(link);
    TurnTowardHeroine(g);
}

// ---------------------------------------------------------------------------------------------
// States

void Approach(ActorRecord* g) {
    // Each frame the velocity is 1/128 of the offset to the heroine, so the guardian slows as it
    // closes in.
    g->vx = (StagePools.HeroineRecord.x - g->x) / 128;
    g->vy = (StagePools.HeroineRecord.y - g->y) / 128;
    // A squared distance below 62500 is within 250 units; the guardian then hovers with its
    // velocity halved.
    if (SquaredDistance64(g->x, g->y, StagePools.HeroineRecord.x, StagePools.HeroineRecord.y) <
        62500) {
        g->state = Hovering;
        g->age = 0;
        g->vx *= 0.5f;
        g->vy *= 0.5f;
    }
}

// The first band holding x sets the way, and Left stays only if no band matches. In the away band
// the guardian goes right when the heroine is at or left of it. On stage 0, x = 600 lands in the
// third band, so vx = -(2.0 + 0.1 R(8)).
void StartCruise(ActorRecord* g, const CruiseRow& row) {
    Across way = Across::Left;
    bool between = false;
    for (const AcrossBand& band : row.bands) {
        if (g->x < band.upTo || (band.inclusive && g->x == band.upTo)) {
            way = band.way;
            between = way == Across::AwayFromHeroine;
            break;
        }
    }
    if (between) way = StagePools.HeroineRecord.x <= g->x ? Across::Right : Across::Left;
    const float across = Draw(between ? row.acrossInside : row.acrossOutside);
    g->vx = way == Across::Right ? across : -across;
    // Smaller y is above: above the band it moves down, below it moves up, and inside the band
    // RandomUpTo(1) picks either way.
    if (g->y < row.bandTop) {
        g->vy = Draw(row.downA);
    } else if (g->y > row.bandBottom) {
        g->vy = -Draw(row.upA);
    } else {
        const bool up = RandomUpTo(1) == 1;
        g->vy = up ? -Draw(row.upB) : Draw(row.downB);
    }
}

void Hover(ActorRecord* g, int stage) {
    // The damping runs every frame; once the vertical speed falls to 0.3 or less, vy is replaced
    // by a sine bob.
    g->vx *= 0.8f;
    g->vy *= 0.8f;
    if (std::fabs(g->vy) <= 0.3f) {
        // 256 table steps at about 2.667 per frame make one bob every 96 frames; the mask wraps
        // the step into the table.
        const int step = TruncToInt(static_cast<float>(g->age) * 2.6666666f);
        g->vy = SineTable[step & 0xFF] * 0.001171875f;
    }
    if (std::fabs(g->vx) < 0.5f) g->vx = 0;
    // While play is frozen the damping and the bob still run, but the state never changes.
    if (PlayFrozen()) return;
    // After UpdateGuardian starts the drain, the guardian hovers for more than 90 frames and then
    // attacks, and Attack hands it to Drain.
    if (stage == kDrainStage && g->link == kDraining && g->age > 90) {
        g->state = Attacking;
        g->age = 0;
        TurnTowardHeroine(g);
        return;
    }
    // The draw is made again each frame, so the hover ends at the first frame where age reaches
    // 120 plus that frame's draw.
    const int wait = RandomUpTo(120);
    if (g->age < 120 + wait) return;
    g->state = Cruising;
    g->age = 0;
    StartCruise(g, kCruise[stage]);
    // Facing 0 means moving right, which BeginDrain later uses to pick the side of the base.
    g->facing = g->vx > 0 ? 0 : 1;
}

void Cruise(ActorRecord* g, int stage) {
    const CruiseRow& row = kCruise[stage];
    // On stage 7, links 0 to 2 follow the heroine's height at 1/64 of the offset per frame.
    if (stage == kDrainStage && g->link < 3) g->vy = (StagePools.HeroineRecord.y - g->y) / 64;
    const int wait = RandomUpTo(90);
    const bool pastLane = (g->vx < 0 && g->x < row.laneLeft) || (g->vx > 0 && g->x > row.laneRight);
    // The cruise ends after 90 plus a fresh draw frames, or sooner once x passes the end of the
    // lane it is heading for.
    if (g->age >= 90 + wait || pastLane) {
        g->state = Attacking;
        g->age = 0;
        TurnTowardHeroine(g);
    }
}

// Volley k spawns count shots with params first + step i + perVolley k. On stage 3, link 1, step
// -10 and perVolley 1 give 10 and 0 for volley 0, then 11 and 1 for volley 1.
void FireVolley(ActorRecord* g, const AttackPattern& p) {
    const int from = p.from;
    const int until = ByLifeValue(p.until, p, g->value);
    if (g->age < from || g->age >= until) return;
    // At least 1, so the modulo and division below never divide by zero.
    const int period = std::max(1, ByLifeValue(p.period, p, g->value));
    if ((g->age - from) % period != 0) return;
    const int k = (g->age - from) / period;
    const int first = ByLifeValue(p.first, p, g->value);
    const int count = ByLifeValue(p.count, p, g->value);
    for (int i = 0; i < count; ++i)
        SpawnActorByType(p.spawnType, g, first + p.step * i + p.perVolley * k);
    PlaySoundEffect(p.sound, 1);
    if (!p.laneJump) return;
    StartScreenFlash(8, 4);
    // Stage 2's ring volley moves the guardian to the other of its two lanes (split at x = 1728)
    // and to the other height.
    g->x = g->x >= 1728 ? 1424.0f : 2032.0f;
    g->y = g->y < 288 ? 432.0f : 176.0f;
}

// Null when no row matches; the drain links never reach here, because Attack sends them to Drain
// first.
const AttackPattern* PatternFor(int stage, int link) {
    for (const AttackPattern& p : kPatterns) {
        if (p.stage == stage && link >= p.linkLow && link <= p.linkHigh) return &p;
    }
    return nullptr;
}

// With w from DashWait, the guardian holds still until w + 80, launches at speed 12 toward the
// heroine, and stops at w + 110 with a shake. At life 700, w is 20: launch at 100, stop at 130,
// next link at 170.
void Dash(ActorRecord* g) {
    const int w = DashWait(g->value);
    if (g->age < w + 80) {
        g->vx = g->vy = 0;
    } else if (g->age == w + 80) {
        g->angle = AimAt(g->x, g->y, StagePools.HeroineRecord);
        SetVelocity(g, g->angle, 12);
        PlaySoundEffect(kSoundDoll2, 1);
    } else if (g->age == w + 110) {
        g->vx = g->vy = 0;
        RequestScreenShake(32);
        // The effect's parameter is the dash number minus one (0 to 2).
        SpawnEffect(g->x, g->y, 38, 16, g->link - 1, 0);
        PlaySoundEffect(kSoundBunsha, 1);
    }
    // The ends compare with "at least": a wait that shrinks mid-dash must not strand it.
    if (g->link < 3 && g->age >= w + 150) {
        // Resetting age to 75 makes the next dash launch w + 5 frames later; link 3 is the last of
        // three dashes and hovers again at age 40 with link 0.
        g->age = 75;
        ++g->link;
        TurnTowardHeroine(g);
    } else if (g->link >= 3 && g->age >= w + 240) {
        EndPattern(g, 40, 0);
    }
}

// The base a drain works on, by the guardian's `angle`; null past the table.
LiveBase* DrainedBase(const ActorRecord& g) {
    return g.angle < kLiveBaseCount ? &StagePools.LiveBases[g.angle] : nullptr;
}

void BeginDrain(ActorRecord* g) {
    SpawnEffect(g->x, g->y, 39, 16, 0, 0);
    // Integer division: life 350 gives 39, life 600 (the start of the drain) gives 19, and life
    // 800 or more gives 0.
    const int limit = std::max(0, 39 - 20 * (g->value / 400));
    // A free slot or a base already drained is no target; draw again.
    LiveBase* base = nullptr;
    // A draw at or past kLiveBaseCount counts as a miss; once 78 draws have missed, the drain is
    // abandoned.
    for (int tries = 0; tries < kDrainTries && !base; ++tries) {
        const int slot = RandomUpTo(limit);
        LiveBase* candidate = slot < kLiveBaseCount ? &StagePools.LiveBases[slot] : nullptr;
        // State 0 is a free slot and 6 a base that has already fallen (FellDrainedBase sets it).
        if (candidate && candidate->state != 0 && candidate->state != 6) {
            base = candidate;
            g->angle = static_cast<std::uint8_t>(slot);
        }
    }
    if (!base) {
        // Back to hovering with link kDraining, so Hover starts another drain attempt after 90
        // frames.
        EndPattern(g, 0, kDraining);
        return;
    }
    // The guardian sits 24 units left of the base when facing 0 and 24 units right when facing 1.
    g->x = base->x - 24 + 48 * g->facing;
    g->y = base->y - 16;
    // Speed stores the life at the start of the drain; Drain breaks off once life falls below it.
    g->speed = static_cast<float>(g->value);
    g->vx = g->vy = 0;
    SpawnEffect(g->x, g->y, 39, 16, 0, 0);
    PlaySoundEffect(kSoundEshot1, 1);
}

void FellDrainedBase(LiveBase* base) {
    // A fallen base halves the heroine's value and, with state 6, can never be drained again.
    StagePools.HeroineRecord.value /= 2;
    base->state = 6;
    base->spawnClock = 0;
    SpawnCameraEffect(32);
    SpawnEffect10(*base);
    const int angle = RandomUpTo(255);
    SpawnEffect(base->x, base->y, 34, 32, angle, 0);
    for (int i = 0; i < 8; ++i) {
        const int boost = RandomUpTo(12);
        const float speed = 2.5f + 0.1f * boost;
        const int spread = RandomUpTo(16);
        // Eight bursts spaced 32 angle units apart, each with a jitter of up to 16, cover the
        // whole 256-unit circle.
        SpawnEffect(base->x, base->y, 34, 32, spread + 32 * i, speed);
    }
    StartScreenFlash(8, 12);
    RequestScreenShake(28);
    PlaySoundEffect(kSoundMiso, 1);
}

// The drain's timeline: a base is chosen at age 60, drained from 181 to 779, falls at 780, and the
// guardian hovers again after 839.
void Drain(ActorRecord* g) {
    if (g->link == kDrainBroken) {
        // A broken drain restarts at age 16, so the guardian hovers again after about 128 more
        // frames.
        if (g->age > 143) EndPattern(g, 0, kDraining);
        return;
    }
    if (g->age == 60) {
        BeginDrain(g);
        return;
    }
    LiveBase* base = DrainedBase(*g);
    // Before a base is chosen, or with a slot past the table, nothing happens.
    if (!base) return;
    if (g->age >= 181 && g->age <= 779) {
        if (g->age % 4 == 0) SpawnEffect11Pair(*base);
        if (g->age % 24 == 5) PlaySoundEffect(kSoundAir2b, 1);
        // Any damage taken since BeginDrain ends the drain and spares the base.
        if (static_cast<float>(g->value) < g->speed) {
            g->link = kDrainBroken;
            g->age = 16;
            RequestScreenShake(24);
            StartScreenFlash(8, 12);
        }
    } else if (g->age == 780) {
        FellDrainedBase(base);
    } else if (g->age > 839) {
        EndPattern(g, 0, kDraining);
    }
}

void Attack(ActorRecord* g, int stage) {
    // The dash skips the damping below so its velocity of 12 carries across the frames between
    // launch and stop.
    const bool dashing = stage == kDashStage && g->link >= 1 && g->link <= 3;
    if (!dashing) {
        g->vx *= 0.8f;
        g->vy *= 0.8f;
    }
    if (g->age == 16) {
        const int angle = RandomUpTo(255);
        SpawnEffect(g->x, g->y, 35, 16, angle, 0);
    }
    if (dashing) {
        Dash(g);
        return;
    }
    // Both kDraining and kDrainBroken go to Drain.
    if (stage == kDrainStage && g->link >= kDraining) {
        Drain(g);
        return;
    }
    const AttackPattern* p = PatternFor(stage, g->link);
    if (!p) return;
    FireVolley(g, *p);
    if (g->age <= p->lastAge) return;
    // The pattern ends on the first frame age passes lastAge; a nextLink of -1 advances the link
    // by one.
    EndPattern(g, p->nextAge, p->nextLink < 0 ? g->link + 1 : p->nextLink);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The guardian's frame

void UpdateGuardian(ActorRecord* g) {
    const int stage = StageOf(*g);
    if (stage < 0 || stage > 7) return;
    // On stage 7, once life falls below 600 the guardian enters the drain with life reset to 600.
    // Its link then stays at 100 or above, so this runs only once.
    if (stage == kDrainStage && g->link < kDraining && g->value < 600 && !PlayFrozen()) {
        g->state = Hovering;
        StartEvent(5, 1);
        g->link = kDraining;
        g->timer = 128;
        g->value = 600;
    }
    switch (g->state) {
        case Approaching:
            Approach(g);
            break;
        case Still:
            g->vx = g->vy = 0;
            break;
        case Hovering:
            Hover(g, stage);
            break;
        case Cruising:
            Cruise(g, stage);
            break;
        case Attacking:
            Attack(g, stage);
            break;
        case Drifting:
        default:
            break;
    }
    // Every state moves by its velocity, Drifting included.
    MoveByVelocity(g);
}
