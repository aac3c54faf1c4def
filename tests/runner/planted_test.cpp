// Tests with planted faults, run only by the runner's own tests (runner_test.cpp) in a copy of
// this program: disabled, so that no other run picks them up.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/process_per_test.h"

namespace {
namespace planted_test {

[[noreturn]] void WaitForever() {
    for (;;) pause();
}

TEST(DISABLED_Planted, Passes) {}

TEST(DISABLED_Planted, SkipsWithoutAReason) {
    GTEST_SKIP() << "not today";
}

TEST(DISABLED_Planted, SkipsLackingOpenGL) {
    QV_SKIP_LACKING("opengl", "no OpenGL device");
}

// As code under test that ends the program in the middle of a test.
TEST(DISABLED_Planted, ExitsBeforeItEnds) {
    std::exit(0);
}

// Hangs, with a process of its own that hangs too; that process's id goes to the file
// $QV_PLANTED_PID_FILE.
TEST(DISABLED_Planted, HangsWithAProcessOfItsOwn) {
    const pid_t helper = fork();
    if (helper == 0) WaitForever();
    if (FILE* file = std::fopen(std::getenv("QV_PLANTED_PID_FILE"), "w")) {
        std::fprintf(file, "%d\n", static_cast<int>(helper));
        std::fclose(file);
    }
    WaitForever();
}

QV_TEST_NEEDS_SECONDS("DISABLED_Planted.HangsPastTheLimitItNames", 2);
TEST(DISABLED_Planted, HangsPastTheLimitItNames) {
    WaitForever();
}

// Whatever the default limit of the run, this one is not at risk.
QV_TEST_NEEDS_SECONDS("DISABLED_Planted.PassesAfterTheOthers", 600);
TEST(DISABLED_Planted, PassesAfterTheOthers) {}

}  // namespace planted_test
}  // namespace
