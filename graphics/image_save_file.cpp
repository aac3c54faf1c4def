// The temporary-then-rename file of the image savers.
#include "graphics/image_save_file.h"

// A null or empty name is refused before any file is made; the temporary file is created beside
// the target.
bool OpenImageSaveFile(const char* fileName, ImageSaveFile* save) {
    if (fileName == nullptr || *fileName == 0) return false;
    save->file = platform::CreateTempFileBeside(fileName, &save->hostTemp);
    save->failed = false;
    return save->file != platform::kNoFile;
}

bool WriteImageSaveFile(ImageSaveFile* save, const void* data, std::size_t size) {
    if (save->failed) return false;
    // A short write latches failed, and every later write is then skipped.
    if (platform::WriteFile(save->file, data, size) != static_cast<std::int64_t>(size)) {
        save->failed = true;
    }
    return !save->failed;
}

int FinishImageSaveFile(ImageSaveFile* save, bool ok, const char* fileName) {
    // The temporary file is always closed; the target is replaced only if the caller's ok holds,
    // no write failed, and both the close and the rename succeed, otherwise the temporary file is
    // removed.
    if (!platform::CloseFile(save->file)) ok = false;
    save->file = platform::kNoFile;
    if (ok && !save->failed && platform::RenameHostFileOver(save->hostTemp, fileName)) return 0;
    platform::RemoveHostFile(save->hostTemp);
    return -1;
}
