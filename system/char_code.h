// The character-code queue of typed text.
#pragma once

int StartCharCodeBuffer();
// 0, or -1 when the queue is full.
int PushCharCode(int code);
// 1 when no further byte fits.
int IsCharCodeQueueFull();
// The next character: 0 when the queue is empty, 1 for one byte, 2 for a lead and trail
// byte; with take 0 the character stays queued.
int PopCharCode(char out[2], int take);
// The pump's per-frame text-input step, and the end of every key-input handle.
int ProcessKeyInputs();
int ReleaseAllKeyInputs();
