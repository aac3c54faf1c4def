// The archive LZ coder: writes blocks that DecodeArchiveLz reads. Used by the archive packer
// and the tests; the library itself only decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A whole block (head included) for `size` bytes at `data`.
std::vector<unsigned char> EncodeArchiveLz(const void* data, std::size_t size);
