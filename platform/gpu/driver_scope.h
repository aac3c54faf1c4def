// Mesa and SDL's EGL set-up keep driver data (compiled shader variants, blit programs, screen
// and configuration state) past the objects we free, in modules that can be unloaded before a
// leak check runs. Allocations made while a DriverScope is open are not reported as leaks in
// sanitizer builds; elsewhere the scope does nothing.
#pragma once

namespace platform::gpu {

struct DriverScope {
    DriverScope();
    ~DriverScope();
    DriverScope(const DriverScope&) = delete;
    DriverScope& operator=(const DriverScope&) = delete;
};

}  // namespace platform::gpu
