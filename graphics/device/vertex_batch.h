// The vertex batch of the Direct3D path: pre-transformed vertices collected in one of three
// static buffers (by vertex type) and drawn with one DrawPrimitiveUP when something forces it.
#pragma once

#include <cstdint>

#include "graphics/matrix.h"
#include "platform/gpu/gpu.h"

namespace gpu = platform::gpu;

// Capacities in vertices, per vertex type (colour only, one texture, two textures).
constexpr int kBatchCapacity[3] = {3225, 2340, 1638};
constexpr std::uint32_t kBatchStride[3] = {20, 28, 40};
constexpr std::uint32_t kBatchFvf[3] = {gpu::kFvfColorVertex, gpu::kFvfTexVertex,
                                        gpu::kFvfBlendVertex};

struct VertexBatch {
    int count = 0;
    int vertexType = 1;
    int primitiveType = 4;  // triangle list
    std::uint8_t* write = nullptr;
};

extern VertexBatch g_vertexBatch;
extern gpu::ColorVertex g_batchColorVertices[3225];
extern gpu::TexVertex g_batchTexVertices[2340];
extern gpu::BlendVertex g_batchBlendVertices[1638];

// Start of the buffer of a vertex type.
std::uint8_t* BatchBuffer(int vertexType);
// Fills the constant fields of every slot (z 0, rhw 1, specular white) and empties the batch
// with the given vertex type.
void PrefillVertexBatch(int vertexType);
// Empties the batch (the buffers keep their contents).
void EmptyVertexBatch();
// Switches the vertex type: flushes and points the write position at the new type's buffer.
void ChangeBatchVertexType(int vertexType);

// Where the next n vertices of primitive type p go: flushes first when the batch holds another
// primitive type or count + n reaches the capacity (or, with `exceedOnly`, passes it). The
// caller writes the n vertices at the pointer.
void* AppendBatchVertices(int primitiveType, int n, bool exceedOnly = false);

// Sets the device's vertex format when it differs from the one remembered.
void SetFvfIfChanged(gpu::Device& device, std::uint32_t fvf);
// Primitives a list of n vertices of a Direct3D primitive type makes.
std::uint32_t PrimitiveCountOf(int primitiveType, int n);

// Draws and empties the batch; -1 without a device.
int FlushVertexBatch();
// Sets the device's vertex format when it differs from the remembered one (for draws that go
// past the batch).
void SetVertexFormatIfChanged(std::uint32_t fvf);

// Public matrix setters.
int SetWorldMatrix(const Matrix4* m);
int SetViewMatrix(const Matrix4* m);
int SetProjectionMatrix(const Matrix4* m);
int SetScreenMatrix(const Matrix4* m);
// Sends projection x screen matrix x inverse region viewport matrix as the device projection.
void SendDeviceProjection();

// A grid of columns x rows type-1 vertices drawn as indexed triangle strips; 0 without a
// device, -1 for fewer than 2 columns or rows, more than 499 columns or more vertices than
// 16-bit indices reach.
int DrawGridStrip(int columns, int rows, const gpu::TexVertex* vertices);

gpu::Matrix ToDeviceMatrix(const Matrix4& m);
