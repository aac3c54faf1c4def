// Read-only streams over bytes the caller keeps.
#pragma once

#include <cstdint>

#include "system/files/stream.h"

// A stream over `size` bytes at `data`; the bytes are never copied nor freed by the stream.
// 0 when memory runs out.
StreamHandle OpenMemoryStream(const void* data, std::uint32_t size);
// Frees the record, never the data.
int CloseMemoryStream(StreamHandle stream);
int TellMemoryStream(StreamHandle stream);
int SeekMemoryStream(StreamHandle stream, int offset, int origin);
std::uint32_t ReadMemoryStream(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                               StreamHandle stream);
int IsMemoryStreamEnd(StreamHandle stream);
int IsMemoryStreamIdle(StreamHandle stream);
