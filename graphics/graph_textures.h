// Graphics handles' images held in device textures: deletion of every handle, and the release
// and re-creation of their textures around a device re-creation.
#pragma once

int ReleaseAllGraphs();
int ReleaseAllDeviceTextures();
int RecreateAllDeviceTextures();
// Transfers every handle's image into its textures again (the built-in restore callback).
int RestoreAllGraphs();
