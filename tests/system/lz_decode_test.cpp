// The archive LZ decoder on hand-made blocks, malformed blocks, and blocks of the coder.
#include "system/files/lz_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/files/archive_lz_encoder.h"

namespace {

using Block = std::vector<unsigned char>;

Block MakeBlock(std::uint32_t unpacked, unsigned char escape, const Block& codes) {
    Block block;
    const std::uint32_t packed = static_cast<std::uint32_t>(codes.size() + 9);
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<unsigned char>(unpacked >> (8 * i)));
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<unsigned char>(packed >> (8 * i)));
    block.push_back(escape);
    block.insert(block.end(), codes.begin(), codes.end());
    return block;
}

std::string Decode(const Block& block, std::size_t capacity, std::int64_t* result) {
    std::string out(capacity, '\0');
    *result = DecodeArchiveLz(block.data(), block.size(), out.data(), capacity);
    out.resize(*result > 0 ? static_cast<std::size_t>(*result) : 0);
    return out;
}

TEST(ArchiveLz, HandMadeBlocksDecode) {
    struct Case {
        const char* what;
        Block block;
        std::string expected;
    } cases[] = {
        {"worked example",
         {9, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 'a', 'b', 'c', 0xF0, 0x10, 0x02},
         "abcabcabc"},
        {"escape above the code", MakeBlock(9, 0x10, {0x41, 0x10, 0x10, 0x42, 0x10, 0x11, 0x02}),
         "\x41\x10\x42\x41\x10\x42\x41\x10\x42"},
        // Distance 1, length 100: length - 4 = 96 = (3 << 5) | 0, so e = 3 and c = 0b00000100.
        {"run of one byte", MakeBlock(101, 0xFF, {'z', 0xFF, 0x04, 0x03, 0x00}),
         std::string(101, 'z')},
        // Escape 0: every code is stored one higher.
        {"escape zero", MakeBlock(7, 0x00, {'x', 'y', 0x00, 0x00, 0x00, 0x01, 0x01}),
         std::string("xy\0y\0y\0", 7)},
    };
    for (const Case& c : cases) {
        std::int64_t result = 0;
        const std::string out = Decode(c.block, c.expected.size() + 16, &result);
        EXPECT_EQ(result, static_cast<std::int64_t>(c.expected.size())) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(ArchiveLz, TwoByteDistance) {
    Block codes;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        codes.push_back(static_cast<unsigned char>(i % 251));
        expected.push_back(static_cast<char>(i % 251));
    }
    codes.insert(codes.end(), {0xFF, 0x01, 0x2B, 0x01});  // length 4, distance 300
    expected += expected.substr(0, 4);
    std::int64_t result = 0;
    EXPECT_EQ(Decode(MakeBlock(304, 0xFF, codes), 304, &result), expected);
}

TEST(ArchiveLz, NullOutputReportsTheUnpackedSize) {
    const Block block = MakeBlock(12345, 0x80, {'a'});
    EXPECT_EQ(DecodeArchiveLz(block.data(), block.size(), nullptr, 0), 12345);
    // A block without codes produces nothing, whatever its head says.
    const Block empty = MakeBlock(77, 0x80, {});
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(DecodeArchiveLz(empty.data(), empty.size(), nullptr, 0), 77);
    EXPECT_EQ(DecodeArchiveLz(empty.data(), empty.size(), out, sizeof out), 0);
    EXPECT_EQ(out[0], 9);
}

TEST(ArchiveLz, ThreeByteDistanceReachesFarBack) {
    // 70000 literal-ish bytes, then a copy of the first 8 from 70000 back.
    Block codes;
    std::string expected;
    for (int i = 0; i < 70000; ++i) {
        const unsigned char b = static_cast<unsigned char>(1 + i % 200);
        codes.push_back(b);
        expected.push_back(static_cast<char>(b));
    }
    const std::uint32_t field = 70000 - 1;  // distance 70000
    // length 8: c = (4 << 3) | 2 (three-byte field); escape 0xFF is above, stored as is.
    codes.insert(codes.end(),
                 {0xFF, (4 << 3) | 2, static_cast<unsigned char>(field),
                  static_cast<unsigned char>(field >> 8), static_cast<unsigned char>(field >> 16)});
    expected += expected.substr(0, 8);
    std::int64_t result = 0;
    const std::string out =
        Decode(MakeBlock(static_cast<std::uint32_t>(expected.size()), 0xFF, codes), expected.size(),
               &result);
    EXPECT_EQ(out, expected);
}

TEST(ArchiveLz, MalformedBlocksFailWithoutTouchingOutsideTheBuffers) {
    struct Case {
        const char* what;
        Block block;
        std::size_t capacity;
    } cases[] = {
        {"head cut short", {9, 0, 0, 0, 0x0F, 0, 0}, 16},
        {"packed size below the head", Block{1, 0, 0, 0, 5, 0, 0, 0, 0}, 16},
        {"packed size beyond the block", Block{1, 0, 0, 0, 0x40, 0, 0, 0, 0xF0, 'a'}, 16},
        {"escape at the end", MakeBlock(2, 0xF0, {'a', 0xF0}), 16},
        {"extension byte missing", MakeBlock(40, 0xF0, {'a', 0xF0, 0x04}), 64},
        {"distance field missing", MakeBlock(9, 0xF0, {'a', 0xF0, 0x01, 0x00}), 16},
        {"reference before the start", MakeBlock(9, 0xF0, {'a', 0xF0, 0x00, 0x05}), 16},
        {"output beyond the unpacked size", MakeBlock(3, 0xF0, {'a', 'b', 'c', 'd'}), 16},
        {"output beyond the capacity", MakeBlock(100, 0xF0, {'a', 0xF0, 0xF8, 0x00}), 16},
        {"field size 3", MakeBlock(9, 0x00, {'a', 0x00, 0x04, 0x00}), 16},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out(c.capacity);
        EXPECT_EQ(DecodeArchiveLz(c.block.data(), c.block.size(), out.data(), out.size()), -1)
            << c.what;
    }
}

TEST(ArchiveLz, CoderBlocksDecodeToTheirInput) {
    std::vector<std::vector<unsigned char>> inputs;
    inputs.push_back({});
    inputs.push_back({42});
    inputs.push_back(std::vector<unsigned char>(20000, 0x00));
    std::vector<unsigned char> text;
    for (int i = 0; i < 50000; ++i)
        text.push_back(static_cast<unsigned char>("escape me "[i % 10] ^ (i / 997)));
    inputs.push_back(text);
    std::vector<unsigned char> all;
    for (int i = 0; i < 256 * 8; ++i) all.push_back(static_cast<unsigned char>(i * 7));
    inputs.push_back(all);
    for (const auto& input : inputs) {
        const std::vector<unsigned char> block = EncodeArchiveLz(input.data(), input.size());
        std::vector<unsigned char> out(input.size() + 1);
        EXPECT_EQ(DecodeArchiveLz(block.data(), block.size(), out.data(), out.size()),
                  static_cast<std::int64_t>(input.size()));
        out.resize(input.size());
        EXPECT_EQ(out, input);
    }
    EXPECT_LT(EncodeArchiveLz(inputs[2].data(), inputs[2].size()).size(), 100u);
}

}  // namespace
