// RIFF WAVE files through both WAV decoders: PCM, and every codec of the compressed path
// (IMA and MS ADPCM, A-law, mu-law, MPEG audio in WAV).
#include "fuzz/sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr pcm::DecoderOpen kDecoders[] = {pcm::OpenWavPcm, pcm::OpenAcmWav};
    ExerciseSoundDecoders(data, size, kDecoders, 2);
    return 0;
}
