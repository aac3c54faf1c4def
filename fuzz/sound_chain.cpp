// The whole decoder chain of OpenSoundDecoder, the MP3 media graph last.
#include "fuzz/sound_fuzz.h"
#include "sound/movie/mp3_graph.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr pcm::DecoderOpen kDecoders[] = {pcm::OpenWavPcm, pcm::OpenAcmWav,
                                                     pcm::OpenVorbis, pcm::OpenMp3Acm,
                                                     ConvertMp3WithDirectShow};
    ExerciseSoundDecoders(data, size, kDecoders, 5);
    return 0;
}
