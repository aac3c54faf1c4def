// What the sound fuzz targets share: a conversion over the input run through every call, and
// the checks that nothing is kept afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"
#include "system/files/memory_stream.h"

// Opens with the given decoders, reads everything, seeks about, converts whole, closes.
inline void ExerciseSoundDecoders(const std::uint8_t* data, std::size_t size,
                                  const pcm::DecoderOpen* decoders, int count) {
    const StreamHandle stream = OpenMemoryStream(data, static_cast<std::uint32_t>(size));
    PcmConvertState state;
    if (pcm::OpenWithDecoders(QueryMemoryStreamOps(), stream, &state, decoders, count) == 0) {
        const int total = GetPcmConvertSize(&state);
        const int align = state.outputFormat.blockAlign;
        if (total < 0 || align <= 0) __builtin_trap();
        std::vector<std::uint8_t> buffer(4096);
        // Bounded: a decoder may deliver somewhat past an estimated size, never forever.
        for (int i = 0; i < 4096 && ReadPcmConvert(&state, buffer.data(), 4096) > 0; ++i) {
        }
        SeekPcmConvert(&state, total / align / 3);
        ReadPcmConvert(&state, buffer.data(), 4096);
        SeekPcmConvert(&state, 1);
        ReadPcmConvert(&state, buffer.data(), 4096);
        platform::WaveFormat format;
        void* block = nullptr;
        int bytes = 0;
        if (total <= (8 << 20) && ConvertAllToPcm(&state, &format, &block, &bytes) == 0) {
            if (bytes != total) __builtin_trap();
            FreeTracked(block);
        }
        ClosePcmConvert(&state);
    }
    CloseMemoryStream(stream);
    if (QueryAllocTotals().blocks != 0) __builtin_trap();
}
