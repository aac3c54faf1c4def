// Seams for the headless runner and other developer tools: they may feed the input word and
// the frame clock in place of the library's pad and timer. Every member is null in the game,
// which then calls the library.
#pragma once

#include <cstdint>

struct GameHarnessHooks {
    std::uint32_t (*padInput)(int request);  // in place of QueryPadInput
    int (*milliseconds)();                   // in place of QueryMilliseconds
    int (*wait)(int milliseconds);           // in place of WaitMilliseconds
};

extern GameHarnessHooks GameHarness;

std::uint32_t ReadPadWord(int request);
int ReadFrameClock();
void WaitFrameTime(int milliseconds);
