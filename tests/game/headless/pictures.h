// Pictures the headless tests save and compare between the drawing paths: a PNG read back as
// RGBA, and how far two pictures part.
#pragma once

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace gamerun {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

inline Picture ReadPng(const std::filesystem::path& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        picture.rgba.clear();
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

// The tolerance between the paths: filtering, rounding of blends and the edges of stretched and
// turned images may part by a few levels on many pixels and by a pixel's place along edges: at
// most 3 % of the pixels may differ by more than 48 levels in a colour channel, and the mean
// difference stays below 3 levels. A missing layer, a misplaced sprite or a wrong colour fails
// both.
struct Difference {
    double farPixels = 1.0;  // share of pixels with a channel more than 48 levels apart
    double mean = 255.0;     // mean absolute channel difference
};

inline Difference Compare(const Picture& a, const Picture& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return d;
    long long far = 0;
    double sum = 0;
    const std::size_t pixels = a.rgba.size() / 4;
    for (std::size_t p = 0; p < pixels; ++p) {
        int largest = 0;
        for (int c = 0; c < 3; ++c) {
            const int diff = std::abs(a.rgba[p * 4 + c] - b.rgba[p * 4 + c]);
            sum += diff;
            if (diff > largest) largest = diff;
        }
        if (largest > 48) ++far;
    }
    d.farPixels = static_cast<double>(far) / static_cast<double>(pixels);
    d.mean = sum / static_cast<double>(pixels * 3);
    return d;
}

}  // namespace gamerun
