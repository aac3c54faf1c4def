// The runner's reports, read from copies of this program run over the planted tests of
// planted_test.cpp: each test's name as it starts, PASSED, SKIPPED or FAILED as it ends, the
// run failed by a skip (unless the machine's lack is allowed by name) and by a test that never
// ended, a hang killed with its processes at its time limit while the tests after it still run,
// a runner that cannot wait for its test ending with a message, and a table of further faults:
// a plain failure, a crash after the test's end was reported, a process left running (also one
// outside the test's session), and a filter that selects nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process_per_test.h"
#include "tests/support/scratch_dir.h"

namespace {
namespace runner_test {

struct PlantedRun {
    int exitStatus = -1;
    std::string output;
};

std::string ThisProgram() {
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// Runs a copy of this program over FILTER, started through env(1): ENV holds its words
// (NAME=VALUE settings, options). Disabled tests run only when `alsoDisabled`.
PlantedRun RunFiltered(const std::string& filter, const std::string& env, bool alsoDisabled) {
    const std::string command = "exec env " + env + " '" + ThisProgram() + "'" +
                                (alsoDisabled ? " --gtest_also_run_disabled_tests" : "") +
                                " '--gtest_filter=" + filter + "'";
    PlantedRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs the planted tests TESTS (names after "DISABLED_Planted.").
PlantedRun RunPlanted(const std::vector<std::string>& tests, const std::string& env) {
    std::string filter;
    for (const std::string& test : tests) {
        filter += (filter.empty() ? "" : ":") + std::string("DISABLED_Planted.") + test;
    }
    return RunFiltered(filter, env, true);
}

// Each piece must come in the output after the one before it.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& pieces) {
    std::size_t at = 0;
    for (const std::string& piece : pieces) {
        const std::size_t found = output.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << piece << "\n"
                                            << output;
        at = found + piece.size();
    }
}

TEST(Runner, ReportsEachOutcomeByNameAndFailsOnSkipsAndUnfinishedTests) {
    const PlantedRun run =
        RunPlanted({"Passes", "SkipsWithoutAReason", "SkipsLackingOpenGL", "ExitsBeforeItEnds"},
                   "QV_TEST_TIME_LIMIT=0 QV_TEST_ALLOW_LACKING=");
    EXPECT_EQ(run.exitStatus, 1);
    ExpectInOrder(
        run.output,
        {
            "[ RUN      ] DISABLED_Planted.Passes\n",
            "[   PASSED ] DISABLED_Planted.Passes (",
            "[ RUN      ] DISABLED_Planted.SkipsWithoutAReason\n",
            "[  SKIPPED ] DISABLED_Planted.SkipsWithoutAReason (",
            "not today (a skip fails the run)\n",
            "[  SKIPPED ] DISABLED_Planted.SkipsLackingOpenGL (",
            "lacking opengl: no OpenGL device (fails the run unless QV_TEST_ALLOW_LACKING=opengl "
            "is set)\n",
            "[ RUN      ] DISABLED_Planted.ExitsBeforeItEnds\n",
            "[   FAILED ] DISABLED_Planted.ExitsBeforeItEnds (",
            "exited with status 0 before its test ended\n",
            "4 tests, each in its own process: 1 passed, 2 skipped, 3 failed; 0 disabled, not "
            "run\n",
            "[  FAILED  ] DISABLED_Planted.SkipsWithoutAReason\n",
            "[  FAILED  ] DISABLED_Planted.SkipsLackingOpenGL\n",
            "[  FAILED  ] DISABLED_Planted.ExitsBeforeItEnds\n",
        });
}

TEST(Runner, AllowsASkipOnlyForWhatTheRunNamesAsLacking) {
    // Allowed alone, the lack passes the run.
    const PlantedRun allowed = RunPlanted({"SkipsLackingOpenGL"}, "QV_TEST_ALLOW_LACKING=opengl");
    EXPECT_EQ(allowed.exitStatus, 0) << allowed.output;
    EXPECT_NE(allowed.output.find("no OpenGL device (allowed by QV_TEST_ALLOW_LACKING)\n"),
              std::string::npos)
        << allowed.output;
    // Each name of the list counts, only as a whole, and never for a skip that names no lack.
    struct Case {
        const char* allowed;
        const char* lackReport;
    };
    const Case cases[] = {
        {"s3tc,opengl", "no OpenGL device (allowed by QV_TEST_ALLOW_LACKING)\n"},
        {"opengl2",
         "no OpenGL device (fails the run unless QV_TEST_ALLOW_LACKING=opengl is set)\n"},
    };
    for (const Case& c : cases) {
        const PlantedRun run = RunPlanted({"SkipsWithoutAReason", "SkipsLackingOpenGL"},
                                          std::string("QV_TEST_ALLOW_LACKING=") + c.allowed);
        EXPECT_EQ(run.exitStatus, 1) << c.allowed;
        ExpectInOrder(run.output, {"not today (a skip fails the run)\n", c.lackReport});
    }
}

bool ProcessRuns(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    if (!std::getline(stat, fields)) return false;
    // "pid (name) S ...": the state follows the name's closing parenthesis; Z and X are dead.
    const std::size_t close = fields.rfind(')');
    const char state = close + 2 < fields.size() ? fields[close + 2] : 'X';
    return state != 'Z' && state != 'X';
}

TEST(Runner, KillsAHangWithItsProcessesAtItsLimitAndGoesOn) {
    qvtest::ScratchDir dir;
    const PlantedRun run = RunPlanted(
        {"HangsWithAProcessOfItsOwn", "HangsPastTheLimitItNames", "PassesAfterTheOthers"},
        "QV_TEST_TIME_LIMIT=1 QV_PLANTED_PID_FILE=" + dir.File("pid"));
    EXPECT_EQ(run.exitStatus, 1);
    ExpectInOrder(
        run.output,
        {
            "[ RUN      ] DISABLED_Planted.HangsWithAProcessOfItsOwn\n",
            "[   FAILED ] DISABLED_Planted.HangsWithAProcessOfItsOwn (",
            "past its time limit of 1 s: killed with the processes it started\n",
            "[ RUN      ] DISABLED_Planted.HangsPastTheLimitItNames\n",
            "[   FAILED ] DISABLED_Planted.HangsPastTheLimitItNames (",
            "past its time limit of 2 s: killed with the processes it started\n",
            "[   PASSED ] DISABLED_Planted.PassesAfterTheOthers (",
            "3 tests, each in its own process: 1 passed, 0 skipped, 2 failed; 0 disabled, "
            "not run\n",
        });
    int helper = 0;
    std::ifstream(dir.File("pid")) >> helper;
    ASSERT_GT(helper, 0);
    EXPECT_FALSE(ProcessRuns(helper)) << helper;
}

TEST(Runner, EndsWithAMessageWhenItCannotWaitForItsTest) {
    // With SIGCHLD ignored, the system reaps the runner's children itself and waitpid fails.
    const PlantedRun run =
        RunPlanted({"Passes", "PassesAfterTheOthers"}, "--ignore-signal=CHLD QV_TEST_TIME_LIMIT=0");
    EXPECT_EQ(run.exitStatus, 1);
    ExpectInOrder(run.output, {
                                  "[ RUN      ] DISABLED_Planted.Passes\n",
                                  "[   FAILED ] DISABLED_Planted.Passes (",
                                  "the runner could not wait for it: No child processes\n",
                              });
    EXPECT_EQ(run.output.find("PassesAfterTheOthers"), std::string::npos) << run.output;
}

TEST(Runner, FailsEachPlantedFaultWithALineThatNamesIt) {
    struct Case {
        const char* filter;
        const char* env;
        bool alsoDisabled;
        int exitStatus;
        // In order; "{pid}" stands for the id the planted test wrote to its file.
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"DISABLED_Planted.Fails",
         "",
         true,
         1,
         {"a planted failure", "[   FAILED ] DISABLED_Planted.Fails (", " ms), exit status 1\n",
          "1 tests, each in its own process: 0 passed, 0 skipped, 1 failed; 0 disabled, not run\n",
          "[  FAILED  ] DISABLED_Planted.Fails\n"}},
        {"DISABLED_Planted.CrashesAfterItEnds",
         "",
         true,
         1,
         {"[   FAILED ] DISABLED_Planted.CrashesAfterItEnds (", " ms), signal 6 (Aborted)\n"}},
        // The test after a leftover starts once the leftover is killed, not when it ends.
        {"DISABLED_Planted.LeavesAProcessRunning:DISABLED_Planted.PassesAfterTheOthers",
         "",
         true,
         1,
         {"[   FAILED ] DISABLED_Planted.LeavesAProcessRunning (",
          " ms), left a process running, killed now: {pid} (sleep 1002)\n",
          "[   PASSED ] DISABLED_Planted.PassesAfterTheOthers (",
          "2 tests, each in its own process: 1 passed, 0 skipped, 1 failed; 0 disabled, not "
          "run\n"}},
        {"DISABLED_Planted.LeavesAProcessRunningOutsideItsSession",
         "",
         true,
         1,
         {"[   FAILED ] DISABLED_Planted.LeavesAProcessRunningOutsideItsSession (",
          " ms), left a process running, killed now: {pid} (sleep 1002)\n"}},
        {"NoSuch.*",
         "",
         false,
         1,
         {"[==========] no test selected by --gtest_filter=NoSuch.* (0 disabled, not run): a run "
          "of nothing fails\n"}},
        {"NoSuch.*",
         "QV_TEST_ONE_PROCESS=1",
         false,
         1,
         {"[==========] no test selected by --gtest_filter=NoSuch.* (0 disabled, not run)"}},
        {"DISABLED_Planted.Passes:DISABLED_Planted.Fails",
         "",
         false,
         1,
         {"no test selected by --gtest_filter=DISABLED_Planted.Passes:DISABLED_Planted.Fails (2 "
          "disabled, not run)"}},
        {"PlantedBesideDisabled.*",
         "",
         false,
         0,
         {"[   PASSED ] PlantedBesideDisabled.Passes (",
          "1 tests, each in its own process: 1 passed, 0 skipped, 0 failed; 1 disabled, not "
          "run\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.env);
        qvtest::ScratchDir dir;
        const PlantedRun run =
            RunFiltered(c.filter, std::string(c.env) + " QV_PLANTED_PID_FILE=" + dir.File("pid"),
                        c.alsoDisabled);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
        int pid = 0;
        std::ifstream(dir.File("pid")) >> pid;
        std::vector<std::string> pieces = c.pieces;
        for (std::string& piece : pieces) {
            const std::size_t at = piece.find("{pid}");
            if (at != std::string::npos) piece.replace(at, 5, std::to_string(pid));
        }
        ExpectInOrder(run.output, pieces);
        if (pid > 0) {
            EXPECT_FALSE(ProcessRuns(pid)) << pid;
        }
    }
}

}  // namespace runner_test
}  // namespace
