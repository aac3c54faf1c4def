// The vertex batch, its flush, the public matrix setters and the indexed grid.
#include "graphics/device/vertex_batch.h"

#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/draw/draw_settings_state.h"
#include "system/window.h"

VertexBatch g_vertexBatch;
gpu::ColorVertex g_batchColorVertices[3225];
gpu::TexVertex g_batchTexVertices[2340];
gpu::BlendVertex g_batchBlendVertices[1638];

namespace {

constexpr int kGridIndexLimit = 1000;
// A strip list holds at most this many indices. A later row pair needs a joining index, 2 ×
// columns indices and a trailing duplicate, so 499 columns need 2 × 499 + 2 = 1000 indices and
// fill one list exactly.
constexpr int kGridColumnLimit = 499;

// Every matrix change makes the combined matrices stale.
void StoreMatrix(Matrix4& place, const Matrix4* m) {
    // The flush comes first so that vertices already queued are drawn under the old matrix; after
    // that the combined matrices are marked stale and rebuilt.
    FlushVertexBatch();
    place = *m;
    g_drawSettings.combinedValid = 0;
    UpdateCombinedMatrices();
}

}  // namespace

void SetFvfIfChanged(gpu::Device& device, std::uint32_t fvf) {
    // Every FVF change goes through here so that g_stateCache.fvf keeps matching the device; an
    // equal value sends nothing.
    if (g_stateCache.fvf == fvf) return;
    device.SetFVF(fvf);
    g_stateCache.fvf = fvf;
}

// Converts a vertex count to a primitive count by type code. For example, 7 vertices give 7 for
// type 1, 3 for type 2, 6 for type 3, 2 for type 4 (the extra vertex is ignored) and 5 for types 5
// and 6; an unknown code gives 0.
std::uint32_t PrimitiveCountOf(int type, int n) {
    switch (type) {
        case 1:
            return std::uint32_t(n);
        case 2:
            return std::uint32_t(n / 2);
        case 3:
            return std::uint32_t(n - 1);
        case 4:
            return std::uint32_t(n / 3);
        case 5:
        case 6:
            return std::uint32_t(n - 2);
        default:
            return 0;
    }
}

gpu::Matrix ToDeviceMatrix(const Matrix4& m) {
    gpu::Matrix out;
    // Copies the elements one for one, so Matrix4 and gpu::Matrix must keep their elements in the
    // same order.
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

std::uint8_t* BatchBuffer(int vertexType) {
    // Type 0 uses the colour buffer and type 2 the blend buffer; any other type, type 1 included,
    // uses the textured buffer.
    switch (vertexType) {
        case 0:
            return reinterpret_cast<std::uint8_t*>(g_batchColorVertices);
        case 2:
            return reinterpret_cast<std::uint8_t*>(g_batchBlendVertices);
        default:
            return reinterpret_cast<std::uint8_t*>(g_batchTexVertices);
    }
}

void PrefillVertexBatch(int vertexType) {
    // Resets every slot of all three buffers, whatever the type, and then starts an empty batch of
    // the given type.
    for (gpu::ColorVertex& v : g_batchColorVertices) v = gpu::ColorVertex{0, 0, 0.0f, 1.0f, 0};
    for (gpu::TexVertex& v : g_batchTexVertices) v = gpu::TexVertex{0, 0, 0.0f, 1.0f, 0, 0, 0};
    for (gpu::BlendVertex& v : g_batchBlendVertices)
        v = gpu::BlendVertex{0, 0, 0.0f, 1.0f, 0, 0xFFFFFFFF, 0, 0, 0, 0};
    g_vertexBatch.vertexType = vertexType;
    EmptyVertexBatch();
}

void EmptyVertexBatch() {
    g_vertexBatch.count = 0;
    // Drops the queued vertices without drawing them and rewinds the write point to the start of
    // the current type's buffer.
    g_vertexBatch.write = BatchBuffer(g_vertexBatch.vertexType);
}

void ChangeBatchVertexType(int vertexType) {
    // The flush comes first because the queued vertices were written into the old type's buffer
    // with that type's stride.
    FlushVertexBatch();
    g_vertexBatch.vertexType = vertexType;
    g_vertexBatch.write = BatchBuffer(vertexType);
}

void* AppendBatchVertices(int primitiveType, int n, bool exceedOnly) {
    VertexBatch& b = g_vertexBatch;
    const int capacity = kBatchCapacity[b.vertexType];
    // With exceedOnly the batch may fill to exactly its capacity; without it, reaching capacity
    // flushes first. Example: with capacity 100, count 97 and n 3, exceedOnly appends up to 100,
    // while the other mode flushes and starts again from 0.
    const bool full = exceedOnly ? b.count + n > capacity : b.count + n >= capacity;
    // A change of primitive type also flushes, because one draw covers one type; an empty batch is
    // never flushed here.
    if (b.count > 0 && (b.primitiveType != primitiveType || full)) FlushVertexBatch();
    if (!b.write) b.write = BatchBuffer(b.vertexType);
    b.primitiveType = primitiveType;
    // The caller writes its n vertices at the returned address, and the count already includes
    // them.
    void* at = b.write;
    b.write += std::size_t(n) * kBatchStride[b.vertexType];
    b.count += n;
    return at;
}

int FlushVertexBatch() {
    gpu::Device* device = GraphicsDevice();
    // Without a device the call returns -1 and keeps the queued vertices, because the emptying
    // step below is never reached.
    if (!device) return -1;
    VertexBatch& b = g_vertexBatch;
    // When a quit is pending, or drawNothing is set, the vertices are dropped without being drawn,
    // but the batch is still emptied.
    if (b.count > 0 && !IsQuitPending()) {
        if (!g_stateCache.inScene) BeginSceneIfNeeded();
        if (!g_stateCache.drawNothing) {
            SetFvfIfChanged(*device, kBatchFvf[b.vertexType]);
            device->DrawPrimitiveUP(gpu::PrimitiveType(b.primitiveType),
                                    PrimitiveCountOf(b.primitiveType, b.count),
                                    BatchBuffer(b.vertexType), kBatchStride[b.vertexType]);
        }
    }
    EmptyVertexBatch();
    return 0;
}

void SetVertexFormatIfChanged(std::uint32_t fvf) {
    if (gpu::Device* device = GraphicsDevice()) SetFvfIfChanged(*device, fvf);
}

void SendDeviceProjection() {
    if (!GraphicsDevice()) return;
    const DrawSettings& s = g_drawSettings;
    Matrix4 product;
    // The device projection is the projection matrix, then the screen matrix, then
    // regionViewportInverse, multiplied in MatrixMultiply's argument order; a change to the
    // projection or the screen matrix resends the product.
    MatrixMultiply(&product, &s.projection, &s.screen);
    MatrixMultiply(&product, &product, &s.regionViewportInverse);
    SetProjectionTransformD3D(ToDeviceMatrix(product));
}

int SetWorldMatrix(const Matrix4* m) {
    StoreMatrix(g_drawSettings.world, m);
    if (gpu::Device* device = GraphicsDevice())
        device->SetTransform(gpu::TransformType::World, ToDeviceMatrix(*m));
    return 0;
}

int SetViewMatrix(const Matrix4* m) {
    StoreMatrix(g_drawSettings.view, m);
    if (GraphicsDevice()) SetViewTransformD3D(ToDeviceMatrix(*m));
    return 0;
}

int SetProjectionMatrix(const Matrix4* m) {
    StoreMatrix(g_drawSettings.projection, m);
    SendDeviceProjection();
    return 0;
}

int SetScreenMatrix(const Matrix4* m) {
    StoreMatrix(g_drawSettings.screen, m);
    SendDeviceProjection();
    return 0;
}

int DrawGridStrip(int columns, int rows, const gpu::TexVertex* vertices) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    // With no device the call returns 0 and draws nothing, but fewer than two columns or rows
    // return -1.
    if (columns < 2 || rows < 2) return -1;
    // One row pair must fit one list, and every vertex must have a 16-bit index.
    if (columns > kGridColumnLimit || long(columns) * long(rows) > 65536) return -1;
    // The flush comes first so that earlier queued vertices are drawn before the grid.
    FlushVertexBatch();
    std::uint16_t indices[kGridIndexLimit];
    int count = 0;
    const auto draw = [&] {
        SetFvfIfChanged(*device, gpu::kFvfTexVertex);
        // Each list draws count − 2 triangles, indexing into the whole grid's vertices from index
        // 0.
        device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 0,
                                       std::uint32_t(columns * rows), std::uint32_t(count - 2),
                                       indices, gpu::Format::Index16, vertices,
                                       sizeof(gpu::TexVertex));
        count = 0;
    };
    // Example with 3 columns and 3 rows: the first row pair gives 3,0,4,1,5,2 and then a duplicate
    // 2; the second gives the joining 6 and then 6,3,7,4,8,5. That makes 14 indices and 12
    // triangles, and the four triangles at the join are degenerate, so nothing is drawn between
    // the two strips.
    for (int r = 0; r + 1 < rows; ++r) {
        // When the next row pair might not fit, the current list is drawn, and the new list starts
        // without a joining index.
        if (count + 2 * columns + 2 > kGridIndexLimit) draw();
        const bool firstInList = count == 0;
        const std::uint16_t first = std::uint16_t((r + 1) * columns);
        if (!firstInList) indices[count++] = first;
        for (int c = 0; c < columns; ++c) {
            indices[count++] = std::uint16_t((r + 1) * columns + c);
            indices[count++] = std::uint16_t(r * columns + c);
        }
        if (r + 2 < rows) indices[count] = indices[count - 1], ++count;
    }
    if (count > 2) draw();
    return 0;
}
