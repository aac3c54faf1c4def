// Light handles: their encoding and slots, the table's limits, and the transfer that numbers
// the enabled lights for the device.
#include "graphics/lights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/device/state_cache.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_settings.h"
#include "tests/graphics/screen_support.h"

namespace lights_test {
namespace {

using qvtest::g_recording;

class Lights : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        qvtest::UseRecordingDevice();
        ASSERT_EQ(ChangeHardwareUse(1), 0);
        ASSERT_EQ(StartLibrary(), 0);
        defaultLight_ = g_drawSettings.defaultLight;
    }
    // The light numbers of the device calls since the log was cleared, as "S0" (set light 0),
    // "E0" (enabled) and "D3" (disabled), in order.
    static std::vector<std::string> Pushes() {
        std::vector<std::string> out;
        for (const std::string& line : g_recording->Log()) {
            if (line.rfind("SetLight(", 0) == 0)
                out.push_back("S" + line.substr(9, line.find(',') - 9));
            if (line.rfind("LightEnable(", 0) == 0)
                out.push_back((line.find(", 1)") != std::string::npos ? "E" : "D") +
                              line.substr(12, line.find(',') - 12));
        }
        return out;
    }
    int defaultLight_ = -1;
};

TEST_F(Lights, DefaultLightIsDirectionalAndUnitLength) {
    ASSERT_NE(defaultLight_, -1);
    EXPECT_EQ(std::uint32_t(defaultLight_) & 0x78000000u, 0x60000000u);
    const gpu::Light* l = QueryLight(defaultLight_);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->type, 3u);
    const float k = 0.57735026f;  // 1 / sqrt(3)
    EXPECT_NEAR(l->direction.x, k, 1e-6);
    EXPECT_NEAR(l->direction.y, -k, 1e-6);
    EXPECT_NEAR(l->direction.z, k, 1e-6);
    EXPECT_FLOAT_EQ(l->diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(l->ambient.g, 0.33f);
    EXPECT_FLOAT_EQ(l->range, 2000.0f);
    EXPECT_FLOAT_EQ(l->attenuation0, 0.1f);
    EXPECT_FLOAT_EQ(l->theta, 2.0f);
    EXPECT_EQ(CreateDirectionalLight(0.0f, 0.0f, 0.0f), -1);
    EXPECT_EQ(CountLightHandles(), 1);
}

TEST_F(Lights, HandlesTakeTheHighWaterSlotAndWrapTheirCheckNumber) {
    // The default light took slot 0 with check 0.
    EXPECT_EQ(defaultLight_, 0x60000000);
    const int a = CreateLightHandle();
    const int b = CreateLightHandle();
    EXPECT_EQ(a, 0x60010001);
    EXPECT_EQ(b, 0x60020002);
    ASSERT_EQ(ReleaseLightHandle(a), 0);
    EXPECT_EQ(ReleaseLightHandle(a), -1);
    EXPECT_EQ(ReleaseLightHandle(0x10000001), -1);  // a graphics handle's kind
    // Slot 1 is free but below the high-water index: the next light goes to slot 3.
    EXPECT_EQ(CreateLightHandle() & 0xFFFF, 3);
    // Releasing the highest slots lowers the high-water index past the empty slot 1.
    ReleaseAllLightHandles();
    EXPECT_EQ(CountLightHandles(), 1);
    EXPECT_NE(QueryLight(defaultLight_), nullptr);
    EXPECT_EQ(CreateLightHandle() & 0xFFFF, 1);
    // The check counter (now 5) runs to 2047 and starts again at 0.
    int last = -1;
    for (int i = 5; i <= 2048; ++i) {
        last = CreateLightHandle();
        ReleaseLightHandle(last);
    }
    EXPECT_EQ((std::uint32_t(last) >> 16) & 0x7FF, 0u);
}

TEST_F(Lights, AFullTableRefusesWithALogLineAndChangesNothing) {
    for (int i = 1; i < kLightHandleLimit; ++i) ASSERT_NE(CreateLightHandle(), -1) << i;
    EXPECT_EQ(CountLightHandles(), kLightHandleLimit);
    EXPECT_EQ(CreateLightHandle(), -1);
    EXPECT_EQ(CreateDirectionalLight(1.0f, 0.0f, 0.0f), -1);
    EXPECT_EQ(CountLightHandles(), kLightHandleLimit);
    EXPECT_TRUE(qvtest::LogContains(dir_, "ライトの数が許容量を越えました"));
    ReleaseAllLightHandles();
    EXPECT_EQ(CountLightHandles(), 1);
}

TEST_F(Lights, TransferNumbersEnabledLightsAndDisablesTheLeftOver) {
    const int a = CreateDirectionalLight(1.0f, 0.0f, 0.0f);
    const int b = CreateDirectionalLight(0.0f, 1.0f, 0.0f);
    const int c = CreateDirectionalLight(0.0f, 0.0f, 1.0f);
    SetLightingState(0);
    g_recording->ClearLog();
    PushLightsToDevice();
    EXPECT_EQ(qvtest::CallsStartingWith("SetRenderState(Lighting, 1)").size(), 1u);
    EXPECT_EQ(Pushes(), (std::vector<std::string>{"S0", "E0", "S1", "E1", "S2", "E2", "S3", "E3"}));
    EXPECT_EQ(QueryLightDeviceIndex(c), 3);
    // Nothing changed: nothing sent.
    g_recording->ClearLog();
    PushLightsToDevice();
    EXPECT_TRUE(Pushes().empty());
    // The middle light goes: the later ones move down one number, the last number is disabled.
    ReleaseLightHandle(a);
    g_recording->ClearLog();
    PushLightsToDevice();
    EXPECT_EQ(Pushes(), (std::vector<std::string>{"S1", "E1", "S2", "E2", "D3"}));
    EXPECT_EQ(QueryLightDeviceIndex(b), 1);
    EXPECT_EQ(QueryLightDeviceIndex(c), 2);
    // The force flag of a device re-creation sends every light again.
    ForceLightPush();
    g_recording->ClearLog();
    PushLightsToDevice();
    EXPECT_EQ(Pushes(), (std::vector<std::string>{"S0", "E0", "S1", "E1", "S2", "E2"}));
}

TEST_F(Lights, ASettingsResetKeepsTheOneDefaultLight) {
    const int other = CreateLightHandle();
    ASSERT_EQ(ResetDrawSettings(), 0);
    ASSERT_EQ(ResetDrawSettings(), 0);
    // The table and its default light outlive resets: no second default light is made.
    EXPECT_EQ(g_drawSettings.defaultLight, defaultLight_);
    EXPECT_EQ(CountLightHandles(), 2);
    EXPECT_NE(QueryLight(other), nullptr);
    // Once shut-down has released it, the next reset makes one again.
    ReleaseAllLightHandles();
    ReleaseLightHandle(defaultLight_);
    ASSERT_EQ(ResetDrawSettings(), 0);
    EXPECT_EQ(CountLightHandles(), 1);
    const gpu::Light* l = QueryLight(g_drawSettings.defaultLight);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->type, 3u);
}

}  // namespace
}  // namespace lights_test
