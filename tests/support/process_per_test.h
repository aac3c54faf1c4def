// Every test program runs each selected test in a process of its own (see the .cpp for why).
// QV_TEST_ONE_PROCESS=1 runs them all in this process instead, for a debugger. A filter that
// selects no test fails the run either way.
//
// Each test has a time limit in the runner, QV_TEST_TIME_LIMIT seconds (default 120; 0: none).
// A test that needs longer says so by name beside its definition:
//   QV_TEST_NEEDS_SECONDS("Suite.Test", 300);   // also "Suite.*", as in a gtest filter
//
// A skipped test fails the run: skipping would hide a fault that keeps the test from running.
// Only a machine that lacks what a test needs may skip it, through QV_SKIP_LACKING(what, why)
// with the short name of what it lacks (opengl, s3tc, tsc), and only when the person running
// the tests allows that name: QV_TEST_ALLOW_LACKING=opengl,s3tc. CI never sets it.
#pragma once

#include <gtest/gtest.h>

namespace qvtest {

bool OneProcessAsked();
// Runs the selected tests, each in a process of its own unless `oneProcess`; the exit status.
int RunSelectedTests(bool oneProcess);

// Prints "Suite.Test<TAB>seconds" for each selected test, its limit at the default (as CTest
// runs it): what sets each CTest entry's own time (--qv_time_limits, see test_programs.cmake).
int PrintTimeLimits();

// Registers the time limit of the tests a pattern names; returns true (for a static's value).
bool NeedsSeconds(const char* pattern, int seconds);

}  // namespace qvtest

#define QV_TEST_CONCAT_INNER(a, b) a##b
#define QV_TEST_CONCAT(a, b) QV_TEST_CONCAT_INNER(a, b)
#define QV_TEST_NEEDS_SECONDS(pattern, seconds)                                         \
    [[maybe_unused]] static const bool QV_TEST_CONCAT(qv_needs_seconds_, __COUNTER__) = \
        ::qvtest::NeedsSeconds(pattern, seconds)

// The skip message starts "lacking NAME: ", which the runner reads.
#define QV_SKIP_LACKING(what, why) GTEST_SKIP() << "lacking " what ": " why
