// The archive LZ decoder against the one-code-at-a-time decoder it replaced, kept as the
// reference: random and crafted blocks (short overlapping distances, long lengths, the escape
// at both ends of the byte range, blocks and outputs cut anywhere) give the same result and
// the same bytes, and no byte past the capacity is written.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "system/files/archive_lz_encoder.h"
#include "system/files/lz_decode.h"
#include "tests/system/lz_decode_reference.h"

namespace lz_decode_differential_test {
namespace {

using Block = std::vector<unsigned char>;

constexpr unsigned char kGuard = 0xA5;

// Decodes with both decoders into buffers with a guard tail; the results must agree, and on
// success so must the bytes produced.
void ExpectSameDecode(const Block& block, std::size_t blockSize, std::size_t capacity,
                      const std::string& what) {
    std::vector<unsigned char> fast(capacity + 32, kGuard), slow(capacity + 32, kGuard);
    const std::int64_t fastResult = DecodeArchiveLz(block.data(), blockSize, fast.data(), capacity);
    const std::int64_t slowResult =
        ReferenceDecodeArchiveLz(block.data(), blockSize, slow.data(), capacity);
    ASSERT_EQ(fastResult, slowResult) << what;
    for (std::size_t i = capacity; i < fast.size(); ++i) ASSERT_EQ(fast[i], kGuard) << what;
    if (fastResult > 0) {
        ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + fastResult, slow.begin())) << what;
    }
}

void PutLe32(Block& block, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A back-reference code: length 4 to 8195, distance 1 to 2^24, field size by the distance.
void AppendReference(Block& codes, unsigned char escape, std::size_t length, std::size_t distance) {
    const std::size_t field = distance - 1;
    const unsigned int size = field < 0x100 ? 0 : field < 0x10000 ? 1 : 2;
    const std::size_t l = length - 4;
    unsigned int c = static_cast<unsigned int>((l & 31) << 3) | size;
    if (l > 31) c |= 4;
    if (c >= escape) c += 1;  // stored one higher from the escape up
    codes.push_back(escape);
    codes.push_back(static_cast<unsigned char>(c));
    if (l > 31) codes.push_back(static_cast<unsigned char>(l >> 5));
    for (unsigned int i = 0; i <= size; ++i)
        codes.push_back(static_cast<unsigned char>(field >> (8 * i)));
}

// The block of `codes` over `escape` that unpacks to `unpacked` bytes.
Block WithHead(const Block& codes, unsigned char escape, std::size_t unpacked) {
    Block block(9);
    PutLe32(block, 0, static_cast<std::uint32_t>(unpacked));
    PutLe32(block, 4, static_cast<std::uint32_t>(codes.size() + 9));
    block[8] = escape;
    block.insert(block.end(), codes.begin(), codes.end());
    return block;
}

// The block whole and with room to spare, then `cuts` times: an output cut short, the block
// cut short (the head's packed size then lies) and the block with `bends` bytes bent.
void ExpectCutBlocksDecodeAsTheReference(std::mt19937& rnd, const Block& block,
                                         std::size_t unpacked, int cuts, int bends,
                                         const std::string& what) {
    ExpectSameDecode(block, block.size(), unpacked, what + " whole");
    ExpectSameDecode(block, block.size(), unpacked + 40, what + " roomy");
    for (int cut = 0; cut < cuts; ++cut) {
        ExpectSameDecode(block, block.size(), rnd() % (unpacked + 1), what + " capacity");
        Block shorter = block;
        const std::size_t size = 9 + rnd() % (block.size() - 8);
        shorter.resize(size);
        PutLe32(shorter, 4, static_cast<std::uint32_t>(size));
        ExpectSameDecode(shorter, shorter.size(), unpacked, what + " block cut");
        Block bent = block;
        for (int bend = 0; bend < bends; ++bend)
            bent[9 + rnd() % (block.size() - 9)] = static_cast<unsigned char>(rnd());
        ExpectSameDecode(bent, bent.size(), unpacked + rnd() % 64, what + " bent");
    }
}

// A random well-formed block: literals (with escaped escapes) and references of every short
// distance and of long lengths, over `escape`.
Block RandomBlock(std::mt19937& rnd, unsigned char escape, std::size_t* unpacked) {
    Block codes;
    std::size_t produced = 0;
    const int steps = 1 + static_cast<int>(rnd() % 60);
    for (int s = 0; s < steps; ++s) {
        const unsigned pick = rnd() % 8;
        if (pick < 3 || produced == 0) {
            const std::size_t run = 1 + rnd() % (pick == 0 ? 40 : 5);
            for (std::size_t i = 0; i < run; ++i) {
                unsigned char byte = static_cast<unsigned char>(rnd() % 4 == 0 ? escape : rnd());
                codes.push_back(byte);
                if (byte == escape) codes.push_back(escape);
                ++produced;
            }
            continue;
        }
        std::size_t distance = pick < 6 ? 1 + rnd() % 16 : 1 + rnd() % produced;
        if (distance > produced) distance = produced;
        const std::size_t length = rnd() % 16 == 0 ? 4 + rnd() % 8192 : 4 + rnd() % 40;
        AppendReference(codes, escape, length, distance);
        produced += length;
    }
    *unpacked = produced;
    return WithHead(codes, escape, produced);
}

// Rounds of blocks from `makeBlock`, over the escapes 0x00, 0xFF and random ones in turn, each
// whole and cut as above.
template <typename MakeBlock>
void ExpectRoundsDecodeAsTheReference(unsigned seed, int rounds, MakeBlock makeBlock, int cuts,
                                      int bends) {
    std::mt19937 rnd(seed);
    for (int round = 0; round < rounds; ++round) {
        const unsigned char escape = round % 3 == 0   ? 0x00
                                     : round % 3 == 1 ? 0xFF
                                                      : static_cast<unsigned char>(rnd());
        std::size_t unpacked = 0;
        const Block block = makeBlock(rnd, escape, &unpacked);
        ExpectCutBlocksDecodeAsTheReference(rnd, block, unpacked, cuts, bends,
                                            "round " + std::to_string(round));
    }
}

TEST(ArchiveLzDifferential, RandomBlocksCutAnywhereDecodeAsTheReference) {
    ExpectRoundsDecodeAsTheReference(38, 300, RandomBlock, 6, 1);
}

// A long well-formed block like a packed text's: a literal prefix, then mostly references with
// two-byte distance fields one after another, short literal runs (escaped escapes among them)
// between some, and now and then a short distance, a one-byte field or an extension byte.
Block UsualBlock(std::mt19937& rnd, unsigned char escape, std::size_t* unpacked) {
    Block codes;
    std::size_t produced = 0;
    auto literal = [&] {
        const unsigned char byte = static_cast<unsigned char>(rnd() % 16 == 0 ? escape : rnd());
        codes.push_back(byte);
        if (byte == escape) codes.push_back(escape);
        ++produced;
    };
    while (produced < 300) literal();
    const int steps = 100 + static_cast<int>(rnd() % 200);
    for (int s = 0; s < steps; ++s) {
        const unsigned pick = rnd() % 20;
        if (pick < 3) {
            for (unsigned run = 1 + rnd() % 9; run > 0; --run) literal();
            continue;
        }
        std::size_t distance = 257 + rnd() % (produced - 256);
        if (pick == 3) distance = 1 + rnd() % 20;
        if (pick == 4) distance = 1 + rnd() % 256;
        const std::size_t length = pick == 5 ? 36 + rnd() % 100 : 4 + rnd() % 32;
        AppendReference(codes, escape, length, distance);
        produced += length;
    }
    *unpacked = produced;
    return WithHead(codes, escape, produced);
}

TEST(ArchiveLzDifferential, LongBlocksOfUsualReferencesDecodeAsTheReference) {
    // Three bends a block make references before the output, field size 3 (none such) and
    // escapes where code bytes were.
    ExpectRoundsDecodeAsTheReference(47, 200, UsualBlock, 8, 3);
}

TEST(ArchiveLzDifferential, EveryShortDistanceAndLengthNearTheOutputEnd) {
    for (const unsigned char escape : {0x00, 0xFF, 0x61}) {
        for (std::size_t distance = 1; distance <= 17; ++distance) {
            for (std::size_t length : {4, 5, 15, 16, 17, 31, 33, 100, 8195}) {
                Block codes;
                for (std::size_t i = 0; i < distance; ++i)
                    codes.push_back(static_cast<unsigned char>('b' + i));
                AppendReference(codes, escape, length, distance);
                codes.push_back('z');
                const std::size_t unpacked = distance + length + 1;
                const Block block = WithHead(codes, escape, unpacked);
                const std::string what =
                    "distance " + std::to_string(distance) + " length " + std::to_string(length);
                for (std::size_t capacity = unpacked > 20 ? unpacked - 20 : 0;
                     capacity <= unpacked + 20; ++capacity) {
                    ExpectSameDecode(block, block.size(), capacity, what);
                }
            }
        }
    }
}

TEST(ArchiveLzDifferential, CoderBlocksOfTextDecodeAsTheReference) {
    std::string text;
    std::mt19937 rnd(7);
    static const char* kWords[] = {"the ", "archive ", "escape ", "shrine ", "maiden ",
                                   "of ",  "a ",       "stage ",  "\n",      "map "};
    while (text.size() < 300000) text += kWords[rnd() % 10];
    const Block block = EncodeArchiveLz(text.data(), text.size());
    ExpectSameDecode(block, block.size(), text.size(), "text");
    std::vector<unsigned char> out(text.size());
    ASSERT_EQ(DecodeArchiveLz(block.data(), block.size(), out.data(), out.size()),
              static_cast<std::int64_t>(text.size()));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), text.begin()));
}

}  // namespace
}  // namespace lz_decode_differential_test
