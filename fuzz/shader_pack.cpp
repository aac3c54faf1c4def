// Fuzz target: the shader pack's unpacking (two LZ blocks, the archive, the size-table walk)
// on arbitrary pack bytes.
#include "graphics/shader_pack.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UseShaderPackBlob(data, size);
    if (LoadShaderPack() == 1) {
        // Every entry with code points inside the unpacked member; touch the first bytes.
        volatile std::uint8_t sink = 0;
        for (int index = 0; index < int(kShaderPackVertexEntries); ++index)
            if (const auto* code = static_cast<const std::uint8_t*>(QueryShaderCode(1, index)))
                sink = sink + code[0];
        for (int index = 0; index < int(kShaderPackPixelEntries); ++index)
            if (const auto* code = static_cast<const std::uint8_t*>(QueryShaderCode(0, index)))
                sink = sink + code[0];
    }
    CloseShaderPack();
    return 0;
}
