// The MMX flag.
#include "graphics/cpu_features.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// On for x86 builds and off otherwise until SetMmxAvailable changes it.
int g_mmxAvailable = 1;
#else
int g_mmxAvailable = 0;
#endif

}  // namespace

int IsMmxAvailable() {
    return g_mmxAvailable;
}

void SetMmxAvailable(int available) {
    // Any nonzero input is stored as 1.
    g_mmxAvailable = available ? 1 : 0;
}
