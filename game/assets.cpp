// Asset handles and the loader.
#include "game/assets.h"

int BgmHandle = -1;
int SoundEffectHandles[kSoundEffectHandleCount] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

// FIXME: loads nothing yet (issue 25); every handle stays -1, so effects play silently.
void LoadAssets(int) {}
