// The picture the title and the menu scenes share: background, opening flash, sparkles, logo,
// ribbons, menu items, band, stage pick, heading, footer and the closing animations.
#pragma once

// Draws from SceneId, SceneFrame, the title's menu state and the save blocks; changes no state.
void DrawMenuBackground();
