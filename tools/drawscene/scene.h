// The drawing scene: every public drawing call in a cell of its own in a 640 x 480 frame, as
// one table, with the frame read back from the draw target. The tests draw it on both paths
// and compare the cells; tools/drawscene draws it on either path and saves it as a picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace drawscene {

constexpr int kWidth = 640, kHeight = 480;

// A 32-bit image whose pixel (x, y) is 0xFFRRGGBB of a fixed pattern with no black pixel.
std::uint32_t PatternPixel(int x, int y);
// A graphics handle of that pattern; -1 when it cannot be made.
int MakePatternGraph(int w, int h);

// What the draw target holds, 0x00RRGGBB (32-bit screens) or RGB565 values.
struct Frame {
    std::vector<std::uint32_t> px;
    int bits = 32;
    std::uint32_t At(int x, int y) const { return px[std::size_t(y) * kWidth + x]; }
    bool operator==(const Frame&) const = default;
};

// The whole draw target (all black when it cannot be read).
Frame Snapshot();
// 0x00RRGGBB of a frame (16-bit values widened to 8 bits a channel).
Frame Widened(const Frame& f);
// A frame of 0x00RRGGBB values as a PNG file; 0 or -1.
int SavePng(const Frame& f, const std::string& path);

// How closely the two paths must agree in a cell.
enum class Agree {
    Shape,       // boxes, outlines, circles: exact
    Exact,       // mode 0 under white, point sampling, whole positions and enlargements
    Blend,       // blending or bright colours: within 2 per 8-bit channel (1 per RGB565 field)
    AlphaImage,  // alpha images: on 16-bit screens within their 4-bit textures' bound
    Border,      // turned, stretched, quads, gauges: differences on the shape's border, < 5 %
    DeviceOnly,  // the software path draws nothing (vertex lists without an image)
};

struct SceneImages {
    int plain, keyed, alpha, ramp, big, odd, gauge;
    int canvas;  // a handle that is drawn to, then drawn
};

struct SceneCell {
    const char* name;
    Agree agree;
    std::function<void(int x, int y, const SceneImages& g)> draw;
};

constexpr int kCellW = 64, kCellH = 48;

// The cells in drawing order; cell i lies at column i % 10, row i / 10.
std::vector<SceneCell> SceneCells();
// The images the cells draw (made on the path the library runs on).
SceneImages MakeSceneImages();
// A grey frame with every cell drawn in its own draw region, read back.
Frame DrawSceneFrame(const std::vector<SceneCell>& cells);

}  // namespace drawscene
