// Graphics handles' textures around the device's life.
// FIXME: graphics handles made from images (their texture tiles, deletion and restore) come
// with the graphics handles issue; until then no handle holds a texture, so there is nothing
// to release, re-create or re-transfer.
#include "graphics/graph_textures.h"

int ReleaseAllGraphs() {
    return 0;
}

int ReleaseAllDeviceTextures() {
    return 0;
}

int RecreateAllDeviceTextures() {
    return 0;
}

int RestoreAllGraphs() {
    return 0;
}
