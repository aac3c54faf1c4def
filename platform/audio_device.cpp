// The SDL2 audio device behind platform/audio.h: its callback only renders the mix.
#include <SDL.h>

#include "platform/audio.h"

namespace platform {

namespace {

// At 44.1 kHz the play cursors move at least every 23 ms.
constexpr Uint16 kCallbackFrames = 1024;

// open records a successful OpenAudioDevice, headless included, while device stays 0 when no SDL
// device was opened; subsystemStarted makes the SDL init happen once and the quit happen once.
struct DeviceState {
    SDL_AudioDeviceID device = 0;
    bool subsystemStarted = false;
    bool enumerationFails = false;
    bool headless = false;
    bool open = false;
} g_device;

// Runs on SDL's audio thread; the device is opened as 16-bit stereo, so one frame is 4 bytes and a
// callback of 4096 bytes asks RenderAudio for 1024 frames.
void SDLCALL Pull(void*, Uint8* stream, int bytes) {
    RenderAudio(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
}

bool StartSubsystem() {
    // A failed init leaves the flag false, so the next call tries again.
    if (!g_device.subsystemStarted)
        g_device.subsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return g_device.subsystemStarted;
}

}  // namespace

AudioDeviceCaps QueryAudioDeviceCaps() {
    return AudioDeviceCaps{true, true, true,          true,          true, true,
                           true, true, kAudioMinRate, kAudioMaxRate, 0,    0};
}

bool EnumerateAudioDevices(std::vector<std::string>* names) {
    names->clear();
    if (g_device.enumerationFails || !StartSubsystem()) return false;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names->push_back(name ? name : "");
    }
    return true;
}

void SetAudioEnumerationFails(bool fails) {
    g_device.enumerationFails = fails;
}
void SetAudioDeviceHeadless(bool headless) {
    g_device.headless = headless;
}

bool OpenAudioDevice(const WaveFormat& primary) {
    // A second open fails without touching the rate; the rate is set before the headless check so
    // a headless run mixes at the format's rate too, and a rate outside 100 to 200000 keeps the
    // previous one.
    if (g_device.open) return false;
    SetAudioOutputRate(primary.samplesPerSecond);
    if (g_device.headless) {
        g_device.open = true;
        return true;
    }
    if (!StartSubsystem()) return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(AudioOutputRate());
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = Pull;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts when the hardware differs, so Pull always gets the
    // format asked for.
    g_device.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device.device == 0) return false;
    g_device.open = true;
    SDL_PauseAudioDevice(g_device.device, 0);
    return true;
}

void CloseAudioDevice() {
    if (g_device.device != 0) SDL_CloseAudioDevice(g_device.device);
    g_device.device = 0;
    g_device.open = false;
    // Quits even when only enumeration started the subsystem, so a later open or enumeration
    // starts it again.
    if (g_device.subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device.subsystemStarted = false;
}

}  // namespace platform
