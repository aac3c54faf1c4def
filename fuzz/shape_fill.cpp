// Boxes, lines, line lists and circles with arbitrary coordinates, radii, modes and draw areas:
// nothing outside the draw area inside the destination may change. The midpoint walk takes a
// step per pixel until it leaves the area's reach from the centre, so a radius above 2^16 is
// kept only near the image or where the bounding square misses it: a circle centred 2^31 away
// that still crosses the image would take seconds per input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shape_guard.h"
#include "softrender/mem_img_shapes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzshape::Reader in{data, size};
    fuzzshape::Target target(in);
    MemImgLineRecord records[4];
    while (in.size > 0) {
        const std::uint32_t colour = in.Next32();
        switch (in.Next8() % 4) {
            case 0: {
                const IntRect r{in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
                PaintMemImgBox(&target.view, in.Next8() & 1 ? &r : nullptr, colour);
                break;
            }
            case 1:
                PaintMemImgLine(&target.view, in.Coordinate(), in.Coordinate(), in.Coordinate(),
                                in.Coordinate(), colour);
                break;
            case 2: {
                const int count = in.Next8() % 5;
                for (int i = 0; i < count; ++i) {
                    records[i] = {in.Coordinate(), in.Coordinate(), in.Coordinate(),
                                  in.Coordinate(), in.Next32(),     0};
                }
                PaintMemImgLines(&target.view, count ? records : nullptr, count);
                break;
            }
            default: {
                const int cx = in.Coordinate(), cy = in.Coordinate();
                int radius = static_cast<int>(in.Next32());
                const long long far =
                    std::llabs(cx) > std::llabs(cy) ? std::llabs(cx) : std::llabs(cy);
                if (radius > (1 << 16) && far > 4096 && radius > far - 64) radius &= 0xFFFF;
                PaintMemImgCircle(&target.view, cx, cy, radius, colour, in.Next8() % 3);
                break;
            }
        }
    }
    target.Check();
    return 0;
}
