// The integer rectangle clip.
#include "pixels/clip_rect.h"

namespace {

int Clamp(int value, int low, int high) {
    if (value > high) return high;
    if (value < low) return low;
    return value;
}

}  // namespace

// Example: rect {10, 5, 4, 20} clipped to {0, 0, 8, 8}: right becomes 10, then bottom 8, top 5,
// right 8 and left 8, giving {8, 5, 8, 8}, which is empty but not inverted.
int ClipRect(IntRect* rect, const IntRect* clip) {
    if (rect->right < rect->left) rect->right = rect->left;
    if (rect->bottom < rect->top) rect->bottom = rect->top;
    rect->bottom = Clamp(rect->bottom, clip->top, clip->bottom);
    rect->top = Clamp(rect->top, clip->top, clip->bottom);
    rect->right = Clamp(rect->right, clip->left, clip->right);
    rect->left = Clamp(rect->left, clip->left, clip->right);
    return 0;
}
