// The software render state block.
#include "softrender/render_state.h"

#include <algorithm>

SoftRenderState g_softRender;

void SetSoftDrawArea(int left, int top, int right, int bottom) {
    // Each axis is ordered on its own, so (10, 5, 2, 8) becomes left 2, top 5, right 10, bottom 8.
    g_softRender.drawArea = {std::min(left, right), std::min(top, bottom), std::max(left, right),
                             std::max(top, bottom)};
}

void SetSoftBlendMode(int mode, int param) {
    g_softRender.blendMode = mode;
    // The parameter is clamped, so 300 becomes 255 and -4 becomes 0, while the mode is stored as
    // given.
    g_softRender.blendParam = std::clamp(param, 0, 255);
}

void SetSoftBrightColor(int red, int green, int blue) {
    g_softRender.brightRed = static_cast<std::uint8_t>(std::clamp(red, 0, 255));
    g_softRender.brightGreen = static_cast<std::uint8_t>(std::clamp(green, 0, 255));
    g_softRender.brightBlue = static_cast<std::uint8_t>(std::clamp(blue, 0, 255));
}

void SetSoftScreenColorDepth(int depth) {
    g_softRender.screenColorDepth = depth;
}

void SetSoftMmx(int mmx) {
    // Normalised to 0 or 1, so readers can compare against 1.
    g_softRender.mmx = mmx ? 1 : 0;
}
