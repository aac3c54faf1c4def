// Sound effects from a table of layers: each layer is one oscillator (or noise) with an
// exponential pitch sweep, an attack-decay envelope, optional vibrato, tremolo and a one-pole
// low-pass; an effect is the sum of its layers, soft-clipped.
#include "tools/sampledata/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>

#include "tools/sampledata/bytes.h"
#include "tools/sampledata/random.h"

namespace sampledata {

namespace {

// The mixer adds its voices as they are, and the game plays many effects together in a fight,
// over the music: every effect peaks this far below full scale, so the loudest overlaps the game
// plays stay below it.
constexpr float kEffectPeak = 0.16f;
// The game starts these up to three at a time on the same sample (one for each foe hurt, doll
// thrown or item taken in a pass; a creature's end plays the enemy sound twice): the copies add
// in phase, so these peak lower, three of them together under twice one of the others.
constexpr SoundEffect kStackedEffects[] = {kSoundDmg, kSoundDoll, kSoundItem, kSoundEdead};
constexpr float kStackedShare = 0.6f;

enum Wave { kSine, kSquare, kSaw, kTriangle, kNoise };

struct Layer {
    Wave wave;
    float from, to;       // pitch in Hz at the start and the end of the layer
    float start, length;  // seconds
    float level;
    float attack = 0.005f;  // seconds
    float curve = 2.0f;     // decay shape: gain (1 - t)^curve
    float vibrato = 0;      // Hz of a pitch wobble of a tenth of the pitch
    float tremolo = 0;      // Hz of an on-off amplitude wobble
    float lowpass = 1.0f;   // one-pole coefficient, 1 = open
};

struct Effect {
    const char* name;
    float length;
    Layer layers[4];
    int layerCount;
};

// clang-format off
constexpr Effect kEffects[kSoundEffectCount] = {
    {"select", 0.08f, {{kSquare, 1320, 1320, 0, 0.07f, 0.25f}}, 1},
    {"enter", 0.3f, {{kSquare, 880, 880, 0, 0.08f, 0.25f}, {kSquare, 1320, 1320, 0.07f, 0.2f, 0.25f}}, 2},
    {"cancel", 0.25f, {{kSquare, 660, 660, 0, 0.08f, 0.25f}, {kSquare, 440, 440, 0.07f, 0.16f, 0.25f}}, 2},
    {"jump", 0.2f, {{kSquare, 300, 900, 0, 0.18f, 0.22f, 0.003f, 1.5f, 0, 0, 0.5f}}, 1},
    {"dmg", 0.45f, {{kNoise, 1, 1, 0, 0.3f, 0.5f, 0.002f, 2, 0, 0, 0.35f}, {kSaw, 400, 80, 0, 0.42f, 0.35f, 0.002f, 1.5f, 0, 30, 0.4f}}, 2},
    {"doll", 0.3f, {{kSine, 500, 1100, 0, 0.12f, 0.45f}, {kSine, 1100, 700, 0.1f, 0.18f, 0.35f}}, 2},
    {"ponyu", 0.35f, {{kTriangle, 350, 700, 0, 0.33f, 0.5f, 0.01f, 1.2f, 18}}, 1},
    {"sl", 0.3f, {{kNoise, 1, 1, 0, 0.28f, 0.35f, 0.08f, 1.5f, 0, 0, 0.12f}}, 1},
    {"item", 0.45f, {{kSquare, 1046, 1046, 0, 0.08f, 0.2f}, {kSquare, 1318, 1318, 0.07f, 0.08f, 0.2f}, {kSquare, 1568, 1568, 0.14f, 0.08f, 0.2f}, {kSquare, 2093, 2093, 0.21f, 0.22f, 0.2f}}, 4},
    {"hit", 0.15f, {{kNoise, 1, 1, 0, 0.12f, 0.6f, 0.001f, 3, 0, 0, 0.5f}, {kSquare, 220, 110, 0, 0.1f, 0.3f}}, 2},
    {"doll2", 0.35f, {{kNoise, 1, 1, 0, 0.3f, 0.3f, 0.05f, 1.2f, 0, 0, 0.2f}, {kSine, 900, 300, 0, 0.3f, 0.3f}}, 2},
    {"god", 2.2f, {{kSaw, 110, 110, 0, 2.1f, 0.18f, 0.4f, 1.2f, 5, 0, 0.08f}, {kSaw, 165, 165, 0, 2.1f, 0.15f, 0.5f, 1.2f, 5, 0, 0.08f}, {kSine, 880, 1760, 0.2f, 1.9f, 0.12f, 0.3f, 1.5f, 0, 12}, {kNoise, 1, 1, 0, 1.5f, 0.15f, 0.3f, 2, 0, 0, 0.05f}}, 4},
    {"bomb", 1.0f, {{kNoise, 1, 1, 0, 0.95f, 0.8f, 0.002f, 2.5f, 0, 0, 0.15f}, {kSine, 120, 40, 0, 0.6f, 0.6f, 0.002f, 1.5f}}, 2},
    {"air", 0.6f, {{kNoise, 1, 1, 0, 0.55f, 0.4f, 0.15f, 1.5f, 0, 0, 0.06f}}, 1},
    {"air2", 0.7f, {{kTriangle, 220, 330, 0, 0.65f, 0.3f, 0.1f, 1, 7}, {kNoise, 1, 1, 0, 0.6f, 0.15f, 0.1f, 1, 0, 0, 0.08f}}, 2},
    {"air2b", 0.7f, {{kTriangle, 330, 495, 0, 0.65f, 0.3f, 0.1f, 1, 9}, {kNoise, 1, 1, 0, 0.6f, 0.15f, 0.1f, 1, 0, 0, 0.1f}}, 2},
    {"miso", 0.8f, {{kSine, 784, 784, 0, 0.3f, 0.3f}, {kSine, 988, 988, 0.12f, 0.3f, 0.3f}, {kSine, 1175, 1175, 0.24f, 0.5f, 0.3f}, {kSine, 1568, 1568, 0.36f, 0.42f, 0.2f}}, 4},
    {"edead", 0.3f, {{kSquare, 800, 200, 0, 0.25f, 0.25f}, {kNoise, 1, 1, 0, 0.15f, 0.3f, 0.001f, 2, 0, 0, 0.4f}}, 2},
    {"bunsha", 0.6f, {{kNoise, 1, 1, 0, 0.55f, 0.5f, 0.002f, 1.8f, 0, 0, 0.3f}, {kSaw, 200, 60, 0, 0.5f, 0.3f, 0.002f, 2, 0, 0, 0.3f}}, 2},
    {"fue", 1.4f, {{kSine, 1200, 1900, 0, 0.5f, 0.4f, 0.03f, 0.6f, 6}, {kSine, 1900, 1500, 0.5f, 0.85f, 0.4f, 0.02f, 1.5f, 6}}, 2},
    {"order", 0.25f, {{kTriangle, 660, 660, 0, 0.1f, 0.4f}, {kTriangle, 990, 990, 0.09f, 0.15f, 0.4f}}, 2},
    {"oshot1", 0.15f, {{kSquare, 1600, 500, 0, 0.13f, 0.18f, 0.001f, 1.5f, 0, 0, 0.6f}}, 1},
    {"oshot2", 0.2f, {{kSquare, 1000, 300, 0, 0.18f, 0.2f, 0.001f, 1.5f, 0, 0, 0.5f}}, 1},
    {"oshot3", 0.35f, {{kSaw, 1800, 200, 0, 0.3f, 0.22f, 0.001f, 1.2f, 0, 0, 0.4f}, {kNoise, 1, 1, 0, 0.1f, 0.2f, 0.001f, 2, 0, 0, 0.5f}}, 2},
    {"caution", 0.9f, {{kSquare, 880, 880, 0, 0.85f, 0.2f, 0.005f, 0.3f, 0, 6.6f}}, 1},
    {"fusion", 1.2f, {{kSine, 300, 1200, 0, 1.1f, 0.35f, 0.2f, 1.2f, 8}, {kTriangle, 600, 2400, 0.1f, 1.0f, 0.2f, 0.2f, 1.5f, 0, 16}}, 2},
    {"miso2", 0.6f, {{kSine, 1568, 1568, 0, 0.55f, 0.3f, 0.002f, 2.5f}, {kSine, 2093, 2093, 0.08f, 0.5f, 0.25f, 0.002f, 2.5f}}, 2},
    {"oshot2b", 0.2f, {{kSquare, 1400, 400, 0, 0.18f, 0.2f, 0.001f, 1.5f, 0, 0, 0.5f}}, 1},
    {"fusionb", 1.0f, {{kSine, 1200, 300, 0, 0.9f, 0.35f, 0.05f, 1.2f, 8}, {kNoise, 1, 1, 0, 0.8f, 0.15f, 0.2f, 1.5f, 0, 0, 0.1f}}, 2},
    {"fusionc", 1.5f, {{kSine, 523, 523, 0, 1.4f, 0.3f, 0.01f, 1.5f, 5}, {kSine, 659, 659, 0.1f, 1.3f, 0.25f, 0.01f, 1.5f, 5}, {kSine, 784, 784, 0.2f, 1.2f, 0.25f, 0.01f, 1.5f, 5}, {kSine, 1046, 1046, 0.3f, 1.1f, 0.2f, 0.01f, 1.5f, 5}}, 4},
    {"block", 0.35f, {{kNoise, 1, 1, 0, 0.3f, 0.6f, 0.001f, 2.2f, 0, 25, 0.3f}, {kSquare, 150, 90, 0, 0.2f, 0.2f}}, 2},
    {"eshot1", 0.18f, {{kTriangle, 700, 350, 0, 0.16f, 0.35f}}, 1},
    {"eshot2", 0.25f, {{kSaw, 500, 250, 0, 0.22f, 0.25f, 0.001f, 1.5f, 0, 0, 0.4f}}, 1},
    {"eshot3", 0.4f, {{kSquare, 300, 1200, 0, 0.35f, 0.2f, 0.01f, 1.5f, 20, 0, 0.5f}}, 1},
};
// clang-format on

// The recipes stand in id order: each row's label is the name its id's file is loaded by.
constexpr bool RecipesInIdOrder() {
    for (int id = 0; id < kSoundEffectCount; ++id) {
        if (std::string_view(kEffects[id].name) != kSoundEffectNames[id]) return false;
    }
    return true;
}
static_assert(RecipesInIdOrder());

float Oscillator(Wave wave, float phase, Rng& rng) {
    const float p = phase - std::floor(phase);
    switch (wave) {
        case kSine:
            return std::sin(2 * std::numbers::pi_v<float> * p);
        case kSquare:
            return p < 0.5f ? 0.8f : -0.8f;
        case kSaw:
            return 2 * p - 1;
        case kTriangle:
            return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
        case kNoise:
            return rng.Unit() * 2 - 1;
    }
    return 0;
}

void RenderLayer(const Layer& layer, std::vector<float>& out, std::uint32_t seed) {
    Rng rng(seed);
    const int first = static_cast<int>(layer.start * kEffectRate);
    const int count = static_cast<int>(layer.length * kEffectRate);
    float phase = 0, low = 0;
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        const float seconds = static_cast<float>(i) / kEffectRate;
        float pitch = layer.from * std::pow(layer.to / layer.from, t);
        if (layer.vibrato > 0)
            pitch *= 1 + 0.1f * std::sin(2 * std::numbers::pi_v<float> * layer.vibrato * seconds);
        phase += pitch / kEffectRate;
        float gain = std::pow(1 - t, layer.curve);
        if (seconds < layer.attack) gain *= seconds / layer.attack;
        if (layer.tremolo > 0 &&
            std::sin(2 * std::numbers::pi_v<float> * layer.tremolo * seconds) < 0)
            gain *= 0.15f;
        const float raw = Oscillator(layer.wave, phase, rng);
        low += layer.lowpass * (raw - low);
        out[first + i] += low * gain * layer.level;
    }
}

}  // namespace

const char* SoundEffectName(int id) {
    return kSoundEffectNames[id];
}

std::vector<unsigned char> WavFile(const std::vector<float>& samples, int rate) {
    std::vector<unsigned char> out;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    PutTag(out, "RIFF");
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, static_cast<std::uint32_t>(rate));
    PutU32(out, static_cast<std::uint32_t>(rate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (float s : samples) {
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        PutU16(out, static_cast<std::uint32_t>(v) & 0xFFFF);
    }
    return out;
}

std::vector<unsigned char> MakeSoundEffect(int id) {
    const Effect& effect = kEffects[id];
    std::vector<float> samples(static_cast<std::size_t>(effect.length * kEffectRate), 0.0f);
    for (int i = 0; i < effect.layerCount; ++i)
        RenderLayer(effect.layers[i], samples,
                    HashName(effect.name) + static_cast<std::uint32_t>(i));
    // Every effect peaks at its level after a soft clip; then a short fade at the very end so
    // no effect stops on a click.
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    const float gain = peak > 0 ? 0.9f / peak : 1.0f;
    const bool stacked = std::find(std::begin(kStackedEffects), std::end(kStackedEffects), id) !=
                         std::end(kStackedEffects);
    const float level =
        (stacked ? kEffectPeak * kStackedShare : kEffectPeak) / std::tanh(0.9f * 1.2f);
    const std::size_t fade = std::min<std::size_t>(samples.size(), 64);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float s = std::tanh(samples[i] * gain * 1.2f) * level;
        if (i >= samples.size() - fade)
            s *= static_cast<float>(samples.size() - i) / static_cast<float>(fade);
        samples[i] = s;
    }
    return WavFile(samples, kEffectRate);
}

}  // namespace sampledata
