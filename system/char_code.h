// Typed text: the character-code queue, the key-input handles and the IME's composition.
#pragma once

#include "platform/window.h"

struct KeyInputSlot;

int StartCharCodeBuffer();
// 0, or -1 when the queue is full.
int PushCharCode(int code);
// 1 when no further byte fits.
int IsCharCodeQueueFull();
// The next character: 0 when the queue is empty, 1 for one byte, 2 for a lead and trail
// byte; with take 0 the character stays queued.
int PopCharCode(char out[2], int take);
// The pump's per-frame text-input step: the active key input takes the queued characters.
// 0, or -1 when the active handle is not valid.
int ProcessKeyInputs();
int DeleteKeyInputSelection(KeyInputSlot* input);
// Characters in the first `bytes` bytes of a Shift-JIS string.
int CountTextChars(const char* text, int bytes);
// 1 for the editing codes that are never a lead byte (Delete, arrows, Home, End, pages).
int IsEditKeyCode(int code);
void ResetInputBlink();
int ChangeImeEnabled(int flag);
// 0, or -1 for a handle that is not a key input in use.
int ReleaseKeyInput(int handle);
int ReleaseAllKeyInputs();
// The window procedure's handler of the IME messages; returns the message result.
int CaptureImeText(const platform::WindowMessage& message);
