// Saving a rectangle of the draw target to a BMP, JPEG or PNG file on either drawing path.
#include <cstddef>

#include "graphics/device/present_internal.h"
#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/images/image_save.h"
#include "graphics/screen.h"
#include "system/log.h"

namespace {

// Type 0 writes a BMP, type 1 a JPEG at `quality`, and any other type a PNG at `level`.
// SaveDrawTargetRect refuses types outside 0 to 2, so the default here only ever sees 2.
int SaveImage(GraphImage* image, const char* fileName, int type, int quality, int level) {
    switch (type) {
        case 0:
            return SaveGraphImageBmp(fileName, image);
        case 1:
            return SaveJpegFile(fileName, image, quality);
        default:
            return SavePngFile(fileName, image, level);
    }
}

// Reads the target back into a system-memory surface and saves the rectangle from it.
int SaveFromDevice(GraphImage* image, int x1, int y1, const char* fileName, int type, int quality,
                   int level) {
    gpu::Device* device = GraphicsDevice();
    if (!device) return -1;
    // Queued batch vertices are drawn and the scene is ended before the read-back, so the copy
    // holds everything drawn so far.
    FlushVertexBatch();
    EndSceneIfOpen();
    DeviceTarget target;
    if (CurrentDeviceTarget(&target) != 0) return -1;
    // The target's device format has to map to a known colour format, or -1 comes back before any
    // surface is made.
    const ColorFormat* format = GetD3DFormatColorFormat(std::uint32_t(target.format));
    if (!format) return -1;
    image->format = *format;
    gpu::SurfaceId copy = gpu::SurfaceId::None;
    // The copy covers the whole target in the same format and lives in system memory. If it can't
    // be made, the result of WriteLog is returned.
    if (!gpu::Succeeded(device->CreateOffscreenPlainSurface(
            std::uint32_t(target.width), std::uint32_t(target.height), target.format,
            gpu::Pool::SystemMem, copy)))
        return WriteLog("Paint 用システムメモリサーフェスの作成に失敗しました\n");
    gpu::LockedRect locked;
    if (!gpu::Succeeded(device->GetRenderTargetData(target.surface, copy)) ||
        !gpu::Succeeded(device->LockRect(copy, locked, nullptr, gpu::kLockReadOnly))) {
        // A failed copy or lock still releases the surface.
        device->Release(copy);
        return -1;
    }
    image->pitch = locked.pitch;
    // The pixel pointer starts at (x1, y1) while the pitch stays the full row's. For example, x1
    // 10, y1 5, pitch 2560 and 4 bytes per pixel give an offset of 5 * 2560 + 10 * 4 = 12840.
    image->pixels = static_cast<std::uint8_t*>(locked.bits) + std::ptrdiff_t(y1) * locked.pitch +
                    std::ptrdiff_t(x1) * format->bytesPerPixel;
    const int result = SaveImage(image, fileName, type, quality, level);
    // The copy is unlocked only after saving, because `image->pixels` points into the locked
    // memory.
    device->UnlockRect(copy);
    device->Release(copy);
    return result;
}

}  // namespace

int SaveDrawTargetRect(int x1, int y1, int x2, int y2, const char* fileName, int type, int quality,
                       int, int level) {
    // This check keeps every row and column that is read inside the target.
    if (!IsTargetRectangle(x1, y1, x2, y2)) return -1;
    // An unknown type is refused before anything is read back.
    if (type < 0 || type > 2 || !fileName) return -1;
    GraphImage image{};
    image.width = x2 - x1;
    image.height = y2 - y1;
    image.mipmapCount = 0;
    // The device path reads back through a copy. The software path below points straight into the
    // target's own pixels.
    if (g_screen.direct3DOn) return SaveFromDevice(&image, x1, y1, fileName, type, quality, level);
    const MEMIMG* source = CurrentSoftTarget();
    if (!source) return -1;
    image.format = *source->base->colorFormat;
    image.pitch = source->base->pitch;
    image.pixels = source->pixels + std::ptrdiff_t(y1) * source->base->pitch +
                   std::ptrdiff_t(x1) * source->base->colorFormat->bytesPerPixel;
    return SaveImage(&image, fileName, type, quality, level);
}

int SaveDrawTargetPng(int x1, int y1, int x2, int y2, const char* fileName, int option) {
    // This is always PNG; the 80 is a quality that the PNG branch does not read.
    return SaveDrawTargetRect(x1, y1, x2, y2, fileName, 2, 80, option, -1);
}
