// The graphics handle table (kind 1) with its per-handle record, and the small table of
// device shader objects (kind 15).
#pragma once

#include <cstdint>

#include "softrender/mem_img.h"

constexpr int kGraphHandleLimit = 32768;
constexpr int kShaderHandleLimit = 4096;
// Draw targets that are not handles.
constexpr int kFrontScreen = -4;
constexpr int kBackScreen = -2;

struct GraphTexture;    // the shared image record a handle shows a rectangle of
struct GraphDrawPiece;  // one texture tile's part of a handle's rectangle

// Shared file-name record: a reference count followed by the 0-terminated full path.
struct GraphFileName {
    std::uint32_t references;
    char path[1];
};

struct GraphEntry {
    std::uint32_t check;
    int handle;
    int* deleteFlag;  // a caller's flag that deletion sets to 1; null when none
    GraphTexture* texture;
    int movie;  // MovieHandle shown by this handle; -1 when none
    GraphFileName* fileName;
    int restoreX, restoreY;  // where the rectangle lay in the image it was last filled from
    std::uint32_t restoreFlag;
    int x, y;  // top-left of the rectangle inside the texture's image
    int width, height;
    void* ownedBlocks[2];  // heap blocks owned by the entry; deletion frees both
    // Texture path: the draw pieces; software path: a view of the rectangle.
    int drawPieceCount;
    GraphDrawPiece* drawPieces;
    MEMIMG softImage;
};

struct ShaderEntry {
    std::uint32_t check;
    int isVertexShader;  // 0 for a pixel shader
    const void* byteCode;
    std::uint32_t deviceShader;  // the device's VertexShaderId or PixelShaderId; 0 for none
};

// A new handle with a zero-filled entry; a full table or no memory ends the program.
int AllocGraphHandle();
GraphEntry* LookupGraphEntry(int handle);
int IsGraphHandleValid(int handle);
int QueryGraphSize(int handle, int* width, int* height);
int SetGraphDeleteFlagPointer(int handle, int* flag);
int SetGraphFileName(int handle, const char* fileName, int sourceHandle);
// Frees the slot of a graphics handle after the deletion's own clean-up: sets the delete
// flag, drops the file name, frees the two owned blocks and the entry. -1 for an invalid handle.
int FreeGraphHandleSlot(int handle);

int ReleaseShaderHandle(int handle);
int ReleaseAllShaderHandles();
