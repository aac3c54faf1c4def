// The frame loop's state block and the handles start-up makes for text.
#include "game/game_state.h"

FrameLoopBlock FrameLoop;
TextHandlesBlock TextHandles;
