// The whole image loader chain over arbitrary bytes: whichever decoder takes the data, the
// result must be a consistent image (every pixel row inside its memory), and a refusal must
// leave the image zeroed with nothing allocated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "pixels/graph_image.h"
#include "system/alloc.h"
#include "system/files/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Smaller caps keep each run quick; the checks are the same.
    g_imageLoaderLimits.maxSide = 2048;
    g_imageLoaderLimits.maxPixelBytes = 8 << 20;
    const StreamHandle stream = OpenMemoryStream(data, static_cast<std::uint32_t>(size));
    GraphImage image{};
    const int result = ReadGraphImageStream(QueryMemoryStreamOps(), stream, &image);
    CloseMemoryStream(stream);
    if (result != 0) {
        const GraphImage zero{};
        if (std::memcmp(&image, &zero, sizeof zero) != 0) __builtin_trap();
    } else {
        if (image.width < 1 || image.height < 1 || image.pixels == nullptr) __builtin_trap();
        if (ConvertGraphImageStandard(&image) != 0) __builtin_trap();
        // Touch the first and last byte of every row.
        unsigned sum = 0;
        const auto* pixels = static_cast<const std::uint8_t*>(image.pixels);
        const int rowBytes = image.width * image.format.bytesPerPixel;
        for (int y = 0; y < image.height; ++y) {
            sum += pixels[static_cast<std::size_t>(y) * image.pitch];
            sum += pixels[static_cast<std::size_t>(y) * image.pitch + rowBytes - 1];
        }
        int r, g, b, a;
        GetGraphImagePixelRgba(&image, image.width - 1, image.height - 1, &r, &g, &b, &a);
        if (sum == 0xFFFFFFFF) __builtin_trap();  // keeps the reads
    }
    FreeGraphImage(&image);
    if (QueryAllocTotals().blocks != 0) __builtin_trap();  // nothing kept after a load
    return 0;
}
