// The heroine and her companion as posable figures, drawn at any scale (the sprite sheets use
// scale 1 in 96-pixel frames; wallpapers and the cut-in draw them large). Figures face left.
#pragma once

#include "tools/sampledata/canvas.h"

namespace sampledata {

struct Pose {
    float lean = 0;         // body tilt, radians (positive leans forward, to the left)
    float bob = 0;          // vertical offset of the body, in figure units
    float armFront = 0.3f;  // arm angles from hanging down, radians (positive swings forward)
    float armBack = -0.2f;
    float legFront = 0.1f;  // leg angles, radians
    float legBack = -0.1f;
    float kneeBend = 0;    // extra bend of both lower legs
    float skirtFlare = 0;  // 0..1
    float hairFlow = 0;    // 0..1, hair lifted behind
    int eyes = 0;          // 0 open, 1 closed (happy), 2 hurt (x), 3 surprised
    bool wand = false;     // the purification wand held forward
    float spin = 0;        // rotation of the whole figure, radians
};

// `centre` is the middle of the figure's 96-unit box; `scale` pixels per unit.
void DrawHeroine(Canvas& canvas, Point centre, float scale, const Pose& pose);
void DrawCompanion(Canvas& canvas, Point centre, float scale, const Pose& pose, float glow);

}  // namespace sampledata
