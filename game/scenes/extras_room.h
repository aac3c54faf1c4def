// Extras room: the state other Parts reach.
#pragma once

// The wallpaper picture shown full screen; the asset loader releases it.
extern int WallpaperViewGraph;
