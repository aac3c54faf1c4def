// Graphics handles' images: the shared image record held in device texture tiles or in a
// software image, the handles made from base images, files, rectangles and blank images, the
// transfer of pixels into them, their deletion, and the release, re-creation and refill of
// their textures around a device re-creation.
#pragma once

#include <cstdint>

#include "pixels/clip_rect.h"
#include "pixels/color_format.h"
#include "pixels/graph_image.h"
#include "platform/gpu/gpu.h"
#include "softrender/mem_img.h"

// One power-of-two texture of a record's image.
struct GraphTile {
    platform::gpu::TextureId texture;
    platform::gpu::SurfaceId surface;  // level 0
    platform::gpu::SurfaceId extra;    // owned by the draw-target code; only released here
    int x, y;                          // where the tile lies in the image
    int usedWidth, usedHeight;
    int textureWidth, textureHeight;
};

struct GraphTexture {
    std::uint32_t references;
    std::uint32_t formatIndex;  // texture-format row, or 15-18 for software images
    std::uint8_t textures;
    std::uint8_t alpha;
    std::uint8_t drawTarget;
    std::uint8_t software;
    std::uint8_t unmanaged;
    std::uint8_t compressedKind;  // 0, or 1-5 for DXT1-DXT5
    std::uint8_t mipLevels;
    std::uint8_t transAlpha;
    std::uint8_t bits;
    std::uint8_t blendImage;
    std::uint8_t paletteSource;
    std::uint32_t transColor;  // 0xRRGGBB
    int width, height;
    int tileCount;
    GraphTile* tiles;  // in the same block, after the record
    MEMIMG softImage;
    MEMIMG* extraSoftImage;
};

struct GraphDrawPiece {
    int destX, destY;      // inside the handle's rectangle
    int sourceX, sourceY;  // inside the tile
    int width, height;
    float vertex[4][4];      // x, y, u, v: top-left, top-right, bottom-left, bottom-right
    std::uint8_t corner[4];  // on or above the bottom-left to top-right diagonal
    GraphTile* tile;
};

// What a new image is asked to be, in the order of the record's flags.
struct TextureRequest {
    int alpha;
    int transAlpha;
    int drawTarget;
    int software;
    int unmanaged;
    int compressedKind;
    int mipLevels;
    int bits;
    int blendImage;
    int paletteSource;
};

int ChooseTextureFormatIndex(const TextureRequest* request);
const ColorFormat* TextureColorFormatOfRequest(const TextureRequest* request);
const ColorFormat* QueryTextureColorFormat(int alpha, int transAlpha, int bits32, int drawTarget);
// The fixed pixel layout a texture of a format-table row stands for; null for rows 14 and up.
const ColorFormat* GetTextureSourceColorFormat(int row);

// The texture edges for one axis into `sizes` (room for 32); returns their count.
int RoundTextureSize(int edge, int oneTexture, int* sizes);
// Makes later images one texture per axis (the movie path sets it for good).
void SetOneTexturePerAxis(int on);

int SetUpGraphTexture(int mipLevels, int handle, int width, int height, int alpha,
                      int paletteSource, int compressedKind);
int CreateGraphTextures(GraphTexture* texture);
int BuildGraphDrawPieces(int handle);

int CreateBlankGraph(int width, int height);
int MakeGraphFromGraphImage(const GraphImage* image, const GraphImage* alpha, int ignored);
int FillGraphFromGraphImage(const char* fileName, GraphImage* image, GraphImage* alpha, int x,
                            int y, int handle, int restoreFlag, int a, int b, int c, int d);
int TransferGraphImageRect(const char* fileName, GraphImage* image, GraphImage* alpha, int x, int y,
                           int width, int height, int handle, int restoreFlag, int keyToAlpha);
int BuildGraphFromGraphImage(GraphImage* image, GraphImage* alpha, int ignored, int reverse,
                             int reverseAgain);
int ReloadGraphFromGraphImage(GraphImage* image, GraphImage* alpha, int handle, int ignored,
                              int reverse, int reverseAgain);
int ReloadGraphFromMemory(const void* data, int size, int handle, const void* alphaData,
                          int alphaSize, int ignored, int reverse);
// A picture file as a handle; a file no picture loader takes opens as a movie, whose frames
// reach the handle through TransferMovieFrame.
int LoadGraphFileCore(const char* fileName, int ignored, int reverse, int movieOption);
// The movie's current frame into the handle's textures or software image.
int TransferMovieFrame(struct MovieRecord* movie, int handle);
// A picture file as one graphics handle.
int ReadGraphFile(const char* fileName, int flag);
int ReadBlendGraphFile(const char* fileName);
int CutOutGraph(int x, int y, int width, int height, int source);
int MakeSharedGraph(int handle, int source, int x, int y, int width, int height);
int CreateDivGraphFromGraphImage(GraphImage* image, GraphImage* alpha, int count, int columns,
                                 int rows, int width, int height, int* handles, int ignored,
                                 int reverse, int reverseAgain);
int LoadDividedGraphFileCore(const char* fileName, int count, int columns, int rows, int width,
                             int height, int* handles, int ignored, int reverse);
int LoadDividedGraphFile(const char* fileName, int count, int columns, int rows, int width,
                         int height, int* handles, int ignored);
int PaintGraphSolid(int handle, int red, int green, int blue, int alpha);
int ReleaseGraph(int handle, int ignored = 0);

// Puts `sourceRect` of the image (and its alpha image) at (x, y) of the handle. The bitmap
// arguments and the mode word are carried for the callers' shape and must be 0.
int TransferImageToTexture(int handle, int bitmapFormat, void* colorBitmap, void* alphaBitmap,
                           const IntRect* sourceRect, int x, int y, int fromBitmap,
                           GraphImage* image, GraphImage* alpha, int alphaFromRed, int keyToAlpha,
                           int mode);

int ReleaseAllGraphs(int ignored = 0);
int ReleaseAllDeviceTextures();
int RecreateAllDeviceTextures();
// Transfers every file-backed handle's image into its textures again (the built-in restore).
int RestoreAllGraphs();
