// Conversion to PCM beside the library each decoder stands on, called directly: 30 s of
// 44.1 kHz stereo, figures in MB/s of PCM out (wall time: the media graph decodes on a thread
// of its own). Then the first conversion of a long piece (140 s, 24 MB of PCM) into a block of
// fresh memory, beside the decoders run as a command-line decoder runs them.
#include <benchmark/benchmark.h>
#include <malloc.h>  // mallopt: fresh blocks for the cold cases
#include <mpg123.h>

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

// ---- the first conversion of a long piece ----

constexpr int kLongFrames = 140 * kRate;

const std::vector<std::int16_t>& LongTone() {
    static const auto tone = soundtest::MakeTone(kLongFrames, 2, kRate, 3);
    return tone;
}
const Bytes& LongOgg() {
    static const Bytes ogg = soundtest::EncodeVorbis(LongTone(), 2, kRate);
    return ogg;
}
const Bytes& LongMp3() {
    static const Bytes mp3 = soundtest::EncodeLame(LongTone(), {kRate, 2, false, 128, true});
    return mp3;
}

// From here on every block of a megabyte or more is mapped anew and unmapped when freed, as
// in a process that has freed none yet: each conversion writes into pages never touched.
void FreshBlocks() {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

// The command-line decoders' way: one small buffer, reused, each fill passed on (here: counted).
std::int64_t StreamOvRead(const Bytes& ogg) {
    std::int64_t total = 0;
    soundtest::ForEachOvReadFill(ogg, [&total](const char* fill, long size) {
        benchmark::DoNotOptimize(fill);
        total += size;
    });
    return total;
}

std::int64_t StreamMpg123(const Bytes& mp3) {
    mpg123_init();
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    mpg123_param(handle, MPG123_FLAGS, MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0);
    mpg123_format_none(handle);
    mpg123_format(handle, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    mpg123_feed(handle, mp3.data(), mp3.size());
    std::int64_t total = 0;
    std::uint8_t buffer[16384];
    for (;;) {
        std::size_t done = 0;
        const int result = mpg123_read(handle, buffer, sizeof buffer, &done);
        benchmark::DoNotOptimize(buffer);
        total += static_cast<std::int64_t>(done);
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(handle);
    return total;
}

[[maybe_unused]] const bool kLongFilesMade = (LongOgg(), LongMp3(), true);

void OggFirstConvertAll(benchmark::State& s) {
    FreshBlocks();
    Run(s, [] { return ConvertAll(LongOgg()); });
}
void OggCommandLineOvRead(benchmark::State& s) {
    Run(s, [] { return StreamOvRead(LongOgg()); });
}
void Mp3FirstConvertAll(benchmark::State& s) {
    FreshBlocks();
    Run(s, [] { return ConvertAll(LongMp3()); });
}
void Mp3CommandLineMpg123(benchmark::State& s) {
    Run(s, [] { return StreamMpg123(LongMp3()); });
}

BENCHMARK(OggConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OggOvRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mp3ConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mp3Mpg123)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImaConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImaAvcodec)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FallbackConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FallbackAvcodec)->Unit(benchmark::kMillisecond)->UseRealTime();
// After the cases above: the fresh blocks stay for the rest of the run.
BENCHMARK(OggFirstConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OggCommandLineOvRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mp3FirstConvertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mp3CommandLineMpg123)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
