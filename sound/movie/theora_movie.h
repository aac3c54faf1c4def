// The Theora movie back end: an index of the Ogg file's pages, a key-frame table, and a decode
// thread that keeps a small stock of frames ahead of the one shown.
#pragma once

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <atomic>
#include <cstdint>

#include "pixels/graph_image.h"
#include "platform/gpu/gpu.h"
#include "platform/threads.h"
#include "system/files/file_functions.h"

// Decode thread states.
enum TheoraThreadState : int {
    kTheoraThreadIdle = 0,
    kTheoraThreadDecoding = 1,
    kTheoraThreadSeeking = 2,
    kTheoraThreadEnded = 3,
    kTheoraThreadHeld = 4,
};

struct TheoraPageEntry {
    int offset;      // byte offset of the page that completed the entry's first packet
    int firstFrame;  // first picture frame counted under the entry
    int keyFrame;    // 1 when a key frame was counted under the entry
    int frames;      // picture frames counted under the entry
};

struct TheoraStockEntry {
    std::atomic<int> used;    // published last by the thread, after planes and frame number
    std::atomic<int> frame;   // published after the planes: a frame number read means its planes
    std::uint8_t* planes[3];  // Y, U, V: packed rows of the plane's width
    int yWidth, yHeight, yStride;
    int uvWidth, uvHeight, uvStride;
};

struct TheoraDecoder {
    // Requests from the main thread and answers from the decode thread.
    std::atomic<int> threadState;
    std::atomic<int> holdRequest;
    std::atomic<int> stopRequest;
    std::atomic<int> seekRequest;
    std::atomic<int> seekTarget;
    std::atomic<int> endOfData;
    platform::Thread thread;

    FileFunctionTable files;
    DataFileHandle file;

    ogg_sync_state sync;
    ogg_page page;
    ogg_stream_state stream;
    ogg_packet packet;
    bool streamReady;

    theora_info info;
    theora_comment comment;
    theora_state state;
    bool stateReady;
    int serialNumber;

    TheoraPageEntry* pages;
    int pageCount;
    int pageCapacity;
    std::uint8_t* keyFrames;
    int keyFrameCapacity;
    std::int64_t frameCount;

    std::atomic<int> currentFrame;  // written by the main thread
    int decodePosition;             // decode thread
    int headerPackets;

    TheoraStockEntry* stock;
    int stockSize;

    GraphImage frameImage;
    platform::gpu::SurfaceId yuvSurface;   // None when there is no surface
    platform::gpu::Device* surfaceDevice;  // the device the surface was made on
    char surfaceFormat[4];
    int imageUpToDate;
    int surfaceUpToDate;
};

struct TheoraMovieInfo {
    double framesPerSecond;
    int frameCount;
    int width;
    int height;
};

TheoraDecoder* OpenTheoraMovie(const FileFunctionTable* files, DataFileHandle file, int stockSize);
int CloseTheoraMovie(TheoraDecoder* decoder);
int GetTheoraMovieInfo(const TheoraDecoder* decoder, TheoraMovieInfo* info);
int GetTheoraCurrentFrame(const TheoraDecoder* decoder);
GraphImage* GetTheoraFrameImage(TheoraDecoder* decoder);
// SurfaceId::None when there is no YUV surface.
platform::gpu::SurfaceId GetTheoraYuvSurface(TheoraDecoder* decoder);
int AdvanceTheoraFrames(TheoraDecoder* decoder, int count);
int SeekTheoraFrame(TheoraDecoder* decoder, int frame);
// 1 when the image or surface was brought up to date, 0 when there was nothing to do, the
// thread has ended, or the data ran out before the frame.
int UpdateTheoraFrameImage(TheoraDecoder* decoder, int toImage, int toSurface);

// The drawing device that movie frames go to as YUV surfaces: graphics, which owns it, registers
// its query here; without one (or while it answers null) frames stay in the RGB image only.
// Returns the query it replaces.
using MovieDeviceQuery = platform::gpu::Device* (*)();
MovieDeviceQuery SetMovieDeviceQuery(MovieDeviceQuery query);

// Copies a 4:2:0 frame into a locked YUV surface of the format, `height` rows tall. False for
// a frame that is not 4:2:0 (the surface is left as it was).
bool CopyTheoraFrameToYuv(const TheoraStockEntry& entry, platform::gpu::Format format,
                          std::uint8_t* bits, int pitch, int height);
// Converts one frame's planes into 32-bit B, G, R, 255 pixels: 2 x 2 blocks through the
// integer tables for 4:2:0, per pixel in floating point otherwise.
void ConvertTheoraFrameToRgb(const TheoraStockEntry& entry, GraphImage* image);
