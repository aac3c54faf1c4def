// The camera setters, the projection built from the camera values, and the combined matrices.
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/draw_settings.h"

// Keeps the camera values in the draw settings and turns them into the projection the device
// receives. Each camera setter stores its value and rebuilds through BuildProjectionMatrix. That
// function computes a perspective from the field of view, the near and far planes and the target's
// aspect only when the projection kind is 0; any other kind passes the stored matrix on unchanged.
// UpdateCombinedMatrices caches the view, projection and screen product, plus the product with the
// world matrix, until combinedValid is cleared.
int BuildProjectionMatrix() {
    DrawSettings& s = g_drawSettings;
    Matrix4 projection = s.projection;
    // Kind 0 with a known target width builds the perspective, with aspect = height / width x
    // factor (for example 480 / 640 x 1.0 = 0.75). A width of 0 skips the division, and the stored
    // matrix goes through instead.
    if (s.projectionKind == 0 && s.targetWidth > 0) {
        const float aspect =
            static_cast<float>(s.targetHeight) / static_cast<float>(s.targetWidth) * s.aspectFactor;
        MatrixPerspective(&projection, s.fieldOfView, s.nearZ, s.farZ, aspect);
    }
    return SetProjectionMatrix(&projection);
}

int UpdateCombinedMatrices() {
    DrawSettings& s = g_drawSettings;
    // Nothing is recomputed while combinedValid is set; ChangeDrawRegion clears it.
    if (s.combinedValid) return 0;
    Matrix4 a;
    // The arguments put view first, projection second and the screen matrix last; full then puts
    // the world matrix in front of that product.
    MatrixMultiply(&a, &s.view, &s.projection);
    MatrixMultiply(&a, &a, &s.screen);
    s.viewProjectionViewport = a;
    MatrixMultiply(&s.full, &s.world, &a);
    for (int axis = 0; axis < 3; ++axis) {
        // viewAxes[axis] takes column `axis` of the view's upper 3x3 (elements axis, 4 + axis, 8 +
        // axis), with 0 as its fourth component.
        for (int row = 0; row < 3; ++row) s.viewAxes[axis][row] = s.view.m[row * 4 + axis];
        s.viewAxes[axis][3] = 0.0f;
    }
    s.combinedValid = 1;
    return 0;
}

int ChangeCameraNearFar(float nearZ, float farZ) {
    DrawSettings& s = g_drawSettings;
    s.nearZ = nearZ;
    s.farZ = farZ;
    BuildProjectionMatrix();
    return 0;
}

int ChangeCameraFieldOfView(float angle) {
    DrawSettings& s = g_drawSettings;
    // Setting kind 0 makes the rebuild use the new angle, even after a matrix the caller gave.
    s.projectionKind = 0;
    s.fieldOfView = angle;
    BuildProjectionMatrix();
    return 0;
}

int ChangeProjectionMatrix(const Matrix4* matrix) {
    DrawSettings& s = g_drawSettings;
    s.projection = *matrix;
    // Kind 2 marks a caller's matrix, so the rebuild passes it on without replacing it by a
    // perspective.
    s.projectionKind = 2;
    BuildProjectionMatrix();
    return 0;
}
