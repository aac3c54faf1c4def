// The integer rectangle of the drawing code and its in-place clip.
#pragma once

// Right and bottom are exclusive.
struct IntRect {
    int left;
    int top;
    int right;
    int bottom;
};

// Clips `rect` to `clip` in place: an inverted rectangle first becomes empty at its first
// corner, then each edge is clamped into the clip rectangle, so the result is never inverted.
int ClipRect(IntRect* rect, const IntRect* clip);
