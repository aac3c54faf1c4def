// Ogg Vorbis files through vorbisfile and the source callbacks, read plainly and, as a movie's
// sound is, through the view of the Vorbis stream's pages alone.
#include "fuzz/sound_fuzz.h"
#include "sound/pcm_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr pcm::DecoderOpen kDecoders[] = {pcm::OpenVorbis};
    for (const int movieSound : {0, 1}) {
        g_movieSoundSwitch = movieSound;
        ExerciseSoundDecoders(data, size, kDecoders, 1);
    }
    g_movieSoundSwitch = 0;
    return 0;
}
