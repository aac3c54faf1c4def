// Tests with planted faults, run only by the runner's own tests (runner_test.cpp) in a copy of
// this program: disabled, so that no other run picks them up (but for one that passes beside a
// disabled one).
#include <fcntl.h>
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

// Writes a process id to the file $QV_PLANTED_PID_FILE, for the runner's test to look for.
void WritePidFile(pid_t pid) {
    if (FILE* file = std::fopen(std::getenv("QV_PLANTED_PID_FILE"), "w")) {
        std::fprintf(file, "%d\n", static_cast<int>(pid));
        std::fclose(file);
    }
}

// Starts `sleep 1002` (in a session of its own if asked), holding the runner's output as any
// process the test starts does, and returns once the sleep runs: a close-on-exec pipe closes
// at its exec.
void LeaveASleepRunning(bool ownSession) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        if (ownSession) setsid();
        execlp("sleep", "sleep", "1002", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    char byte = 0;
    while (read(ends[0], &byte, 1) > 0) {
    }
    close(ends[0]);
    WritePidFile(sleeper);
}

TEST(DISABLED_Planted, Passes) {}

TEST(DISABLED_Planted, Fails) {
    ADD_FAILURE() << "a planted failure";
}

// Ends its test, reported, then crashes as the program ends.
TEST(DISABLED_Planted, CrashesAfterItEnds) {
    std::atexit(+[] { std::abort(); });
}

TEST(DISABLED_Planted, LeavesAProcessRunning) {
    LeaveASleepRunning(false);
}

TEST(DISABLED_Planted, LeavesAProcessRunningOutsideItsSession) {
    LeaveASleepRunning(true);
}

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
    WritePidFile(helper);
    WaitForever();
}

QV_TEST_NEEDS_SECONDS("DISABLED_Planted.HangsPastTheLimitItNames", 2);
TEST(DISABLED_Planted, HangsPastTheLimitItNames) {
    WaitForever();
}

// Whatever the default limit of the run, this one is not at risk.
QV_TEST_NEEDS_SECONDS("DISABLED_Planted.PassesAfterTheOthers", 600);
TEST(DISABLED_Planted, PassesAfterTheOthers) {}

// Selected beside a disabled test, which the summary counts.
TEST(PlantedBesideDisabled, Passes) {}
TEST(PlantedBesideDisabled, DISABLED_IsCounted) {}

}  // namespace planted_test
}  // namespace
