// The main() of every test program: headless drivers and sanitizer settings are built in, so a
// test runs the same from ctest, by hand or under a debugger.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/process_per_test.h"

extern "C" {

// Leaks inside system libraries that our code cannot free; our own code gets no entries here.
const char* __lsan_default_suppressions() {
    return
        // Mesa's drivers keep per-process caches (shader compiler, screen) alive until exit.
        "leak:libGLX_mesa.so\n"
        "leak:libEGL_mesa.so\n"
        "leak:swrast_dri.so\n"
        "leak:libLLVM\n"
        // SDL keeps its driver lists and display data until process exit.
        "leak:libSDL2\n"
        // fontconfig's configuration cache lives for the whole process.
        "leak:libfontconfig.so\n"
        // SDL's x11 driver (under xvfb-run) talks to the session bus, which keeps its buffers.
        "leak:libdbus-1.so\n"
        // vorbisfile loses a 16-byte block of its own on some damaged files it refuses.
        "leak:libvorbisfile.so\n";
}

const char* __asan_default_options() {
    // Allocation failure is a path the library handles (huge sizes from bad files), so malloc
    // must return null instead of aborting.
    // The sanitizer's record of thread-local blocks handed out by __tls_get_addr guesses each
    // block's extent from what lies before it; under load one record came out wild (a range
    // from 0x1394) and the leak check's tracer crashed scanning it after a passing test. Every
    // library with thread-local data is loaded at start or keeps it in the static area (see
    // test_programs.cmake), which the check scans without that record, so it is not kept.
    return "detect_leaks=1:strict_string_checks=1:allocator_may_return_null=1:"
           "intercept_tls_get_addr=0";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

const char* __tsan_default_options() {
    return "halt_on_error=1";
}

}  // extern "C"

int main(int argc, char** argv) {
    // Headless unless the caller chose otherwise.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The device runs on a software OpenGL renderer too, so its tests run without a GPU.
    setenv("RUDUR_ALLOW_SOFTWARE_GL", "1", 0);
    // llvmpipe rasterises on the calling thread: its worker threads, still parked at exit,
    // make LeakSanitizer's thread-stopping tracer crash after a passing test.
    setenv("LP_NUM_THREADS", "0", 0);
    // Nor a shader cache, whose writer thread ends when the context goes: LeakSanitizer's
    // record of that thread's thread-local blocks in the driver outlived it, and the check at
    // exit then scanned a wild range and its tracer crashed. Tests also leave no cache behind.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // Each test's own process reports only failures; the runner prints its lines per test.
    // gtest read GTEST_BRIEF before main: unless the caller set it, the flag is set here,
    // before the result printer is chosen (a --gtest_brief argument still decides).
    const bool oneProcess = qvtest::OneProcessAsked();
    if (!oneProcess && std::getenv("GTEST_BRIEF") == nullptr) GTEST_FLAG_SET(brief, true);
    ::testing::InitGoogleTest(&argc, argv);
    // A death test's statement, run in a fresh copy of the program that gtest started for it,
    // runs in that copy.
    const bool deathTestCopy = !GTEST_FLAG_GET(internal_run_death_test).empty();
    if (deathTestCopy || GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--qv_time_limits") == 0) return qvtest::PrintTimeLimits();
    }
    return qvtest::RunSelectedTests(oneProcess);
}
