// Conversion to PCM beside the library each decoder stands on, called directly: 30 s of
// 44.1 kHz stereo, figures in MB/s of PCM out (wall time: the media graph decodes on a thread
// of its own).
#include <benchmark/benchmark.h>

#include "sound/movie/mp3_graph.h"
#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"
#include "system/files/memory_stream.h"
#include "tests/sound/sound_fixtures.h"

namespace {

using soundtest::Bytes;

constexpr int kRate = 44100;
constexpr int kFrames = 30 * kRate;

const std::vector<std::int16_t>& Tone() {
    static const auto tone = soundtest::MakeTone(kFrames, 2, kRate);
    return tone;
}
const Bytes& Ogg() {
    static const Bytes ogg = soundtest::EncodeVorbis(Tone(), 2, kRate);
    return ogg;
}
const Bytes& Mp3() {
    static const Bytes mp3 = soundtest::EncodeLame(Tone(), {kRate, 2, false, 128, true});
    return mp3;
}
const soundtest::Encoded& Ima() {
    static const auto ima = soundtest::EncodeAvcodec("adpcm_ima_wav", 0x11, Tone(), 2, kRate, 2048);
    return ima;
}
const Bytes& ImaWav() {
    static const Bytes wav = soundtest::MakeRiff({{"fmt ", Ima().fmt}, {"data", Ima().data}});
    return wav;
}

// The files are made before any timing starts.
[[maybe_unused]] const bool kFilesMade = (Ogg(), Mp3(), ImaWav(), true);

// Opens with the given decoders and converts the whole sound; the PCM bytes.
std::int64_t ConvertWith(const Bytes& file, const pcm::DecoderOpen* decoders, int count) {
    const StreamHandle stream =
        OpenMemoryStream(file.data(), static_cast<std::uint32_t>(file.size()));
    PcmConvertState state;
    std::int64_t bytes = 0;
    if (pcm::OpenWithDecoders(QueryMemoryStreamOps(), stream, &state, decoders, count) == 0) {
        platform::WaveFormat format;
        void* block = nullptr;
        int size = 0;
        if (ConvertAllToPcm(&state, &format, &block, &size) == 0) {
            benchmark::DoNotOptimize(block);
            bytes = size;
            FreeTracked(block);
        }
        ClosePcmConvert(&state);
    }
    CloseMemoryStream(stream);
    return bytes;
}

std::int64_t ConvertAll(const Bytes& file) {
    static constexpr pcm::DecoderOpen kChain[] = {pcm::OpenWavPcm, pcm::OpenAcmWav, pcm::OpenVorbis,
                                                  pcm::OpenMp3Acm, ConvertMp3WithDirectShow};
    return ConvertWith(file, kChain, 5);
}

template <typename Body>
void Run(benchmark::State& state, Body body) {
    std::int64_t bytes = 0;
    for (auto _ : state) bytes += body();
    state.SetBytesProcessed(bytes);
}

void OggConvertAll(benchmark::State& s) {
    Run(s, [] { return ConvertAll(Ogg()); });
}
void OggOvRead(benchmark::State& s) {
    Run(s, [] { return static_cast<std::int64_t>(soundtest::DecodeOvRead(Ogg()).size()); });
}
void Mp3ConvertAll(benchmark::State& s) {
    Run(s, [] { return ConvertAll(Mp3()); });
}
void Mp3Mpg123(benchmark::State& s) {
    Run(s,
        [] { return static_cast<std::int64_t>(soundtest::DecodeMpg123(Mp3(), 2, kRate).size()); });
}
void ImaConvertAll(benchmark::State& s) {
    Run(s, [] { return ConvertAll(ImaWav()); });
}
void ImaAvcodec(benchmark::State& s) {
    Run(s, [] {
        return static_cast<std::int64_t>(
            soundtest::DecodeAvcodec("adpcm_ima_wav", Ima(), 2, kRate).size());
    });
}
void FallbackConvertAll(benchmark::State& s) {
    static constexpr pcm::DecoderOpen kGraph[] = {ConvertMp3WithDirectShow};
    Run(s, [] { return ConvertWith(Mp3(), kGraph, 1); });
}
void FallbackAvcodec(benchmark::State& s) {
    Run(s, [] {
        int channels, rate;
        return static_cast<std::int64_t>(
            soundtest::DecodeAvformatMp3(Mp3(), &channels, &rate).size());
    });
}

BENCHMARK(OggConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OggOvRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mp3ConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mp3Mpg123)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImaConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImaAvcodec)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FallbackConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FallbackAvcodec)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
