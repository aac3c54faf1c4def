// Damaged sound data of every format: truncated, fmt fields zeroed or huge, chunk sizes past
// the end, bad MP3 headers, garbled Ogg pages. Each must be refused (-1) or give PCM within
// the announced size, with nothing left allocated; ASan and UBSan watch every read.
#include <gtest/gtest.h>

#include "sound/pcm_convert.h"
#include "system/alloc.h"
#include "system/files/memory_stream.h"
#include "tests/sound/sound_fixtures.h"

namespace pcm_corrupt_test {
namespace {

using soundtest::Bytes;

// Opens, reads in pieces, seeks about, reads again, closes, then converts whole.
void Exercise(const Bytes& file) {
    const StreamHandle stream =
        OpenMemoryStream(file.data(), static_cast<std::uint32_t>(file.size()));
    PcmConvertState state;
    // A refusal to open is an accepted outcome for damaged data; only an opened decoder is read,
    // seeked and closed.
    if (OpenSoundDecoder(QueryMemoryStreamOps(), stream, &state) == 0) {
        const int size = GetPcmConvertSize(&state);
        EXPECT_GE(size, 0);
        const int align = state.outputFormat.blockAlign;
        // The block align divides the size for the seek below, so zero must stop the run here.
        ASSERT_GT(align, 0);
        std::vector<std::uint8_t> buffer(1500);
        std::int64_t total = 0;
        // Reads stop at the first call that returns zero or less, and total counts only the bytes
        // delivered.
        for (int got; (got = ReadPcmConvert(&state, buffer.data(), 1500)) > 0;) total += got;
        // Decoders deliver what they decode; MP3 and Vorbis estimates can fall short.
        EXPECT_LE(total, std::max<std::int64_t>(size, 0) + 1500 * 4) << "far past the size";
        // Seeks to the middle frame: a size of 4000 bytes with an align of 4 gives frame 500.
        SeekPcmConvert(&state, size / align / 2);
        ReadPcmConvert(&state, buffer.data(), 1500);
        SeekPcmConvert(&state, 3);
        ReadPcmConvert(&state, buffer.data(), 1500);
        ClosePcmConvert(&state);
    }
    CloseMemoryStream(stream);
    // The one-call conversion path must also give whole frames whenever it succeeds.
    const auto converted = soundtest::ConvertAll(file);
    if (converted.result == 0) {
        EXPECT_EQ(converted.pcm.size() % converted.format.blockAlign, 0u);
    }
    // Both paths have closed by now, so any block still counted is one a decoder left allocated.
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Undamaged inputs for each decoder; the damage tests start from copies of these.
std::vector<std::pair<const char*, Bytes>> GoodFiles() {
    std::vector<std::pair<const char*, Bytes>> files;
    const auto tone = soundtest::MakeTone(6000, 2, 22050);
    files.emplace_back("pcm", soundtest::PcmWav(soundtest::ToBytes(tone), 2, 22050, 16));
    for (auto [name, tag] : {std::pair{"adpcm_ima_wav", 0x11}, std::pair{"adpcm_ms", 0x02},
                             std::pair{"pcm_alaw", 0x06}, std::pair{"pcm_mulaw", 0x07}}) {
        const auto encoded = soundtest::EncodeAvcodec(name, static_cast<std::uint16_t>(tag), tone,
                                                      2, 22050, tag < 6 || tag == 0x11 ? 512 : 0);
        files.emplace_back(name,
                           soundtest::MakeRiff({{"fmt ", encoded.fmt}, {"data", encoded.data}}));
    }
    files.emplace_back("mp3", soundtest::EncodeLame(soundtest::MakeTone(8000, 2, 44100),
                                                    {44100, 2, false, 128, true}));
    files.emplace_back("mp3_mpeg2.5", soundtest::EncodeLame(soundtest::MakeTone(4000, 1, 8000),
                                                            {8000, 1, false, 16, false}));
    // Neither the MP3 nor the Ogg file starts with 'R', so the RIFF-only tests below skip them.
    files.emplace_back("vorbis", soundtest::EncodeVorbis(tone, 2, 22050));
    return files;
}

TEST(PcmCorrupt, TruncatedAtManyLengths) {
    for (const auto& [name, file] : GoodFiles()) {
        SCOPED_TRACE(name);
        std::vector<std::size_t> lengths;
        for (std::size_t n = 0; n < 64 && n < file.size(); ++n) lengths.push_back(n);
        // The first 64 lengths, then 23 spread cuts; the +i moves each cut off the even fraction,
        // for example 48000 * 1 / 24 + 1 = 2001.
        for (int i = 1; i < 24; ++i) lengths.push_back(file.size() * i / 24 + i);
        for (std::size_t n : lengths) {
            // For short files the later spread cuts can reach or pass the full size; those cuts
            // are skipped.
            if (n >= file.size()) continue;
            SCOPED_TRACE(n);
            Exercise(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
        }
    }
}

TEST(PcmCorrupt, FmtFieldsZeroedOrHuge) {
    // Offsets in the file of each fmt field (after "RIFF", size, "WAVE", "fmt ", size).
    struct Field {
        std::size_t offset;
        int bytes;
    };
    // Format tag, channels, sample rate, average bytes per second, block align, bits per sample
    // and extra size, in the standard WAV fmt order.
    constexpr Field kFields[] = {{20, 2}, {22, 2}, {24, 4}, {28, 4}, {32, 2}, {34, 2}, {36, 2}};
    for (const auto& [name, file] : GoodFiles()) {
        if (file[0] != 'R') continue;
        SCOPED_TRACE(name);
        for (const Field& field : kFields) {
            // Each field is tried at zero, with every bit set, and with every byte at 0x7F.
            for (std::uint8_t fill : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{0x7F}}) {
                SCOPED_TRACE(field.offset);
                Bytes damaged = file;
                for (int i = 0; i < field.bytes; ++i) damaged[field.offset + i] = fill;
                Exercise(damaged);
            }
        }
    }
}

TEST(PcmCorrupt, ChunkSizesPastTheEnd) {
    for (const auto& [name, file] : GoodFiles()) {
        if (file[0] != 'R') continue;
        SCOPED_TRACE(name);
        const std::size_t fmtSize = platform::ReadLe32(file.data() + 16);
        // The data chunk header follows the fmt body, padded to an even length: a fmtSize of 20
        // puts it at 40 and its size field at 44.
        const std::size_t dataHeader = 20 + fmtSize + (fmtSize & 1);
        // Damages the RIFF size, the fmt size and the data size in turn.
        for (std::size_t offset : {std::size_t{4}, std::size_t{16}, dataHeader + 4}) {
            for (std::uint32_t size :
                 {0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<std::uint32_t>(file.size()), 0u, 1u, 17u}) {
                SCOPED_TRACE(offset);
                Bytes damaged = file;
                platform::WriteLe32(damaged.data() + offset, size);
                Exercise(damaged);
            }
        }
    }
}

TEST(PcmCorrupt, BadMp3Headers) {
    const Bytes mp3 =
        soundtest::EncodeLame(soundtest::MakeTone(8000, 2, 44100), {44100, 2, false, 128, false});
    // Frame n of 128 kbit/s at 44.1 kHz starts near 417.96 n.
    struct {
        const char* name;
        std::size_t byte;
        std::uint8_t mask, value;
    } cases[] = {
        {"bitrate index 15", 2, 0x0F, 0xF0},    {"free format", 2, 0x0F, 0x00},
        {"sample rate index 3", 2, 0xF3, 0x0C}, {"layer 0", 1, 0xF9, 0x00},
        {"MPEG-2.5 sync", 1, 0x0F, 0xE0},
    };
    for (const auto& c : cases) {
        for (int frame : {0, 1, 5}) {
            SCOPED_TRACE(c.name);
            Bytes damaged = mp3;
            // Starts near the estimated frame start, for example 5 * 417.96 gives 2089, then scans
            // forward to a sync pair of 0xFF followed by a byte of 0xF0 or above.
            std::size_t at = static_cast<std::size_t>(frame * 417.96);
            while (at + 1 < damaged.size() && !(damaged[at] == 0xFF && damaged[at + 1] >= 0xF0))
                ++at;
            // The header's four bytes must all lie inside the file before one of them is changed.
            ASSERT_LT(at + 3, damaged.size());
            // The mask keeps the header bits that are not under test, and the value sets the
            // damaged field.
            damaged[at + c.byte] =
                static_cast<std::uint8_t>((damaged[at + c.byte] & c.mask) | c.value);
            Exercise(damaged);
        }
    }
    // A header at the very end with no body.
    Bytes tail = mp3;
    // Only three header bytes are appended, so the header is incomplete and has no frame data
    // after it.
    soundtest::Append(tail, Bytes{0xFF, 0xFB, 0x90});
    Exercise(tail);
}

TEST(PcmCorrupt, GarbledBytes) {
    for (const auto& [name, file] : GoodFiles()) {
        SCOPED_TRACE(name);
        // A fixed seed and a linear congruential step damage the same bytes on every run; round r
        // flips 1 + 3r bytes, so round 11 flips 34.
        unsigned seed = 7;
        for (int round = 0; round < 12; ++round) {
            Bytes damaged = file;
            for (int i = 0; i < 1 + round * 3; ++i) {
                seed = seed * 1103515245u + 12345u;
                // Bits from 8 upward choose the position, and the low bit forced on makes the XOR
                // value nonzero, so each chosen byte changes.
                damaged[(seed >> 8) % damaged.size()] ^= static_cast<std::uint8_t>(seed >> 24 | 1);
            }
            Exercise(damaged);
        }
    }
}

TEST(PcmCorrupt, AdpcmFormatsThatDoNotAddUp) {
    const auto tone = soundtest::MakeTone(4000, 2, 22050);
    // The offsets below index the MS ADPCM fmt body, not the file: 12 is block align, 14 bits per
    // sample, 16 extra size, and 20 the coefficient count.
    const auto ms = soundtest::EncodeAvcodec("adpcm_ms", 0x02, tone, 2, 22050, 512);
    struct {
        const char* name;
        std::size_t offset;
        std::uint16_t value;
    } cases[] = {
        {"extra size past the chunk", 16, 200},   {"no coefficients", 20, 0},
        {"too many coefficients", 20, 300},       {"more coefficients than bytes", 20, 20},
        {"block align below the header", 12, 13}, {"3 bits", 14, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes fmt = ms.fmt;
        platform::WriteLe16(fmt.data() + c.offset, c.value);
        const auto converted =
            soundtest::ConvertAll(soundtest::MakeRiff({{"fmt ", fmt}, {"data", ms.data}}));
        // Any outcome except the ACM decoder passes, whether the input is refused or another
        // decoder takes it; no allocation may remain afterwards either way.
        EXPECT_NE(converted.decoderKind, kPcmDecoderAcm);
        EXPECT_EQ(QueryAllocTotals().blocks, 0);
    }
}

}  // namespace
}  // namespace pcm_corrupt_test
