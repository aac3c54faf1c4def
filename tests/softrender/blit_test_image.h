// A software image owned by a test, with raw pixel access, for the blit tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "softrender/mem_img.h"

enum BlitSourceKind { kPalette, kDirect, kAlpha };

struct TestImage {
    TestImage(int w, int h, int kind, int palette, int alpha, std::uint32_t transparent,
              int work = 1) {
        CreateMemImg(&view, w, h, -1, transparent, kind, palette, alpha, work, nullptr);
        // A new pixel buffer is not cleared; one known byte in the rows and their padding lets
        // two images' All() be compared whatever the allocator left there.
        if (view.pixels) std::memset(view.pixels, kFreshByte, BufferBytes());
    }
    ~TestImage() { ReleaseMemImg(&view); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    int Bytes() const { return MemImgBytesPerPixel(&view); }
    std::uint8_t* At(int x, int y) const {
        return view.pixels + y * view.base->pitch + x * Bytes();
    }
    void Set(int x, int y, std::uint32_t v) const { std::memcpy(At(x, y), &v, Bytes()); }
    std::uint32_t Get(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, At(x, y), Bytes());
        return v;
    }
    void SetPalette(int i, std::uint32_t v) const {
        const int entry = view.base->kind == kMemImgXrgb ? 4 : 2;
        std::memcpy(view.base->palette + i * entry, &v, entry);
    }
    // Every byte of the rows, the padding at their ends included.
    std::vector<std::uint8_t> All() const { return {view.pixels, view.pixels + BufferBytes()}; }
    std::size_t BufferBytes() const { return std::size_t(view.base->pitch) * view.height; }
    static constexpr std::uint8_t kFreshByte = 0xBE;
    MEMIMG view{};
};
