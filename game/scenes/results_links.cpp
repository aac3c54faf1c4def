// FIXME: weak stand-ins for state and calls of other parts of the game: BaseFelledFlag and
// LapIndex come with the stage issue (issue 27), UnlockAchievement with the achievements
// (issue 33). A real definition wins at link time; delete each with its issue.
#include "game/scenes/results.h"

__attribute__((weak)) std::uint8_t BaseFelledFlag = 0;
__attribute__((weak)) int LapIndex = 0;
__attribute__((weak)) void UnlockAchievement(int) {}
