// Sound output: buffers shaped like DirectSound's secondary buffers, mixed by our own mixer
// into 16-bit stereo at the device rate. An SDL2 audio callback pulls the mix; RenderAudio can
// be called without SDL (tests, and the switch that opens no device).
//
// The mixing rule, per output frame and voice (a playing buffer):
//   - an 8-bit sample b becomes (b - 128) x 256; a 16-bit sample is taken as it is; a mono
//     voice feeds both channels;
//   - with volume v and pan p in hundredths of a decibel (-10000 to 0, -10000 to 10000),
//     left gain = 10^((v + min(0, -p)) / 2000) and right gain = 10^((v + min(0, p)) / 2000);
//     a volume of -10000 is silent;
//   - the voice's position advances by frequency / output rate frames per output frame, and
//     the sample at a fractional position is the linear interpolation between the frame below
//     it and the next one (the first frame again for a looping voice, the last frame itself
//     for a one-shot voice at its end), rounded down;
//   - voices are summed in 32 bits and the sum is clipped to 16 bits;
//   - a one-shot voice stops when its position reaches the end, its cursor going back to 0.
// Positions are 32.32 fixed point frames, gains are taken as floats of the rule above and
// each product is truncated toward zero before the sum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_format.h"

namespace platform {

// -1 for none.
using AudioBuffer = int;

constexpr int kAudioVolumeSilent = -10000;
constexpr std::uint32_t kAudioMinRate = 100;
constexpr std::uint32_t kAudioMaxRate = 200000;
constexpr std::uint32_t kAudioMinBytes = 4;
constexpr std::uint32_t kAudioMaxBytes = 0x0FFFFFFF;

// Status bits.
constexpr int kAudioPlaying = 1;
constexpr int kAudioLooping = 4;

// PCM 8 or 16 bits, 1 or 2 channels, 100 to 200000 Hz, 4 bytes to 0x0FFFFFFF; -1 otherwise or
// when memory runs out. The buffer starts silent, stopped, at position 0, full volume, centre.
AudioBuffer CreateAudioBuffer(const WaveFormat& format, std::uint32_t bytes);
// A new buffer over the same memory, with its own position and settings.
AudioBuffer DuplicateAudioBuffer(AudioBuffer buffer);
bool ReleaseAudioBuffer(AudioBuffer buffer);
// Plays from the current position.
bool PlayAudioBuffer(AudioBuffer buffer, bool looping);
bool StopAudioBuffer(AudioBuffer buffer);
// Status bits, or -1 for a bad buffer.
int GetAudioBufferStatus(AudioBuffer buffer);
// The memory from `offset` for `bytes`: one region, or two when it runs past the end (the
// second standing for the start). The regions hold a copy of the memory, written back by
// UnlockAudioBuffer: writes are heard from the first render after the unlock, and the mixer
// never reads what a writer is writing, even at the play cursor.
bool LockAudioBuffer(AudioBuffer buffer, std::uint32_t offset, std::uint32_t bytes, void** first,
                     std::uint32_t* firstBytes, void** second, std::uint32_t* secondBytes);
bool UnlockAudioBuffer(AudioBuffer buffer);
bool SetAudioBufferFrequency(AudioBuffer buffer, std::uint32_t frequency);
bool SetAudioBufferPan(AudioBuffer buffer, int pan);
bool SetAudioBufferVolume(AudioBuffer buffer, int volume);
// Byte offset of the play position, block aligned.
bool SetAudioBufferPosition(AudioBuffer buffer, std::uint32_t offset);
bool GetAudioBufferPosition(AudioBuffer buffer, std::uint32_t* playCursor);

// The mixer's output rate (the device's), 44100 until a device says otherwise.
void SetAudioOutputRate(std::uint32_t rate);
std::uint32_t AudioOutputRate();
// Mixes `frames` stereo frames into `out` (interleaved, 2 x frames samples).
void RenderAudio(std::int16_t* out, int frames);
// Releases every buffer (the mixer back to its state at start).
void ResetAudioMixer();

// ---------------------------------------------------------------------------------------------
// The device.

// What the device reports: our mixer takes every format it accepts on any output.
struct AudioDeviceCaps {
    bool primaryMono, primaryStereo, primary8Bit, primary16Bit;
    bool secondaryMono, secondaryStereo, secondary8Bit, secondary16Bit;
    std::uint32_t minSecondaryRate, maxSecondaryRate;
    std::uint32_t totalHardwareBytes, freeHardwareBytes;
};
AudioDeviceCaps QueryAudioDeviceCaps();

// The names of the output devices, for the log; false when they cannot be listed.
bool EnumerateAudioDevices(std::vector<std::string>* names);

// Test switches: the enumeration fails; no device is opened (the test pulls RenderAudio).
void SetAudioEnumerationFails(bool fails);
void SetAudioDeviceHeadless(bool headless);

// Opens the default output at the format's rate, 16-bit stereo, pulling RenderAudio in
// callbacks of at most 1024 frames, and starts it. False when no device can be opened.
bool OpenAudioDevice(const WaveFormat& primary);
void CloseAudioDevice();

}  // namespace platform
