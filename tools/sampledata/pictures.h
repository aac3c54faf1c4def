// The pictures of the set: the sheets the game loads with their exact grids, and the drawers
// that fill their frames.
#pragma once

#include <string>
#include <vector>

#include "tools/sampledata/canvas.h"

namespace sampledata {

// One picture file: its member path inside Resource (backslashes), its frame grid and size.
struct Sheet {
    std::string path;                        // "atom.dat", "Wall\\w01_1600_1200.dat"
    std::string name;                        // the drawer's name: "atom", "w01" ...
    int count, across, down, width, height;  // frames and frame size
    int Width() const { return across * width; }
    int Height() const { return down * height; }
};

// A frame's place on the canvas.
struct Frame {
    int index;
    float x, y, w, h;
    Point Centre() const { return {x + w / 2, y + h / 2}; }
};

enum class Output { kKeyed, kOnBlack, kGlow, kOpaque };

// Every picture of the set in a fixed order: the 123 loader rows, the glyph sheets, the stage
// creature sheets, stage backgrounds, blend images, wallpaper views and exports.
std::vector<Sheet> AllSheets();

// Draws the whole sheet; returns how its pixels are written out.
Output DrawSheet(const Sheet& sheet, Canvas& canvas);

// Drawers by topic, one frame each (the canvas is clipped to the frame).
Output DrawLabelFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);
Output DrawPanelFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);
Output DrawHeroineFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);
Output DrawCompanionFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);
Output DrawCreatureFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);
Output DrawSmallSpriteFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);
Output DrawTileFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);
Output DrawEffectFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);
Output DrawSceneryFrame(const Sheet& sheet, Canvas& canvas, const Frame& frame);

// Wallpaper n (0 to 9) drawn into the frame, at any size (the gallery's thumbnails use it).
void DrawWallpaper(Canvas& canvas, const Frame& f, int n);

// True when `name` is one of the topic's sheets.
bool IsLabelSheet(const std::string& name);
bool IsPanelSheet(const std::string& name);
bool IsSmallSpriteSheet(const std::string& name);

}  // namespace sampledata
