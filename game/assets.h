// The asset loader: image sheets, stage background, blend images, music and sound effects.
// FIXME: only the parts the frame loop needs exist; the loader itself and its tables come with
// the assets issue (issue 25).
#pragma once

constexpr int kSoundEffectHandleCount = 34;

extern int BgmHandle;
extern int SoundEffectHandles[kSoundEffectHandleCount];

void LoadAssets(int reload);
