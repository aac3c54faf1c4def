// What the shape-fill fuzz targets share: an input reader, a destination view inside a larger
// frame filled with a pattern, render settings from the input, and the check that nothing
// outside the draw area inside the view changed (the target aborts when it did).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "softrender/blend_tables.h"
#include "softrender/mem_img.h"
#include "softrender/render_state.h"

namespace fuzzshape {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Next8() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint32_t Next32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Next8();
        return v;
    }
    // A coordinate: mostly small, sometimes anything.
    std::int32_t Coordinate() {
        const std::uint8_t pick = Next8();
        if (pick < 192) return static_cast<std::int8_t>(Next8()) / 2;
        return static_cast<std::int32_t>(Next32());
    }
};

inline void Start();
inline void ReadSettings(Reader& in);

// The destination: a view of w x h at (3, 3) of a frame three pixels larger on every side;
// kind, size and the render settings come from the input.
struct Target {
    explicit Target(Reader& in) {
        Start();
        kind = in.Next8() & 1;
        const int w = 1 + in.Next8() % 40, h = 1 + in.Next8() % 40;
        CreateMemImg(&frame, w + 6, h + 6, -1, 0, kind, 0, 0, 0, nullptr);
        MakeSubMemImg(&view, &frame, 3, 3, w, h);
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.base->pitch; ++x) {
                frame.pixels[y * frame.base->pitch + x] = std::uint8_t(x * 7 + y * 13);
            }
        }
        before.assign(frame.pixels, frame.pixels + std::size_t(frame.base->pitch) * frame.height);
        ReadSettings(in);
    }
    ~Target() {
        ReleaseMemImg(&view);
        ReleaseMemImg(&frame);
    }
    // Aborts when a byte outside the draw area inside the view changed.
    void Check() const {
        const IntRect a = g_softRender.drawArea;
        const int n = MemImgBytesPerPixel(&frame);
        const int pitch = frame.base->pitch;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < pitch; ++x) {
                const int px = x / n - 3, py = y - 3;
                const bool open = x < frame.width * n && px >= 0 && py >= 0 && px < view.width &&
                                  py < view.height && px >= a.left && px < a.right && py >= a.top &&
                                  py < a.bottom;
                if (!open && frame.pixels[y * pitch + x] != before[y * pitch + x]) std::abort();
            }
        }
    }
    int kind = 0;
    MEMIMG frame{};
    MEMIMG view{};
    std::vector<std::uint8_t> before;
};

// Mode, parameter, bright colour and draw area from the input.
inline void ReadSettings(Reader& in) {
    static const int kModes[] = {0, 1, 2, 3, 4, 10, 11, 5, 12, -1};
    SetSoftBlendMode(kModes[in.Next8() % 10], in.Next8());
    SetSoftBrightColor(in.Next8(), in.Next8(), in.Next8());
    g_softRender.drawArea = {in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
}

inline void Start() {
    static const bool built = [] {
        BuildBlendTables();
        BuildBlendGraphRamp(128, 255);
        return true;
    }();
    (void)built;
}

}  // namespace fuzzshape
