// The sample set's sounds in the loudest overlaps a stage plays, loaded, set and started through
// the library's sound handles and added by its mixer as the game has them (three copies of each
// effect at most, the oldest restarted): a base falling (its three bursts, and the wipe-out's
// enemy sound at its four-pass cool-down) while a creature ends (its blast and the enemy sound
// twice, in one pass, the copies starting on the same sample), three foes hurt by one blow in
// one pass, the companion's blasts, the heroine's throws and the enemies' volleys, over each
// stage's music; music and effects at full volume. No sample of the mix may reach full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/sound_effects.h"
#include "platform/audio.h"
#include "sound/sound_handle.h"
#include "sound/sound_system.h"
#include "tests/tools/sampledata_set.h"

namespace sampledata_mix_test {
namespace {

constexpr int kPassMilliseconds = 17;
constexpr int kFullVolume = 255;

// The passes, counted from the fall's start, at which the moment starts its effects.
struct Start {
    int pass;
    int effect;
};

std::vector<Start> LoudestMoment() {
    std::vector<Start> starts;
    for (int pass = 0; pass < 96; pass += 4) starts.push_back({pass, kSoundEdead});
    for (int pass : {55, 63, 71}) starts.push_back({pass, kSoundBunsha});
    for (int effect : {kSoundMiso, kSoundEdead, kSoundEdead}) starts.push_back({57, effect});
    for (int copy = 0; copy < 3; ++copy) starts.push_back({58, kSoundDmg});
    for (int pass : {50, 56, 62}) starts.push_back({pass, kSoundOshot1});
    for (int pass = 40; pass <= 80; pass += 8) starts.push_back({pass, kSoundDoll2});
    for (int pass = 42; pass <= 82; pass += 4) starts.push_back({pass, kSoundEshot1});
    return starts;
}

class LoudestMix : public qvtest::SampleSetTest {
protected:
    void SetUp() override {
        qvtest::SampleSetTest::SetUp();
        platform::SetAudioDeviceHeadless(true);
        ASSERT_EQ(InitSoundSystem(), 0);
        SetSoundLoadMode(0);  // whole files decoded at load, as the game loads its effects
        for (int id = 0; id < kSoundEffectCount; ++id) {
            const std::string path = std::string("Resource\\SE\\") + kSoundEffectNames[id] + ".wav";
            effects_[id] = LoadSoundHandle(path.c_str(), 3, -1);
            ASSERT_NE(effects_[id], -1) << path;
            SetSoundHandleVolume(kFullVolume, effects_[id]);
        }
    }
    void TearDown() override {
        DeleteAllSoundHandles();
        EndSoundSystem();
        platform::SetAudioDeviceHeadless(false);
        qvtest::SampleSetTest::TearDown();
    }

    // Renders `passes` passes; returns the clipped samples and raises `peak`.
    long Render(int passes, const std::vector<Start>& starts, int* peak) {
        const int frames = static_cast<int>(platform::AudioOutputRate()) * kPassMilliseconds / 1000;
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
        long clipped = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (const Start& start : starts)
                if (start.pass == pass) PlaySoundHandle(effects_[start.effect], 1, 1);
            platform::RenderAudio(out.data(), frames);
            for (std::int16_t s : out) {
                *peak = std::max(*peak, s < 0 ? -s : static_cast<int>(s));
                clipped += s == 32767 || s == -32768;
            }
        }
        return clipped;
    }

    int effects_[kSoundEffectCount] = {};
};

TEST_F(LoudestMix, BlastsShotsAndAFallingBaseOverEveryStagesMusicStayBelowFullScale) {
    // The stages' loop parts and the two last-lap tunes; the moment falls at several places of
    // each, a quarter of a second apart.
    for (int tune : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        char path[32];
        std::snprintf(path, sizeof path, "Resource\\BGM\\%02db.bgm", tune);
        const int music = LoadSoundHandle(path, 1, -1);
        ASSERT_NE(music, -1) << path;
        SetSoundHandleVolume(kFullVolume, music);
        PlaySoundHandle(music, 3, 1);
        int peak = 0;
        long clipped = 0;
        for (int place = 0; place < 8; ++place) {
            clipped += Render(15, {}, &peak);  // a quarter of a second of music alone
            clipped += Render(100, LoudestMoment(), &peak);
        }
        EXPECT_EQ(clipped, 0) << path << ": peak " << peak;
        EXPECT_GT(peak, 8000) << path;  // loud enough to be heard
        DeleteSoundHandle(music);
    }
}

}  // namespace
}  // namespace sampledata_mix_test
