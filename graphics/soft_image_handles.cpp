// The soft-image handle table.
#include "graphics/soft_image_handles.h"

#include "graphics/images/image_file.h"
#include "graphics/images/image_save.h"
#include "system/alloc.h"
#include "system/library.h"
#include "system/library_handle.h"

namespace {

// Slot array behind the table: one pointer per possible handle, null where no soft image lives, so
// a non-null slot marks a live handle.
void* g_softImageSlots[kSoftImageLimit];
HandleTable g_softImages{kHandleKindSoftImage, kSoftImageLimit, g_softImageSlots};

}  // namespace

int AllocSoftImage() {
    // A negative slot means every slot is taken; FatalExit is then reached before any memory is
    // allocated.
    const int slot = ChooseHandleSlot(g_softImages);
    if (slot < 0) FatalExit("ソフトイメージの数が許容量を越えました終了します");
    // Zero-filled, so the new entry's image starts with null pixels and a zero size until
    // something loads into it.
    auto* entry = static_cast<SoftImageEntry*>(AllocTrackedZero(sizeof(SoftImageEntry), "", 0));
    if (entry == nullptr) FatalExit("メモリの確保に失敗しました");
    return InstallHandleRecord(g_softImages, slot, entry);
}

int ReleaseSoftImage(int handle) {
    const int slot = FindHandleSlot(g_softImages, handle);
    if (slot < 0) return -1;
    // The entry is read from its slot before removal so that its pixels can be freed while the
    // record is still reachable.
    auto* entry = static_cast<SoftImageEntry*>(g_softImages.slots[slot]);
    FreeGraphImage(&entry->image);
    // The record handed back by RemoveHandleRecord is the one freed, after its pixels.
    FreeTracked(RemoveHandleRecord(g_softImages, slot));
    return 0;
}

int ReleaseAllSoftImages() {
    // Walks down from the highest slot ever used; only occupied slots are released, each through
    // its handle, so every release takes the same path as a single one.
    for (int slot = g_softImages.highWater - 1; slot >= 0; --slot) {
        if (g_softImages.slots[slot]) ReleaseSoftImage(HandleOfSlot(g_softImages, slot));
    }
    return 0;
}

int ResetSoftImages() {
    return ReleaseAllSoftImages();
}

GraphImage* LookupSoftImage(int handle) {
    auto* entry = LookupHandle<SoftImageEntry>(g_softImages, handle);
    return entry ? &entry->image : nullptr;
}

int CountSoftImages() {
    return g_softImages.count;
}

int CreateSoftImageFromFile(const char* fileName) {
    const int handle = AllocSoftImage();
    // The lookup cannot fail here because the handle was just allocated; on a failed load the
    // handle is released again, so the caller gets -1 and no handle is left behind.
    if (LoadGraphImageFromFile(fileName, LookupSoftImage(handle), 0) != 0) {
        ReleaseSoftImage(handle);
        return -1;
    }
    return handle;
}

int SaveSoftImagePng(const char* fileName, int handle, int compressionLevel) {
    GraphImage* image = LookupSoftImage(handle);
    if (image == nullptr) return -1;
    return SavePngFile(fileName, image, compressionLevel);
}
