// MP3 files through the frame walk and mpg123.
#include "fuzz/sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr pcm::DecoderOpen kDecoders[] = {pcm::OpenMp3Acm};
    ExerciseSoundDecoders(data, size, kDecoders, 1);
    return 0;
}
