// The sequencer: each tune is a table row (tempo, key, mode, chord progression, instruments);
// bars are filled with a bass line, a pad, drums and a seeded melody that walks over the
// chord tones. The loop part is rendered with its tail folded back over its start, so it
// wraps without a click; the head ends its notes before its last sixteenth.
#include "tools/sampledata/music.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "tools/sampledata/random.h"

namespace sampledata {

namespace {

// The rendered music peaks near full scale; it is encoded this far below it, leaving the
// effects the game plays over it room in the mix.
constexpr float kMusicLevel = 0.3f;

enum Style { kBright, kDriving, kCalm, kTense, kFanfare, kSad, kChime };

struct Tune {
    int number;
    float bpm;
    int root;  // MIDI note of the key
    bool minor;
    int progression[4];      // scale degrees 0 to 6, one chord per bar
    int headBars, loopBars;  // loopBars 0: a single piece of headBars
    Style style;
};

// clang-format off
constexpr Tune kTunes[] = {
    {0, 132, 62, false, {0, 4, 5, 3}, 4, 8, kBright},    // title
    {1, 140, 60, false, {0, 5, 3, 4}, 2, 8, kBright},    // stage A
    {2, 150, 57, true, {0, 5, 6, 4}, 2, 8, kDriving},    // stage B
    {3, 126, 65, false, {0, 3, 4, 0}, 2, 8, kCalm},      // stage C
    {4, 156, 55, true, {0, 6, 5, 4}, 2, 8, kDriving},    // stage D
    {5, 144, 64, false, {3, 4, 2, 5}, 2, 8, kBright},    // stage E
    {6, 120, 59, true, {0, 3, 6, 4}, 2, 8, kCalm},       // stage F
    {7, 160, 58, true, {0, 5, 3, 4}, 2, 8, kTense},      // stage G
    {8, 164, 61, true, {0, 6, 5, 6}, 2, 8, kTense},      // stage H
    {9, 170, 57, true, {0, 1, 0, 4}, 2, 8, kTense},      // last lap
    {10, 176, 56, true, {0, 5, 1, 4}, 2, 8, kTense},     // last lap, stage H
    {11, 100, 60, false, {0, 4, 5, 3}, 4, 8, kCalm},     // ending
    {12, 168, 60, false, {0, 3, 4, 0}, 4, 0, kFanfare},  // stage clear
    {13, 84, 57, true, {0, 3, 4, 0}, 3, 0, kSad},        // defeat
    {14, 124, 62, true, {0, 5, 3, 4}, 12, 0, kDriving},  // invocation (24 s)
};
// clang-format on

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

enum Instrument { kLead, kPad, kBass, kBell, kKick, kSnare, kHat };

struct Note {
    double start, length;  // seconds
    int pitch;             // MIDI
    float level;
    Instrument instrument;
};

int ScaleNote(const Tune& tune, int degree) {
    const int* scale = tune.minor ? kMinor : kMajor;
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    return tune.root + 12 * octave + scale[degree - 7 * octave];
}

float Frequency(int pitch) {
    return 440.0f * std::pow(2.0f, static_cast<float>(pitch - 69) / 12);
}

// The notes of `bars` bars from bar `firstBar` of the tune, times from the part's start.
std::vector<Note> Compose(const Tune& tune, int firstBar, int bars, bool endClean) {
    std::vector<Note> notes;
    const double beat = 60.0 / tune.bpm;
    Rng rng(0x51A7E + static_cast<std::uint32_t>(tune.number) * 977u);
    int melody = 7;  // scale degree of the melody, an octave up
    for (int b = 0; b < bars; ++b) {
        const int bar = firstBar + b;
        const int chord = tune.progression[bar % 4];
        const double t0 = b * 4 * beat;
        const double cut = endClean && b == bars - 1 ? 3.75 * beat : 4 * beat;
        // Bass: root on the beats, fifth on the off-beats for the driving styles.
        const bool busy = tune.style == kDriving || tune.style == kTense;
        for (int i = 0; i < (busy ? 8 : 4); ++i) {
            const double step = busy ? beat / 2 : beat;
            const int degree = chord + ((busy && i % 2) ? 4 : 0);
            notes.push_back({t0 + i * step, std::min(step * 0.8, cut - i * step),
                             ScaleNote(tune, degree - 14), 0.5f, kBass});
        }
        // Pad: the triad, held over the bar.
        if (tune.style != kChime)
            for (int k = 0; k < 3; ++k)
                notes.push_back({t0, cut * 0.97, ScaleNote(tune, chord + 2 * k), 0.13f, kPad});
        // Drums.
        if (tune.style != kSad && tune.style != kChime) {
            for (int i = 0; i < 4; ++i) {
                if (i % 2 == 0 || busy) notes.push_back({t0 + i * beat, 0.2, 0, 0.8f, kKick});
                if (i % 2 == 1) notes.push_back({t0 + i * beat, 0.2, 0, 0.5f, kSnare});
            }
            for (int i = 0; i < 8; ++i)
                notes.push_back({t0 + i * beat / 2, 0.05, 0, i % 2 ? 0.2f : 0.3f, kHat});
        }
        // Melody: eighths and quarters walking near the chord; the second half of a loop
        // answers the first with the same rhythm a third higher.
        Rng barRng(0xBEEF + static_cast<std::uint32_t>(tune.number) * 131u +
                   static_cast<std::uint32_t>(bar % 4) * 17u);
        double t = 0;
        while (t < 4 * beat - 1e-6) {
            const double length = barRng.Below(3) == 0 ? beat : beat / 2;
            const int move = rng.Below(5) - 2;
            melody = std::clamp(melody + move, 4, 13);
            // Land on a chord tone on the beat.
            if (std::fmod(t, beat) < 1e-6) {
                const int rel = ((melody - chord) % 7 + 7) % 7;
                if (rel == 1 || rel == 3 || rel == 5 || rel == 6) melody -= 1;
            }
            const bool rest = barRng.Below(7) == 0;
            const double len = std::min(length, cut - t);
            if (!rest && len > 0.02) {
                const int lift = (bar / 4) % 2 == 1 ? 2 : 0;
                const Instrument voice =
                    tune.style == kCalm || tune.style == kSad || tune.style == kChime ? kBell
                                                                                      : kLead;
                notes.push_back({t0 + t, len * 0.9, ScaleNote(tune, melody + lift), 0.28f, voice});
            }
            t += length;
        }
    }
    return notes;
}

float Envelope(double t, double length, double attack, double release) {
    if (t < 0) return 0;
    if (t < attack) return static_cast<float>(t / attack);
    if (t < length) return 1;
    const double r = (t - length) / release;
    return r >= 1 ? 0 : static_cast<float>(1 - r);
}

// Renders the notes into interleaved stereo; samples past the end wrap to the start when
// `wrap` is set (the loop part), else they are dropped.
void Render(const std::vector<Note>& notes, std::vector<float>& out, bool wrap,
            std::uint32_t seed) {
    const std::size_t frames = out.size() / 2;
    const double rate = kMusicRate;
    Rng noise(seed);
    for (const Note& n : notes) {
        const double release = n.instrument == kPad ? 0.25 : (n.instrument == kBell ? 0.6 : 0.06);
        const double total = n.length + release;
        const auto first = static_cast<std::size_t>(n.start * rate);
        const auto count = static_cast<std::size_t>(total * rate);
        const float f = Frequency(n.pitch);
        float pan = 0.5f, low = 0, low2 = 0;
        switch (n.instrument) {
            case kLead:
                pan = 0.42f;
                break;
            case kPad:
                pan = n.pitch % 2 ? 0.3f : 0.7f;
                break;
            case kBell:
                pan = 0.6f;
                break;
            case kHat:
                pan = 0.65f;
                break;
            default:
                break;
        }
        double phase = 0, phase2 = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t at = first + i;
            if (at >= frames) {
                if (!wrap) break;
                at %= frames;
            }
            const double t = static_cast<double>(i) / rate;
            float s = 0;
            switch (n.instrument) {
                case kLead: {
                    const double vib =
                        1 + 0.004 * std::sin(2 * std::numbers::pi * 5.5 * t) * std::min(1.0, t * 4);
                    phase += f * vib / rate;
                    const double p = phase - std::floor(phase);
                    const float raw = p < 0.3 ? 0.7f : -0.3f;  // narrow pulse
                    low += 0.25f * (raw - low);
                    s = low * Envelope(t, n.length, 0.005, release);
                    break;
                }
                case kPad: {
                    phase += f / rate;
                    phase2 += f * 1.006 / rate;
                    const float raw = static_cast<float>((phase - std::floor(phase)) +
                                                         (phase2 - std::floor(phase2)) - 1);
                    low += 0.05f * (raw - low);
                    s = low * Envelope(t, n.length, 0.12, release);
                    break;
                }
                case kBass: {
                    phase += f / rate;
                    const double p = phase - std::floor(phase);
                    const float raw = static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
                    s = raw * Envelope(t, n.length, 0.004, release);
                    break;
                }
                case kBell: {
                    phase += f / rate;
                    phase2 += f * 3.01 / rate;
                    const float decay = static_cast<float>(std::exp(-t * 3));
                    s = static_cast<float>(std::sin(2 * std::numbers::pi * phase) +
                                           0.3 * std::sin(2 * std::numbers::pi * phase2) *
                                               std::exp(-t * 8)) *
                        decay * Envelope(t, n.length, 0.003, release);
                    break;
                }
                case kKick: {
                    const double pitch = 50 + 120 * std::exp(-t * 30);
                    phase += pitch / rate;
                    s = static_cast<float>(std::sin(2 * std::numbers::pi * phase) *
                                           std::exp(-t * 12));
                    break;
                }
                case kSnare: {
                    const float raw = noise.Unit() * 2 - 1;
                    low += 0.5f * (raw - low);
                    phase += 190 / rate;
                    s = static_cast<float>(
                        (low * 0.8 + 0.3 * std::sin(2 * std::numbers::pi * phase)) *
                        std::exp(-t * 18));
                    break;
                }
                case kHat: {
                    const float raw = noise.Unit() * 2 - 1;
                    low += 0.6f * (raw - low);
                    low2 = raw - low;  // what the low-pass took away: the hiss
                    s = static_cast<float>(low2 * std::exp(-t * 60));
                    break;
                }
            }
            s *= n.level;
            out[2 * at] += s * (1 - pan) * 1.4f;
            out[2 * at + 1] += s * pan * 1.4f;
        }
    }
    for (float& s : out) s = std::tanh(s);
}

const Tune& TuneOf(int number) {
    for (const Tune& tune : kTunes)
        if (tune.number == number) return tune;
    return kTunes[0];
}

double BarSeconds(const Tune& tune) {
    return 4 * 60.0 / tune.bpm;
}

}  // namespace

std::vector<MusicPiece> MusicPieces() {
    std::vector<MusicPiece> pieces;
    char path[32];
    for (const Tune& tune : kTunes) {
        if (tune.loopBars > 0) {
            std::snprintf(path, sizeof path, "BGM\\%02da.bgm", tune.number);
            pieces.push_back({path, tune.number, 0, tune.headBars * BarSeconds(tune)});
            std::snprintf(path, sizeof path, "BGM\\%02db.bgm", tune.number);
            pieces.push_back({path, tune.number, 1, tune.loopBars * BarSeconds(tune)});
        } else {
            std::snprintf(path, sizeof path, "BGM\\%02d.bgm", tune.number);
            pieces.push_back({path, tune.number, 2, tune.headBars * BarSeconds(tune)});
        }
    }
    // The start-up sound, opened and stopped at once: a short chime of the title's key.
    pieces.push_back({"BGM\\00.bgm", -1, 2, 2.0});
    return pieces;
}

std::vector<float> RenderMusic(const MusicPiece& piece) {
    const auto frames = static_cast<std::size_t>(std::llround(piece.seconds * kMusicRate));
    std::vector<float> out(frames * 2, 0.0f);
    if (piece.tune < 0) {
        Tune chime{99, 120, 74, false, {0, 0, 0, 0}, 1, 0, kChime};
        Render(Compose(chime, 0, 1, true), out, false, 99);
        return out;
    }
    const Tune& tune = TuneOf(piece.tune);
    const int first = piece.part == 1 ? tune.headBars : 0;
    const int bars = piece.part == 1 ? tune.loopBars : tune.headBars;
    Render(Compose(tune, first, bars, piece.part != 1), out, piece.part == 1,
           static_cast<std::uint32_t>(piece.tune * 7 + piece.part));
    return out;
}

std::vector<unsigned char> MakeMusic(const MusicPiece& piece) {
    const std::vector<float> samples = RenderMusic(piece);
    std::vector<unsigned char> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kMusicRate, 0.1f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial per piece, so the bytes are the same every run.
    ogg_stream_init(&stream, static_cast<int>(HashName(piece.path.c_str()) & 0x7FFFFFFF));
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    auto append = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    while (ogg_stream_flush(&stream, &page) != 0) append();

    const std::size_t frames = samples.size() / 2;
    constexpr std::size_t kChunk = 4096;
    for (std::size_t done = 0;;) {
        const std::size_t n = std::min(kChunk, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i) {
                buffer[0][i] = samples[2 * (done + i)] * kMusicLevel;
                buffer[1][i] = samples[2 * (done + i) + 1] * kMusicLevel;
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        done += n;
        bool end = false;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append();
                    if (ogg_page_eos(&page)) end = true;
                }
            }
        }
        if (n == 0 || end) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0) append();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace sampledata
