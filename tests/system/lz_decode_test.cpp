// The archive LZ decoder on hand-made blocks, malformed blocks, and blocks of the coder.
#include "system/files/lz_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/files/archive_lz_encoder.h"

namespace {
namespace lz_decode_test {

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

Block Join(std::initializer_list<Block> parts) {
    Block joined;
    for (const Block& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Block Text(std::string_view text) {
    return Block(text.begin(), text.end());
}

// n literal bytes 1, 2, ... 200, 1, ...: never one of the escapes 0x00, 0xF0 and 0xFF.
Block Counting(std::size_t n) {
    Block bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(1 + i % 200);
    return bytes;
}

std::string AsString(const Block& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

constexpr unsigned char kGuard = 0xA5;
constexpr std::size_t kGuardSize = 32;

// Decodes from a heap copy of exactly the block's bytes, so that a read past them is caught,
// into `capacity` bytes followed by guard bytes that must stay as they are.
std::int64_t DecodeGuarded(const Block& block, std::size_t capacity, std::string* out) {
    const auto exact = std::make_unique<unsigned char[]>(block.size());
    std::memcpy(exact.get(), block.data(), block.size());
    std::vector<unsigned char> buffer(capacity + kGuardSize, kGuard);
    const std::int64_t result = DecodeArchiveLz(exact.get(), block.size(), buffer.data(), capacity);
    for (std::size_t i = capacity; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], kGuard) << "written " << i - capacity << " bytes past the capacity";
    const std::size_t produced = result > 0 ? static_cast<std::size_t>(result) : 0;
    out->assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
    return result;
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
    // A code cut off by the packed size, with bytes of the buffer after it: the decoder must
    // not take the distance from them.
    Block cutOff = MakeBlock(40, 0xF0, {'a', 0xF0, 0x02, 0x00});
    cutOff.insert(cutOff.end(), 8, 0x00);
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
        // The same faults with eight or more code bytes after the escape.
        {"escaped escape beyond the unpacked size",
         MakeBlock(1, 0xF0, Join({{'a', 0xF0, 0xF0}, Text("bcdefgh")})), 1},
        {"escaped escape beyond the capacity",
         MakeBlock(20, 0xF0, Join({{'a', 0xF0, 0xF0}, Text("bcdefgh")})), 1},
        {"reference beyond the unpacked size",
         MakeBlock(5, 0xF0, Join({Text("abcd"), {0xF0, 0x00, 0x03}, Text("efghij")})), 5},
        {"field size 3 before more codes",
         MakeBlock(20, 0xF0, Join({{'a', 0xF0, 0x03}, Text("bcdefgh")})), 20},
        {"code cut off before the buffer's end", cutOff, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(DecodeGuarded(c.block, c.capacity, &out), -1);
    }
}

// A code whose eight bytes after the escape lie inside the block is read in one go; with
// fewer left it is read byte by byte. Each case sits on one side of those edges, and each
// output ends exactly at the unpacked size, which is also the capacity.
TEST(ArchiveLz, CodesAtTheWideReadAndCopyEdgesDecode) {
    const Block before300 = Counting(300);
    const Block before70000 = Counting(70000);
    struct Case {
        const char* what;
        unsigned char escape;
        Block codes;
        std::string expected;
    } cases[] = {
        // Code 0x00: length 0 + 4, one-byte field 3: distance 4.
        {"eight code bytes after the escape", 0xF0,
         Join({Text("abcd"), {0xF0, 0x00, 0x03}, Text("efghij")}), "abcdabcdefghij"},
        {"seven code bytes after the escape", 0xF0,
         Join({Text("abcd"), {0xF0, 0x00, 0x03}, Text("efghi")}), "abcdabcdefghi"},
        {"escaped escape with eight code bytes after it", 0xF0,
         Join({Text("ab"), {0xF0, 0xF0}, Text("cdefghi")}), std::string("ab\xF0") + "cdefghi"},
        // Stored 0x11 is above the escape 0x10: code 0x10, length 2 + 4, distance 2 + 1.
        {"stored code above the escape", 0x10,
         Join({{0x41, 0x10, 0x10, 0x42, 0x10, 0x11, 0x02}, Text("cdefgh")}),
         std::string("\x41\x10\x42\x41\x10\x42\x41\x10\x42") + "cdefgh"},
        // Length 40: 36 = (1 << 5) | 4, so c = (4 << 3) | 4 (extension) | 1 (two-byte field)
        // = 0x25 and e = 1. Distance 259: field 258 = 0x0102; from 300 it starts at 41.
        {"extension byte and two-byte distance", 0xFF,
         Join({before300, {0xFF, 0x25, 0x01, 0x02, 0x01}, Text("wxyz")}),
         AsString(before300) + AsString(Block(before300.begin() + 41, before300.begin() + 81)) +
             "wxyz"},
        // Length 100: 96 = 3 << 5, so c = 4 (extension) | 2 (three-byte field), stored one
        // higher as 0x07 over the escape 0, and e = 3. Distance 65,600: field 65,599 =
        // 0x01003F; from 70,000 it starts at 4,400.
        {"extension byte and three-byte distance over escape 0", 0x00,
         Join({before70000, {0x00, 0x07, 0x03, 0x3F, 0x00, 0x01}, Text("abc")}),
         AsString(before70000) +
             AsString(Block(before70000.begin() + 4400, before70000.begin() + 4500)) + "abc"},
        // Length 20: c = 16 << 3 = 0x80; distance 3: field 2. The 20 bytes repeat "xyz".
        // Sixteen literals after it leave room for copying it in whole 16-byte steps.
        {"short distance, far from the output's end", 0xFF,
         Join({Text("xyz"), {0xFF, 0x80, 0x02}, Text("ABCDEFGHIJKLMNOP")}),
         "xyzxyzxyzxyzxyzxyzxyzxyABCDEFGHIJKLMNOP"},
        // The same reference six bytes before the end: no room for a second 16-byte step.
        {"short distance, near the output's end", 0xFF,
         Join({Text("xyz"), {0xFF, 0x80, 0x02}, Text("ABCDEF")}), "xyzxyzxyzxyzxyzxyzxyzxyABCDEF"},
        // Fourteen literals, then the escaped escape as the last output byte: one byte short
        // of a 16-byte step.
        {"literals one byte short of a step at the output's end", 0xFF,
         Join({Text("abcdefghijklmn"), {0xFF, 0xFF}}), "abcdefghijklmn\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Block block =
            MakeBlock(static_cast<std::uint32_t>(c.expected.size()), c.escape, c.codes);
        std::string out;
        EXPECT_EQ(DecodeGuarded(block, c.expected.size(), &out),
                  static_cast<std::int64_t>(c.expected.size()));
        EXPECT_EQ(out, c.expected);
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
    // A row of four-valued noise repeated 100 times: long matches, and shorter ones among
    // them, so the cheapest path enters the long repeats past their heads.
    std::vector<unsigned char> rows;
    unsigned state = 5;
    for (int i = 0; i < 120; ++i)
        rows.push_back(static_cast<unsigned char>((state = state * 69069 + 1) >> 24) % 4);
    while (rows.size() < 12000) rows.push_back(rows[rows.size() - 120]);
    inputs.push_back(rows);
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

}  // namespace lz_decode_test
}  // namespace
