// Theora movie fixtures made in the tests with libtheora's encoder and libogg, the reference
// pictures of libtheora's own sequential decoder, and a file table over bytes in memory.
#pragma once

#include <theora/theoradec.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "system/files/file_functions.h"

namespace movietest {

using Bytes = std::vector<std::uint8_t>;

struct TheoraFixtureOptions {
    int width = 64;
    int height = 48;
    bool chroma444 = false;
    int pictures = 24;  // frames handed to the encoder
    int keyFrameEvery = 8;
    std::vector<int> duplicates;  // per picture: empty packets that repeat it afterwards
    int pageFill = 200;           // bytes a page is filled to before it is written
    bool withVorbis = false;
    int fpsNumerator = 30;
    int fpsDenominator = 1;
};

Bytes MakeTheoraMovie(const TheoraFixtureOptions& options);

// One decoded picture, planes packed top-down at their widths.
struct Picture {
    int yWidth = 0, yHeight = 0, uvWidth = 0, uvHeight = 0;
    Bytes y, u, v;
    bool key = false;
};
// Every frame of the file's Theora stream, decoded in order by th_decode; an empty packet
// repeats the picture before it.
std::vector<Picture> DecodeReference(const Bytes& file);
// The same decoding, handing each picture to `picture` as th_decode gives it.
void DecodeInOrder(const Bytes& file,
                   const std::function<void(th_ycbcr_buffer picture, bool key)>& picture);

// The 32-bit B, G, R, 255 pixels the movie's frame image should hold, from the integer
// formula (4:2:0) or the floating-point one (others), written out here on their own.
Bytes ExpectedBgra(const Picture& picture);

// A file table reading a block of memory; the handle points at a MemoryFile.
struct MemoryFile {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    // Reads past this many bytes deliver nothing (a failing read); a test may lower it while
    // the decode thread reads.
    std::atomic<std::uint32_t> readLimit{0xFFFFFFFFu};
    explicit MemoryFile(const std::vector<std::uint8_t>& bytes)
        : data(bytes.data()), size(static_cast<std::uint32_t>(bytes.size())) {}
};
inline FileFunctionTable MemoryFileTable() {
    FileFunctionTable table{};
    table.tell = [](DataFileHandle file) {
        return static_cast<int>(reinterpret_cast<MemoryFile*>(file)->position);
    };
    table.seek = [](DataFileHandle handle, int offset, int origin) {
        auto* file = reinterpret_cast<MemoryFile*>(handle);
        std::int64_t base = origin == 0 ? 0 : origin == 1 ? file->position : file->size;
        std::int64_t target = base + offset;
        if (target < 0 || target > file->size) return -1;
        file->position = static_cast<std::uint32_t>(target);
        return 0;
    };
    table.read = [](void* buffer, std::uint32_t elementSize, std::uint32_t count,
                    DataFileHandle handle) -> std::uint32_t {
        auto* file = reinterpret_cast<MemoryFile*>(handle);
        if (elementSize == 0) return 0;
        const std::uint32_t limit = file->readLimit.load();
        const std::uint32_t end = file->size < limit ? file->size : limit;
        const std::uint32_t left = file->position < end ? end - file->position : 0;
        const std::uint64_t wanted = static_cast<std::uint64_t>(elementSize) * count;
        const auto bytes = static_cast<std::uint32_t>(wanted < left ? wanted : left);
        if (bytes > 0) std::memcpy(buffer, file->data + file->position, bytes);
        file->position += bytes;
        return bytes / elementSize;
    };
    table.isEnd = [](DataFileHandle handle) {
        auto* file = reinterpret_cast<MemoryFile*>(handle);
        return file->position >= file->size ? -1 : 0;
    };
    return table;
}
inline DataFileHandle HandleOf(MemoryFile& file) {
    return reinterpret_cast<DataFileHandle>(&file);
}
// Rewrites a page's checksum after a test changed its bytes; the page starts at `offset`.
void FixPageChecksum(Bytes& file, std::size_t offset);

}  // namespace movietest
