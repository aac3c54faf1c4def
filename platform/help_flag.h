// The game and every tool answer --help (or -h) with their usage on standard output and exit
// status 0, before they read any other argument; an argument they do not take gets the usage
// on standard error and status 2, before they start anything (no window, no file, no work).
#pragma once

#include <cstdio>
#include <cstring>

inline bool AnswerHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

// The answer to arguments a program does not take; main returns it.
inline int RefuseArguments(const char* usage) {
    std::fputs(usage, stderr);
    return 2;
}

// An argument written as a switch ("-x", "--name"); "-" alone is a name, as for the shells.
inline bool IsSwitch(const char* argument) {
    return argument[0] == '-' && argument[1] != '\0';
}

// Whether any of argv[first] to argv[argc - 1] is written as a switch: in a program that takes
// none there, it is one the program does not know.
inline bool AnySwitchFrom(int first, int argc, char** argv) {
    for (int i = first; i < argc; ++i) {
        if (IsSwitch(argv[i])) return true;
    }
    return false;
}

// A count written in decimal digits only (a frame number, a pass count).
inline bool IsCount(const char* argument) {
    if (argument[0] == '\0') return false;
    for (const char* c = argument; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}
