// Ogg Vorbis files through vorbisfile and the source callbacks.
#include "fuzz/sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr pcm::DecoderOpen kDecoders[] = {pcm::OpenVorbis};
    ExerciseSoundDecoders(data, size, kDecoders, 1);
    return 0;
}
