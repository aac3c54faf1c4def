// Image savers: PNG, JPEG and uncompressed BMP files. Each writes a new file beside the target
// and renames it over the target only when everything was written; -1 leaves any old file.
#pragma once

#include "pixels/graph_image.h"

// RGB, or RGBA when the image's format has alpha; compression level 0 to 9 (-1 default).
int SavePngFile(const char* fileName, GraphImage* image, int compressionLevel);
// Baseline RGB at the given quality (0 to 100).
int SaveJpegFile(const char* fileName, GraphImage* image, int quality);
// Bottom-up BMP: 8-bit images with their palette, every other image as 24-bit.
int SaveGraphImageBmp(const char* fileName, GraphImage* image);
