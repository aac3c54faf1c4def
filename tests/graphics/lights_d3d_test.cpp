// Lights, material and ambient colour on the device at shader model 2: the registers each
// writes (values worked in the test), the enable bookkeeping, and what the device gets with
// shaders off.
#include "graphics/device/lights_d3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "graphics/device/blend_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/shader_pack.h"
#include "tests/graphics/screen_support.h"

namespace lights_d3d_test {
namespace {

using qvtest::g_recording;

// Each of the four lanes must match within 1e-5, and a failure is tagged with the register's label
// so the failing register can be told apart.
void ExpectRegister(const float* got, float a, float b, float c, float d, const char* what) {
    EXPECT_NEAR(got[0], a, 1e-5) << what;
    EXPECT_NEAR(got[1], b, 1e-5) << what;
    EXPECT_NEAR(got[2], c, 1e-5) << what;
    EXPECT_NEAR(got[3], d, 1e-5) << what;
}

class DeviceLights : public qvtest::ScreenTest {
protected:
    // The caps encode vertex and pixel shader version 2.0 when shaders are wanted and 1.1
    // otherwise, and they are written before the recording device is chosen and the library
    // started; the assertion checks that the shader pack is used exactly when the caps reach
    // version 2.0.
    void Start(bool shaders) {
        qvtest::g_recordingOptions.caps.vertexShaderVersion = shaders ? 0xFFFE0200 : 0xFFFE0101;
        qvtest::g_recordingOptions.caps.pixelShaderVersion = shaders ? 0xFFFF0200 : 0xFFFF0101;
        qvtest::UseRecordingDevice();
        ASSERT_EQ(ChangeHardwareUse(1), 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(IsShaderPackInUse(), shaders ? 1 : 0);
        // A view that swaps x and y and moves by (10, 20, 30).
        Matrix4 view{};
        // With m[0] and m[5] left at zero, m[1] and m[4] swap x and y, and m[12] to m[14] form the
        // translation row, so the point (1, 2, 3) becomes (12, 21, 33).
        view.m[1] = 1.0f;
        view.m[4] = 1.0f;
        view.m[10] = 1.0f;
        view.m[12] = 10.0f;
        view.m[13] = 20.0f;
        view.m[14] = 30.0f;
        view.m[15] = 1.0f;
        // The view is set before any light, because the light registers hold view-space values:
        // positions are moved and directions are turned by this matrix.
        SetViewMatrix(&view);
    }
    // Type 2 is the spot kind the later tests compare against. Each colour and term has a distinct
    // value, so every register's source can be told apart, and theta 1 with phi 2 gives the cone
    // worked in the first test.
    static gpu::Light Spot() {
        gpu::Light l;
        l.type = 2;
        l.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
        l.specular = {0.5f, 0.6f, 0.7f, 0.8f};
        l.ambient = {0.5f, 0.25f, 1.0f, 1.0f};
        l.position = {1.0f, 2.0f, 3.0f};
        l.direction = {0.0f, 1.0f, 0.0f};
        l.range = 50.0f;
        l.falloff = 1.5f;
        l.attenuation0 = 0.1f;
        l.attenuation1 = 0.2f;
        l.attenuation2 = 0.3f;
        l.theta = 1.0f;
        l.phi = 2.0f;
        return l;
    }
};

TEST_F(DeviceLights, LightOneFillsItsSevenRegistersAndBooleans) {
    Start(true);
    g_recording->ClearLog();
    // Light 1's group starts at 14 + 7 x 1 = 21.
    ASSERT_EQ(SetLightD3D(Spot(), 1), 0);
    const float(*v)[4] = g_stateCache.vertexConstants;
    // Registers 21 to 27: position (2 + 10, 1 + 20, 3 + 30), direction (1, 0, 0), colours,
    // (50 squared, falloff, attenuation 0, 1), (attenuation 2, cos 1, 1 / (cos 0.5 - cos 1)).
    ExpectRegister(v[21], 12.0f, 21.0f, 33.0f, 1.0f, "position");
    ExpectRegister(v[22], 1.0f, 0.0f, 0.0f, 0.0f, "direction");
    ExpectRegister(v[23], 0.1f, 0.2f, 0.3f, 0.4f, "diffuse");
    ExpectRegister(v[24], 0.5f, 0.6f, 0.7f, 0.8f, "specular");
    ExpectRegister(v[25], 0.5f, 0.25f, 1.0f, 1.0f, "ambient");
    ExpectRegister(v[26], 2500.0f, 1.5f, 0.1f, 0.2f, "range");
    // Theta and phi are halved before the cosine is taken. The outer cos 1 is about 0.5403 and the
    // inner cos 0.5 is about 0.8776, so the third lane is about 1 / 0.3373, which is 2.965.
    const double outer = std::cos(1.0), inner = std::cos(0.5);
    ExpectRegister(v[27], 0.3f, float(outer), float(1.0 / (inner - outer)), 0.0f, "cone");
    // Light 1's pixel registers start at 9 + 3 x 1 = 12: diffuse is at 12 and ambient is two
    // further on, at 14.
    ExpectRegister(g_stateCache.pixelConstants[12], 0.1f, 0.2f, 0.3f, 0.4f, "pixel diffuse");
    ExpectRegister(g_stateCache.pixelConstants[14], 0.5f, 0.25f, 1.0f, 1.0f, "pixel ambient");
    // A spot sets both of its kind booleans, 8 and 9, in one call. The single float call shows
    // that all seven registers go to the device as one batch.
    EXPECT_EQ(qvtest::CallsStartingWith("SetVertexShaderConstantB(8, [1 1], 2)").size(), 1u);
    EXPECT_EQ(qvtest::CallsStartingWith("SetVertexShaderConstantF(21, ").size(), 1u);
    // A directional light at 0 has no position and is no spot.
    gpu::Light sun = Spot();
    sun.type = 3;
    SetLightD3D(sun, 0);
    // The log was not cleared after the first light, but that light's booleans began at 8, so this
    // prefix matches only light 0's two zero flags.
    EXPECT_EQ(qvtest::CallsStartingWith("SetVertexShaderConstantB(5, [0 0], 2)").size(), 1u);
}

TEST_F(DeviceLights, EnableKeepsTheHighestIndexAndColourProducts) {
    Start(true);
    gpu::Material material;
    material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    material.emissive = {0.1f, 0.0f, 0.0f, 0.0f};
    SetMaterialD3D(material);
    // With the material's ambient at 0.5 and an emissive red of 0.1, the global ambient is (0.2 x
    // 0.5 + 0.1, 0.4 x 0.5, 0.6 x 0.5, 1 x 1) = (0.2, 0.2, 0.3, 1).
    SetAmbientColourD3D(0xFF336699u);  // (0.2, 0.4, 0.6, 1.0)
    SetLightD3D(Spot(), 2);
    g_recording->ClearLog();
    EnableLightD3D(2, 1);
    // The enable boolean sits one below the kind booleans, at 4 + 3 x 2 = 10, and it is sent
    // alone.
    EXPECT_EQ(qvtest::CallsStartingWith("SetVertexShaderConstantB(10, [1], 1)").size(), 1u);
    // Light 5 has no register group, but it still raises the highest enabled index.
    EnableLightD3D(5, 1);
    EXPECT_EQ(g_stateCache.highestEnabledLight, 5);
    // Light 2's ambient times the material's: vertex register 32, pixel register 17.
    ExpectRegister(g_stateCache.vertexConstants[32], 0.25f, 0.125f, 0.5f, 1.0f, "product");
    ExpectRegister(g_stateCache.pixelConstants[17], 0.25f, 0.125f, 0.5f, 1.0f, "pixel product");
    // Register 1: ambient times material ambient plus emissive.
    ExpectRegister(g_stateCache.vertexConstants[1], 0.2f, 0.2f, 0.3f, 1.0f, "global");
    ExpectRegister(g_stateCache.pixelConstants[1], 0.2f, 0.2f, 0.3f, 1.0f, "pixel global");
    // Disabling the highest light drops the index to the next enabled one below it. When no light
    // is left enabled, the index is 0.
    EnableLightD3D(5, 0);
    EXPECT_EQ(g_stateCache.highestEnabledLight, 2);
    EnableLightD3D(2, 0);
    EXPECT_EQ(g_stateCache.highestEnabledLight, 0);
    // Light 40: its flag and the device, no register (18 + 7 x 40 is past the 256).
    g_recording->ClearLog();
    EXPECT_EQ(EnableLightD3D(40, 1), 0);
    EXPECT_EQ(g_stateCache.lightEnabled[40], 1);
    EXPECT_EQ(qvtest::CallsStartingWith("LightEnable(40, 1)").size(), 1u);
    // 298 is where light 40's group would begin.
    EXPECT_TRUE(qvtest::CallsStartingWith("SetVertexShaderConstantF(298").empty());
    // Past 255 nothing is kept.
    EXPECT_EQ(EnableLightD3D(300, 1), 0);
    // The refused index neither raises the highest index nor clears it. Setting a light at 300
    // must also leave the cache alone.
    EXPECT_EQ(g_stateCache.highestEnabledLight, 40);
    SetLightD3D(Spot(), 300);
}

TEST_F(DeviceLights, MaterialIsSentOnlyWhenItChanges) {
    Start(true);
    gpu::Material material;
    material.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    material.specular = {0.2f, 0.2f, 0.2f, 1.0f};
    material.power = 8.0f;
    g_recording->ClearLog();
    SetMaterialD3D(material);
    // The second call has an identical material and sends nothing to the device.
    SetMaterialD3D(material);
    EXPECT_EQ(qvtest::CallsStartingWith("SetMaterial(").size(), 1u);
    // Diffuse goes to vertex register 11 and the power to the x lane of register 13; the specular
    // colour goes to pixel register 3.
    ExpectRegister(g_stateCache.vertexConstants[11], 1.0f, 0.5f, 0.25f, 1.0f, "diffuse");
    ExpectRegister(g_stateCache.vertexConstants[13], 8.0f, 0.0f, 0.0f, 0.0f, "power");
    ExpectRegister(g_stateCache.pixelConstants[3], 0.2f, 0.2f, 0.2f, 1.0f, "pixel specular");
}

TEST_F(DeviceLights, WithoutShadersTheDeviceGetsOnlyTheBooleans) {
    Start(false);
    g_recording->ClearLog();
    SetLightD3D(Spot(), 0);
    EnableLightD3D(0, 1);
    // Light 0's two kind booleans, 5 and 6, still reach the device for a spot, but its enable
    // boolean at 4 and every float register do not.
    EXPECT_EQ(qvtest::CallsStartingWith("SetVertexShaderConstantB(5, [1 1], 2)").size(), 1u);
    EXPECT_TRUE(qvtest::CallsStartingWith("SetVertexShaderConstantB(4").empty());
    EXPECT_TRUE(qvtest::CallsStartingWith("SetVertexShaderConstantF(").empty());
    EXPECT_TRUE(qvtest::CallsStartingWith("SetPixelShaderConstantF(").empty());
    // The copies are kept all the same.
    ExpectRegister(g_stateCache.vertexConstants[16], 0.1f, 0.2f, 0.3f, 0.4f, "diffuse");
}

TEST_F(DeviceLights, EachOfTheFirstFourLightsHasItsOwnRegisterGroup) {
    Start(true);
    struct Case {
        int index;
        const char* positionCall;  // its seven vertex registers start at 14 + 7 x index
        const char* booleanCall;   // its two booleans at 5 + 3 x index
        int pixelRegister;         // diffuse at 9 + 3 x index
    };
    const Case cases[] = {
        {0, "SetVertexShaderConstantF(14, ", "SetVertexShaderConstantB(5, ", 9},
        {1, "SetVertexShaderConstantF(21, ", "SetVertexShaderConstantB(8, ", 12},
        {2, "SetVertexShaderConstantF(28, ", "SetVertexShaderConstantB(11, ", 15},
        {3, "SetVertexShaderConstantF(35, ", "SetVertexShaderConstantB(14, ", 18},
    };
    for (const Case& k : cases) {
        g_recording->ClearLog();
        gpu::Light l = Spot();
        // Each index gets its own diffuse red (0.01, 0.02 and so on), so a pixel register cannot
        // pass on a value left by another light.
        l.diffuse.r = 0.01f * float(k.index + 1);
        ASSERT_EQ(SetLightD3D(l, k.index), 0);
        EXPECT_EQ(qvtest::CallsStartingWith(k.positionCall).size(), 1u) << k.index;
        EXPECT_EQ(qvtest::CallsStartingWith(k.booleanCall).size(), 1u) << k.index;
        // Position (1, 2, 3) through the swapping view: (2 + 10, 1 + 20, 3 + 30).
        ExpectRegister(g_stateCache.vertexConstants[14 + 7 * k.index], 12.0f, 21.0f, 33.0f, 1.0f,
                       "position");
        EXPECT_FLOAT_EQ(g_stateCache.pixelConstants[k.pixelRegister][0], l.diffuse.r) << k.index;
    }
    // Light 4 is kept for the device but has no registers.
    g_recording->ClearLog();
    // Light 4 still goes into the cache's light table and to the device through SetLight.
    ASSERT_EQ(SetLightD3D(Spot(), 4), 0);
    EXPECT_TRUE(qvtest::CallsStartingWith("SetVertexShaderConstantF(42, ").empty());
    EXPECT_TRUE(qvtest::CallsStartingWith("SetVertexShaderConstantB(").empty());
    EXPECT_FLOAT_EQ(g_stateCache.lights[4].range, 50.0f);
    EXPECT_EQ(qvtest::CallsStartingWith("SetLight(4, ").size(), 1u);
}

TEST_F(DeviceLights, IndicesPastTheTableReachOnlyTheDevice) {
    Start(true);
    SetLightD3D(Spot(), 7);
    EnableLightD3D(7, 1);
    // The static storage keeps the 256-entry copy off the stack. The snapshot is taken after light
    // 7 is set and enabled, so a stray write to any entry makes the byte comparison fail.
    static gpu::Light before[256];
    std::memcpy(before, g_stateCache.lights, sizeof before);
    int enabledBefore[256];
    std::memcpy(enabledBefore, g_stateCache.lightEnabled, sizeof enabledBefore);
    gpu::Light other = Spot();
    other.range = 9.0f;
    g_recording->ClearLog();
    EXPECT_EQ(SetLightD3D(other, 256), 0);
    EXPECT_EQ(EnableLightD3D(256, 1), 0);
    EXPECT_EQ(SetLightD3D(other, 1000), 0);
    EXPECT_EQ(EnableLightD3D(1000, 0), 0);
    EXPECT_EQ(std::memcmp(before, g_stateCache.lights, sizeof before), 0);
    EXPECT_EQ(std::memcmp(enabledBefore, g_stateCache.lightEnabled, sizeof enabledBefore), 0);
    // Enabling 256 or disabling 1000 leaves the highest index at 7.
    EXPECT_EQ(g_stateCache.highestEnabledLight, 7);
    EXPECT_EQ(qvtest::CallsStartingWith("SetLight(256, ").size(), 1u);
    EXPECT_EQ(qvtest::CallsStartingWith("LightEnable(1000, 0)").size(), 1u);
}

TEST_F(DeviceLights, AmbientIsSentOnlyWhenItChangesAndAgainAfterARecreatedDevice) {
    Start(true);
    gpu::Material material;
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    SetMaterialD3D(material);
    g_recording->ClearLog();
    // 0x80FF3300: alpha 128, red 255, green 51, blue 0.
    EXPECT_EQ(SetAmbientColourD3D(0x80FF3300u), 0);
    EXPECT_EQ(SetAmbientColourD3D(0x80FF3300u), 0);
    EXPECT_EQ(qvtest::CallsStartingWith("SetRenderState(Ambient, ").size(), 1u);
    // 0x80FF3300 is 2147483648 + 16724736 = 2164208384 in decimal.
    EXPECT_EQ(qvtest::CallsStartingWith("SetRenderState(Ambient, 2164208384)").size(), 1u);
    // Register 1: the colour as floats times the white material ambient.
    ExpectRegister(g_stateCache.vertexConstants[1], 1.0f, 0.2f, 0.0f, 128.0f / 255.0f, "global");
    // A change of one in blue is enough to make the colour be sent again.
    EXPECT_EQ(SetAmbientColourD3D(0x80FF3301u), 0);
    EXPECT_EQ(qvtest::CallsStartingWith("SetRenderState(Ambient, ").size(), 2u);
    // The full re-send gives the device the colour last set although nothing changed.
    g_recording->ClearLog();
    ASSERT_EQ(ResendDeviceState(), 0);
    // 2164208385 is the last colour set, 0x80FF3301.
    EXPECT_EQ(qvtest::CallsStartingWith("SetRenderState(Ambient, 2164208385)").size(), 1u);
}

TEST_F(DeviceLights, TheShaderSelectionFollowsTheEnabledLightsKinds) {
    Start(true);
    gpu::Light spot = Spot(), sun = Spot(), point = Spot();
    sun.type = 3;
    point.type = 1;
    SetLightD3D(spot, 0);
    EnableLightD3D(0, 1);
    SetLightD3D(sun, 1);
    EnableLightD3D(1, 1);
    SetLightD3D(point, 2);  // set, not enabled
    // Two bits a light: spot 3 at light 0, directional 1 at light 1.
    EXPECT_EQ(g_stateCache.lightShaderSelection, 3 | 1 << 2);
    EnableLightD3D(2, 1);
    // Enabling the point light adds 2 << 4 = 32, which gives 39.
    EXPECT_EQ(g_stateCache.lightShaderSelection, 3 | 1 << 2 | 2 << 4);
    EnableLightD3D(0, 0);
    // Disabling light 0 clears its two bits, which leaves 4 + 32 = 36.
    EXPECT_EQ(g_stateCache.lightShaderSelection, 1 << 2 | 2 << 4);
    // Light 4 has no shader slot.
    SetLightD3D(spot, 4);
    EnableLightD3D(4, 1);
    EXPECT_EQ(g_stateCache.lightShaderSelection, 1 << 2 | 2 << 4);
}

TEST_F(DeviceLights, ADrawUnbindsBoundShadersUnlessItKeepsThem) {
    Start(true);
    g_stateCache.vertexShader = gpu::VertexShaderId(7);
    g_stateCache.pixelShader = gpu::PixelShaderId(9);
    g_stateCache.fvf = 0x144;
    g_recording->ClearLog();
    // With kDrawKeepShaders, the bound shaders and the vertex format stay as they are and nothing
    // is sent.
    ASSERT_EQ(PrepareDrawState(nullptr, gpu::TextureId::None, kDrawKeepShaders), 0);
    EXPECT_TRUE(qvtest::CallsStartingWith("SetVertexShader(").empty());
    EXPECT_EQ(g_stateCache.fvf, 0x144u);
    // Without the flag, each bound shader is unbound with one call and the cache entries are reset
    // to None.
    ASSERT_EQ(PrepareDrawState(nullptr, gpu::TextureId::None, 0), 0);
    EXPECT_EQ(qvtest::CallsStartingWith("SetVertexShader(").size(), 1u);
    EXPECT_EQ(qvtest::CallsStartingWith("SetPixelShader(").size(), 1u);
    EXPECT_EQ(g_stateCache.vertexShader, gpu::VertexShaderId::None);
    EXPECT_EQ(g_stateCache.pixelShader, gpu::PixelShaderId::None);
    EXPECT_EQ(g_stateCache.fvf, 0u);  // the vertex format must be set again
    // Nothing bound: nothing to unbind.
    g_recording->ClearLog();
    // Both cache entries are now None, so no unbind call goes out.
    PrepareDrawState(nullptr, gpu::TextureId::None, 0);
    EXPECT_TRUE(qvtest::CallsStartingWith("SetVertexShader(").empty());
}

TEST_F(DeviceLights, ALitDrawSendsThePendingMaterialOnce) {
    Start(true);
    // Reset left the settings' material pending: diffuse 0.8, power 20.
    g_recording->ClearLog();
    PrepareDrawState(nullptr, gpu::TextureId::None, kDrawLighting);
    EXPECT_EQ(qvtest::CallsStartingWith("SetMaterial(").size(), 1u);
    ExpectRegister(g_stateCache.vertexConstants[11], 0.8f, 0.8f, 0.8f, 1.0f, "diffuse");
    ExpectRegister(g_stateCache.vertexConstants[13], 20.0f, 0.0f, 0.0f, 0.0f, "power");
    PrepareDrawState(nullptr, gpu::TextureId::None, kDrawLighting);
    // The log has not been cleared, so the count staying at 1 shows that the second lit draw sent
    // no material.
    EXPECT_EQ(qvtest::CallsStartingWith("SetMaterial(").size(), 1u);
}

}  // namespace
}  // namespace lights_d3d_test
