// The sample set as the game will find it: every picture, sound and tune read through the
// library's archive-aware file layer (key "pelvo", extension "lhd"), pictures decoded by the
// library's loader at exactly the size of their frame grid, sounds parsed as PCM WAV, music
// decoded with vorbisfile; the settings file, the demo replay and the folders. The loader's
// rows and the sound effects are the game's own tables; the other pictures and the music are
// this test's.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/asset_table.h"
#include "game/sound_effects.h"
#include "graphics/images/image_loader.h"
#include "pixels/graph_image.h"
#include "system/files/archive_table.h"
#include "system/files/memory_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/system/archive_fixture.h"
#include "tests/tools/sampledata_set.h"

namespace sampledata_manifest_test {
namespace {

struct Picture {
    std::string name;
    int across, down, width, height;
};

// The pictures outside the loader's table (its rows are the game's own: AllPictures).
// clang-format off
const Picture kOtherPictures[] = {
    {"font00", 26, 3, 20, 32}, {"font00s", 10, 1, 10, 13},
    {"en11", 5, 4, 96, 96}, {"en12", 5, 4, 96, 96}, {"en13", 5, 4, 160, 160},
    {"en14", 5, 4, 96, 96}, {"en15", 5, 4, 96, 96}, {"en16", 5, 4, 96, 96}, {"en17", 5, 4, 96, 96},
    {"bg00", 1, 1, 1024, 768}, {"bg01", 1, 1, 1024, 768}, {"bg02", 1, 1, 1024, 768}, {"bg03", 1, 1, 1024, 768},
    {"bg04", 1, 1, 1024, 768}, {"bg05", 1, 1, 1024, 768}, {"bg06", 1, 1, 1024, 768}, {"bg07", 1, 1, 1024, 768},
    {"bld00", 1, 1, 640, 480}, {"bld01", 1, 1, 640, 480},
};

// clang-format on

using SampleSet = qvtest::SampleSetTest;
using qvtest::DecodePicture;
using qvtest::ReadMember;

// Every picture the game loads: the loader's rows as the game has them (en10 is stage 0's
// enemy sheet), then the others.
std::vector<Picture> AllPictures() {
    std::vector<Picture> pictures;
    for (const AssetEntry* row = kAssetTable; row->count != -1; ++row) {
        pictures.push_back({row->name, row->across, row->down, row->width, row->height});
    }
    pictures.insert(pictures.end(), std::begin(kOtherPictures), std::end(kOtherPictures));
    return pictures;
}

TEST_F(SampleSet, EveryPictureDecodesAtExactlyItsGridSize) {
    for (const Picture& p : AllPictures()) {
        const std::vector<unsigned char> bytes = ReadMember("Resource\\" + p.name + ".dat");
        ASSERT_FALSE(bytes.empty()) << p.name;
        GraphImage image{};
        ASSERT_TRUE(DecodePicture(bytes, &image)) << p.name;
        EXPECT_EQ(image.width, p.across * p.width) << p.name;
        EXPECT_EQ(image.height, p.down * p.height) << p.name;
        FreeGraphImage(&image);
    }
}

TEST_F(SampleSet, WallpapersExistInEveryExportSizeAndAsViewPictures) {
    constexpr int kSizes[3][2] = {{1600, 1200}, {1280, 960}, {1024, 768}};
    for (int n = 0; n < 10; ++n) {
        char view[32];
        std::snprintf(view, sizeof view, "Resource\\w%02d.dat", n);
        GraphImage image{};
        ASSERT_TRUE(DecodePicture(ReadMember(view), &image)) << view;
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 480);
        FreeGraphImage(&image);
        for (const auto& size : kSizes) {
            char path[48];
            // Exports are numbered from 1; the folder's case differs from the archive's on
            // purpose (names match ignoring case).
            std::snprintf(path, sizeof path, "Resource\\WALL\\w%02d_%d_%d.dat", n + 1, size[0],
                          size[1]);
            ASSERT_TRUE(DecodePicture(ReadMember(path), &image)) << path;
            EXPECT_EQ(image.width, size[0]) << path;
            EXPECT_EQ(image.height, size[1]) << path;
            FreeGraphImage(&image);
        }
    }
}

TEST_F(SampleSet, SpritesAreKeyedOnPureGreenAndEffectsStandOnBlack) {
    struct Probe {
        const char* name;
        int x, y;
        std::uint32_t rgb;
    };
    // A sprite frame's corner is transparent; a tile frame 0 (empty) is all key colour; an
    // effect's corner is black or key; a background is opaque.
    const Probe probes[] = {{"pl00", 0, 0, 0x00FF00},
                            {"en01", 31, 31, 0x00FF00},
                            {"block", 16, 16, 0x00FF00},
                            {"it", 0, 0, 0x00FF00}};
    for (const Probe& probe : probes) {
        GraphImage image{};
        ASSERT_TRUE(
            DecodePicture(ReadMember(std::string("Resource\\") + probe.name + ".dat"), &image));
        EXPECT_EQ(GetGraphImagePixelArgb(&image, probe.x, probe.y) & 0xFFFFFF, probe.rgb)
            << probe.name;
        FreeGraphImage(&image);
    }
    GraphImage image{};
    ASSERT_TRUE(DecodePicture(ReadMember("Resource\\pl00.dat"), &image));
    int covered = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            covered += (GetGraphImagePixelArgb(&image, x, y) & 0xFFFFFF) != 0x00FF00;
    // The heroine covers a fair part of her frame, not all of it.
    EXPECT_GT(covered, 96 * 96 / 10);
    EXPECT_LT(covered, 96 * 96 / 2);
    FreeGraphImage(&image);
    ASSERT_TRUE(DecodePicture(ReadMember("Resource\\bg00.dat"), &image));
    EXPECT_NE(GetGraphImagePixelArgb(&image, 0, 0) & 0xFFFFFF, 0x00FF00u);
    FreeGraphImage(&image);
}

TEST_F(SampleSet, SoundEffectsAreMono16BitPcmWaves) {
    for (const char* name : kSoundEffectNames) {
        const std::vector<unsigned char> b =
            ReadMember(std::string("Resource\\SE\\") + name + ".wav");
        ASSERT_GE(b.size(), 44u) << name;
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0) << name;
        EXPECT_EQ(qvtest::Le32(b, 4), b.size() - 8) << name;
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0) << name;
        EXPECT_EQ(b[20] | b[21] << 8, 1) << name;   // PCM
        EXPECT_EQ(b[22] | b[23] << 8, 1) << name;   // mono
        EXPECT_EQ(b[34] | b[35] << 8, 16) << name;  // bits
        const std::uint32_t rate = qvtest::Le32(b, 24);
        EXPECT_EQ(qvtest::Le32(b, 28), rate * 2) << name;
        EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0) << name;
        const std::uint32_t data = qvtest::Le32(b, 40);
        EXPECT_EQ(data, b.size() - 44) << name;
        // Audible: not silent, and between 50 ms and 3 s long.
        int peak = 0;
        for (std::size_t i = 44; i + 1 < b.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<std::int16_t>(b[i] | b[i + 1] << 8)));
        EXPECT_GT(peak, 3000) << name;
        EXPECT_GE(data / 2, rate / 20) << name;
        EXPECT_LE(data / 2, rate * 3) << name;
    }
}

struct MemoryFile {
    const std::vector<unsigned char>* bytes;
    std::size_t at;
};

std::size_t ReadMemory(void* out, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<MemoryFile*>(source);
    const std::size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryFile*>(source);
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                  : static_cast<ogg_int64_t>(m->bytes->size());
    if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(m->bytes->size())) return -1;
    m->at = static_cast<std::size_t>(base + offset);
    return 0;
}

long TellMemory(void* source) {
    return static_cast<long>(static_cast<MemoryFile*>(source)->at);
}

struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<float> left, right;
};

bool DecodeOgg(const std::vector<unsigned char>& bytes, Decoded* out) {
    MemoryFile file{&bytes, 0};
    OggVorbis_File vf;
    const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    out->channels = info->channels;
    out->rate = info->rate;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&vf);
            return false;
        }
        if (n == 0) break;
        out->left.insert(out->left.end(), pcm[0], pcm[0] + n);
        out->right.insert(out->right.end(), pcm[info->channels > 1 ? 1 : 0],
                          pcm[info->channels > 1 ? 1 : 0] + n);
    }
    ov_clear(&vf);
    return true;
}

TEST_F(SampleSet, MusicDecodesAsStereoVorbisAtTheLengthsAsked) {
    struct Tune {
        const char* path;
        double minSeconds;
    };
    std::vector<Tune> tunes;
    static char paths[40][24];
    int k = 0;
    // Two-part tunes: title, eight stages, two last-lap tunes, ending.
    for (int n = 0; n <= 11; ++n)
        for (char part : {'a', 'b'}) {
            std::snprintf(paths[k], sizeof paths[k], "Resource\\BGM\\%02d%c.bgm", n, part);
            tunes.push_back({paths[k++], part == 'a' ? 2.0 : 8.0});
        }
    tunes.push_back({"Resource\\BGM\\12.bgm", 3.0});   // stage clear
    tunes.push_back({"Resource\\BGM\\13.bgm", 3.0});   // defeat
    tunes.push_back({"Resource\\BGM\\14.bgm", 23.0});  // invocation: the 1340-frame invocation
    tunes.push_back({"Resource\\Bgm\\00.bgm", 0.5});   // opened at start-up by this spelling
    for (const Tune& tune : tunes) {
        Decoded d;
        ASSERT_TRUE(DecodeOgg(ReadMember(tune.path), &d)) << tune.path;
        EXPECT_EQ(d.channels, 2) << tune.path;
        EXPECT_EQ(d.rate, 44100) << tune.path;
        EXPECT_GE(static_cast<double>(d.left.size()) / 44100.0, tune.minSeconds) << tune.path;
        EXPECT_LE(static_cast<double>(d.left.size()) / 44100.0, 60.0) << tune.path;
        float peak = 0;
        for (float s : d.left) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.1f) << tune.path;
    }
}

TEST_F(SampleSet, LoopPartsWrapWithoutAClick) {
    // The step from a loop's last sample to its first is of the size of the steps inside the
    // piece (at most twice the 99th percentile): a click would be a jump of a large share of
    // full scale.
    for (int n = 0; n <= 11; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "Resource\\BGM\\%02db.bgm", n);
        Decoded d;
        ASSERT_TRUE(DecodeOgg(ReadMember(path), &d)) << path;
        for (const std::vector<float>* channel : {&d.left, &d.right}) {
            std::vector<float> steps;
            for (std::size_t i = 1; i < channel->size(); ++i)
                steps.push_back(std::fabs((*channel)[i] - (*channel)[i - 1]));
            std::sort(steps.begin(), steps.end());
            const float typical = steps[steps.size() * 99 / 100];
            const float seam = std::fabs(channel->front() - channel->back());
            EXPECT_LE(seam, std::max(2 * typical, 0.02f)) << path;
        }
    }
}

TEST_F(SampleSet, ScreenSettingsAskForAWindowOf32BitsWithTheWaitOn) {
    const std::vector<unsigned char> b =
        qvtest::ReadHostBytes(qvtest::SampleSetFolder() / "Data" / "cnf.dat");
    ASSERT_EQ(b.size(), 16u);
    EXPECT_NE(qvtest::Le32(b, 0), 0u);   // window
    EXPECT_EQ(qvtest::Le32(b, 4), 0u);   // 32 bits
    EXPECT_NE(qvtest::Le32(b, 8), 1u);   // the wait stays on
    EXPECT_EQ(qvtest::Le32(b, 12), 0u);  // every frame presented
}

TEST_F(SampleSet, TheGameFindsItsFoldersEmptyAndWaiting) {
    for (const char* folder : {"Data", "Replay", "ScreenShot", "Wallpaper", "MapData"})
        EXPECT_TRUE(std::filesystem::is_directory(qvtest::SampleSetFolder() / folder)) << folder;
    EXPECT_TRUE(std::filesystem::is_empty(qvtest::SampleSetFolder() / "ScreenShot"));
    EXPECT_TRUE(std::filesystem::is_empty(qvtest::SampleSetFolder() / "Wallpaper"));
}

// The window icon the game asks for (id 117) as the library reads it: a 48 x 48 BMP of
// 32-bit pixels with an alpha mask, whose corners are see-through and whose middle is not.
TEST_F(SampleSet, WindowIconIsA48By48BmpWithAlpha) {
    const std::vector<unsigned char> b =
        qvtest::ReadHostBytes(qvtest::SampleSetFolder() / "Icon" / "117.bmp");
    ASSERT_GE(b.size(), 14u + 108u + 48u * 48u * 4u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(qvtest::Le32(b, 2), b.size());
    const std::uint32_t pixels = qvtest::Le32(b, 10);
    EXPECT_EQ(qvtest::Le32(b, 18), 48u);
    EXPECT_EQ(qvtest::Le32(b, 22), 48u);
    EXPECT_EQ(b[28] | b[29] << 8, 32);
    EXPECT_EQ(qvtest::Le32(b, 14 + 52), 0xFF000000u);  // the alpha mask
    const auto alpha = [&](int x, int y) { return b[pixels + 4u * (48u * (47 - y) + x) + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(47, 47), 0);
    EXPECT_EQ(alpha(24, 24), 255);
}

TEST_F(SampleSet, DemoIsAStageZeroReplayOfAboutAMinute) {
    const std::vector<unsigned char> b =
        qvtest::ReadHostBytes(qvtest::SampleSetFolder() / "Replay" / "demo1.dat");
    ASSERT_GE(b.size(), 287u);
    const std::uint32_t n = qvtest::Le32(b, 15);
    ASSERT_EQ(b.size(), 287u + 4u * n);
    EXPECT_EQ(qvtest::Le32(b, 7), 0u);  // stage index
    // About 60 s at 17 ms a pass, after the 180-frame intro.
    EXPECT_GE(n, 3000u);
    EXPECT_LE(n, 4800u);
    // Name: three glyph codes of the large glyph sheet (78 frames).
    for (int i = 0; i < 3; ++i) EXPECT_LT(b[i], 78);
    // Words use only the directions and buttons 0 to 2, and all of walk, jump, act and order.
    std::uint32_t seen = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t word = qvtest::Le32(b, 19 + 4 * i);
        EXPECT_EQ(word & ~0x7Fu, 0u) << i;
        seen |= word;
    }
    EXPECT_EQ(seen, 0x7Fu);
    // A fresh progress snapshot, then the default bindings.
    for (std::size_t i = 19 + 4 * n; i < 267 + 4 * n; ++i) EXPECT_EQ(b[i], 0) << i;
    const std::uint32_t keys[5] = {16, 32, 64, 128, 256};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(qvtest::Le32(b, 267 + 4 * n + 4 * k), keys[k]);
}

}  // namespace
}  // namespace sampledata_manifest_test
