// Runs every selected test in a process of its own, forked from this one before any test ran.
// The library keeps global state, as a game library does, so no test may see what another left
// behind; forking gives each test a fresh copy of the started program without paying for the
// program's start (loading its libraries and the sanitizers' set-up) once per test.
#include "tests/support/process_per_test.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qvtest {
namespace {

// gtest's filter patterns: '*' any run of characters, '?' any one character.
bool GlobMatches(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') {
        return GlobMatches(pattern + 1, text) || (*text != '\0' && GlobMatches(pattern, text + 1));
    }
    if (*text == '\0') return false;
    return (*pattern == '?' || *pattern == *text) && GlobMatches(pattern + 1, text + 1);
}

bool AnyPatternMatches(const std::string& patterns, const std::string& name) {
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(':', start);
        if (end == std::string::npos) end = patterns.size();
        if (GlobMatches(patterns.substr(start, end - start).c_str(), name.c_str())) return true;
        start = end + 1;
    }
    return false;
}

// The filter's meaning as gtest gives it: "POSITIVE[-NEGATIVE]", each a ':'-separated list;
// an empty positive part selects every test.
bool FilterSelects(const std::string& filter, const std::string& name) {
    const std::size_t dash = filter.find('-');
    std::string positive = filter.substr(0, dash);
    if (positive.empty()) positive = "*";
    if (!AnyPatternMatches(positive, name)) return false;
    return dash == std::string::npos || !AnyPatternMatches(filter.substr(dash + 1), name);
}

bool IsDisabled(const ::testing::TestSuite& suite, const ::testing::TestInfo& test) {
    return std::strncmp(suite.name(), "DISABLED_", 9) == 0 ||
           std::strncmp(test.name(), "DISABLED_", 9) == 0;
}

std::vector<std::string> SelectedTests() {
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool alsoDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            const std::string name = std::string(suite.name()) + "." + test.name();
            if ((alsoDisabled || !IsDisabled(suite, test)) && FilterSelects(filter, name)) {
                names.push_back(name);
            }
        }
    }
    return names;
}

// The child: the one test, then the normal end of the program (static destructors and the leak
// check at exit run as they would in a program started for this test alone).
[[noreturn]] void RunInChild(const std::string& name) {
    // Dies with the runner, so a runner killed by a timeout leaves no test behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    GTEST_FLAG_SET(filter, name);
    // The runner repeats; each child runs its test once.
    GTEST_FLAG_SET(repeat, 1);
    std::exit(RUN_ALL_TESTS());
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "status " + std::to_string(status);
}

long long MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool OneProcessAsked() {
    const char* oneProcess = std::getenv("QV_TEST_ONE_PROCESS");
    return oneProcess != nullptr && std::strcmp(oneProcess, "1") == 0;
}

int RunEachTestInItsOwnProcess() {
    const std::vector<std::string> names = SelectedTests();
    std::vector<std::string> failed;
    const int repeat = GTEST_FLAG_GET(repeat);
    for (int round = 0; repeat < 0 || round < repeat; ++round) {
        for (const std::string& name : names) {
            std::fflush(nullptr);
            const long long start = MonotonicMilliseconds();
            const pid_t child = fork();
            if (child < 0) {
                std::perror("fork");
                return 1;
            }
            if (child == 0) RunInChild(name);
            int status = 0;
            while (waitpid(child, &status, 0) < 0) {
            }
            const long long elapsed = MonotonicMilliseconds() - start;
            const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            std::printf("[ %s ] %s (%lld ms)%s%s\n", passed ? "  PASSED" : "  FAILED", name.c_str(),
                        elapsed, passed ? "" : ", ", passed ? "" : DescribeStatus(status).c_str());
            if (!passed) {
                failed.push_back(name);
                if (repeat != 1) break;
            }
        }
        if (!failed.empty()) break;
    }
    std::printf("[==========] %zu tests, each in its own process: %zu failed\n", names.size(),
                failed.size());
    for (const std::string& name : failed) std::printf("[  FAILED  ] %s\n", name.c_str());
    std::fflush(nullptr);
    return failed.empty() ? 0 : 1;
}

}  // namespace qvtest
