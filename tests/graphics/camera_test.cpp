// The projection from the camera values and the combined matrices, against the matrix
// formulas worked in the test, and the projection the device gets after a region change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_settings.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/matrix.h"
#include "tests/graphics/screen_support.h"

namespace camera_test {
namespace {

using qvtest::g_recording;

using M = std::vector<double>;

// Multiplies two row-major 4x4 matrices: out[r*4+c] sums a[r*4+k] * b[k*4+c]. Translations sit in
// elements 12 and 13 (see Viewport), so vectors are rows, and Product(a, b) applies a first, then
// b.
M Product(const M& a, const M& b) {
    M out(16, 0.0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return out;
}

// Perspective: aspect = height / width; q = far / (far - near).
M Perspective(double fov, double nearZ, double farZ, double aspect) {
    // c / s is the cotangent of half the field of view. For fov 0.8, half is 0.4 and c / s ≈
    // 2.365, so m[5] ≈ 2.365 and m[0] ≈ 0.75 * 2.365 ≈ 1.774. For near 5 and far 500, q = 500 /
    // 495 ≈ 1.0101 and m[14] ≈ -5.05.
    const double s = std::sin(fov * 0.5), c = std::cos(fov * 0.5), q = farZ / (farZ - nearZ);
    M m(16, 0.0);
    m[0] = aspect * c / s;
    m[5] = c / s;
    m[10] = q;
    // Copies view z into w, so the perspective divide happens by depth.
    m[11] = 1.0;
    m[14] = -q * nearZ;
    return m;
}

M Viewport(double cx, double cy, double w, double h) {
    M m(16, 0.0);
    // Maps clip x from -1..1 onto cx ± w/2, and flips y through the negative m[5]. For 640 x 480
    // centred at (320, 240), clip (-1, 1) lands on pixel (0, 0).
    m[0] = w * 0.5;
    m[5] = -h * 0.5;
    m[10] = 1.0;
    m[12] = cx;
    m[13] = cy;
    m[15] = 1.0;
    return m;
}

// The inverse of a viewport matrix, worked by hand.
M ViewportInverse(double cx, double cy, double w, double h) {
    // Gives (x - cx) * 2 / w and -(y - cy) * 2 / h. For (200, 140, 200, 200), pixel x 100 gives -1
    // and pixel y 40 gives +1.
    M m(16, 0.0);
    m[0] = 2.0 / w;
    m[5] = -2.0 / h;
    m[10] = 1.0;
    m[12] = -cx * 2.0 / w;
    m[13] = cy * 2.0 / h;
    m[15] = 1.0;
    return m;
}

// Copies the 16 floats in stored order, widened to double.
M Of(const Matrix4& m) {
    return M(m.m, m.m + 16);
}

void ExpectNear(const M& got, const M& want, const char* what) {
    // The tolerance grows with the largest element of want. The 1e-9 keeps it above zero when want
    // is all zeros.
    double scale = 0;
    for (double v : want) scale = std::max(scale, std::fabs(v));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6 * scale + 1e-9) << what << " element " << i;
}

// The last projection the recording device was given.
M DeviceProjection() {
    // Reads the recorded text and parses the 16 whitespace-separated numbers after '['. When no
    // call was logged, the test fails and a zero matrix is returned so the comparison still runs.
    const auto calls = qvtest::CallsStartingWith("SetTransform(Projection, [");
    EXPECT_FALSE(calls.empty());
    if (calls.empty()) return M(16, 0.0);
    std::istringstream in(calls.back().substr(calls.back().find('[') + 1));
    M out(16, 0.0);
    for (double& v : out) in >> v;
    return out;
}

class Camera : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        qvtest::UseRecordingDevice();
        // Each test starts with hardware use on and the library started on the recording device. A
        // failure here stops the test.
        ASSERT_EQ(ChangeHardwareUse(1), 0);
        ASSERT_EQ(StartLibrary(), 0);
    }
};

TEST_F(Camera, PerspectiveFromTheCameraValuesAndTheTargetsAspect) {
    ASSERT_EQ(ChangeCameraFieldOfView(0.8f), 0);
    ASSERT_EQ(ChangeCameraNearFar(5.0f, 500.0f), 0);
    // The back screen gives aspect 480 / 640 = 0.75.
    ExpectNear(Of(g_drawSettings.projection), Perspective(0.8, 5.0, 500.0, 480.0 / 640.0),
               "perspective");
    // The caller's matrix stays through a near/far change and goes with a field of view.
    Matrix4 own{};
    // Elements 1 to 16 are all distinct, so any misplaced element shows.
    for (int i = 0; i < 16; ++i) own.m[i] = float(i + 1);
    ASSERT_EQ(ChangeProjectionMatrix(&own), 0);
    ASSERT_EQ(ChangeCameraNearFar(1.0f, 100.0f), 0);
    ExpectNear(Of(g_drawSettings.projection), Of(own), "caller's matrix");
    ASSERT_EQ(ChangeCameraFieldOfView(1.2f), 0);
    ExpectNear(Of(g_drawSettings.projection), Perspective(1.2, 1.0, 100.0, 0.75), "back");
    // A handle target of 200 x 100 gives the camera its own aspect.
    ChangeGraphDrawableOnCreate(1);
    // Drawable-on-create is on only for this graph and switched off again right after.
    const int target = CreateBlankGraph(200, 100);
    ChangeGraphDrawableOnCreate(0);
    ASSERT_EQ(ChangeDrawTarget(target), 0);
    ChangeCameraNearFar(2.0f, 20.0f);
    // A 200 x 100 target gives aspect 100 / 200 = 0.5. Near 2 and far 20 give q = 20 / 18 ≈ 1.111.
    ExpectNear(Of(g_drawSettings.projection), Perspective(1.0471976, 2.0, 20.0, 0.5), "handle");
    // Puts the target back on the back screen.
    ChangeDrawTarget(kBackScreen);
}

TEST_F(Camera, DeviceGetsProjectionTimesTargetViewportTimesInverseRegionViewport) {
    ChangeCameraFieldOfView(0.9f);
    ChangeCameraNearFar(3.0f, 300.0f);
    // Clears the log so DeviceProjection reads only what the region change sent.
    g_recording->ClearLog();
    // The device matrix maps clip space to target pixels, then back into the clip space of the 200
    // x 200 region. The region's pixels therefore span -1..1.
    ASSERT_EQ(ChangeDrawRegion(100, 40, 300, 240), 0);  // 200 x 200, centre (200, 140)
    const M want =
        Product(Product(Perspective(0.9, 3.0, 300.0, 0.75), Viewport(320, 240, 640, 480)),
                ViewportInverse(200, 140, 200, 200));
    ExpectNear(DeviceProjection(), want, "device projection");
}

TEST_F(Camera, CombinedMatricesAndViewAxes) {
    Matrix4 world{}, view{};
    for (int i = 0; i < 16; ++i) {
        // Patterned values in -1.5..2.5, neither symmetric nor identity, so a wrong multiplication
        // order changes the result.
        world.m[i] = float((i * 7) % 5) - 1.5f;
        view.m[i] = float((i * 3) % 7) * 0.25f - 0.5f;
    }
    SetWorldMatrix(&world);
    SetViewMatrix(&view);
    ChangeCameraNearFar(4.0f, 40.0f);
    UpdateCombinedMatrices();
    const DrawSettings& s = g_drawSettings;
    EXPECT_EQ(s.combinedValid, 1);
    // Row-vector order: view first, then projection, then the screen viewport.
    const M a = Product(Product(Of(view), Of(s.projection)), Of(s.screen));
    ExpectNear(Of(s.viewProjectionViewport), a, "view x projection x viewport");
    ExpectNear(Of(s.full), Product(Of(world), a), "full");
    for (int axis = 0; axis < 3; ++axis) {
        for (int row = 0; row < 3; ++row)
            EXPECT_FLOAT_EQ(s.viewAxes[axis][row], view.m[row * 4 + axis]) << axis << "," << row;
        EXPECT_EQ(s.viewAxes[axis][3], 0.0f);
    }
}

TEST_F(Camera, EverySetterMakesTheCombinedMatricesFollowIt) {
    Matrix4 other{};
    for (int i = 0; i < 16; ++i) other.m[i] = float((i * 5) % 9) * 0.125f - 0.25f;
    struct Setter {
        const char* name;
        std::function<void()> change;
    };
    const Setter setters[] = {
        {"world", [&] { SetWorldMatrix(&other); }},
        {"view", [&] { SetViewMatrix(&other); }},
        {"near and far", [] { ChangeCameraNearFar(5.0f, 50.0f); }},
        {"field of view", [] { ChangeCameraFieldOfView(0.8f); }},
        {"caller's projection", [&] { ChangeProjectionMatrix(&other); }},
        {"region", [] { ChangeDrawRegion(10, 20, 300, 200); }},
    };
    const DrawSettings& s = g_drawSettings;
    // The setters run in sequence, so each starts from the state the one before it left.
    for (const Setter& setter : setters) {
        // Brings the combined matrices up to date first, so before holds a valid product.
        UpdateCombinedMatrices();
        const M before = Of(s.full);
        setter.change();
        UpdateCombinedMatrices();
        EXPECT_EQ(s.combinedValid, 1) << setter.name;
        // The products of the matrices as they now stand, not as they stood.
        const M a = Product(Product(Of(s.view), Of(s.projection)), Of(s.screen));
        ExpectNear(Of(s.viewProjectionViewport), a, setter.name);
        ExpectNear(Of(s.full), Product(Of(s.world), a), setter.name);
        // The region setter is checked only for consistent products, not for a changed full
        // matrix.
        if (std::string(setter.name) != "region") {
            EXPECT_NE(Of(s.full), before) << setter.name;
        }
    }
}

}  // namespace
}  // namespace camera_test
