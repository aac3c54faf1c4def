// The draw-settings block shared by the drawing code (and its tests). Not a public header.
#pragma once

#include <cstdint>

#include "graphics/draw_settings.h"
#include "graphics/matrix.h"
#include "pixels/clip_rect.h"
#include "platform/gpu/gpu.h"

struct DrawSettings {
    RestoreCallback restore = nullptr;  // null reads as the built-in restore
    int drawTarget = -4;
    IntRect region = {0, 0, 0, 0};
    float regionF[4] = {};
    int targetWidth = 0, targetHeight = 0;
    // Camera values.
    int projectionKind = 0;  // 0 perspective, 2 caller's matrix
    float nearZ = 0.0f, farZ = 0.0f, aspectFactor = 0.0f, fieldOfView = 0.0f;
    Matrix4 projection = {};
    // Texture-stage values: address modes U and V of 8 stages (3 = clamp), and further words.
    int textureAddress[8][2] = {};
    int stageWords[4] = {};
    int stageWordsB[2] = {};
    // The three device values of the state cache: fog mode, fog colour, fog range.
    int fogMode = 0;
    std::uint32_t fogColor = 0;
    float fogStart = 0.0f, fogEnd = 0.0f;
    float depth2D = 0.0f;  // z of every 2-D vertex
    int filterMode = 0;
    int maxAnisotropy = 0;
    int blendMode = 0;
    int blendParam = 0;
    int blendGraph = -1;
    int borderParam = 0, borderRange = 0;
    // Bright colour bytes in stored order: blue, green, red.
    std::uint8_t brightBlue = 0, brightGreen = 0, brightRed = 0;
    int textureDepth = 0;
    int drawableOnCreate = 0;
    int alphaOnCreate = 0;
    int transAlpha = 0;
    int loadFlag = 0;
    int blendGraphLoad = 0;
    int unmanagedTextures = 0;
    int inertFlag = 0;
    int noVSyncWait = 0;
    int smallScreen = 0;
    std::uint32_t transColor = 0;
    int emptyRegion = 0;
    // The region as asked, for the window code.
    int askedRegion[4] = {};
    // Blend image's first texture tile, for its texture coordinates.
    float blendTexWidth = 0.0f, blendTexHeight = 0.0f;
    float blendTexInvWidth = 0.0f, blendTexInvHeight = 0.0f;
    int blendOffsetX = 0, blendOffsetY = 0;
    // Matrices: world, view, the target's viewport matrix (the screen matrix), the region's
    // viewport matrix and its inverse.
    Matrix4 world = {}, view = {}, screen = {}, regionViewport = {}, regionViewportInverse = {};
    // Combined matrices and their valid flag.
    Matrix4 viewProjectionViewport = {}, full = {};
    float viewAxes[3][4] = {};
    int combinedValid = 0;
    // Mask-screen flags.
    int maskCreated = 0, maskUse = 0, maskInUse = 0;
    // Material and its switch; the default light's handle.
    platform::gpu::Material material;
    int materialSwitch = 0;
    int defaultLight = -1;
};

extern DrawSettings g_drawSettings;

// The diffuse colour of the Direct3D path: alpha the blend parameter (255 for mode 0), then
// the bright colour's red, green and blue.
std::uint32_t ComputeDiffuseColor();
// Recomputes the diffuse colour into the state cache while the Direct3D path is on.
void UpdateDiffuseColor();
// The pixel format of colour values on the current path.
const struct ColorFormat* ScreenColorFormat();
// Rebuilds the projection from the camera values and sends it on.
int BuildProjectionMatrix();
// Recomputes the combined matrices when they are not valid.
int UpdateCombinedMatrices();
