// The stage's pools.
#include "game/stage/stage_pools.h"

StagePoolsBlock StagePools;
