// Runs every selected test in a process of its own, forked from this one before any test ran.
// The library keeps global state, as a game library does, so no test may see what another left
// behind; forking gives each test a fresh copy of the started program without paying for the
// program's start (loading its libraries and the sanitizers' set-up) once per test.
//
// The runner prints each test's name as it starts and its outcome as it ends. The exit status
// alone cannot tell a passed test from a skipped one, or from one whose code under test called
// exit(0) before the test ended: the child reports its test's end through memory shared with
// the runner, and a child that exits without that report fails. A test that runs past its time
// limit is killed with every process it started (its process group) and fails by name; the
// tests after it still run. A test that ends leaving a process running fails too, naming it, and
// the process is killed: the runner is the subreaper of every process its tests start, so one
// that left the test's group or session (setsid) is still found among the runner's descendants.
// A run whose filter selects no test fails, naming the filter.
#include "tests/support/process_per_test.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <link.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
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
    const std::string given = filter.substr(0, dash);
    const std::string positive = given.empty() ? std::string("*") : given;
    if (!AnyPatternMatches(positive, name)) return false;
    return dash == std::string::npos || !AnyPatternMatches(filter.substr(dash + 1), name);
}

bool IsDisabled(const ::testing::TestSuite& suite, const ::testing::TestInfo& test) {
    return std::strncmp(suite.name(), "DISABLED_", 9) == 0 ||
           std::strncmp(test.name(), "DISABLED_", 9) == 0;
}

// The tests the filter selects, and how many more it names that are disabled (and so not run).
struct Selection {
    std::vector<std::string> names;
    int disabledCount = 0;
};

Selection SelectedTests() {
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool alsoDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
    Selection selection;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            const std::string name = std::string(suite.name()) + "." + test.name();
            if (!FilterSelects(filter, name)) continue;
            if (alsoDisabled || !IsDisabled(suite, test)) {
                selection.names.push_back(name);
            } else {
                selection.disabledCount += 1;
            }
        }
    }
    return selection;
}

// ---------------------------------------------------------------------------------------------
// Time limits

constexpr int kDefaultTimeLimitSeconds = 120;

std::vector<std::pair<std::string, int>>& DeclaredTimeLimits() {
    static std::vector<std::pair<std::string, int>> limits;
    return limits;
}

// The default from QV_TEST_TIME_LIMIT (seconds, 0 for none), or 120.
int DefaultTimeLimitSeconds() {
    const char* text = std::getenv("QV_TEST_TIME_LIMIT");
    if (text == nullptr || *text == '\0') return kDefaultTimeLimitSeconds;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds < 0 || seconds > 1000000) {
        std::fprintf(stderr, "QV_TEST_TIME_LIMIT=%s is not a number of seconds; using %d\n", text,
                     kDefaultTimeLimitSeconds);
        return kDefaultTimeLimitSeconds;
    }
    return static_cast<int>(seconds);
}

// The test's limit in seconds, 0 for none: the default, or what the test declared if longer.
int TimeLimitSeconds(const std::string& name, int defaultSeconds) {
    if (defaultSeconds == 0) return 0;
    int seconds = defaultSeconds;
    for (const auto& [pattern, declared] : DeclaredTimeLimits()) {
        if (GlobMatches(pattern.c_str(), name.c_str())) seconds = std::max(seconds, declared);
    }
    return seconds;
}

// ---------------------------------------------------------------------------------------------
// The child and its report

enum class Outcome { Passed, Skipped, Failed };

// Lives in memory shared between the runner and the child of the moment.
struct ChildReport {
    int ended;  // 1 once the test's end was reported
    Outcome outcome;
    char skipMessage[512];
};

class ReportToRunner : public ::testing::EmptyTestEventListener {
public:
    explicit ReportToRunner(ChildReport* report) : report_(report) {}

    void OnTestEnd(const ::testing::TestInfo& test) override {
        const ::testing::TestResult& result = *test.result();
        report_->outcome = result.Failed()    ? Outcome::Failed
                           : result.Skipped() ? Outcome::Skipped
                                              : Outcome::Passed;
        for (int i = 0; i < result.total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.skipped()) {
                std::snprintf(report_->skipMessage, sizeof report_->skipMessage, "%s",
                              part.message());
                break;
            }
        }
        report_->ended = 1;
    }

private:
    ChildReport* report_;
};

// The child: the one test, then the normal end of the program (static destructors and the leak
// check at exit run as they would in a program started for this test alone).
[[noreturn]] void RunInChild(const std::string& name, ChildReport* report) {
    // A group of its own, so that a test past its limit is killed with what it started.
    setpgid(0, 0);
    // Dies with the runner, so a runner killed by a timeout leaves no test behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    GTEST_FLAG_SET(filter, name);
    // The runner repeats; each child runs its test once.
    GTEST_FLAG_SET(repeat, 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReportToRunner(report));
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

// ---------------------------------------------------------------------------------------------
// Waiting for the child

enum class Waited { Ended, PastLimit, Error };

// Waits until the child ends (its status in `status`) or until `deadline` (monotonic ms, 0 for
// none) passes; on an error of waitpid, its errno goes to `error`. The child's pidfd becomes
// readable when it ends; a kernel without pidfds gets a short polling sleep instead.
Waited WaitForChild(pid_t child, long long deadline, int* status, int* error) {
    // glibc 2.36 declares pidfd_open without C linkage for C++; the system call is the same.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    Waited waited = Waited::Ended;
    for (;;) {
        const pid_t got = waitpid(child, status, WNOHANG);
        if (got == child) break;
        if (got < 0 && errno != EINTR) {
            *error = errno;
            waited = Waited::Error;
            break;
        }
        int waitMs = -1;
        if (deadline != 0) {
            const long long left = deadline - MonotonicMilliseconds();
            if (left <= 0) {
                waited = Waited::PastLimit;
                break;
            }
            waitMs = static_cast<int>(std::min(left, 1000LL * 1000 * 1000));
        }
        if (pidfd >= 0) {
            pollfd ready{pidfd, POLLIN, 0};
            poll(&ready, 1, waitMs);
        } else {
            const long long sleepMs = waitMs < 0 ? 5 : std::min(waitMs, 5);
            const timespec pause{0, static_cast<long>(sleepMs) * 1000000};
            nanosleep(&pause, nullptr);
        }
    }
    if (pidfd >= 0) close(pidfd);
    return waited;
}

// Kills the child's process group (the child and every process it started) and reaps it.
void KillTestGroup(pid_t child) {
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// ---------------------------------------------------------------------------------------------
// Processes a test leaves behind

// The kernel's flag of a process already on its way out (PF_EXITING, in /proc/PID/stat).
constexpr unsigned kExitingFlag = 0x4;

struct ProcessState {
    pid_t pid;
    pid_t parent;
    char state;  // 'Z' for a zombie
    unsigned flags;
};

// A process's parent, state and flags from /proc/PID/stat: "pid (name) S ppid pgrp session
// tty tpgid flags ...", the fields read after the name's closing parenthesis.
bool ReadProcessState(pid_t pid, ProcessState* out) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    if (!std::getline(stat, fields)) return false;
    const std::size_t close = fields.rfind(')');
    if (close == std::string::npos) return false;
    char state = 0;
    int parent = 0;
    unsigned flags = 0;
    if (std::sscanf(fields.c_str() + close + 1, " %c %d %*d %*d %*d %*d %u", &state, &parent,
                    &flags) != 3) {
        return false;
    }
    *out = {pid, static_cast<pid_t>(parent), state, flags};
    return true;
}

// Every process below `root`, read from /proc.
std::vector<ProcessState> Descendants(pid_t root) {
    std::vector<ProcessState> all;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            ProcessState process{};
            if (*end == '\0' && pid > 0 && ReadProcessState(static_cast<pid_t>(pid), &process)) {
                all.push_back(process);
            }
        }
        closedir(proc);
    }
    std::vector<ProcessState> below;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const ProcessState& process : all) {
            if (process.parent == parent) {
                below.push_back(process);
                parents.push_back(process.pid);
            }
        }
    }
    return below;
}

// "PID command line", the command cut short, for the runner's line.
std::string DescribeProcess(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string command((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!command.empty() && command.back() == '\0') command.pop_back();
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (command.size() > 80) command = command.substr(0, 77) + "...";
    return std::to_string(pid) + " (" + command + ")";
}

// Whether the runner has a child of any state: waitid fails with ECHILD when it has none.
bool RunnerHasChildren() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Waits until the process ends; a kernel without pidfds gets a short polling sleep instead.
void WaitUntilGone(pid_t pid) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ready{pidfd, POLLIN, 0};
        while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
        close(pidfd);
        return;
    }
    ProcessState process{};
    const timespec pause{0, 5 * 1000000};
    while (ReadProcessState(pid, &process) && process.state != 'Z') nanosleep(&pause, nullptr);
}

// Kills and reaps every process below the runner, which only the test of the moment can have
// started: the runner is their subreaper, so an orphan comes back to it even after setsid.
// Returns those that were still running ("PID (command)"), not those already ending.
std::vector<std::string> KillLeftovers() {
    std::vector<std::string> running;
    while (RunnerHasChildren()) {
        const std::vector<ProcessState> found = Descendants(getpid());
        if (found.empty()) {
            // Without /proc, the runner's children are all it can find.
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            break;
        }
        for (const ProcessState& process : found) {
            if (process.state != 'Z' && (process.flags & kExitingFlag) == 0) {
                running.push_back(DescribeProcess(process.pid));
            }
        }
        // Killed all at once, so none starts another; the children of one killed come back to
        // the runner and are found on the next round.
        for (const ProcessState& process : found) {
            if (process.state != 'Z') kill(process.pid, SIGKILL);
        }
        for (const ProcessState& process : found) {
            if (process.state != 'Z') WaitUntilGone(process.pid);
            if (process.parent == getpid()) {
                while (waitpid(process.pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
        }
    }
    return running;
}

std::string DescribeLeftovers(const std::vector<std::string>& leftovers) {
    std::string text = leftovers.size() == 1
                           ? std::string("left a process running")
                           : "left " + std::to_string(leftovers.size()) + " processes running";
    text += ", killed now:";
    for (const std::string& process : leftovers) text += " " + process;
    return text;
}

// ---------------------------------------------------------------------------------------------
// Skips

// The names QV_TEST_ALLOW_LACKING lists (separated by commas or blanks).
bool LackingAllowed(const std::string& what) {
    const char* allowed = std::getenv("QV_TEST_ALLOW_LACKING");
    if (allowed == nullptr) return false;
    const std::string list = allowed;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, end - start, what) == 0 && end > start) return true;
        start = end + 1;
    }
    return false;
}

// A skip through QV_SKIP_LACKING names what the machine lacks; every other skip names nothing.
std::string LackingName(const std::string& message) {
    const std::string prefix = "lacking ";
    if (message.compare(0, prefix.size(), prefix) != 0) return "";
    const std::size_t colon = message.find(':', prefix.size());
    if (colon == std::string::npos) return "";
    return message.substr(prefix.size(), colon - prefix.size());
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// ---------------------------------------------------------------------------------------------
// The verdict

// The runner's line for one test: the outcome shown (a skip shows as skipped whether or not it
// fails the run), whether it fails the run, and why.
struct Verdict {
    Outcome shown;
    bool fails;
    std::string detail;
};
constexpr const char* kVerdictLabels[] = {"  PASSED", " SKIPPED", "  FAILED"};

Verdict Judge(Waited waited, int status, const ChildReport& report, int limit) {
    if (waited == Waited::PastLimit)
        return {Outcome::Failed, true,
                "past its time limit of " + std::to_string(limit) +
                    " s: killed with the processes it started"};
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return {Outcome::Failed, true,
                DescribeStatus(status) + (report.ended ? "" : " before its test ended")};
    if (!report.ended) return {Outcome::Failed, true, "exited with status 0 before its test ended"};
    if (report.outcome == Outcome::Failed)
        return {Outcome::Failed, true, "failed, yet exited with status 0"};
    if (report.outcome == Outcome::Passed) return {Outcome::Passed, false, ""};
    const std::string message = OneLine(report.skipMessage);
    const std::string lacking = LackingName(message);
    if (lacking.empty()) return {Outcome::Skipped, true, message + " (a skip fails the run)"};
    if (LackingAllowed(lacking))
        return {Outcome::Skipped, false, message + " (allowed by QV_TEST_ALLOW_LACKING)"};
    return {Outcome::Skipped, true,
            message + " (fails the run unless QV_TEST_ALLOW_LACKING=" + lacking + " is set)"};
}

// A test that left a process running fails, whatever its own outcome.
Verdict WithLeftovers(Verdict verdict, const std::vector<std::string>& leftovers) {
    if (leftovers.empty()) return verdict;
    const std::string detail =
        (verdict.detail.empty() ? "" : verdict.detail + "; ") + DescribeLeftovers(leftovers);
    return {Outcome::Failed, true, detail};
}

// The leak check at each child's exit reads every loaded library's writable data, tens of
// megabytes with the codecs' libraries; unmapped there, those pages would be faulted in again in
// every child. Mapped once in the runner, each child starts with them. A kernel without the
// advice refuses it, and the children fault them in as before.
int MapWritableSegments(dl_phdr_info* module, size_t, void*) {
    const uintptr_t pageMask = ~static_cast<uintptr_t>(sysconf(_SC_PAGESIZE) - 1);
    for (int i = 0; i < module->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = module->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) == 0) continue;
        const uintptr_t begin = (module->dlpi_addr + segment.p_vaddr) & pageMask;
        const uintptr_t end = module->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
    }
    return 0;
}

int RunEachTestInItsOwnProcess(const std::vector<std::string>& names, int disabledCount) {
    const int defaultLimit = DefaultTimeLimitSeconds();
    auto* report = static_cast<ChildReport*>(mmap(
        nullptr, sizeof(ChildReport), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (report == MAP_FAILED) {
        std::perror("runner: mmap");
        return 1;
    }
    dl_iterate_phdr(MapWritableSegments, nullptr);
    // Orphans of the tests' processes come back to the runner, which kills them (KillLeftovers).
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("runner: prctl(PR_SET_CHILD_SUBREAPER)");
        return 1;
    }
    std::vector<std::string> failed;
    std::vector<std::string> skipped;
    int passedCount = 0;
    const int repeat = GTEST_FLAG_GET(repeat);
    for (int round = 0; repeat < 0 || round < repeat; ++round) {
        for (const std::string& name : names) {
            const int limit = TimeLimitSeconds(name, defaultLimit);
            std::printf("[ RUN      ] %s\n", name.c_str());
            std::fflush(nullptr);
            std::memset(report, 0, sizeof *report);
            const long long start = MonotonicMilliseconds();
            const pid_t child = fork();
            if (child < 0) {
                std::perror("runner: fork");
                return 1;
            }
            if (child == 0) RunInChild(name, report);
            setpgid(child, child);  // as the child does, whichever runs first
            int status = 0;
            int error = 0;
            const Waited waited =
                WaitForChild(child, limit > 0 ? start + limit * 1000LL : 0, &status, &error);
            const long long elapsed = MonotonicMilliseconds() - start;
            if (waited != Waited::Ended) KillTestGroup(child);
            const std::vector<std::string> leftovers = KillLeftovers();
            if (waited == Waited::Error) {
                std::printf("[   FAILED ] %s (%lld ms), the runner could not wait for it: %s\n",
                            name.c_str(), elapsed, std::strerror(error));
                std::fflush(nullptr);
                return 1;
            }
            // Past its limit the test was killed with all it started; nothing more to name.
            const Verdict verdict =
                waited == Waited::PastLimit
                    ? Judge(waited, status, *report, limit)
                    : WithLeftovers(Judge(waited, status, *report, limit), leftovers);
            std::printf("[ %s ] %s (%lld ms)%s%s\n",
                        kVerdictLabels[static_cast<int>(verdict.shown)], name.c_str(), elapsed,
                        verdict.detail.empty() ? "" : ", ", verdict.detail.c_str());
            if (verdict.shown == Outcome::Skipped) skipped.push_back(name);
            if (verdict.fails) {
                failed.push_back(name);
                if (repeat != 1) break;
            } else if (verdict.shown == Outcome::Passed) {
                passedCount += 1;
            }
        }
        if (!failed.empty()) break;
    }
    munmap(report, sizeof(ChildReport));
    std::printf(
        "[==========] %zu tests, each in its own process: %d passed, %zu skipped, %zu failed; "
        "%d disabled, not run\n",
        names.size(), passedCount, skipped.size(), failed.size(), disabledCount);
    for (const std::string& name : skipped) std::printf("[  SKIPPED ] %s\n", name.c_str());
    for (const std::string& name : failed) std::printf("[  FAILED  ] %s\n", name.c_str());
    std::fflush(nullptr);
    return failed.empty() ? 0 : 1;
}

}  // namespace

bool NeedsSeconds(const char* pattern, int seconds) {
    DeclaredTimeLimits().emplace_back(pattern, seconds);
    return true;
}

bool OneProcessAsked() {
    const char* oneProcess = std::getenv("QV_TEST_ONE_PROCESS");
    return oneProcess != nullptr && std::strcmp(oneProcess, "1") == 0;
}

int RunSelectedTests(bool oneProcess) {
    const Selection selection = SelectedTests();
    if (selection.names.empty()) {
        std::printf(
            "[==========] no test selected by --gtest_filter=%s (%d disabled, not run): "
            "a run of nothing fails\n",
            GTEST_FLAG_GET(filter).c_str(), selection.disabledCount);
        std::fflush(nullptr);
        return 1;
    }
    if (oneProcess) return RUN_ALL_TESTS();
    return RunEachTestInItsOwnProcess(selection.names, selection.disabledCount);
}

int PrintTimeLimits() {
    for (const std::string& name : SelectedTests().names) {
        std::printf("%s\t%d\n", name.c_str(), TimeLimitSeconds(name, kDefaultTimeLimitSeconds));
    }
    std::fflush(nullptr);
    return 0;
}

}  // namespace qvtest
