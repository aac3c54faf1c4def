// Linked into every benchmark: the OpenGL device is measured on a software renderer too
// (llvmpipe, on a machine without a GPU), as the tests run it; set before main, so a benchmark
// that reads the switch at start-up sees it. A value set by the caller is kept.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool g_softwareGlAllowed = [] {
    return setenv("RUDUR_ALLOW_SOFTWARE_GL", "1", 0) == 0;
}();

}  // namespace
