// PCM held in memory (kind 3), as the MP3 media graph leaves it.
#include <cstring>

#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"

namespace pcm {

namespace {

// Copies at most readBufferSize bytes from the read position into the read buffer and moves the
// position on by that count. Example: used 10000, position 8000, buffer 4096 gives 2000 bytes,
// then 0 on every later call.
std::uint32_t RefillMemory(PcmConvertState* state) {
    PcmConvertState::Memory& memory = state->memory;
    std::int64_t take = memory.used - memory.readPosition;
    if (take <= 0) return 0;
    if (take > state->readBufferSize) take = state->readBufferSize;
    std::memcpy(state->readBuffer, memory.data + memory.readPosition,
                static_cast<std::size_t>(take));
    memory.readPosition += take;
    return static_cast<std::uint32_t>(take);
}

// Only the byte target counts; a target past the end lands at the end, so the next refill returns
// 0.
void SeekMemory(PcmConvertState* state, std::int64_t target, std::int64_t, std::uint32_t) {
    state->memory.readPosition = target < state->memory.used ? target : state->memory.used;
}

std::int64_t SizeMemory(PcmConvertState* state) {
    return state->memory.used;
}

void CloseMemory(PcmConvertState* state) {
    FreeTracked(state->memory.data);
    state->memory = {};
}

}  // namespace

const DecoderOps kMemoryPcmOps = {RefillMemory, SeekMemory, SizeMemory, CloseMemory};

}  // namespace pcm
