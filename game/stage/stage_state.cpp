// The stage's state blocks and the reset their field lists drive.
#include "game/stage/stage_state.h"

#include "game/field_lists.h"

StageStateBlocks StageState;

void ResetStageBlocks() {
    ResetListedFields(StageState);
}
