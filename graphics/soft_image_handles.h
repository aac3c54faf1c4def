// Soft-image handles (kind 14, 8192 slots): base images kept in memory under a library handle
// for the program's own pixel work.
#pragma once

#include <cstdint>

#include "pixels/graph_image.h"

constexpr int kSoftImageLimit = 8192;

// One handle's record: the check number first, as every handle record begins.
struct SoftImageEntry {
    std::uint32_t check;
    GraphImage image;
};

// A new handle with an empty image; a full table or no memory ends the program.
int AllocSoftImage();
// Frees the image and the slot; -1 for an invalid handle.
int ReleaseSoftImage(int handle);
int ReleaseAllSoftImages();
// Deletes every soft image (library shut-down and the game call it).
int ResetSoftImages();
// The image of a valid handle, or null.
GraphImage* LookupSoftImage(int handle);
// For tests: live soft images.
int CountSoftImages();

// A handle holding the decoded file; -1 (and no handle) when it cannot be read.
int CreateSoftImageFromFile(const char* fileName);
// SavePngFile on the handle's image; -1 for an invalid handle.
int SaveSoftImagePng(const char* fileName, int handle, int compressionLevel);
