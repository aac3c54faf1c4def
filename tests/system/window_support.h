// Shared by the window, pump and input tests: a started library in a scratch folder, and
// looking for log lines written in Shift-JIS literals.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/window.h"
#include "system/library.h"
#include "system/system_state.h"
#include "tests/support/scratch_dir.h"

namespace qvtest {

// True when some log line contains the text (a Shift-JIS literal).
inline bool LogHas(const ScratchDir& dir, const char* sjisText) {
    const std::string wanted = platform::Cp932ToUtf8(sjisText);
    for (const std::string& line : ReadLogLinesMasked(dir.File("Log.txt"))) {
        if (line.find(wanted) != std::string::npos) return true;
    }
    return false;
}

inline void Post(platform::WindowMessageKind kind, int a = 0, int b = 0, int c = 0) {
    platform::PostWindowMessage(platform::WindowMessage{kind, a, b, c});
}

// True while events wait in the window system's queue; safe from any thread.
inline bool MessagesWaiting() {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

class StartedLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartLibrary(), 0); }
    void TearDown() override { EndLibrary(); }
    ScratchDir dir_;
};

}  // namespace qvtest
