// Memory streams: fread-like reads over caller-owned bytes, with a final partial element.
#include "system/files/memory_stream.h"

#include <cstring>

#include "system/alloc.h"

namespace {

struct MemoryStream {
    const unsigned char* data;
    std::uint32_t size;
    std::uint32_t position;  // 0..size
    int endFlag;             // 1 after a read found the position at the end
};

MemoryStream* Record(StreamHandle stream) {
    return reinterpret_cast<MemoryStream*>(stream);
}

}  // namespace

StreamHandle OpenMemoryStream(const void* data, std::uint32_t size) {
    auto* stream = static_cast<MemoryStream*>(QV_ALLOC_ZERO(sizeof(MemoryStream)));
    if (!stream) return 0;
    stream->data = static_cast<const unsigned char*>(data);
    stream->size = size;
    return reinterpret_cast<StreamHandle>(stream);
}

int CloseMemoryStream(StreamHandle stream) {
    if (stream) FreeTracked(Record(stream));
    return 0;
}

int TellMemoryStream(StreamHandle stream) {
    if (!stream) return -1;
    return static_cast<int>(Record(stream)->position);
}

int SeekMemoryStream(StreamHandle stream, int offset, int origin) {
    if (!stream) return -1;
    MemoryStream* memory = Record(stream);
    std::int64_t target = offset;
    if (origin == 1) target += memory->position;
    if (origin == 2) target += memory->size;
    if (target < 0) target = 0;
    if (target > memory->size) target = memory->size;
    memory->position = static_cast<std::uint32_t>(target);
    memory->endFlag = 0;
    return 0;
}

std::uint32_t ReadMemoryStream(void* buffer, std::uint32_t elementSize, std::uint32_t count,
                               StreamHandle stream) {
    if (!stream) return 0;
    MemoryStream* memory = Record(stream);
    // Nothing asked for: nothing copied (the partial-element rule below must not fire).
    if (elementSize == 0 || count == 0) return 0;
    if (memory->position >= memory->size) {
        memory->endFlag = 1;
        return 0;
    }
    const std::uint64_t remaining = memory->size - memory->position;
    std::uint64_t n = count;
    if (static_cast<std::uint64_t>(elementSize) * count > remaining) {
        n = remaining / elementSize;
    }
    // Less than one element left: the caller gets the partial element's bytes, but the count
    // says no whole element came, as fread does, so a short read is never taken as complete.
    const std::uint64_t bytes = n > 0 ? n * elementSize : remaining;
    std::memcpy(buffer, memory->data + memory->position, static_cast<std::size_t>(bytes));
    memory->position += static_cast<std::uint32_t>(bytes);
    memory->endFlag = 0;
    return static_cast<std::uint32_t>(n);
}

int IsMemoryStreamEnd(StreamHandle stream) {
    return stream ? Record(stream)->endFlag : -1;
}

int IsMemoryStreamIdle(StreamHandle) {
    return 1;
}
