// An actor against the map: moved against the solid tiles (ordinary actors) and clamped to the
// map's edges; a thrown actor that touches anything becomes a flung one.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "game/assets.h"
#include "game/game_math.h"
#include "game/game_state.h"
#include "game/input_word.h"
#include "game/library_calls.h"
#include "game/save_files.h"
#include "game/stage/actors.h"
#include "game/stage/actors_internal.h"
#include "game/stage/companion.h"
#include "game/stage/effects.h"
#include "game/stage/event_engine.h"
#include "game/stage/feedback.h"
#include "game/stage/guardian.h"
#include "game/stage/heroine.h"
#include "game/stage/shots.h"
#include "game/stage/stage_calls.h"
#include "game/stage/stage_map.h"
#include "game/stage/steering.h"

using namespace actor_rules;
using namespace actor_parts;

// Field creatures use a 96-pixel box and every other record a 24-pixel one, so half is 48 or 12.
// Only ordinary actors are pushed against the tiles, always with a 24 by 24 box, moving from
// trailX[0]/trailY[0], the position stored before this frame's move. Contact 1 on a flung actor
// bounces it at least 4 upward; any other contact except 9 stops vertical motion.
void CollideActorWithMap(ActorRecord* r) {
    const int size = r->special == kFieldCreature ? 96 : 24;
    const int half = size / 2;
    if (r->special == kOrdinaryActor) {
        const int contact = MoveBoxAgainstMap(&r->x, &r->y, r->trailX[0], r->trailY[0], 24, 24, 0);
        if (contact == 1 && r->state == ActorFlung) {
            r->vy = -r->vy;
            if (r->vy > -4.0f) r->vy = -4.0f;
        } else if (contact > 0 && contact != 9) {
            r->vy = 0;
        }
        if (contact > 0 && r->state == ActorThrown) {
            Fling(r);
            if (r->timer < 8) r->timer = 8;
        }
    }
    // Example: SizeX 60 gives a width of 1920, so a 24-pixel box is held at x 1775 once x + 12
    // reaches 1788. The right edge keeps 132 pixels clear, the left 8, the bottom lets the box
    // hang half below.
    const float mapWidth = static_cast<float>(32 * static_cast<std::int64_t>(StageMap.SizeX));
    const float mapHeight = static_cast<float>(32 * static_cast<std::int64_t>(StageMap.SizeY));
    bool clamped = false;
    if (r->x - half < 8) {
        r->x = static_cast<float>(half + 8);
        clamped = true;
    }
    if (r->x + half >= mapWidth - 132) {
        r->x = mapWidth - 133 - half;
        clamped = true;
    }
    if (r->y - half < 0) {
        r->y = static_cast<float>(half);
        r->vy = 0;
        clamped = true;
    }
    if (r->y - half >= mapHeight) {
        r->y = mapHeight + half - 1;
        clamped = true;
    }
    // A thrown actor stopped by an edge is flung with timer 48, which overrides the tile contact's
    // minimum of 8.
    if (clamped && r->state == ActorThrown) {
        Fling(r);
        r->timer = 48;
    }
}
