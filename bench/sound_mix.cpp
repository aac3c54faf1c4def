// The mixer beside SDL2's own conversion and mixing on the same 64 voices, and one refill
// pass of a stream sound. Mixer figures are in % of one core per second of 44.1 kHz stereo
// (the `core_pct` counter); the refill pass in time per pass.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "sound/sound_handle.h"
#include "sound/sound_internal.h"
#include "sound/sound_system.h"
#include "system/log.h"
#include "tests/sound/sound_fixtures.h"

namespace {

constexpr int kOutRate = 44100;
constexpr int kBlock = 1024;  // frames a callback, as the device asks for
constexpr int kVoices = 64;

struct VoiceSpec {
    int channels, bits, rate, pan, volume;
};

// Mixed formats, rates, pans and volumes, cycled over the 64 voices.
constexpr VoiceSpec kSpecs[] = {
    {2, 16, 44100, 0, 0},       {1, 16, 22050, -2000, -300}, {2, 8, 11025, 1500, -600},
    {1, 8, 48000, 0, -1000},    {2, 16, 48000, 800, -200},   {1, 16, 11025, -500, -800},
    {2, 8, 22050, -3000, -400}, {1, 16, 44100, 3000, -100},
};

// Two seconds of each voice's PCM: the tone as 16-bit, or its high bytes as unsigned 8-bit.
std::vector<std::uint8_t> VoicePcm(const VoiceSpec& spec, unsigned seed) {
    const auto tone = soundtest::MakeTone(2 * spec.rate, spec.channels, spec.rate, seed);
    if (spec.bits == 16) return soundtest::ToBytes(tone);
    std::vector<std::uint8_t> bytes(tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((tone[i] >> 8) + 128);
    return bytes;
}

platform::WaveFormat FormatOf(const VoiceSpec& spec) {
    platform::WaveFormat format{};
    format.formatTag = 1;
    format.channels = static_cast<std::uint16_t>(spec.channels);
    format.samplesPerSecond = static_cast<std::uint32_t>(spec.rate);
    format.blockAlign = static_cast<std::uint16_t>(spec.channels * spec.bits / 8);
    format.averageBytesPerSecond = format.samplesPerSecond * format.blockAlign;
    format.bitsPerSample = static_cast<std::uint16_t>(spec.bits);
    return format;
}

void SetCorePercent(benchmark::State& state) {
    // CPU seconds per second of audio, in percent.
    const double audioSeconds = static_cast<double>(state.iterations()) * kBlock / kOutRate / 100.0;
    state.counters["core_pct"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Mixer64Voices(benchmark::State& state) {
    platform::ResetAudioMixer();
    platform::SetAudioOutputRate(kOutRate);
    std::vector<platform::AudioBuffer> buffers;
    for (int v = 0; v < kVoices; ++v) {
        const VoiceSpec& spec = kSpecs[v % std::size(kSpecs)];
        const auto pcm = VoicePcm(spec, static_cast<unsigned>(v + 1));
        const auto bytes = static_cast<std::uint32_t>(pcm.size());
        const platform::AudioBuffer buffer = platform::CreateAudioBuffer(FormatOf(spec), bytes);
        void* first = nullptr;
        void* second = nullptr;
        std::uint32_t firstBytes = 0, secondBytes = 0;
        platform::LockAudioBuffer(buffer, 0, bytes, &first, &firstBytes, &second, &secondBytes);
        std::memcpy(first, pcm.data(), firstBytes);
        platform::UnlockAudioBuffer(buffer);
        platform::SetAudioBufferPan(buffer, spec.pan);
        platform::SetAudioBufferVolume(buffer, spec.volume);
        platform::PlayAudioBuffer(buffer, true);
        buffers.push_back(buffer);
    }
    std::vector<std::int16_t> out(2 * kBlock);
    for (auto _ : state) {
        platform::RenderAudio(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    SetCorePercent(state);
    platform::ResetAudioMixer();
}
BENCHMARK(BM_Mixer64Voices);

// SDL2 on the same voices: an SDL_AudioStream per voice converts its format and rate to 16-bit
// stereo at 44.1 kHz, and SDL_MixAudioFormat adds it in at the voice's volume (SDL has no pan).
void BM_Sdl64Voices(benchmark::State& state) {
    struct Voice {
        SDL_AudioStream* stream;
        std::vector<std::uint8_t> pcm;
        std::size_t position;
        int blockAlign, rate, volume;
    };
    std::vector<Voice> voices;
    for (int v = 0; v < kVoices; ++v) {
        const VoiceSpec& spec = kSpecs[v % std::size(kSpecs)];
        Voice voice{};
        voice.stream = SDL_NewAudioStream(spec.bits == 16 ? AUDIO_S16SYS : AUDIO_U8,
                                          static_cast<Uint8>(spec.channels), spec.rate,
                                          AUDIO_S16SYS, 2, kOutRate);
        voice.pcm = VoicePcm(spec, static_cast<unsigned>(v + 1));
        voice.blockAlign = spec.channels * spec.bits / 8;
        voice.rate = spec.rate;
        // The rule's gain, as SDL's 0 to 128 scale.
        voice.volume = static_cast<int>(SDL_MIX_MAXVOLUME * std::pow(10.0, spec.volume / 2000.0));
        voices.push_back(std::move(voice));
    }
    std::vector<std::uint8_t> converted(4 * kBlock);
    std::vector<std::int16_t> out(2 * kBlock);
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size() * 2);
        for (Voice& voice : voices) {
            // Feed what one block needs, looping over the voice's PCM.
            while (SDL_AudioStreamAvailable(voice.stream) < 4 * kBlock) {
                const std::size_t want =
                    static_cast<std::size_t>(voice.rate * kBlock / kOutRate + 1) * voice.blockAlign;
                const std::size_t take = std::min(want, voice.pcm.size() - voice.position);
                SDL_AudioStreamPut(voice.stream, voice.pcm.data() + voice.position,
                                   static_cast<int>(take));
                voice.position = (voice.position + take) % voice.pcm.size();
            }
            SDL_AudioStreamGet(voice.stream, converted.data(), 4 * kBlock);
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), converted.data(), AUDIO_S16SYS,
                               4 * kBlock, voice.volume);
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetCorePercent(state);
    for (Voice& voice : voices) SDL_FreeAudioStream(voice.stream);
}
BENCHMARK(BM_Sdl64Voices);

// One refill pass of a stream sound after 30 ms were played (the sound thread's period),
// from a WAV and from an Ogg Vorbis file, both read from memory while playing (load mode 2).
void BM_RefillPass(benchmark::State& state) {
    const bool ogg = state.range(0) != 0;
    const auto tone = soundtest::MakeTone(10 * kOutRate, 2, kOutRate);
    const soundtest::Bytes file =
        ogg ? soundtest::EncodeVorbis(tone, 2, kOutRate)
            : soundtest::PcmWav(soundtest::ToBytes(tone), 2, kOutRate, 16);
    StartLogFile();
    platform::SetAudioDeviceHeadless(true);
    InitSoundSystem();
    // The benchmark makes the passes itself: the sound thread is stopped.
    g_sound.stopFlag = 1;
    g_sound.thread.join();
    SetSoundLoadMode(2);
    const SoundHandle sound =
        CreateSoundHandleFromMemory(file.data(), static_cast<int>(file.size()), 1, -1);
    PlaySoundHandle(sound, kSoundPlayLoop, 1);
    std::vector<std::int16_t> out(2 * 1323);
    for (auto _ : state) {
        platform::RenderAudio(out.data(), 1323);
        const Uint64 start = SDL_GetPerformanceCounter();
        benchmark::DoNotOptimize(RefillStreamSound(sound));
        state.SetIterationTime(static_cast<double>(SDL_GetPerformanceCounter() - start) /
                               static_cast<double>(SDL_GetPerformanceFrequency()));
    }
    DeleteSoundHandle(sound);
    // The end waits for the thread to say it stopped.
    g_sound.stopFlag = 0;
    g_sound.thread = std::thread(StreamSoundThread);
    EndSoundSystem();
    platform::SetAudioDeviceHeadless(false);
}
// A fixed count of passes: 90 s of playback, most passes finding little to top up.
BENCHMARK(BM_RefillPass)
    ->ArgName("ogg")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
