// The steps of the start and end sequences that belong to other components, called through
// one table so that tests can watch their order and make chosen steps fail. The system's own
// steps are in it from the start; graphics and sound, which sit above the system, put theirs
// in as the program loads, when the system calls their registrations (layer_registration.h).
#pragma once

#include "system/display_mode_record.h"

struct LibrarySteps {
    // Start
    int (*countDisplayModes)();
    DisplayModeRecord (*queryDisplayMode)(int index);
    int (*isHardwareUseAllowed)();
    int (*changeWindowMode)(int windowMode);
    int (*buildYuvToRgbTables)();
    int (*startArchives)();
    int (*setupFileFunctions)();
    int (*startLogFile)();
    int (*queryDesktopColorDepth)();
    int (*queryColorDepth)();
    int (*logSystemInfo)();
    int (*fillStreamOpSets)();
    int (*resetRestoreCallback)();
    int (*createMainWindow)();
    int (*startInputSystem)();
    int (*initSoundSystem)();
    int (*startGraphicsSystem)();
    int (*startCharCodeBuffer)();
    int (*forceMainWindowForeground)();
    int (*startScreenLog)();
    int (*changeDrawTarget)(int target);
    int (*startModelSystem)();
    // End
    int (*releaseScreenLogFont)();
    int (*endNetworkSystem)();
    int (*stopMusicFile)();
    int (*endModelSystem)();
    int (*endGraphicsSystem)();
    int (*endInputSystem)();
    int (*endSoundSystem)();
    int (*destroyMainWindow)();
    int (*resetSoftImages)();
    int (*pumpMessages)();
    int (*endArchives)();
    void (*dumpAllocations)();
};

extern LibrarySteps g_librarySteps;
// Puts the real functions back: the system's own and those the upper layers registered.
void ResetLibrarySteps();
// For the layers above: fills in their steps, in the table the library runs and in the one
// that ResetLibrarySteps puts back.
void RegisterLibrarySteps(void (*fill)(LibrarySteps& steps));

// Threads waiting for the library lock (for tests of its order).
int CountLibraryLockWaiters();
