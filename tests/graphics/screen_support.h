// Shared by the screen tests: a started library on either drawing path, the recording device
// in place of the OpenGL one, and log look-ups.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/draw_settings.h"
#include "graphics/screen.h"
#include "platform/codepage.h"
#include "platform/gpu/recording_device.h"
#include "system/library.h"
#include "system/library_steps.h"
#include "system/system_state.h"
#include "tests/support/scratch_dir.h"

// In the record's own namespace, for the comparisons of the standard containers; here rather
// than in a test file, whose declarations stand in a namespace of the file's own.
inline bool operator==(const DisplayModeRecord& a, const DisplayModeRecord& b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits &&
           a.refreshRate == b.refreshRate;
}

namespace qvtest {

// The recording device the factory made last, and its options for the next one.
inline gpu::RecordingDevice* g_recording = nullptr;
// Devices made since UseRecordingDevice: a new device may well be given the address of the one
// it replaced, so a test asking whether one was made counts instead of comparing pointers.
inline int g_recordingDevicesMade = 0;
inline gpu::RecordingOptions g_recordingOptions;
// Failures to inject into the next device made: operation, count.
inline std::vector<std::pair<std::string, int>> g_recordingFailures;

inline std::unique_ptr<gpu::Device> RecordingFactory(SDL_Window*) {
    auto device = std::make_unique<gpu::RecordingDevice>(g_recordingOptions);
    for (const auto& [operation, count] : g_recordingFailures)
        device->FailCall(operation, gpu::Result::Failed, count);
    g_recording = device.get();
    ++g_recordingDevicesMade;
    return device;
}

inline void UseRecordingDevice() {
    g_recording = nullptr;
    g_recordingDevicesMade = 0;
    g_graphicsDeviceFactory = RecordingFactory;
}

// Log.txt lines (UTF-8, time masked).
inline std::vector<std::string> LogLines(const ScratchDir& dir) {
    return ReadLogLinesMasked(dir.File("Log.txt"));
}

inline bool LogContains(const ScratchDir& dir, const char* sjisText) {
    const std::string wanted = platform::Cp932ToUtf8(sjisText);
    for (const std::string& line : LogLines(dir))
        if (line.find(wanted) != std::string::npos) return true;
    return false;
}

// The recording device's log lines that start with a prefix.
inline std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : g_recording->Log())
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// A test that starts the library itself; afterwards everything it may have changed is put back.
class ScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        EndLibrary();
        ResetLibrarySteps();
        ResetGraphicsDeviceFactory();
        ChangeHardwareUse(1);
        g_recordingOptions = gpu::RecordingOptions{};
        g_recordingFailures.clear();
        g_system.windowMode = 1;
        g_system.windowSettings.scaleX = g_system.windowSettings.scaleY = 1.0;
        ChangeSmallScreenFlag(0);
        ChangeScreenMode(640, 480, 16, 0);
        g_screen.emulation = 0;
        unsetenv(gpu::kSoftwareScreenSwitch);
        setenv(gpu::kAllowSoftwareGlSwitch, "1", 1);
    }
    ScratchDir dir_;
};

}  // namespace qvtest
