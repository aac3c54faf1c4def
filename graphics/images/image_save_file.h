// The file every image saver writes: a new file beside the target, renamed over it only when
// every write and the close succeeded, so a failed save leaves any old file as it was.
// Internal to graphics/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pixels/graph_image.h"
#include "platform/files.h"

struct ImageSaveFile {
    platform::FileHandle file = platform::kNoFile;
    std::string hostTemp;
    bool failed = false;  // a write went wrong
};

// Opens the temporary file for `fileName`; false when it cannot be made.
bool OpenImageSaveFile(const char* fileName, ImageSaveFile* save);
// Writes all bytes; false (and the save marked failed) on a short write.
bool WriteImageSaveFile(ImageSaveFile* save, const void* data, std::size_t size);
// Closes the file; when `ok` and nothing failed, renames it over `fileName` and returns 0.
// Otherwise removes it and returns -1.
int FinishImageSaveFile(ImageSaveFile* save, bool ok, const char* fileName);

// The image as packed rows of red, green, blue (and alpha) bytes, width x 3 (or 4) bytes each,
// in tracked memory the caller frees; null when memory fails. Channels are widened as
// GetGraphImagePixelRgba widens them; palette images give their entries' colours.
std::uint8_t* MakeRgbRows(const GraphImage* image, bool withAlpha);
