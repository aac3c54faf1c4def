// The temporary-then-rename file of the image savers.
#include "graphics/images/image_save_file.h"

#include "pixels/image_convert.h"
#include "system/alloc.h"

// A null or empty name is refused before any file is made. `failed` is reset so a record can be
// reused.
bool OpenImageSaveFile(const char* fileName, ImageSaveFile* save) {
    if (fileName == nullptr || *fileName == 0) return false;
    save->file = platform::CreateTempFileBeside(fileName, &save->hostTemp);
    save->failed = false;
    return save->file != platform::kNoFile;
}

bool WriteImageSaveFile(ImageSaveFile* save, const void* data, std::size_t size) {
    // Once a write has failed, later writes do nothing, so a caller can write several pieces and
    // check only at the finish.
    if (save->failed) return false;
    if (platform::WriteFile(save->file, data, size) != static_cast<std::int64_t>(size)) {
        save->failed = true;
    }
    return !save->failed;
}

// The handle is cleared before use, so the record no longer refers to a closed file. Returns 0
// only when the commit succeeds.
int FinishImageSaveFile(ImageSaveFile* save, bool ok, const char* fileName) {
    const platform::FileHandle file = save->file;
    save->file = platform::kNoFile;
    if (ok && !save->failed)
        return platform::CommitTempFileOver(file, save->hostTemp, fileName) ? 0 : -1;
    // On failure the temporary file is closed and removed, leaving the target as it was.
    platform::CloseFile(file);
    platform::RemoveHostFile(save->hostTemp);
    return -1;
}

std::uint8_t* MakeRgbRows(const GraphImage* image, bool withAlpha) {
    const int channels = withAlpha ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(image->width) * channels;
    // The size is computed in size_t, width x channels x height.
    auto* rows = static_cast<std::uint8_t*>(AllocTracked(rowBytes * image->height, "", 0));
    if (rows == nullptr) return nullptr;
    // Bytes in memory red, green, blue, alpha: a layout no fast path of the converter takes,
    // so every channel goes through its widening general path.
    ColorFormat bytesRgb{};
    MakeMaskColorFormat(&bytesRgb, withAlpha ? 32 : 24, 0xFF, 0xFF00, 0xFF0000,
                        withAlpha ? 0xFF000000 : 0);
    const IntRect whole{0, 0, image->width, image->height};
    // The whole image, undithered, into packed rows whose pitch is rowBytes.
    ConvertGraphImageRect(rows, static_cast<int>(rowBytes), &bytesRgb, image->pixels, image->pitch,
                          &image->format, nullptr, 0, nullptr, 0, 0, &whole, 0, 0, 0, kDitherNone,
                          0, 0, 0, 0);
    return rows;
}
