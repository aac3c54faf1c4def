// Seams for the headless runner and other developer tools: they may feed the input word and
// the frame clock in place of the library's pad and timer. Every member is null in the game,
// which then calls the library.
#pragma once

#include <cstdint>

struct GameHarnessHooks {
    std::uint32_t (*padInput)(int request);  // in place of QueryPadInput
    int (*milliseconds)();                   // in place of QueryMilliseconds
    int (*wait)(int milliseconds);           // in place of WaitMilliseconds
    // In place of the library's window-relative mouse: the position and the wheel steps since
    // the last call (which clears them); the result is the button bits (1 left, 2 right).
    int (*mouse)(int* x, int* y, int* wheel);
    void (*moveMouse)(int x, int y);  // in place of ChangeMousePosition
};

// Outside the state blocks: the tools' seams, null in the game, and no state of its play.
extern GameHarnessHooks GameHarness;

std::uint32_t ReadPadWord(int request);
int ReadFrameClock();
void WaitFrameTime(int milliseconds);
// The mouse's position, its wheel steps since the last read (cleared) and its button bits.
int ReadMouse(int* x, int* y, int* wheel);
void MoveMouse(int x, int y);
