// The leak checker's switch around driver calls, present only in sanitizer builds.
#include "platform/gpu/driver_scope.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_LEAK_CHECK 1
#endif
#endif

#if QV_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::gpu {

#if QV_LEAK_CHECK
DriverScope::DriverScope() {
    __lsan_disable();
}
DriverScope::~DriverScope() {
    __lsan_enable();
}
#else
DriverScope::DriverScope() {}
DriverScope::~DriverScope() {}
#endif

}  // namespace platform::gpu
