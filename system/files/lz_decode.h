// The archive LZ decoder: packed archive members, the embedded archive image and the shader
// pack are blocks of literal bytes and back-references, one escape byte per block marking
// every back-reference. The block's format is in archive_lz_format.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/files/archive_lz_format.h"

// With an output buffer: decodes the block (blockSize bytes readable at `block`) into at most
// `outputCapacity` bytes and returns the bytes produced; -1 when the block is malformed (head
// shorter than 9 bytes or longer than the block, codes running past the packed size, a
// back-reference before the start of the output, output beyond the unpacked size or the
// capacity). Nothing outside the block and the output is read or written.
// Without an output buffer: returns the unpacked size from a well-formed head, or -1.
std::int64_t DecodeArchiveLz(const void* block, std::size_t blockSize, void* output,
                             std::size_t outputCapacity);
