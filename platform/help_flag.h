// The game and every tool answer --help (or -h) with their usage on standard output and exit
// status 0, before they read any other argument.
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
