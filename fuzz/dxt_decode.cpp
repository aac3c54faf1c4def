// DXT block decompression over arbitrary block bytes: first byte the kind (1 to 5), then width
// and height (1 to 64 each); the rest are the blocks, padded with zeros to the size the image
// needs, as the DDS loader guarantees.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixels/graph_image.h"
#include "system/alloc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int kind = 1 + data[0] % 5;
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    const std::size_t blocks = static_cast<std::size_t>((width + 3) / 4) * ((height + 3) / 4);
    const std::size_t bytes = blocks * (kind == 1 ? 8 : 16);
    GraphImage image{};
    MakeArgb8ColorFormat(&image.format);
    image.format.compressedKind = static_cast<std::uint32_t>(kind);
    image.width = width;
    image.height = height;
    image.pixels = AllocTrackedZero(bytes, "", 0);
    std::memcpy(image.pixels, data + 3, size - 3 < bytes ? size - 3 : bytes);
    int r, g, b, a;
    GetGraphImagePixelRgba(&image, width - 1, height - 1, &r, &g, &b, &a);
    FreeGraphImage(&image);
    return 0;
}
