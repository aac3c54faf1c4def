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
// alpha test's function and the specular add. One byte per field keeps the key hashable as a
// string.
struct StageKey {
    std::uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    std::uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    std::uint8_t texCoordSet = 0;  // coordinate set the stage samples with
    std::uint8_t transform = 0;    // texture transform: count 0-4, 0x80 projected
    std::uint8_t hasTexture = 0;   // a texture is bound on the stage
};

struct ProgramKey {
    std::array<StageKey, kStageCount> stages{};
    std::uint8_t stageCount = 0;  // stages before the first whose colour operation is DISABLE
    std::uint8_t flat = 0;        // first-vertex colours
    std::uint8_t alphaFunc = 0;   // 0 = no alpha test, else the compare function
    std::uint8_t specular = 0;    // add the specular colour after the stages

    std::string Bytes() const;
};

struct Program {
    GLuint name = 0;
    GLint targetSize = -1, textureFactor = -1, alphaRef = -1, depthBias = -1;
    std::array<GLint, kStageCount> textureMatrix{};
};

struct ProgramCache {
    std::unordered_map<std::string, Program> programs;
    std::uint64_t builds = 0;  // programs compiled so far (tests read it)
};

// The program for a key, compiled on first use; null when compiling fails (logged once).
const Program* GetProgram(ProgramCache& cache, const ProgramKey& key);
void ReleasePrograms(ProgramCache& cache);

// The generated sources (exposed for tests and for the log on a compile failure).
std::string VertexShaderSource(const ProgramKey& key);
std::string FragmentShaderSource(const ProgramKey& key);

}  // namespace platform::gpu::gl
