// Sound start and end: the device, the silent buffer, the device report and the sound thread.
#include "sound/sound_system.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "sound/music.h"
#include "sound/sound_internal.h"
#include "system/log.h"
#include "system/message_pump.h"

SoundState g_sound;

// A thread still joinable when its object is destroyed ends the process abnormally.
SoundState::~SoundState() {
    stopFlag = 1;
    if (thread.joinable()) thread.join();
}

namespace {

constexpr std::uint32_t kSilentBytes = 400;

// A log line without the line feed WriteLogFormat adds.
void LogNoBreak(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogNoBreak(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    FormatStringV(buffer, sizeof buffer, format, args);
    va_end(args);
    WriteLog(buffer);
}

const char* OkNo(bool value) {
    return value ? "OK" : "NO";
}

void StartSilentBuffer() {
    const platform::WaveFormat format{platform::kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};
    g_sound.silentBuffer = platform::CreateAudioBuffer(format, kSilentBytes);
    if (g_sound.silentBuffer < 0) {
        WriteLog("無音バッファの作成に失敗しました");
        return;
    }
    void *first, *second;
    std::uint32_t firstBytes, secondBytes;
    if (!platform::LockAudioBuffer(g_sound.silentBuffer, 0, kSilentBytes, &first, &firstBytes,
                                   &second, &secondBytes)) {
        WriteLog("無音バッファのロックに失敗しました");
        platform::ReleaseAudioBuffer(g_sound.silentBuffer);
        g_sound.silentBuffer = -1;
        return;
    }
    std::fill_n(static_cast<std::uint8_t*>(first), firstBytes, 0);
    if (second) std::fill_n(static_cast<std::uint8_t*>(second), secondBytes, 0);
    platform::UnlockAudioBuffer(g_sound.silentBuffer);
    platform::SetAudioBufferPosition(g_sound.silentBuffer, 0);
    platform::PlayAudioBuffer(g_sound.silentBuffer, true);
}

void WriteDeviceReport() {
    IndentLog();
    const platform::AudioDeviceCaps caps = platform::QueryAudioDeviceCaps();
    WriteLog("DirectSound デバイスを列挙します\n");
    IndentLog();
    std::vector<std::string> names;
    if (!platform::EnumerateAudioDevices(&names)) {
        WriteLog("DirectSound デバイスの列挙用関数のポインタ取得に失敗しました\n");
        OutdentLog();
        OutdentLog();
        return;
    }
    // SDL names its outputs by one description each; there is no module name.
    for (const std::string& name : names)
        LogNoBreak("モジュール名:%15s  ドライバ記述:%s ", "", name.c_str());
    OutdentLog();
    LogNoBreak("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ",
               caps.maxSecondaryRate / 1000.0, caps.minSecondaryRate / 1000.0);
    WriteLogFormat("総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB ",
                   caps.totalHardwareBytes / 1024.0, caps.freeHardwareBytes / 1024.0);
    WriteLog("利用可能サンプリング精度\n");
    LogNoBreak(" プライマリ １６bit = %s  ８bit = %s ", OkNo(caps.primary16Bit),
               OkNo(caps.primary8Bit));
    WriteLogFormat(" セカンダリ １６bit = %s  ８bit = %s ", OkNo(caps.secondary16Bit),
                   OkNo(caps.secondary8Bit));
    WriteLog("利用可能チャンネル\n");
    LogNoBreak(" プライマリ MONO = %s  STEREO = %s ", OkNo(caps.primaryMono),
               OkNo(caps.primaryStereo));
    WriteLogFormat(" セカンダリ MONO = %s  STEREO = %s ", OkNo(caps.secondaryMono),
                   OkNo(caps.secondaryStereo));
    OutdentLog();
}

}  // namespace

int InitSoundSystem() {
    if (g_sound.up) return -1;
    g_sound.table.slots = g_sound.slots;
    WriteLog("DirectSound の初期化を行います\n");
    WriteLog("DirectSound インターフェースの取得を行います....  ");
    const platform::AudioDeviceCaps caps = platform::QueryAudioDeviceCaps();
    platform::WaveFormat primary{};
    primary.formatTag = platform::kWaveFormatPcm;
    primary.channels = caps.primaryStereo ? 2 : 1;
    primary.bitsPerSample = caps.primary16Bit ? 16 : 8;
    primary.samplesPerSecond = std::min<std::uint32_t>(caps.maxSecondaryRate, 44100);
    primary.blockAlign = static_cast<std::uint16_t>(primary.channels * primary.bitsPerSample / 8);
    primary.averageBytesPerSecond = primary.blockAlign * primary.samplesPerSecond;
    // Our device is created, initialised and given its primary format in one opening.
    if (!platform::OpenAudioDevice(primary)) {
        WriteLog("DirectSoundインターフェースの作成に失敗しました\n");
        return -1;
    }
    WriteLog("成功\n");
    WriteLog("引き続きインターフェースの初期化処理...  ");
    WriteLog("成功\n");
    g_sound.up = true;

    StartSilentBuffer();
    InitLinkList(&g_sound.streamHead, &g_sound.streamTail);
    g_sound.loadMode = 0;
    WriteDeviceReport();
    DeleteAllSoundHandles();

    // Normal priority: a time-critical thread needs privileges a game does not have, and the
    // thread's 30 ms passes keep 3/8 s or more written ahead of the play cursor.
    g_sound.stopFlag = 0;
    g_sound.thread = std::thread(StreamSoundThread);
    WriteLog("DirectSound の初期化は正常に終了しました\n");
    return 0;
}

int EndSoundSystem() {
    if (!g_sound.up) return -1;
    g_sound.stopFlag = 1;
    // The window stays responsive while the thread finishes its pass; a quit ends the pumping
    // only: the thread is always joined before a sound is freed.
    // A thread already joined will never answer.
    while (g_sound.thread.joinable() && g_sound.stopFlag == 1 && PumpMessages() == 0)
        platform::SleepMilliseconds(2);
    if (g_sound.thread.joinable()) g_sound.thread.join();

    DeleteAllSoundHandles();
    DeleteAllMusicHandles();
    DeleteTemporaryMidiFile();
    g_sound.playFromFile = -1;
    if (g_sound.silentBuffer >= 0) {
        platform::StopAudioBuffer(g_sound.silentBuffer);
        platform::ReleaseAudioBuffer(g_sound.silentBuffer);
    }
    g_sound.silentBuffer = -1;
    platform::CloseAudioDevice();
    platform::ResetAudioMixer();
    g_sound.up = false;
    WriteLog("DirectSound の終了処理は正常に終了しました\n");
    return 0;
}
