// Sound start and end, sound handles and stream sounds, driven without a device: the test
// pulls the mixer and refills the streams itself, between the sound thread's passes.
#include "sound/sound_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/codepage.h"
#include "sound/sound_internal.h"
#include "sound/sound_system.h"
#include "system/alloc.h"
#include "system/files/file_functions.h"
#include "system/log.h"
#include "system/system_state.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/sound/wait_until.h"
#include "tests/support/scratch_dir.h"

namespace sound_handle_test {
namespace {

using soundtest::Bytes;
using Samples = std::vector<std::int16_t>;

void WriteFile(const std::string& name, const Bytes& bytes) {
    qvtest::WriteFileBytes(name, std::string(bytes.begin(), bytes.end()));
}

// A stereo 16-bit 44.1 kHz file: at the output rate and unit gain the mix is the PCM itself.
Samples Tone(int frames, unsigned seed) {
    return soundtest::MakeTone(frames, 2, 44100, seed);
}
Bytes Wav(const Samples& samples) {
    return soundtest::PcmWav(soundtest::ToBytes(samples), 2, 44100, 16);
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryThroughTable(&g_system.startDirectory);
        StartLogFile();
        platform::SetAudioDeviceHeadless(true);
    }
    void TearDown() override {
        EndSoundSystem();
        platform::SetAudioDeviceHeadless(false);
        platform::SetAudioEnumerationFails(false);
        g_system.quitFlag = 0;
        EXPECT_EQ(QueryAllocTotals().blocks, 0);
    }
    std::vector<std::string> Lines() { return qvtest::ReadLogLinesMasked("Log.txt"); }
    bool LogEndsWith(const char* sjisText) {
        const std::string wanted = platform::Cp932ToUtf8(sjisText);
        for (const std::string& line : Lines())
            if (line.size() >= wanted.size() &&
                line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
                return true;
        return false;
    }
    // Pulls `frames` in steps of 10 ms, refilling the sound after each as the thread would.
    Samples Pull(SoundHandle handle, int frames) {
        Samples out(static_cast<std::size_t>(frames) * 2);
        for (int done = 0; done < frames;) {
            const int step = std::min(441, frames - done);
            platform::RenderAudio(out.data() + 2 * done, step);
            done += step;
            RefillStreamSound(handle);
        }
        return out;
    }
    qvtest::ScratchDir scratch;
};

TEST_F(SoundTest, StartAndEndLogExactly) {
    ASSERT_EQ(InitSoundSystem(), 0);
    EXPECT_EQ(InitSoundSystem(), -1);
    ASSERT_EQ(EndSoundSystem(), 0);
    EXPECT_EQ(EndSoundSystem(), -1);
    std::vector<std::string> lines = Lines();
    // The device names depend on the machine: the enumeration line is checked by its shape.
    ASSERT_EQ(lines.size(), 11u);
    const std::string deviceLine = lines[4];
    const std::string start = qvtest::Utf8(u8"T:\t\tモジュール名:                 ドライバ記述:");
    const std::string end = qvtest::Utf8(
        u8" 最大サンプリングレート:200.00KHz 最小サンプリングレート:0.10KHz "
        u8"総サウンドメモリ領域:0.00KB 空きサウンドメモリ領域:0.00KB ");
    EXPECT_EQ(deviceLine.rfind(start, 0), 0u) << deviceLine;
    EXPECT_EQ(deviceLine.compare(deviceLine.size() - end.size(), end.size(), end), 0) << deviceLine;
    lines[4] = "";
    const std::vector<std::string> expected = {
        qvtest::Utf8(u8"T:DirectSound の初期化を行います"),
        qvtest::Utf8(u8"T:DirectSound インターフェースの取得を行います....  成功"),
        qvtest::Utf8(u8"T:引き続きインターフェースの初期化処理...  成功"),
        qvtest::Utf8(u8"T:\tDirectSound デバイスを列挙します"),
        "",
        qvtest::Utf8(u8"T:\t利用可能サンプリング精度"),
        qvtest::Utf8(
            u8"T:\t プライマリ １６bit = OK  ８bit = OK  セカンダリ １６bit = OK  ８bit = OK "),
        qvtest::Utf8(u8"T:\t利用可能チャンネル"),
        qvtest::Utf8(
            u8"T:\t プライマリ MONO = OK  STEREO = OK  セカンダリ MONO = OK  STEREO = OK "),
        qvtest::Utf8(u8"T:DirectSound の初期化は正常に終了しました"),
        qvtest::Utf8(u8"T:DirectSound の終了処理は正常に終了しました"),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(SoundTest, AFailedEnumerationOnlyShortensTheLog) {
    platform::SetAudioEnumerationFails(true);
    ASSERT_EQ(InitSoundSystem(), 0);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], qvtest::Utf8(u8"T:\tDirectSound デバイスを列挙します"));
    EXPECT_EQ(lines[4],
              qvtest::Utf8(u8"T:\t\tDirectSound デバイスの列挙用関数のポインタ取得に失敗しました"));
    EXPECT_EQ(lines[5], qvtest::Utf8(u8"T:DirectSound の初期化は正常に終了しました"));
}

TEST_F(SoundTest, AnUnknownDriverLeavesEveryCallAtMinusOne) {
    platform::SetAudioDeviceHeadless(false);
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(InitSoundSystem(), -1);
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    EXPECT_TRUE(LogEndsWith("DirectSoundインターフェースの作成に失敗しました"));
    WriteFile("a.wav", Wav(Tone(100, 1)));
    EXPECT_EQ(AddSoundData(-1), -1);
    EXPECT_EQ(LoadSoundHandle("a.wav", 1), -1);
    EXPECT_EQ(LoadTwoPartSoundHandle("a.wav", "a.wav"), -1);
    EXPECT_EQ(PlaySoundFromFile("a.wav", 1), -1);
    EXPECT_EQ(StopSoundFromFile(), -1);
    EXPECT_EQ(DeleteAllSoundHandles(), -1);
    EXPECT_EQ(EndSoundSystem(), -1);
}

TEST_F(SoundTest, AnEndWhileThePumpReportsQuitStillJoins) {
    ASSERT_EQ(InitSoundSystem(), 0);
    WriteFile("a.wav", Wav(Tone(44100, 1)));
    WriteFile("b.wav", Wav(Tone(44100, 2)));
    const SoundHandle music = LoadTwoPartSoundHandle("a.wav", "b.wav");
    ASSERT_NE(music, -1);
    ASSERT_EQ(PlaySoundHandle(music, kSoundPlayBackground, 1), 0);
    g_system.quitFlag = 1;
    EXPECT_EQ(EndSoundSystem(), 0);
    EXPECT_EQ(g_sound.stopFlag, 2);
}

// The edge cases of the handle table, through the public calls and the mixer's voices.
TEST_F(SoundTest, HandleEdgeCases) {
    ASSERT_EQ(InitSoundSystem(), 0);
    EXPECT_EQ(PlaySoundHandle(-1, 1, 1), -1);
    EXPECT_EQ(PlaySoundHandle(0x10000000, 1, 1), -1);  // empty slot
    EXPECT_EQ(StopSoundHandle(0x08000000), -1);        // another kind
    EXPECT_EQ(StopSoundFromFile(), 0);

    EXPECT_EQ(SetSoundLoadMode(4), -1);
    EXPECT_EQ(GetSoundLoadMode(), 0);
    EXPECT_EQ(SetSoundLoadMode(1), 0);
    EXPECT_EQ(GetSoundLoadMode(), 0);

    // 180 s of 100 Hz mono 8-bit stays plain; 181 s becomes a stream sound.
    const Bytes at180 = soundtest::PcmWav(Bytes(18000, 0x80), 1, 100, 8);
    const Bytes at181 = soundtest::PcmWav(Bytes(18100, 0x80), 1, 100, 8);
    const SoundHandle plain =
        CreateSoundHandleFromMemory(at180.data(), static_cast<int>(at180.size()), 1, -1);
    const SoundHandle streamed =
        CreateSoundHandleFromMemory(at181.data(), static_cast<int>(at181.size()), 1, -1);
    ASSERT_NE(plain, -1);
    ASSERT_NE(streamed, -1);
    EXPECT_EQ(FindSound(plain)->stream, 0);
    EXPECT_EQ(FindSound(streamed)->stream, 1);
    EXPECT_EQ(GetSoundLengthMs(streamed), 181000);
    EXPECT_EQ(CreateSoundHandleFromMemory(at180.data(), static_cast<int>(at180.size()), 11, -1),
              -1);

    WriteFile("a.wav", Wav(Tone(4410, 1)));
    const SoundHandle eleven = LoadSoundHandle("a.wav", 11);
    ASSERT_NE(eleven, -1);
    EXPECT_EQ(FindSound(eleven)->bufferCount, 10);

    // Four buffers played five times sound 1, 2, 3, 0 and 1.
    const SoundHandle four = LoadSoundHandle("a.wav", 4);
    SoundRecord* record = FindSound(four);
    ASSERT_EQ(record->bufferCount, 4);
    const int expectedBuffers[] = {1, 2, 3, 0, 1};
    for (int expected : expectedBuffers) {
        for (int i = 0; i < 4; ++i) platform::StopAudioBuffer(record->buffers[i].buffer);
        ASSERT_EQ(PlaySoundHandle(four, kSoundPlayBackground, 1), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(
                platform::GetAudioBufferStatus(record->buffers[i].buffer) & platform::kAudioPlaying,
                i == expected ? platform::kAudioPlaying : 0)
                << "buffer " << i << " expected " << expected;
    }
    EXPECT_EQ(IsSoundHandlePlaying(four), 1);
    EXPECT_EQ(StopSoundHandle(four), 0);
    EXPECT_EQ(IsSoundHandlePlaying(four), 0);

    struct VolumeCase {
        int volume, level;
    };
    const VolumeCase volumes[] = {{0, -10000}, {-5, -10000}, {1, -2406}, {255, 0}, {300, 0}};
    for (const VolumeCase& c : volumes) {
        ASSERT_EQ(SetSoundHandleVolume(c.volume, four), 0);
        EXPECT_EQ(record->defaultVolume, c.level) << c.volume;
    }

    EXPECT_EQ(DeleteSoundHandle(four), 0);
    EXPECT_EQ(DeleteSoundHandle(four), -1);
    EXPECT_EQ(PlaySoundHandle(four, 1, 1), -1);
}

TEST_F(SoundTest, The32769thSoundIsRefused) {
    ASSERT_EQ(InitSoundSystem(), 0);
    std::vector<SoundHandle> handles;
    for (int i = 0; i < 32768; ++i) handles.push_back(AddSoundData(-1));
    EXPECT_NE(handles.back(), -1);
    EXPECT_EQ(AddSoundData(-1), -1);
    EXPECT_TRUE(LogEndsWith("サウンドの数が許容量を越えました"));
    EXPECT_EQ(DeleteSoundHandle(handles[100]), 0);
    EXPECT_NE(AddSoundData(-1), -1);
    EXPECT_EQ(DeleteAllSoundHandles(), 0);
}

TEST_F(SoundTest, PlainSoundPlaysItsPcm) {
    ASSERT_EQ(InitSoundSystem(), 0);
    const Samples tone = Tone(4410, 3);
    WriteFile("a.wav", Wav(tone));
    ASSERT_EQ(PlaySoundFromFile("a.wav", kSoundPlayBackground), 0);
    const Samples out = Pull(-1, 5000);
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(tone.size()), out.end(),
                            [](std::int16_t s) { return s == 0; }));
    EXPECT_EQ(StopSoundFromFile(), 0);
}

TEST_F(SoundTest, BadFilesFailWithTheirLogLines) {
    ASSERT_EQ(InitSoundSystem(), 0);
    WriteFile("bad.wav",
              soundtest::MakeRiff({{"fmt ", soundtest::FmtBody(1, 2, 44100, 176400, 4, 16)}}));
    WriteFile("good.wav", Wav(Tone(441, 1)));
    EXPECT_EQ(LoadSoundHandle("bad.wav", 1), -1);
    EXPECT_TRUE(LogEndsWith("右記の音声ファイルのロードに失敗しました_2：bad.wav"));
    EXPECT_EQ(LoadSoundHandle("missing.wav", 1), -1);
    EXPECT_TRUE(LogEndsWith("右記の音声ファイルのロードに失敗しました_1：missing.wav"));
    EXPECT_EQ(LoadTwoPartSoundHandle("good.wav", "bad.wav"), -1);
    EXPECT_TRUE(LogEndsWith("右記のＷＡＶファイルのセットアップに失敗しました：bad.wav "));
    EXPECT_EQ(LoadTwoPartSoundHandle("missing.wav", "good.wav"), -1);
    EXPECT_TRUE(LogEndsWith("右記のＷＡＶファイルのロードに失敗しました：missing.wav "));
    // Six channels, which the mixer does not take, fail the load without ending the game.
    WriteFile("deep.wav",
              soundtest::MakeRiff({{"fmt ", soundtest::FmtBody(1, 6, 44100, 529200, 12, 16)},
                                   {"data", Bytes(1200, 1)}}));
    EXPECT_EQ(LoadSoundHandle("deep.wav", 1), -1);
    EXPECT_TRUE(LogEndsWith("ストリーム風サウンドバッファの作成に失敗しました"));
}

// A stream sound holds three parts at most, and every part after the first must have the
// first one's PCM format byte for byte; a refused part leaves the sound as it was.
TEST_F(SoundTest, AFourthPartAndAPartOfAnotherFormatAreRefused) {
    ASSERT_EQ(InitSoundSystem(), 0);
    WriteFile("head.wav", Wav(Tone(4410, 1)));
    WriteFile("loop.wav", Wav(Tone(8820, 2)));
    WriteFile("mono.wav",
              soundtest::PcmWav(soundtest::ToBytes(soundtest::MakeTone(4410, 1, 44100, 3)), 1,
                                44100, 16));
    WriteFile("slow.wav", soundtest::PcmWav(soundtest::ToBytes(Tone(2205, 4)), 2, 22050, 16));
    for (int mode : {0, 2, 3}) {
        SetSoundLoadMode(mode);
        const SoundHandle music = LoadTwoPartSoundHandle("head.wav", "loop.wav");
        ASSERT_NE(music, -1);
        EXPECT_EQ(AddStreamSoundFile("head.wav", 0, music, mode, -1), 0);
        EXPECT_EQ(GetSoundLengthSamples(music), 4410 + 8820 + 4410);
        EXPECT_EQ(AddStreamSoundFile("loop.wav", 0, music, mode, -1), -1);
        EXPECT_TRUE(LogEndsWith("ストリーム風サウンドの制御データ領域がいっぱいです"));
        EXPECT_TRUE(LogEndsWith("右記のＷＡＶファイルのセットアップに失敗しました：loop.wav "));
        EXPECT_EQ(GetSoundLengthSamples(music), 4410 + 8820 + 4410);
        DeleteSoundHandle(music);

        // Another channel count or another rate after the first part.
        for (const char* other : {"mono.wav", "slow.wav"}) {
            EXPECT_EQ(LoadTwoPartSoundHandle("head.wav", other), -1) << other;
            EXPECT_TRUE(LogEndsWith(
                (std::string("右記のＷＡＶファイルのセットアップに失敗しました：") + other + " ")
                    .c_str()))
                << other;
            bool named = false;
            for (const std::string& line : Lines())
                named |= line.find(platform::Cp932ToUtf8(
                             "フォーマットの違う音声データは同時に使うことは出来ません")) !=
                         std::string::npos;
            EXPECT_TRUE(named) << other;
        }
    }
}

// Intro once, then the loop forever: sample-exact across every joint.
TEST_F(SoundTest, TwoPartSoundPlaysTheIntroThenLoops) {
    ASSERT_EQ(InitSoundSystem(), 0);
    const Samples head = Tone(30870, 1);  // 0.7 s
    const Samples loop = Tone(52920, 2);  // 1.2 s
    WriteFile("head.wav", Wav(head));
    WriteFile("loop.wav", Wav(loop));
    for (int mode : {0, 2, 3}) {
        SetSoundLoadMode(mode);
        const SoundHandle music = LoadTwoPartSoundHandle("head.wav", "loop.wav");
        ASSERT_NE(music, -1);
        EXPECT_EQ(GetSoundLengthSamples(music), 30870 + 52920);
        ASSERT_EQ(PlaySoundHandle(music, kSoundPlayBackground, 1), 0);
        const int frames = 44100 * 4;
        const Samples out = Pull(music, frames);
        Samples expected(head);
        while (expected.size() < out.size())
            expected.insert(expected.end(), loop.begin(), loop.end());
        expected.resize(out.size());
        std::size_t firstDiff = 0;
        while (firstDiff < out.size() && out[firstDiff] == expected[firstDiff]) ++firstDiff;
        EXPECT_EQ(firstDiff, out.size())
            << "mode " << mode << " differs at frame " << firstDiff / 2;
        // 4 s played: the head, then the loop twice and 0.9 s into its third round; the
        // position starts again from 0 at every jump back.
        EXPECT_NEAR(GetSoundHandlePosition(music), 900, 12) << mode;
        DeleteSoundHandle(music);
    }
}

// Ogg and MP3 parts give the same samples whether decoded at load (0), from memory while
// playing (2) or straight from the file (3): their whole conversions, joint after joint.
TEST_F(SoundTest, LoadModesGiveTheSameSamplesFromOggAndMp3) {
    ASSERT_EQ(InitSoundSystem(), 0);
    struct Kind {
        const char* name;
        Bytes head, loop;
    };
    const Kind kinds[] = {
        {"ogg", soundtest::EncodeVorbis(Tone(30000, 1), 2, 44100),
         soundtest::EncodeVorbis(Tone(50000, 2), 2, 44100)},
        {"mp3", soundtest::EncodeLame(Tone(30000, 1), {}),
         soundtest::EncodeLame(Tone(50000, 2), {})},
    };
    for (const Kind& kind : kinds) {
        const std::string head = std::string("head.") + kind.name;
        const std::string loop = std::string("loop.") + kind.name;
        WriteFile(head, kind.head);
        WriteFile(loop, kind.loop);
        const soundtest::Converted headPcm = soundtest::ConvertAll(kind.head);
        const soundtest::Converted loopPcm = soundtest::ConvertAll(kind.loop);
        ASSERT_EQ(headPcm.result, 0);
        ASSERT_EQ(loopPcm.result, 0);
        Bytes expectedBytes = headPcm.pcm;
        while (expectedBytes.size() < 44100u * 4 * 3) soundtest::Append(expectedBytes, loopPcm.pcm);
        for (int mode : {0, 2, 3}) {
            SetSoundLoadMode(mode);
            const SoundHandle music = LoadTwoPartSoundHandle(head.c_str(), loop.c_str());
            ASSERT_NE(music, -1) << kind.name << " " << mode;
            ASSERT_EQ(PlaySoundHandle(music, kSoundPlayBackground, 1), 0);
            const Samples out = Pull(music, 44100 * 3);
            EXPECT_EQ(std::memcmp(out.data(), expectedBytes.data(), out.size() * 2), 0)
                << kind.name << " mode " << mode;
            DeleteSoundHandle(music);
        }
    }
    SetSoundLoadMode(0);
}

TEST_F(SoundTest, OnePartSoundEndsByItselfAndRestartsFromTheTop) {
    ASSERT_EQ(InitSoundSystem(), 0);
    const Samples tone = Tone(22050, 4);
    WriteFile("a.wav", Wav(tone));
    SetSoundLoadMode(2);
    const SoundHandle sound = LoadSoundHandle("a.wav", 1);
    ASSERT_NE(sound, -1);
    ASSERT_EQ(PlaySoundHandle(sound, kSoundPlayBackground, 1), 0);
    const Samples first = Pull(sound, 44100 * 2);
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), first.begin()));
    EXPECT_TRUE(std::all_of(first.begin() + static_cast<long>(tone.size()), first.end(),
                            [](std::int16_t s) { return s == 0; }));
    EXPECT_EQ(IsSoundHandlePlaying(sound), 0);
    ASSERT_EQ(PlaySoundHandle(sound, kSoundPlayBackground, 0), 0);
    const Samples again = Pull(sound, 22050);
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), again.begin()));
}

// Sounds at other formats and lengths end by themselves too, whatever their ring's size and
// wherever the end falls in it.
TEST_F(SoundTest, OnePartSoundsOfOtherFormatsEnd) {
    ASSERT_EQ(InitSoundSystem(), 0);
    SetSoundLoadMode(2);
    const struct {
        int channels, rate, frames;
    } cases[] = {{1, 22050, 33075}, {2, 22050, 33075}, {1, 44100, 66150}, {2, 44100, 66150},
                 {1, 22050, 22050}, {1, 11025, 12000}, {1, 22050, 44100}};
    for (const auto& c : cases) {
        WriteFile(
            "o.wav",
            soundtest::PcmWav(soundtest::ToBytes(soundtest::MakeTone(c.frames, c.channels, c.rate)),
                              c.channels, c.rate, 16));
        const SoundHandle sound = LoadSoundHandle("o.wav", 1);
        ASSERT_NE(sound, -1);
        ASSERT_EQ(PlaySoundHandle(sound, kSoundPlayBackground, 1), 0);
        // 1.5 s at most, and 2.5 s to spare, reading the position as a movie does.
        std::vector<std::int16_t> out(2 * 441);
        for (int step = 0; step < 400; ++step) {
            platform::RenderAudio(out.data(), 441);
            RefillStreamSound(sound);
            GetSoundHandlePosition(sound);
        }
        EXPECT_EQ(IsSoundHandlePlaying(sound), 0) << c.channels << " " << c.rate << " " << c.frames;
        DeleteSoundHandle(sound);
    }
}

TEST_F(SoundTest, FromTopZeroResumesAndOneRestarts) {
    ASSERT_EQ(InitSoundSystem(), 0);
    const Samples head = Tone(44100, 5);
    const Samples loop = Tone(66150, 6);
    WriteFile("head.wav", Wav(head));
    WriteFile("loop.wav", Wav(loop));
    const SoundHandle music = LoadTwoPartSoundHandle("head.wav", "loop.wav");
    ASSERT_EQ(PlaySoundHandle(music, kSoundPlayBackground, 1), 0);
    Pull(music, 8820);  // 0.2 s
    ASSERT_EQ(StopSoundHandle(music), 0);
    EXPECT_EQ(GetSoundHandlePosition(music), 200);
    ASSERT_EQ(PlaySoundHandle(music, kSoundPlayBackground, 0), 0);
    const Samples resumed = Pull(music, 441);
    EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(), head.begin() + 2 * 8820));
    ASSERT_EQ(PlaySoundHandle(music, kSoundPlayBackground, 1), 0);
    const Samples restarted = Pull(music, 441);
    EXPECT_TRUE(std::equal(restarted.begin(), restarted.end(), head.begin()));
}

TEST_F(SoundTest, ABorrowingSoundStopsTheOwner) {
    ASSERT_EQ(InitSoundSystem(), 0);
    const Bytes a = Wav(Tone(44100, 7));
    const Bytes b = Wav(Tone(44100, 8));
    SetSoundLoadMode(2);
    const SoundHandle owner =
        CreateSoundHandleFromMemory(a.data(), static_cast<int>(a.size()), 1, -1);
    const SoundHandle borrower =
        CreateSoundHandleFromMemory(b.data(), static_cast<int>(b.size()), 1, owner);
    ASSERT_NE(borrower, -1);
    EXPECT_EQ(FindSound(borrower)->bufferOwner, owner);
    ASSERT_EQ(PlaySoundHandle(owner, kSoundPlayBackground, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(owner), 1);
    ASSERT_EQ(PlaySoundHandle(borrower, kSoundPlayBackground, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(owner), 0);
    EXPECT_EQ(IsSoundHandlePlaying(borrower), 1);
    // The owner goes first but stays until its borrower is gone.
    EXPECT_EQ(DeleteSoundHandle(owner), 0);
    EXPECT_EQ(DeleteSoundHandle(borrower), 0);
    EXPECT_EQ(g_sound.table.count, 0);
}

// The sound thread against the SDL callback (the dummy driver pulls in real time) while the
// main thread plays, stops and deletes; each step waits until the callback has played some of
// the music, so every round has all three at work. Run under ThreadSanitizer too.
TEST_F(SoundTest, TheThreadRunsAgainstTheCallback) {
    platform::SetAudioDeviceHeadless(false);
    ASSERT_EQ(InitSoundSystem(), 0);
    WriteFile("a.wav", Wav(Tone(22050, 1)));
    WriteFile("b.wav", Wav(Tone(44100, 2)));
    for (int round = 0; round < 20; ++round) {
        const SoundHandle music = LoadTwoPartSoundHandle("a.wav", "b.wav");
        const SoundHandle effect = LoadSoundHandle("a.wav", 2);
        ASSERT_NE(music, -1);
        ASSERT_NE(effect, -1);
        PlaySoundHandle(music, kSoundPlayBackground, 1);
        PlaySoundHandle(effect, kSoundPlayBackground, 1);
        ASSERT_TRUE(soundtest::WaitUntil([music] { return GetSoundHandlePosition(music) > 0; }));
        StopSoundHandle(music);
        const int stoppedAt = GetSoundHandlePosition(music);
        DeleteSoundHandle(effect);
        PlaySoundHandle(music, kSoundPlayLoop, 0);
        ASSERT_TRUE(soundtest::WaitUntil(
            [music, stoppedAt] { return GetSoundHandlePosition(music) != stoppedAt; }));
        DeleteSoundHandle(music);
    }
}

// The game's own pattern, with every thread at work at once: the main thread loads music and
// effects, plays, stops and deletes them one by one and all at once and switches load modes,
// while the sound thread refills and another thread renders the mix without a pause. Each
// round waits until the mix has run over the new sounds. Run under the sanitizers, a sound, a
// buffer or a lock copy released under the mix or the refill shows there.
TEST_F(SoundTest, LoadsAndDeletesWhileTheMixRendersWithoutPause) {
    ASSERT_EQ(InitSoundSystem(), 0);
    WriteFile("a.wav", Wav(Tone(22050, 1)));
    WriteFile("b.wav", Wav(Tone(44100, 2)));
    std::atomic<bool> stop{false};
    std::atomic<long> renders{0};
    std::thread mix([&] {
        Samples out(2 * 256);
        while (!stop) {
            platform::RenderAudio(out.data(), 256);
            ++renders;
            // A device asks for a buffer every few milliseconds. Rendering back to back
            // instead keeps the mixer's lock nearly always taken, and the loader then
            // waited minutes for it under ThreadSanitizer on two cores.
            platform::SleepMilliseconds(1);
        }
    });
    for (int round = 0; round < 120; ++round) {
        SetSoundLoadMode(round % 2 == 0 ? 0 : 2);
        const SoundHandle music = LoadTwoPartSoundHandle("a.wav", "b.wav");
        const SoundHandle effect = LoadSoundHandle("a.wav", 3);
        const SoundHandle tune = LoadSoundHandle("b.wav", 3);
        ASSERT_NE(music, -1);
        ASSERT_NE(effect, -1);
        ASSERT_NE(tune, -1);
        PlaySoundHandle(music, kSoundPlayBackground, 1);
        PlaySoundHandle(effect, kSoundPlayBackground, 1);
        PlaySoundHandle(tune, kSoundPlayLoop, 1);
        PlaySoundHandle(effect, kSoundPlayBackground, 1);
        const long seen = renders;
        ASSERT_TRUE(soundtest::WaitUntil([&] { return renders > seen + 2; }));
        StopSoundHandle(music);
        DeleteSoundHandle(effect);
        PlaySoundHandle(music, kSoundPlayLoop, 0);
        StopSoundHandle(tune);
        if (round % 3 == 0) {
            DeleteAllSoundHandles();
        } else {
            DeleteSoundHandle(tune);
            DeleteSoundHandle(music);
        }
    }
    stop = true;
    mix.join();
    EXPECT_EQ(g_sound.table.count, 0);
}

}  // namespace
}  // namespace sound_handle_test
