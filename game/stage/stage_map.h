// The stage map.
// FIXME: only the map size the camera reads exists; the map comes with its issue (until then
// both are 0).
#pragma once

extern int SizeX;  // columns in use, at most 120
extern int SizeY;  // rows in use
