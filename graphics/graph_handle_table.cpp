// The graphics handle table and the shader handle table.
#include "graphics/graph_handle_table.h"

#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/graph_handle_table_state.h"
#include "graphics/screen.h"
#include "system/alloc.h"
#include "system/files/plain_file.h"
#include "system/library.h"
#include "system/log.h"

namespace {

// Backing storage for the two tables below; a slot holds its entry pointer, and a null slot is
// skipped by ReleaseAllShaderHandles.
void* g_graphSlots[kGraphHandleLimit];
void* g_shaderSlots[kShaderHandleLimit];

// The entry's pointer is cleared before the release, so it never points at a freed record; the
// shared record is freed only when its count reaches zero, e.g. two handles sharing one name free
// it on the second drop.
void DropFileName(GraphEntry* entry) {
    GraphFileName* name = entry->fileName;
    entry->fileName = nullptr;
    if (name == nullptr) return;
    if (--name->references == 0) FreeTracked(name);
}

// The device's shader object goes before the record.
void ReleaseShaderDeviceObject(ShaderEntry* entry) {
    // A missing device or a zero id skips the release, but the id is still cleared, so a second
    // call releases nothing.
    platform::gpu::Device* device = GraphicsDevice();
    if (device && entry->deviceShader) {
        if (entry->isVertexShader) {
            device->Release(platform::gpu::VertexShaderId(entry->deviceShader));
        } else {
            device->Release(platform::gpu::PixelShaderId(entry->deviceShader));
        }
    }
    entry->deviceShader = 0;
}

}  // namespace

HandleTable g_graphHandles{kHandleKindGraph, kGraphHandleLimit, g_graphSlots};
HandleTable g_shaderHandles{kHandleKindShader, kShaderHandleLimit, g_shaderSlots};

int AllocGraphHandle() {
    const int slot = ChooseHandleSlot(g_graphHandles);
    if (slot < 0) FatalExit("グラフィックの数が許容量を越えました終了します");
    // Zero filling leaves deleteFlag, texture, fileName, ownedBlocks and drawPieces null; movie
    // then gets -1, its none value, which zero filling would not give.
    auto* entry = static_cast<GraphEntry*>(AllocTrackedZero(sizeof(GraphEntry), "", 0));
    if (entry == nullptr) FatalExit("メモリの確保に失敗しました");
    entry->handle = InstallHandleRecord(g_graphHandles, slot, entry);
    entry->movie = -1;
    return entry->handle;
}

GraphEntry* LookupGraphEntry(int handle) {
    return LookupHandle<GraphEntry>(g_graphHandles, handle);
}

int IsGraphHandleValid(int handle) {
    return LookupGraphEntry(handle) ? 1 : 0;
}

int QueryGraphSize(int handle, int* width, int* height) {
    // The two screen targets are not table handles, so their size comes from the graph mode and
    // always succeeds.
    if (handle == kFrontScreen || handle == kBackScreen) {
        int w = 0, h = 0;
        QueryGraphModeSize(&w, &h);
        if (width) *width = w;
        if (height) *height = h;
        return 0;
    }
    const GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr) return -1;
    if (width) *width = entry->width;
    if (height) *height = entry->height;
    return 0;
}

int SetGraphDeleteFlagPointer(int handle, int* flag) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr) return -1;
    entry->deleteFlag = flag;
    // The caller's flag starts at 0 here and FreeGraphHandleSlot sets it to 1, so the caller can
    // tell when the handle is gone.
    if (flag) *flag = 0;
    return 0;
}

int SetGraphFileName(int handle, const char* fileName, int sourceHandle) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr) return -1;
    // A null name with source -1 clears the name; otherwise the source's record is shared, and an
    // invalid source clears the name and returns -1.
    if (fileName == nullptr) {
        if (sourceHandle == -1) {
            DropFileName(entry);
            return 0;
        }
        GraphEntry* source = LookupGraphEntry(sourceHandle);
        if (source == nullptr) {
            DropFileName(entry);
            return -1;
        }
        GraphFileName* shared = source->fileName;
        if (shared) ++shared->references;  // taken first: the source may be this entry
        DropFileName(entry);
        entry->fileName = shared;
        return 0;
    }
    // The old name goes first, so a failed path resolution or allocation leaves the entry with no
    // name at all.
    DropFileName(entry);
    char fullPath[260];
    if (MakeFullPathUnc(fileName, fullPath, nullptr) != 0) return -1;
    const std::size_t length = std::strlen(fullPath);
    auto* record = static_cast<GraphFileName*>(
        AllocTracked(offsetof(GraphFileName, path) + length + 1, "", 0));
    if (record == nullptr) {
        return WriteLog(
            "転送する画像ファイルのファイル名を保存するメモリ領域の確保に失敗しました\n");
    }
    record->references = 1;
    std::memcpy(record->path, fullPath, length + 1);
    entry->fileName = record;
    return 0;
}

int FreeGraphHandleSlot(int handle) {
    const int slot = FindHandleSlot(g_graphHandles, handle);
    if (slot < 0) return -1;
    auto* entry = static_cast<GraphEntry*>(g_graphHandles.slots[slot]);
    // Clean-up runs before the entry is freed, since the flag, name and blocks are reached through
    // the entry.
    if (entry->deleteFlag) *entry->deleteFlag = 1;
    DropFileName(entry);
    for (void*& block : entry->ownedBlocks) {
        if (block) FreeTracked(block);
        block = nullptr;
    }
    FreeTracked(RemoveHandleRecord(g_graphHandles, slot));
    return 0;
}

int ReleaseShaderHandle(int handle) {
    const int slot = FindHandleSlot(g_shaderHandles, handle);
    if (slot < 0) return -1;
    ReleaseShaderDeviceObject(static_cast<ShaderEntry*>(g_shaderHandles.slots[slot]));
    FreeTracked(RemoveHandleRecord(g_shaderHandles, slot));
    return 0;
}

int ReleaseAllShaderHandles() {
    // Only slots below highWater can be occupied; each occupied one is released through its
    // handle, so the device object is freed too.
    for (int slot = 0; slot < g_shaderHandles.highWater; ++slot) {
        if (g_shaderHandles.slots[slot]) ReleaseShaderHandle(HandleOfSlot(g_shaderHandles, slot));
    }
    return 0;
}
