// The library's programmable shaders: the decision whether they are used, and their device
// objects.
#pragma once

#include <cstddef>

constexpr std::size_t kShaderPackVertexEntries = 16384 * 6;
constexpr std::size_t kShaderPackPixelEntries = 4608 * 6;
// 54 model layouts (family x 3 + layout) x 9 + extras, then one more.
constexpr int kModelDeclarationCount = 55;

// 1 when the pack is loaded (or already was), 0 when it cannot be unpacked, opened or walked.
int LoadShaderPack();
// Decides the shaders-on flag at device start; 0.
int DetectShaderSupport();
int IsShaderPackInUse();
// The code of a table entry (vertex 1 or pixel 0); null for an empty entry or no pack.
const void* QueryShaderCode(int vertex, int index);
int CreateModelVertexDeclarations();
int ReleaseVertexDeclarations();
int ReleaseShaders();
// Closes the shader archive and frees its two buffers.
int CloseShaderPack();
// Unpacks `blob` instead of the embedded pack from now on (null: the embedded one again); the
// loaded pack is dropped. For the tests and the fuzz target.
void UseShaderPackBlob(const void* blob, std::size_t size);
