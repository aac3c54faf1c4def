// The rectangle converter between two formats made from arbitrary channel masks, with every
// switch taken from the input: it must never shift out of range or read outside the pictures.
// Bytes after the converter's share drive the clipped copy and the stretch between base
// images of the same formats, at coordinates that may lie anywhere (inputs that end early
// leave both out).
#include "pixels/image_convert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint32_t Next32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Next8();
        return v;
    }
    std::uint8_t Next8() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

ColorFormat ReadFormat(Reader& in) {
    static const int kDepths[4] = {8, 16, 24, 32};
    ColorFormat f{};
    const int depth = kDepths[in.Next8() & 3];
    const std::uint32_t all = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
    const std::uint32_t r = in.Next32() & all, g = in.Next32() & all, b = in.Next32() & all,
                        a = in.Next32() & all;
    MakeMaskColorFormat(&f, depth, r, g, b, a);
    for (auto& e : f.palette) e = PaletteEntry{in.Next8(), in.Next8(), in.Next8(), in.Next8()};
    return f;
}

// A base image of the format filled from the given bytes.
GraphImage MakeImage(const ColorFormat& format, int w, int h,
                     const std::vector<std::uint8_t>& bytes) {
    GraphImage image{};
    if (CreateGraphImage(w, h, &format, &image) != 0) return image;
    const std::size_t size = static_cast<std::size_t>(image.pitch) * h;
    std::memset(image.pixels, 0, size);
    std::memcpy(image.pixels, bytes.data(), size < bytes.size() ? size : bytes.size());
    return image;
}

// A coordinate near the images, or any int at all.
int NextCoordinate(Reader& in, bool anyInt) {
    if (anyInt) return static_cast<int>(in.Next32());
    return static_cast<int>(in.Next8() % 14) - 2;
}

void CopyAndStretch(Reader& in, const ColorFormat& src, const ColorFormat& dst, int w, int h,
                    const std::vector<std::uint8_t>& s, const std::vector<std::uint8_t>& d) {
    const std::uint8_t what = in.Next8();
    if ((what & 3) == 0) return;
    GraphImage source = MakeImage(src, w, h, s);
    GraphImage destination = MakeImage(dst, 1 + in.Next8() % 9, 1 + in.Next8() % 5, d);
    if (source.pixels && destination.pixels) {
        if (what & 1) {
            const bool anyInt = (what & 4) != 0;
            int c[6];
            for (int& v : c) v = NextCoordinate(in, anyInt);
            CopyGraphImageRect(c[0], c[1], c[2], c[3], c[4], c[5], &source, &destination);
        }
        if (what & 2) {
            int c[8];
            for (int& v : c) v = NextCoordinate(in, false);
            StretchGraphImageRect(c[0], c[1], c[2], c[3], &source, c[4], c[5], c[6], c[7],
                                  &destination, (what >> 3) & 1);
        }
    }
    FreeGraphImage(&source);
    FreeGraphImage(&destination);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const ColorFormat src = ReadFormat(in);
    const ColorFormat dst = ReadFormat(in);
    const ColorFormat alpha = ReadFormat(in);
    const int w = 1 + in.Next8() % 9, h = 1 + in.Next8() % 5;
    const std::uint8_t switches = in.Next8();
    const std::uint32_t key = in.Next32();
    const int dither = in.Next8() % 3;
    std::vector<std::uint8_t> s(static_cast<std::size_t>(w) * h * 4), d(s.size()), a(s.size());
    for (auto& byte : s) byte = in.Next8();
    for (auto& byte : a) byte = in.Next8();
    const IntRect rect{0, 0, w, h};
    ConvertGraphImageRect(d.data(), w * dst.bytesPerPixel, &dst, s.data(), w * src.bytesPerPixel,
                          &src, (switches & 0x80) ? a.data() : nullptr, w * alpha.bytesPerPixel,
                          &alpha, 0, 0, &rect, switches & 1, (switches >> 1) & 1, key, dither,
                          (switches >> 2) & 1, (switches >> 3) & 1, (switches >> 4) & 1,
                          (switches >> 5) & 1);
    CopyAndStretch(in, src, dst, w, h, s, d);
    return 0;
}
