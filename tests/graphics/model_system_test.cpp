// The 3-D model system's hooks: started once, only on the device path, and a device
// re-creation that touches no graphics handle and makes no device object for models.
#include "graphics/model_system.h"

#include <gtest/gtest.h>

#include "graphics/graph_handle_table.h"
#include "graphics/graph_handle_table_state.h"
#include "graphics/screen.h"
#include "tests/graphics/screen_support.h"

namespace model_system_test {
namespace {

using qvtest::g_recording;

class ModelHooks : public qvtest::ScreenTest {};

TEST_F(ModelHooks, StartedOnceOnTheDevicePathOnly) {
    for (int hardware : {1, 0}) {
        SCOPED_TRACE(hardware);
        qvtest::UseRecordingDevice();
        ASSERT_EQ(ChangeHardwareUse(hardware), 0);
        ASSERT_EQ(StartLibrary(), 0);
        EXPECT_EQ(IsModelSystemStarted(), hardware);
        EXPECT_EQ(StartModelSystem(), 0);
        EXPECT_EQ(IsModelSystemStarted(), hardware);
        EXPECT_EQ(EndModelSystem(), 0);
        EXPECT_EQ(IsModelSystemStarted(), 0);
        EXPECT_EQ(EndModelSystem(), 0);  // ending without a start does nothing
        EXPECT_EQ(IsModelSystemStarted(), 0);
        EndLibrary();
    }
}

TEST_F(ModelHooks, DeviceHooksTouchNoHandleAndNoDevice) {
    qvtest::UseRecordingDevice();
    ASSERT_EQ(ChangeHardwareUse(1), 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsModelSystemStarted(), 1);
    const int graphs = g_graphHandles.count;
    g_recording->ClearLog();
    EXPECT_EQ(ReleaseModelDeviceParts(), 0);
    EXPECT_EQ(RecreateModelBuffers(), 0);
    EXPECT_EQ(RestoreModelTextures(), 0);
    EXPECT_TRUE(g_recording->Log().empty());
    EXPECT_EQ(g_graphHandles.count, graphs);
}

TEST_F(ModelHooks, ADeviceRecreationWithTheSystemStartedMakesNothingMore) {
    qvtest::UseRecordingDevice();
    ASSERT_EQ(ChangeHardwareUse(1), 0);
    ASSERT_EQ(StartLibrary(), 0);
    const int graphs = g_graphHandles.count;
    // What a re-creation makes without the model system, then with it started.
    const auto creations = [] {
        g_recording->ClearLog();
        EXPECT_EQ(RecreateGraphicsDeviceDefaults(), 0);
        return qvtest::CallsStartingWith("Create").size();
    };
    EndModelSystem();
    const std::size_t without = creations();
    ASSERT_EQ(StartModelSystem(), 0);
    ASSERT_EQ(IsModelSystemStarted(), 1);
    EXPECT_EQ(creations(), without);
    EXPECT_GT(without, 0u);  // the device and its surfaces are made again
    EXPECT_EQ(IsModelSystemStarted(), 1);
    EXPECT_EQ(g_graphHandles.count, graphs);
}

}  // namespace
}  // namespace model_system_test
