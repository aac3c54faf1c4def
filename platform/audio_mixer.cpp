// The mixer behind platform/audio.h: a table of voices over shared PCM memory, mixed under a
// short lock of its own (the only lock the audio callback takes). A lock hands out a copy of the
// region, written back under the mixer's lock at the unlock: a writer that runs into the play
// cursor (a stream or a movie voice that ran dry) then never writes memory the mix is reading.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/audio.h"

namespace platform {

namespace {

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;  // one frame in 32.32 fixed point

// One buffer: memory holds the PCM bytes, shared with duplicates; frames counts whole frames only,
// so the bytes of a trailing partial frame are never played; volume and pan are hundredths of a
// decibel and the gains are cached from them by UpdateGains.
struct Voice {
    bool used = false;
    std::shared_ptr<std::vector<std::uint8_t>> memory;
    WaveFormat format{};
    std::uint32_t frames = 0;
    std::uint64_t position = 0;
    bool playing = false;
    bool looping = false;
    std::uint32_t frequency = 0;
    int pan = 0;
    int volume = 0;
    float leftGain = 1;
    float rightGain = 1;
    // The region of an open lock and its copy: the first part from `lockOffset`, the rest from
    // the start of the memory.
    std::vector<std::uint8_t> lockCopy;
    std::uint32_t lockOffset = 0;
    std::uint32_t lockFirstBytes = 0;
};
// The voice table grows by moving its voices: an open lock's copy must keep its address.
static_assert(std::is_nothrow_move_constructible_v<Voice>);

// The lock guards every field, and each public call takes it; sum is reused from render to render,
// so its memory is kept once grown.
struct MixerState {
    std::mutex lock;
    std::vector<Voice> voices;
    std::uint32_t outputRate = 44100;
    std::vector<std::int32_t> sum;
};

// Never destroyed: a program that ends with the device open (an exit() with sound up, as Xlib
// makes when the display goes away) runs its exit handlers while SDL's audio thread still
// pulls the mix, which must find the voices and their memory where they were.
MixerState& Mixer() {
    static MixerState* const state = new MixerState;
    return *state;
}

Voice* Find(AudioBuffer buffer) {
    // A negative, out-of-range or released handle gives null, so each public call answers false or
    // -1 for it.
    if (buffer < 0 || static_cast<std::size_t>(buffer) >= Mixer().voices.size()) return nullptr;
    Voice& voice = Mixer().voices[static_cast<std::size_t>(buffer)];
    return voice.used ? &voice : nullptr;
}

float Gain(int hundredthsOfDecibel) {
    return static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

void UpdateGains(Voice& voice) {
    if (voice.volume <= kAudioVolumeSilent) {
        voice.leftGain = voice.rightGain = 0;
        return;
    }
    // A positive pan lowers only the left gain: volume -2000 and pan 1000 give left 10^-1.5, about
    // 0.0316, and right 0.1. The setters keep volume at or below 0, so each gain is at most 1.
    voice.leftGain = Gain(voice.volume + std::min(0, -voice.pan));
    voice.rightGain = Gain(voice.volume + std::min(0, voice.pan));
}

AudioBuffer Insert(Voice voice) {
    voice.used = true;
    // The lowest free slot is reused, so a released handle's number can come back for a new
    // buffer; every caller already holds the mixer lock.
    for (std::size_t i = 0; i < Mixer().voices.size(); ++i) {
        if (!Mixer().voices[i].used) {
            Mixer().voices[i] = std::move(voice);
            return static_cast<AudioBuffer>(i);
        }
    }
    Mixer().voices.push_back(std::move(voice));
    return static_cast<AudioBuffer>(Mixer().voices.size() - 1);
}

// One channel of one frame as a 16-bit value.
int Sample(const Voice& voice, std::uint32_t frame, int channel) {
    const std::uint8_t* p =
        voice.memory->data() + static_cast<std::size_t>(frame) * voice.format.blockAlign;
    if (voice.format.channels == 1) channel = 0;
    // Unsigned 8-bit samples centre on 128: 0x80 gives 0, 0xFF gives 32512 and 0x00 gives -32768.
    if (voice.format.bitsPerSample == 8) return (p[channel] - 128) * 256;
    return static_cast<std::int16_t>(ReadLe16(p + 2 * channel));
}

void MixVoice(Voice& voice, std::int32_t* sum, int frames) {
    const std::uint64_t step =
        (static_cast<std::uint64_t>(voice.frequency) << 32) / Mixer().outputRate;
    const std::uint64_t end = static_cast<std::uint64_t>(voice.frames) << 32;
    for (int f = 0; f < frames; ++f) {
        const auto index = static_cast<std::uint32_t>(voice.position >> 32);
        const auto fraction = static_cast<std::int64_t>(voice.position & (kOne - 1));
        // At the last of 100 frames (index 99) a looping voice blends toward frame 0, a one-shot
        // voice toward frame 99 itself.
        const std::uint32_t next = index + 1 < voice.frames ? index + 1 : voice.looping ? 0 : index;
        for (int c = 0; c < 2; ++c) {
            const int s0 = Sample(voice, index, c);
            const int s1 = Sample(voice, next, c);
            // The product is 64-bit and the arithmetic shift rounds down: s0 1000, s1 2000 and
            // fraction 2^31 give 1500, while s0 0 and s1 -1 at that fraction give -1.
            const int value = s0 + static_cast<int>(((s1 - s0) * fraction) >> 32);
            sum[2 * f + c] +=
                static_cast<std::int32_t>(value * (c == 0 ? voice.leftGain : voice.rightGain));
        }
        voice.position += step;
        // The modulo keeps the overshoot and survives a step longer than the buffer: with 1 frame
        // and a step of 2.5 the position wraps to 0.5. A one-shot voice returns early and adds
        // nothing to the remaining frames.
        if (voice.position >= end) {
            if (!voice.looping) {
                voice.playing = false;
                voice.position = 0;
                return;
            }
            voice.position %= end;
        }
    }
}

}  // namespace

AudioBuffer CreateAudioBuffer(const WaveFormat& format, std::uint32_t bytes) {
    if (format.formatTag != kWaveFormatPcm) return -1;
    if (format.channels < 1 || format.channels > 2) return -1;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return -1;
    // The block size must match exactly, for example 4 for 16-bit stereo.
    if (format.blockAlign != format.channels * format.bitsPerSample / 8) return -1;
    if (format.samplesPerSecond < kAudioMinRate || format.samplesPerSecond > kAudioMaxRate)
        return -1;
    if (bytes < kAudioMinBytes || bytes > kAudioMaxBytes) return -1;
    Voice voice;
    voice.memory = std::make_shared<std::vector<std::uint8_t>>();
    // Allocation and the silent fill (0x80 for 8-bit, 0 for 16-bit) happen before the mixer lock
    // is taken, so the mix is not held up by them.
    try {
        voice.memory->assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    voice.format = format;
    voice.frames = bytes / format.blockAlign;
    voice.frequency = format.samplesPerSecond;
    if (voice.frames == 0) return -1;
    std::lock_guard<std::mutex> hold(Mixer().lock);
    return Insert(std::move(voice));
}

AudioBuffer DuplicateAudioBuffer(AudioBuffer buffer) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    const Voice* original = Find(buffer);
    if (!original) return -1;
    // The copy shares the memory but starts stopped at position 0, full volume, centre, and at the
    // format's rate rather than the original's current frequency.
    Voice copy;
    copy.memory = original->memory;
    copy.format = original->format;
    copy.frames = original->frames;
    copy.frequency = original->format.samplesPerSecond;
    return Insert(std::move(copy));
}

bool ReleaseAudioBuffer(AudioBuffer buffer) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    // Resetting the slot drops this voice's share of the memory, freed once its last duplicate
    // goes, and discards an open lock's copy without writing it back.
    if (!voice) return false;
    *voice = Voice{};
    return true;
}

bool PlayAudioBuffer(AudioBuffer buffer, bool looping) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    if (!voice) return false;
    // The position is left alone: a one-shot voice that ran to its end was reset to 0, so it plays
    // again from the start.
    voice->playing = true;
    voice->looping = looping;
    return true;
}

bool StopAudioBuffer(AudioBuffer buffer) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    if (!voice) return false;
    voice->playing = false;
    return true;
}

int GetAudioBufferStatus(AudioBuffer buffer) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    const Voice* voice = Find(buffer);
    if (!voice) return -1;
    return (voice->playing ? kAudioPlaying : 0) |
           (voice->playing && voice->looping ? kAudioLooping : 0);
}

bool LockAudioBuffer(AudioBuffer buffer, std::uint32_t offset, std::uint32_t bytes, void** first,
                     std::uint32_t* firstBytes, void** second, std::uint32_t* secondBytes) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    if (!voice) return false;
    const auto size = static_cast<std::uint32_t>(voice->memory->size());
    // Zero bytes is allowed. With a size of 1000, offset 900 and 300 bytes, head is 100 and the
    // second region is 200 bytes standing for offsets 0 to 199, both parts back to back in one
    // copy.
    if (offset >= size || bytes > size) return false;
    const std::uint32_t head = std::min(bytes, size - offset);
    try {
        voice->lockCopy.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::uint8_t* data = voice->memory->data();
    // copy_n, not memcpy: an empty lock has no copy to point at.
    std::copy_n(data + offset, head, voice->lockCopy.data());
    std::copy_n(data, bytes - head, voice->lockCopy.data() + head);
    voice->lockOffset = offset;
    voice->lockFirstBytes = head;
    *first = voice->lockCopy.data();
    *firstBytes = head;
    *second = bytes > head ? voice->lockCopy.data() + head : nullptr;
    *secondBytes = bytes - head;
    return true;
}

bool UnlockAudioBuffer(AudioBuffer buffer) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    if (!voice) return false;
    // Writes the copy back in the same two parts; with no lock open the copy is empty and head 0,
    // so nothing is written.
    const std::uint32_t head = voice->lockFirstBytes;
    const auto bytes = static_cast<std::uint32_t>(voice->lockCopy.size());
    std::uint8_t* data = voice->memory->data();
    std::copy_n(voice->lockCopy.data(), head, data + voice->lockOffset);
    std::copy_n(voice->lockCopy.data() + head, bytes - head, data);
    // Freed, not kept: a sound's buffer is locked whole once, when it is loaded.
    std::vector<std::uint8_t>().swap(voice->lockCopy);
    voice->lockFirstBytes = 0;
    return true;
}

bool SetAudioBufferFrequency(AudioBuffer buffer, std::uint32_t frequency) {
    if (frequency < kAudioMinRate || frequency > kAudioMaxRate) return false;
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    if (!voice) return false;
    voice->frequency = frequency;
    return true;
}

bool SetAudioBufferPan(AudioBuffer buffer, int pan) {
    if (pan < -10000 || pan > 10000) return false;
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    if (!voice) return false;
    voice->pan = pan;
    // Gains are recomputed under the lock, so the mix never pairs a new pan with old gains.
    UpdateGains(*voice);
    return true;
}

bool SetAudioBufferVolume(AudioBuffer buffer, int volume) {
    if (volume < kAudioVolumeSilent || volume > 0) return false;
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    if (!voice) return false;
    voice->volume = volume;
    UpdateGains(*voice);
    return true;
}

bool SetAudioBufferPosition(AudioBuffer buffer, std::uint32_t offset) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    Voice* voice = Find(buffer);
    if (!voice) return false;
    // The offset rounds down to a whole frame and a frame past the end becomes 0: with a block of
    // 4, offset 10 gives frame 2; any fraction is cleared.
    const std::uint32_t frame = offset / voice->format.blockAlign;
    voice->position = static_cast<std::uint64_t>(frame < voice->frames ? frame : 0) << 32;
    return true;
}

bool GetAudioBufferPosition(AudioBuffer buffer, std::uint32_t* playCursor) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    const Voice* voice = Find(buffer);
    if (!voice) return false;
    *playCursor = static_cast<std::uint32_t>(voice->position >> 32) * voice->format.blockAlign;
    return true;
}

void SetAudioOutputRate(std::uint32_t rate) {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    // An out-of-range rate is ignored silently; a new rate changes every voice's step from the
    // next render.
    if (rate >= kAudioMinRate && rate <= kAudioMaxRate) Mixer().outputRate = rate;
}

std::uint32_t AudioOutputRate() {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    return Mixer().outputRate;
}

void RenderAudio(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> hold(Mixer().lock);
    std::vector<std::int32_t>& sum = Mixer().sum;
    // Stopped and released voices add nothing, so with none playing the output is silence; the
    // clip comes after the sum, so two voices at 30000 give 32767.
    sum.assign(static_cast<std::size_t>(frames) * 2, 0);
    for (Voice& voice : Mixer().voices) {
        if (voice.used && voice.playing) MixVoice(voice, sum.data(), frames);
    }
    for (std::size_t i = 0; i < sum.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
}

void ResetAudioMixer() {
    std::lock_guard<std::mutex> hold(Mixer().lock);
    // Every handle becomes invalid and the voices' memory is freed; the sum buffer keeps its
    // capacity.
    Mixer().voices.clear();
    Mixer().outputRate = 44100;
}

}  // namespace platform
