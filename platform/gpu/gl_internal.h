// Internal to the OpenGL device: the GL entry points and the generated programs that stand in
// for the texture-stage pipeline.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/gpu/driver_scope.h"
#include "platform/gpu/gpu.h"

namespace platform::gpu::gl {

// What decides the generated program: the texture stages in use, flat or smooth colours, the
// alpha test's function and the specular add. One byte per field keeps the key hashable as
// plain bytes.
struct StageKey {
    std::uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    std::uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    std::uint8_t texCoordSet = 0;  // coordinate set the stage samples with
    std::uint8_t transform = 0;    // texture transform: count 0-4, 0x80 projected
    std::uint8_t hasTexture = 0;   // a texture is bound on the stage
};

// A key's bytes, fixed in size, so a lookup allocates nothing.
using ProgramKeyBytes = std::array<std::uint8_t, sizeof(StageKey) * kStageCount + 4>;

struct ProgramKey {
    std::array<StageKey, kStageCount> stages{};
    std::uint8_t stageCount = 0;  // stages before the first whose colour operation is DISABLE
    std::uint8_t flat = 0;        // first-vertex colours
    std::uint8_t alphaFunc = 0;   // 0 = no alpha test, else the compare function
    std::uint8_t specular = 0;    // add the specular colour after the stages

    ProgramKeyBytes Bytes() const;
};

// The uniform values a program was last given: each program keeps its own, so a value is sent
// only when it differs from what that program holds.
struct ProgramUniforms {
    bool known = false;
    std::int32_t targetWidth = 0, targetHeight = 0;
    std::uint32_t textureFactor = 0, depthBias = 0;
    std::int32_t alphaRef = 0;
    std::uint8_t matricesKnown = 0;  // bit per stage
    std::array<Matrix, kStageCount> textureMatrix{};
};

struct Program {
    GLuint name = 0;
    GLint targetSize = -1, textureFactor = -1, alphaRef = -1, depthBias = -1;
    std::array<GLint, kStageCount> textureMatrix{};
    ProgramUniforms sent;
};

struct ProgramKeyHash {
    std::size_t operator()(const ProgramKeyBytes& bytes) const;
};

struct ProgramCache {
    std::unordered_map<ProgramKeyBytes, Program, ProgramKeyHash> programs;
    std::uint64_t builds = 0;  // programs compiled so far (tests read it)
};

// The program for a key, compiled on first use; null when compiling fails (logged once).
// Compiling leaves the new program in use.
Program* GetProgram(ProgramCache& cache, const ProgramKey& key);
void ReleasePrograms(ProgramCache& cache);

// True when the stage reads its texture: a texture is bound and an operation that runs uses it.
bool StageSamples(const StageKey& stage);

// The generated sources (exposed for tests and for the log on a compile failure).
std::string VertexShaderSource(const ProgramKey& key);
std::string FragmentShaderSource(const ProgramKey& key);

}  // namespace platform::gpu::gl
