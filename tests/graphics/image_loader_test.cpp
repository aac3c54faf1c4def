// The image loader chain and its decoders: hand-made BMP, TGA, DDS and "BGRA" files decode to
// exact pixels and format fields; PNG and JPEG files made by libpng and libjpeg decode as
// those libraries decode them; corrupt and truncated files are refused without faults.
#include "graphics/images/image_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/images/image_loader_internal.h"
#include "platform/paths.h"
#include "system/alloc.h"
#include "system/log.h"
#include "system/files/memory_stream.h"
#include "system/system_state.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace image_loader_test {
namespace {

using qvtest::Bytes;

// Reads hex pairs and skips spaces. A space moves i back by one, so the loop's step of two
// restarts the pair just after it: "01 02" gives bytes 01 and 02. An odd trailing digit is
// ignored.
Bytes Hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        if (text[i] == ' ') {
            --i;
            continue;
        }
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Wraps the bytes in a memory stream and runs either the whole decoder chain or, when loader is
// given, that one decoder alone. The stream is closed whatever the result.
int Decode(const Bytes& bytes, GraphImage* image, ImageLoader loader = nullptr) {
    const StreamHandle stream =
        OpenMemoryStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const StreamOps* ops = QueryMemoryStreamOps();
    const int result =
        loader ? loader(ops, stream, image) : ReadGraphImageStream(ops, stream, image);
    CloseMemoryStream(stream);
    return result;
}

// The picture's rows without their padding, top to bottom.
Bytes Rows(const GraphImage& image) {
    Bytes out;
    const auto* pixels = static_cast<const char*>(image.pixels);
    for (int y = 0; y < image.height; ++y) {
        // Only width times bytes per pixel of each row is copied, which leaves out the pitch
        // padding. Compressed images have no such rows, so their cases give no rows.
        out.append(pixels + static_cast<std::ptrdiff_t>(y) * image.pitch,
                   static_cast<std::size_t>(image.width) * image.format.bytesPerPixel);
    }
    return out;
}

// A refused decode must leave every byte of the record equal to that of a value-initialised one.
bool IsZeroed(const GraphImage& image) {
    const GraphImage zero{};
    return std::memcmp(&image, &zero, sizeof zero) == 0;
}

// A record full of junk, as a caller may pass it: a refusing decoder must zero it.
GraphImage Dirty() {
    GraphImage image;
    // Every byte is 0x5A, so any field a refusing decoder fails to clear makes IsZeroed false.
    std::memset(&image, 0x5A, sizeof image);
    return image;
}

// One decoder case: the file, the decoder the chain must pick for it, and the exact format, sides,
// pitch and rows it must decode to.
struct DecodeCase {
    const char* name;
    Bytes file;
    ImageLoader loader;  // the decoder that must take it through the chain
    int bitDepth, bytesPerPixel, width, height, pitch;
    std::string rows;  // hex, top-down, no padding
    int alphaWidth = 0;
    // Optional further checks run on the decoded image, for fields the columns above do not cover.
    std::function<void(const GraphImage&)> extra = nullptr;
    std::size_t essential = 0;  // bytes that truncation must not keep (0: the whole file)
};

// Builds a BMP spec with the given sides, depth and pixel bytes. Palette, masks and header size
// keep their defaults until a case sets them.
qvtest::BmpSpec Bmp(int width, int height, int bits, const std::string& pixels) {
    qvtest::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    spec.pixels = Hex(pixels);
    return spec;
}

std::vector<DecodeCase> BmpCases() {
    std::vector<DecodeCase> cases;
    // The expected height is the absolute value, since a negative BMP height only sets the row
    // order. essential stays 0, so every shorter prefix of the file must be refused.
    auto add = [&](const char* name, qvtest::BmpSpec spec, int depth, int bpp, int pitch,
                   const std::string& rows,
                   std::function<void(const GraphImage&)> extra = nullptr) {
        const int height = spec.height < 0 ? -spec.height : spec.height;
        cases.push_back({name, qvtest::MakeBmp(spec), LoadBmpGraphImage, depth, bpp, spec.width,
                         height, pitch, rows, 0, extra});
    };
    {
        // Each 1-bit row is one byte padded to 4: a0 gives pixels 1, 0, 1 and 60 gives 0, 1, 1.
        // The file is bottom-up, so the second stored row comes first. Each index becomes its
        // palette colour in blue, green, red order, 0xFF8040 as 40 80 ff, and the 9 bytes of a row
        // round up to a pitch of 12.
        auto s = Bmp(3, 2, 1, "a0000000 60000000");
        s.colorsUsed = 2, s.palette = {0x000000, 0xFF8040};
        add("bmp_1bit_bottom_up", s, 24, 3, 12, "0000004080ff4080ff 4080ff0000004080ff");
    }
    {
        // Nibbles are read high first: 21 gives 2, 1, 0 for the bottom row and 01 20 gives 0, 1, 2
        // for the top. The 4-bit indices are kept, widened to one byte each.
        auto s = Bmp(3, 2, 4, "21000000 01200000");
        s.colorsUsed = 3, s.palette = {0x112233, 0x445566, 0x778899};
        add("bmp_4bit_three_colours", s, 8, 1, 4, "000102 020100", [](const GraphImage& i) {
            EXPECT_EQ(i.format.palette[0].blue, 0x33);
            EXPECT_EQ(i.format.palette[0].red, 0x11);
            EXPECT_EQ(i.format.palette[2].green, 0x88);
            EXPECT_EQ(PaletteEntryValue(i.format.palette[3]), 0u);  // the rest stay zero
        });
    }
    {
        // Two cases share one palette; only the sign of the height changes, and with it which
        // stored row comes first.
        auto s = Bmp(2, -2, 8, "05060000 07080000");
        s.colorsUsed = 2, s.palette = {1, 2};
        add("bmp_8bit_top_down", s, 8, 1, 4, "0506 0708");
        s.height = 2;
        add("bmp_8bit_bottom_up", s, 8, 1, 4, "0708 0506");
    }
    // Without masks, 16 bits mean 5-5-5. 0x7C00 is full red, written 00 00 ff, and 0x03FF is full
    // green and blue, written ff ff 00. The 6 bytes of a row round up to a pitch of 8.
    add("bmp_16bit_555", Bmp(2, 1, 16, "007cff03"), 24, 3, 8, "0000ff ffff00");
    {
        // With bit fields, 0xF800 is the red mask and 0x07E0 the green one, so the two pixels come
        // out red and green.
        auto s = Bmp(2, 1, 16, "00f8e007");
        s.compression = 3, s.masks = {0xF800, 0x7E0, 0x1F};
        add("bmp_16bit_565_bit_fields", s, 24, 3, 8, "0000ff 00ff00");
    }
    // Each 6-byte row carries 2 padding bytes on disk, and the decoded pitch rounds the same way
    // to 8.
    add("bmp_24bit_bottom_up", Bmp(2, 2, 24, "010203040506 0000 0a0b0c0d0e0f 0000"), 24, 3, 8,
        "0a0b0c0d0e0f 010203040506");
    // 32-bit pixels without masks lose their fourth byte and keep the first three as blue, green,
    // red.
    add("bmp_32bit", Bmp(1, 1, 32, "11223344"), 24, 3, 4, "112233");
    {
        // The 124-byte header puts red in the lowest byte, so 11 is red and moves to the third
        // output byte: 33 22 11.
        auto s = Bmp(1, 1, 32, "11223344");
        s.headerSize = 124, s.compression = 3, s.masks = {0xFF, 0xFF00, 0xFF0000};
        add("bmp_32bit_v5_masks", s, 24, 3, 4, "332211");
    }
    {
        // The 12-byte header takes 3-byte palette entries, so 0x010203 is stored 03 02 01. The
        // byte 40 gives indices 0 and 1.
        auto s = Bmp(2, 1, 1, "40000000");
        s.headerSize = 12, s.palette = {0x010203, 0x040506};
        add("bmp_os2_1bit", s, 24, 3, 8, "030201 060504");
    }
    {
        // A core header has no colour count, so all 256 three-byte entries are written; entry i is
        // grey i.
        auto s = Bmp(2, 1, 8, "05ff0000");
        s.headerSize = 12;
        for (std::uint32_t i = 0; i < 256; ++i) s.palette.push_back(i * 0x010101);
        add("bmp_os2_8bit", s, 8, 1, 4, "05ff", [](const GraphImage& i) {
            EXPECT_EQ(PaletteEntryValue(i.format.palette[5]), 0x00050505u);
        });
    }
    {
        // The palette begins after the full 108-byte header. With colorsUsed 2 only two entries
        // are read, and entry 2 stays zero.
        auto s = Bmp(1, 1, 8, "01000000");
        s.headerSize = 108, s.colorsUsed = 2, s.palette = {0xAABBCC, 0x010203};
        add("bmp_palette_after_v4_header", s, 8, 1, 4, "01", [](const GraphImage& i) {
            EXPECT_EQ(PaletteEntryValue(i.format.palette[1]), 0x00010203u);
            EXPECT_EQ(PaletteEntryValue(i.format.palette[2]), 0u);
        });
    }
    {
        // Run, end of line, delta (+1, +1 row), run, end of picture before the last row.
        auto s = Bmp(4, 3, 8, "0307 0000 00020101 0209 0001");
        // The picture is 4 x 3 and bottom-up. The run puts three 7s in the bottom row, and end of
        // line moves to the middle row. The delta 01 01 then moves one column right and one row
        // up, to the top row, where the run of two 9s covers columns 1 and 2. The middle row is
        // never written and stays 0.
        s.compression = 1, s.colorsUsed = 2, s.palette = {0, 0};
        add("bmp_rle8_delta_early_end", s, 8, 1, 4, "00090900 00000000 07070700");
    }
    {
        // Absolute run of three (padded), end of line, run, end of picture.
        auto s = Bmp(3, -2, 8, "00030a0b0c00 0000 0205 0001");
        // The absolute run 00 03 is followed by three indices and one pad byte, which keeps the
        // records on a 2-byte boundary. The run 02 05 then writes two 5s in the second row, whose
        // third pixel stays 0.
        s.compression = 1, s.colorsUsed = 1, s.palette = {0};
        add("bmp_rle8_top_down_absolute", s, 8, 1, 4, "0a0b0c 050500");
    }
    {
        // Run of two nibbles, absolute run of three (high nibble first), end of picture.
        auto s = Bmp(5, 1, 4, "0212 00033450 0001");
        // 02 12 alternates the nibbles 1 and 2. 00 03 takes three nibbles from 34 50 and pads to 2
        // bytes, giving 1 2 3 4 5 at one byte each in a row of pitch 8.
        s.compression = 2, s.colorsUsed = 1, s.palette = {0};
        add("bmp_rle4", s, 8, 1, 8, "0102030405");
    }
    {
        // Bottom-up: a run, a delta (+4, +1 row), a run past the right edge (only its first
        // pixel is kept), end of picture before the top row.
        auto s = Bmp(5, 3, 4, "0312 00020101 0334 0001");
        // 03 12 writes 1, 2, 1 into columns 0 to 2 of the bottom row. The delta 01 01 moves from
        // column 3 to column 4 of the middle row, where only the 3 of the run 03 34 fits before
        // the right edge. The top row is never reached and stays 0.
        s.compression = 2, s.colorsUsed = 1, s.palette = {0};
        add("bmp_rle4_delta_edge_early_end", s, 8, 1, 8, "0000000000 0000000003 0102010000");
    }
    return cases;
}

std::vector<DecodeCase> TgaCases() {
    std::vector<DecodeCase> cases;
    // TGA rows are not padded, so the pitch is width times bytes per pixel. Trailing bytes, the
    // footer here, are left out of the lengths that truncation must refuse.
    auto add = [&](const char* name, qvtest::TgaSpec spec, int depth, int bpp,
                   const std::string& rows, int alphaWidth = 0, std::size_t trailing = 0) {
        const Bytes file = qvtest::MakeTga(spec);
        cases.push_back({name, file, LoadTgaGraphImage, depth, bpp, spec.width, spec.height,
                         spec.width * bpp, rows, alphaWidth, nullptr, file.size() - trailing});
    };
    qvtest::TgaSpec s;
    s.type = 2, s.width = 2, s.height = 2, s.pixelBits = 24;
    s.data = Hex("010203040506 0a0b0c0d0e0f");
    // With no descriptor bits the file is bottom-up, so the second stored row is row 0.
    add("tga2_24bit_bottom_up", s, 24, 3, "0a0b0c0d0e0f 010203040506");
    s = {};
    // 0x30 sets both top-down and right-to-left, so the rows keep their order but each one is
    // reversed. 32 bits give an 8-bit alpha.
    s.type = 2, s.width = 2, s.height = 2, s.pixelBits = 32, s.descriptor = 0x30;
    s.data = Hex("11111111 22222222 33333333 44444444");
    add("tga2_32bit_top_down_right_to_left", s, 32, 4, "22222222 11111111 44444444 33333333", 8);
    s = {};
    s.type = 2, s.width = 2, s.height = 2, s.pixelBits = 16, s.descriptor = 0x10;
    s.data = Hex("1f7c 0100 0200 0300");  // bottom-up and right-to-left
    // The 3-byte id sits between the header and the pixels, and the decoder must skip it by its
    // length.
    s.id = "id!";
    add("tga2_16bit_bottom_up_right_to_left", s, 16, 2, "0300 0200 0100 1f7c");
    s = {};
    // mapFirst 1 makes index 1 the first map entry and index 2 the second. Index 0 lies below the
    // map and decodes as black.
    s.type = 1, s.width = 3, s.height = 1, s.pixelBits = 8, s.descriptor = 0x20;
    s.mapFirst = 1, s.mapEntryBits = 24, s.map = Hex("aabbcc ddeeff");
    s.data = Hex("02 01 00");
    add("tga1_mapped_24bit", s, 24, 3, "ddeeff aabbcc 000000");
    s = {};
    s.type = 3, s.width = 2, s.height = 2, s.pixelBits = 8, s.descriptor = 0x10;
    s.data = Hex("0102 0304");
    add("tga3_grey_bottom_up_right_to_left", s, 8, 1, "0403 0201");
    s = {};
    // 81 is a run packet of 2 pixels of index 1; then 00 is a raw packet of one pixel, index 0.
    // 32-bit map entries make a 32-bit picture with alpha.
    s.type = 9, s.width = 3, s.height = 1, s.pixelBits = 8, s.descriptor = 0x20;
    s.mapEntryBits = 32, s.map = Hex("00112233 44556677");
    s.data = Hex("8101 0000");
    add("tga9_mapped_run_length", s, 32, 4, "44556677 44556677 00112233", 8);
    s = {};
    // 81 010203 repeats one pixel twice, and 01 is a raw packet of two pixels. The run fills the
    // bottom row and the raw packet the top one.
    s.type = 10, s.width = 2, s.height = 2, s.pixelBits = 24;
    s.data = Hex("81010203 01040506070809");
    add("tga10_run_length_bottom_up", s, 24, 3, "040506070809 010203010203");
    s = {};
    // 83 7f is a run of four grey 7f pixels. The 26-byte footer follows it, and truncation is only
    // tested on the bytes before it.
    s.type = 11, s.width = 4, s.height = 1, s.pixelBits = 8, s.descriptor = 0x30;
    s.data = Hex("837f");
    s.footer = true;
    add("tga11_grey_run_length_with_footer", s, 8, 1, "7f7f7f7f", 0, 26);
    return cases;
}

std::vector<DecodeCase> DdsCases() {
    std::vector<DecodeCase> cases;
    auto add = [&](const char* name, const qvtest::DdsSpec& spec, int depth, int bpp, int pitch,
                   const std::string& rows, std::function<void(const GraphImage&)> extra) {
        // DDS cases expect an 8-bit alpha for pixel flags 0x41 and for text FourCCs above 0xFF,
        // such as DXTn, which decode as ARGB8. Numbered formats like 23 and 27, and plain RGB
        // flags, expect none.
        const int alpha = spec.pixelFlags == 0x41 || spec.fourCc > 0xFF ? 8 : 0;  // DXT: ARGB8
        cases.push_back({name, qvtest::MakeDds(spec), LoadDdsGraphImage, depth, bpp, spec.width,
                         spec.height, pitch, rows, alpha, extra});
    };
    qvtest::DdsSpec s;
    s.width = 2, s.height = 1, s.data = Hex("11223344 55667788");
    // The default pixel format is 32-bit ARGB with alpha in the top byte, so red's shift is 16.
    add("dds_argb_masks", s, 32, 4, 8, "11223344 55667788", [](const GraphImage& i) {
        EXPECT_EQ(i.format.alphaMask, 0xFF000000u);
        EXPECT_EQ(i.format.redShift, 16);
    });
    s = {};
    // A small number in the FourCC field selects a format by number, here 23, a 5-6-5 16-bit
    // format. rgbBits is 0 since the number alone sets the layout.
    s.width = 2, s.height = 2, s.pixelFlags = 4, s.fourCc = 23, s.rgbBits = 0;
    s.data = Hex("0100 0200 0300 0400");
    add("dds_format_23_r5g6b5", s, 16, 2, 4, "0100 0200 0300 0400", [](const GraphImage& i) {
        EXPECT_EQ(i.format.redWidth, 5);
        EXPECT_EQ(i.format.redShift, 11);
        EXPECT_EQ(i.format.greenWidth, 6);
        EXPECT_EQ(i.format.greenShift, 5);
        EXPECT_EQ(i.format.blueWidth, 5);
        EXPECT_EQ(i.format.blueShift, 0);
    });
    s = {};
    // Format 27 gives 8-bit pixels whose palette maps 3 red, 3 green and 2 blue bits to colours:
    // E0 is full red, 1C full green and 03 full blue.
    s.width = 2, s.height = 1, s.pixelFlags = 4, s.fourCc = 27, s.data = Hex("e01c");
    add("dds_format_27_r3g3b2_palette", s, 8, 1, 2, "e01c", [](const GraphImage& i) {
        EXPECT_EQ(PaletteEntryValue(i.format.palette[0xE0]), 0x00FF0000u);
        EXPECT_EQ(PaletteEntryValue(i.format.palette[0x1C]), 0x0000FF00u);
        EXPECT_EQ(PaletteEntryValue(i.format.palette[0x03]), 0x000000FFu);
    });
    s = {};
    // Flag 0x8 makes the header pitch count: 8 bytes per row for one 4-byte pixel. The aa and bb
    // bytes are padding that Rows leaves out, while the image keeps pitch 8.
    s.width = 1, s.height = 2, s.flags |= 0x8, s.pitch = 8, s.pixelFlags = 0x40;
    s.fourthMagic = 'X';  // not tested
    s.data = Hex("01020304 aaaaaaaa 05060708 bbbbbbbb");
    add("dds_rgb_header_pitch", s, 32, 4, 8, "01020304 05060708",
        [](const GraphImage& i) { EXPECT_EQ(i.format.alphaWidth, 0); });
    // DXT cases keep the blocks as they are. The expected depth is bits per pixel: 8-byte blocks
    // over 16 pixels give 4, and 16-byte blocks give 8. Pitch is 0 and there are no rows; the data
    // is compared byte for byte instead. Mipmaps need the 0x20000 flag and the caps1 bits
    // together.
    auto dxt = [&](const char* name, const char* fourCc, int size, int mips, int blockBytes,
                   int expectedLevels, int totalBytes) {
        qvtest::DdsSpec d;
        d.width = d.height = size;
        d.pixelFlags = 4, d.fourCc = qvtest::FourCcOf(fourCc);
        if (mips) d.flags |= 0x20000, d.caps1 = 0x401008, d.mipmaps = mips;
        d.data = qvtest::PatternBytes(totalBytes, size);
        const Bytes data = d.data;
        cases.push_back({name, qvtest::MakeDds(d), LoadDdsGraphImage, blockBytes == 8 ? 4 : 8, 4,
                         size, size, 0, "", 8, [=](const GraphImage& i) {
                             EXPECT_EQ(i.mipmapCount, expectedLevels);
                             // The kind is the FourCC's last digit: DXT1 gives 1 and DXT5 gives 5.
                             EXPECT_EQ(i.format.compressedKind,
                                       static_cast<std::uint32_t>(fourCc[3] - '0'));
                             EXPECT_EQ(i.format.alphaMask, 0xFF000000u);
                             EXPECT_EQ(std::memcmp(i.pixels, data.data(), data.size()), 0);
                         }});
    };
    // 64 x 64 DXT1 with 7 levels: 2048 + 512 + 128 + 32 + 8 + 8 + 8.
    dxt("dds_dxt1_64_seven_levels", "DXT1", 64, 7, 8, 7, 2744);
    // DXT5: 4096 + 1024 + 256 + 64 + 16 + 16 + 16.
    dxt("dds_dxt5_64_seven_levels", "DXT5", 64, 7, 16, 7, 5488);
    // A mipmap count of 0 gives mipmapCount 0 and one 16-byte block for a 4 x 4 side.
    dxt("dds_dxt3_one_level", "DXT3", 4, 0, 16, 0, 16);
    // A count past log2(side) + 1 is capped: 8, 4, 2, 1.
    dxt("dds_dxt1_mip_count_capped", "DXT1", 8, 12, 8, 4, 32 + 8 + 8 + 8);
    // Sides that are no multiple of 4 keep their partial blocks: 6, 3, 1 -> 2 x 2, 1, 1 blocks.
    dxt("dds_dxt5_6x6_partial_blocks", "DXT5", 6, 3, 16, 3, 64 + 16 + 16);
    {
        // The count without the mipmap caps bits: one level only.
        qvtest::DdsSpec d;
        d.width = d.height = 8, d.pixelFlags = 4, d.fourCc = qvtest::FourCcOf("DXT1");
        d.flags |= 0x20000, d.mipmaps = 4;
        d.data = qvtest::PatternBytes(32, 1);
        add("dds_dxt1_count_without_caps", d, 4, 4, 0, "",
            [](const GraphImage& i) { EXPECT_EQ(i.mipmapCount, 0); });
    }
    {
        // Plain mip chain: level 0 with the header pitch (20), then packed 2 x 1 and 1 x 1.
        qvtest::DdsSpec d;
        // Flag 0x20008 enables both the count and the pitch. Rows of 20 bytes against 16 bytes of
        // pixels make level 0 take 2 x 20 = 40 bytes; the next levels take 2 x 1 x 4 = 8 and 4, 52
        // in all.
        d.width = 4, d.height = 2, d.flags |= 0x20008, d.pitch = 20, d.mipmaps = 3;
        d.caps1 = 0x401008;
        d.data = qvtest::PatternBytes(40 + 8 + 4, 2);
        const Bytes data = d.data;
        add("dds_argb_mip_chain", d, 32, 4, 20, "", [data](const GraphImage& i) {
            EXPECT_EQ(i.mipmapCount, 3);
            EXPECT_EQ(std::memcmp(i.pixels, data.data(), data.size()), 0);
        });
    }
    {
        // 24-bit with masks in blue, green, red order.
        qvtest::DdsSpec d;
        d.width = 2, d.height = 1, d.pixelFlags = 0x40, d.rgbBits = 24;
        // The first mask picks the lowest byte as red, so redShift is 0 and blueShift 16. The zero
        // fourth mask leaves no alpha.
        d.masks[0] = 0xFF, d.masks[1] = 0xFF00, d.masks[2] = 0xFF0000, d.masks[3] = 0;
        d.data = Hex("010203 040506");
        add("dds_rgb24_masks", d, 24, 3, 6, "010203 040506", [](const GraphImage& i) {
            EXPECT_EQ(i.format.redShift, 0);
            EXPECT_EQ(i.format.blueShift, 16);
            EXPECT_EQ(i.format.alphaWidth, 0);
        });
    }
    return cases;
}

std::vector<DecodeCase> BgraCases() {
    std::vector<DecodeCase> cases;
    // Depth code 0x08080808 means 8 bits per channel, so the 8 bytes are copied as two 32-bit
    // pixels.
    cases.push_back({"bgra_8bit", qvtest::MakeBgra(0x08080808, 2, 1, Hex("01020304 05060708")),
                     LoadBgraGraphImage, 32, 4, 2, 1, 8, "01020304 05060708", 8});
    // With 16 bits per channel, each little-endian 16-bit value keeps its high byte: ab 12 gives
    // 12 and 00 ff gives ff. Each 8-byte pixel thus becomes 4 bytes.
    cases.push_back({"bgra_16bit_high_bytes",
                     qvtest::MakeBgra(0x10101010, 1, 2, Hex("ab12cd34ef560178 00ff00ee00dd00cc")),
                     LoadBgraGraphImage, 32, 4, 1, 2, 4, "12345678 ffeeddcc", 8});
    return cases;
}

std::vector<DecodeCase> AllCases() {
    std::vector<DecodeCase> all;
    // Each maker's vector is a temporary, so its cases are moved into the combined list.
    for (auto* make : {BmpCases, TgaCases, DdsCases, BgraCases}) {
        for (DecodeCase& c : make()) all.push_back(std::move(c));
    }
    return all;
}

// A plain format whose channels and no-channel bits split the pixel between them, each
// channel's shift and width matching its mask.
void ExpectConsistentMasks(const ColorFormat& f) {
    // The no-channel mask is included so that padding bits also count towards covering the depth.
    const std::uint32_t masks[5] = {f.redMask, f.greenMask, f.blueMask, f.alphaMask,
                                    f.noChannelMask};
    std::uint32_t all = 0;
    for (std::uint32_t mask : masks) {
        EXPECT_EQ(all & mask, 0u) << "overlapping masks";
        all |= mask;
    }
    // The union must equal DepthMask of the depth, so no bit of the pixel is left unassigned.
    EXPECT_EQ(all, DepthMask(f.bitDepth));
    const int shifts[4] = {f.redShift, f.greenShift, f.blueShift, f.alphaShift};
    const int widths[4] = {f.redWidth, f.greenWidth, f.blueWidth, f.alphaWidth};
    for (int c = 0; c < 4; ++c) {
        // The field is built in 64 bits so that a 32-bit width does not overflow the shift. Red
        // width 5 at shift 11 gives 0x1F << 11 = 0xF800.
        const std::uint64_t field = ((std::uint64_t{1} << widths[c]) - 1) << shifts[c];
        EXPECT_EQ(field, masks[c]) << "channel " << c;
    }
}

// Every case goes through the full chain with no loader named, so the chain must both pick a
// decoder and decode exactly. The mask check applies only to plain formats of more than one byte
// per pixel, not to palettes or compressed blocks.
TEST(ImageLoader, HandMadeFilesDecodeExactly) {
    for (const DecodeCase& c : AllCases()) {
        SCOPED_TRACE(c.name);
        GraphImage image{};
        ASSERT_EQ(Decode(c.file, &image), 0);
        EXPECT_EQ(image.format.bitDepth, c.bitDepth);
        EXPECT_EQ(image.format.bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(image.format.alphaWidth, c.alphaWidth) << "alpha width";
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pitch, c.pitch);
        if (!c.rows.empty()) {
            EXPECT_EQ(Rows(image), Hex(c.rows));
        }
        if (c.extra) c.extra(image);
        if (image.format.bytesPerPixel > 1 && image.format.compressedKind == 0) {
            ExpectConsistentMasks(image.format);
        }
        FreeGraphImage(&image);
    }
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Each prefix, from 0 bytes up to one byte short of the essential length, goes straight to the
// case's own decoder, which must refuse it and clear the record.
TEST(ImageLoader, EveryTruncationIsRefused) {
    for (const DecodeCase& c : AllCases()) {
        SCOPED_TRACE(c.name);
        const std::size_t essential = c.essential ? c.essential : c.file.size();
        for (std::size_t length = 0; length < essential; ++length) {
            GraphImage image = Dirty();
            ASSERT_EQ(Decode(c.file.substr(0, length), &image, c.loader), -1) << length;
            ASSERT_TRUE(IsZeroed(image));
        }
    }
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// One field of a good file changed to a value each decoder must refuse.
struct Flip {
    const char* name;
    Bytes file;
    std::size_t offset;
    Bytes value;
    ImageLoader loader;
};

TEST(ImageLoader, BadHeaderFieldsAreRefused) {
    auto bmp8 = Bmp(2, 1, 8, "05060000");
    bmp8.colorsUsed = 2, bmp8.palette = {1, 2};
    const Bytes bmp = qvtest::MakeBmp(bmp8);
    auto rle = Bmp(2, 1, 8, "0207 0001");
    rle.compression = 1, rle.colorsUsed = 1, rle.palette = {0};
    const Bytes bmpRle = qvtest::MakeBmp(rle);
    auto fields = Bmp(1, 1, 16, "0000 0000");
    fields.compression = 3, fields.masks = {0xF800, 0x7E0, 0x1F};
    const Bytes bmpFields = qvtest::MakeBmp(fields);
    qvtest::TgaSpec tga;
    tga.type = 1, tga.width = 2, tga.height = 1, tga.pixelBits = 8, tga.mapEntryBits = 24;
    tga.map = Hex("aabbcc"), tga.data = Hex("0000");
    const Bytes tgaFile = qvtest::MakeTga(tga);
    qvtest::DdsSpec dds;
    dds.width = 2, dds.height = 1, dds.data = Hex("11223344 55667788");
    const Bytes ddsFile = qvtest::MakeDds(dds);
    qvtest::DdsSpec dxt;
    dxt.pixelFlags = 4, dxt.fourCc = qvtest::FourCcOf("DXT1"), dxt.data = Bytes(8, '\0');
    const Bytes dxtFile = qvtest::MakeDds(dxt);
    const Bytes bgra = qvtest::MakeBgra(0x08080808, 1, 1, Hex("01020304"));
    // Both sides huge: the size must not be computed before the sides are tested.
    const Bytes bgraWide = qvtest::MakeBgra(0x08080808, -1, 1, Hex("01020304"));
    // The width is 0x7FFFFFFD, and the height is set to the same value below. Each side alone fits
    // an int; their product does not.
    auto wide = Bmp(0x7FFFFFFD, 1, 24, "000000");
    const Bytes bmpWide = qvtest::MakeBmp(wide);
    // Four little-endian bytes of a 32-bit value, for replacing whole header fields.
    auto le32 = [](std::uint32_t v) {
        Bytes out;
        qvtest::PutLe(out, v, 4);
        return out;
    };
    // Offsets follow the fixture layouts. BMP: pixel offset 10, header size 14, width 18, height
    // 22, bit count 28, compression 30, and 54 for the first mask after a 40-byte header. TGA: map
    // type 1, image type 2, first map index 3, entry bits 7, x origin 8, width 12, pixel bits 16.
    // DDS: flags 8, height 12, width 16, pixel flags 80, FourCC 84, bit count 88. BGRA: depth 4,
    // width 8, height 12.
    const std::vector<Flip> flips = {
        {"bmp bit count 7", bmp, 28, Hex("0700"), LoadBmpGraphImage},
        {"bmp compression 4", bmp, 30, le32(4), LoadBmpGraphImage},
        {"bmp unknown compression 9", bmp, 30, le32(9), LoadBmpGraphImage},
        {"bmp rle8 on 4 bits", bmpRle, 28, Hex("0400"), LoadBmpGraphImage},
        {"bmp header size 39", bmp, 14, le32(39), LoadBmpGraphImage},
        {"bmp header size past the file", bmp, 14, le32(0x7FFFFFF0), LoadBmpGraphImage},
        {"bmp width 0", bmp, 18, le32(0), LoadBmpGraphImage},
        {"bmp width negative", bmp, 18, le32(0xFFFFFFFE), LoadBmpGraphImage},
        {"bmp height 0", bmp, 22, le32(0), LoadBmpGraphImage},
        {"bmp height INT_MIN", bmp, 22, le32(0x80000000), LoadBmpGraphImage},
        {"bmp huge width", bmp, 18, le32(0x7FFFFFFF), LoadBmpGraphImage},
        {"bmp huge rle picture", bmpRle, 18, le32(100000), LoadBmpGraphImage},
        {"bmp pixel offset past the end", bmp, 10, le32(0xFFFFFF00), LoadBmpGraphImage},
        {"bmp rows missing", bmp, 22, le32(2), LoadBmpGraphImage},
        {"bmp bit field outside the pixel", bmpFields, 54, le32(0x1F800), LoadBmpGraphImage},
        {"tga type 4", tgaFile, 2, Hex("04"), LoadTgaGraphImage},
        {"tga type 0", tgaFile, 2, Hex("00"), LoadTgaGraphImage},
        {"tga x origin 1", tgaFile, 8, Hex("0100"), LoadTgaGraphImage},
        {"tga width 8193", tgaFile, 12, Hex("0120"), LoadTgaGraphImage},
        {"tga width 0", tgaFile, 12, Hex("0000"), LoadTgaGraphImage},
        {"tga map entry 15 bits", tgaFile, 7, Hex("0f"), LoadTgaGraphImage},
        {"tga map past 256 entries", tgaFile, 3, Hex("0001"), LoadTgaGraphImage},
        {"tga 16-bit indices", tgaFile, 16, Hex("10"), LoadTgaGraphImage},
        {"tga mapped without a map", tgaFile, 1, Hex("00"), LoadTgaGraphImage},
        {"dds no pixel flags", ddsFile, 80, le32(0), LoadDdsGraphImage},
        {"dds bit count 12", ddsFile, 88, le32(12), LoadDdsGraphImage},
        {"dds masks outside a 16-bit pixel", ddsFile, 88, le32(16), LoadDdsGraphImage},
        {"dds width 0", ddsFile, 16, le32(0), LoadDdsGraphImage},
        {"dds huge width", ddsFile, 16, le32(1u << 30), LoadDdsGraphImage},
        {"dds huge height", ddsFile, 12, le32(0xFFFFFFFF), LoadDdsGraphImage},
        {"dds pitch below the row", ddsFile, 8, le32(0x100F), LoadDdsGraphImage},
        {"dds unknown FourCC", dxtFile, 84, le32(qvtest::FourCcOf("DXT9")), LoadDdsGraphImage},
        {"dds unknown format number", dxtFile, 84, le32(28), LoadDdsGraphImage},
        {"dds bad magic", dxtFile, 2, Hex("54"), LoadDdsGraphImage},
        {"bgra depth code", bgra, 4, le32(0x08080807), LoadBgraGraphImage},
        {"bgra huge size", bgra, 8, le32(100000), LoadBgraGraphImage},
        {"bgra height 0", bgra, 12, le32(0), LoadBgraGraphImage},
        {"bgra huge width and height", bgraWide, 12, le32(0xFFFFFFFF), LoadBgraGraphImage},
        {"bmp huge width and height", bmpWide, 22, le32(0x7FFFFFFD), LoadBmpGraphImage},
    };
    // Some flips work through other fields. 0x100F in the DDS flags adds the pitch bit while the
    // pitch stays 0, under the 8 bytes of a 2-pixel row. A bit count of 16 leaves the default
    // 32-bit masks outside the pixel. A BMP height of 2 asks for a row the file lacks, and a BGRA
    // width of 100000 asks for more bytes than follow.
    for (const Flip& flip : flips) {
        SCOPED_TRACE(flip.name);
        Bytes file = flip.file;
        // The replacement has the same length, so the file keeps its size and every other field
        // keeps its offset.
        file.replace(flip.offset, flip.value.size(), flip.value);
        GraphImage image = Dirty();
        EXPECT_EQ(Decode(file, &image, flip.loader), -1);
        EXPECT_TRUE(IsZeroed(image));
    }
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Neither the text nor the empty buffer is taken by any decoder in the chain, and each refusal
// clears the dirty record.
TEST(ImageLoader, NothingTakesGarbageAndTheImageIsZeroed) {
    GraphImage image{};
    std::memset(&image, 0x5A, sizeof image);
    EXPECT_EQ(Decode(Bytes("not a picture at all, just some text"), &image), -1);
    EXPECT_TRUE(IsZeroed(image));
    EXPECT_EQ(Decode(Bytes(), &image), -1);
    EXPECT_TRUE(IsZeroed(image));
}

// The side cap is global, so it is reset to the default at the end. The checks use EXPECT, so a
// failed check does not skip the reset. A width of 4 over the cap of 3 is refused by BGRA, PNG and
// JPEG alike, while width 3 passes.
TEST(ImageLoader, CapsApplyToEveryDecoder) {
    g_imageLoaderLimits.maxSide = 3;
    GraphImage image{};
    EXPECT_EQ(Decode(qvtest::MakeBgra(0x08080808, 4, 1, Bytes(16, 'x')), &image), -1);
    EXPECT_EQ(Decode(qvtest::MakeBgra(0x08080808, 3, 1, Bytes(12, 'x')), &image), 0);
    FreeGraphImage(&image);
    qvtest::PngSpec png;
    png.width = 4, png.rows = Bytes(12, '\0');
    EXPECT_EQ(Decode(qvtest::MakePng(png), &image), -1);
    EXPECT_EQ(Decode(qvtest::MakeJpeg(4, 1, 1, Bytes(4, '\0'), 90), &image), -1);
    g_imageLoaderLimits = ImageLoaderLimits{};
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// --- PNG ----------------------------------------------------------------------------------

TEST(ImageLoaderPng, ColourTypesMapToFormats) {
    struct PngCase {
        const char* name;
        qvtest::PngSpec spec;
        int bitDepth, bytesPerPixel, alphaWidth;
        std::string rows;
    };
    std::vector<PngCase> cases;
    {
        qvtest::PngSpec s;
        s.width = 3, s.colorType = PNG_COLOR_TYPE_GRAY, s.rows = Hex("00 7f ff");
        cases.push_back({"grey 8", s, 8, 1, 0, "007fff"});
        s.bitDepth = 1, s.rows = Hex("a0");  // 1, 0, 1 -> expanded to 255, 0, 255
        cases.push_back({"grey 1", s, 8, 1, 0, "ff00ff"});
    }
    {
        qvtest::PngSpec s;
        s.width = 2, s.colorType = PNG_COLOR_TYPE_RGB, s.rows = Hex("102030 405060");
        // Colour pixels are stored blue first, so 10 20 30 becomes 30 20 10.
        cases.push_back({"rgb 8", s, 24, 3, 0, "302010 605040"});
        s.bitDepth = 16, s.rows = Hex("10ff20ff30ff 40ff50ff60ff");
        // 16-bit samples keep their high byte, the 10 of 10 ff, so the result matches the 8-bit
        // case.
        cases.push_back({"rgb 16 strips to 8", s, 24, 3, 0, "302010 605040"});
        // A 9 x 9 interlaced picture must come out as its plain rows with red and blue swapped;
        // the expected hex is built from the same pattern.
        s.bitDepth = 8, s.height = 9, s.width = 9, s.interlaced = true;
        s.rows = qvtest::PatternBytes(9 * 9 * 3, 7);
        Bytes expected = s.rows;
        for (std::size_t i = 0; i < expected.size(); i += 3)
            std::swap(expected[i], expected[i + 2]);
        std::string hex;
        for (unsigned char c : expected)
            hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
        cases.push_back({"rgb interlaced", s, 24, 3, 0, hex});
    }
    {
        qvtest::PngSpec s;
        s.width = 2, s.colorType = PNG_COLOR_TYPE_RGB_ALPHA, s.rows = Hex("10203040 50607080");
        // RGBA becomes blue, green, red, alpha, with an 8-bit alpha.
        cases.push_back({"rgba", s, 32, 4, 8, "30201040 70605080"});
        s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA, s.rows = Hex("1122 3344");
        cases.push_back(
            {"grey alpha: grey byte kept, alpha byte ignored", s, 16, 2, 0, "1122 3344"});
    }
    {
        qvtest::PngSpec s;
        // The 4-bit indices 1 and 0 in the byte 10 are widened to one byte each.
        s.width = 2, s.colorType = PNG_COLOR_TYPE_PALETTE, s.bitDepth = 4;
        s.palette = {{1, 2, 3}, {4, 5, 6}};
        s.rows = Hex("10");
        cases.push_back({"palette 4-bit", s, 8, 1, 0, "0100"});
        // A tRNS byte for entry 0 turns the picture into 32-bit colour. Entry 1, which has no tRNS
        // byte, comes out opaque with ff, and entry 0 with alpha 80.
        s.transparency = Hex("80");
        cases.push_back({"palette with transparency", s, 32, 4, 8, "060504ff 03020180"});
    }
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = qvtest::MakePng(c.spec);
        GraphImage image{};
        ASSERT_EQ(Decode(file, &image), 0);
        EXPECT_EQ(image.format.bitDepth, c.bitDepth);
        EXPECT_EQ(image.format.bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(image.format.alphaWidth, c.alphaWidth);
        EXPECT_EQ(image.pitch, image.width * c.bytesPerPixel);  // libpng's row bytes, not rounded
        EXPECT_EQ(Rows(image), Hex(c.rows));
        FreeGraphImage(&image);
    }
}

TEST(ImageLoaderPng, PalettesAndGreyRamp) {
    qvtest::PngSpec s;
    // One 8-bit index, 0f, over a 16-entry palette where entry i is (i, 2i, 3i).
    s.width = 1, s.colorType = PNG_COLOR_TYPE_PALETTE, s.rows = Hex("0f");
    for (int i = 0; i < 16; ++i) {
        s.palette.push_back(
            {static_cast<png_byte>(i), static_cast<png_byte>(i * 2), static_cast<png_byte>(i * 3)});
    }
    GraphImage image{};
    ASSERT_EQ(Decode(qvtest::MakePng(s), &image), 0);
    EXPECT_EQ(PaletteEntryValue(image.format.palette[15]), 0x000F1E2Du);  // 0, red, green, blue
    // Entries past the PNG's own palette are zero.
    EXPECT_EQ(PaletteEntryValue(image.format.palette[16]), 0u);
    EXPECT_EQ(PaletteEntryValue(image.format.palette[255]), 0u);
    FreeGraphImage(&image);

    qvtest::PngSpec grey;
    // A grey picture also gets a palette, a ramp where entry i is grey i, so entry 200 is C8 C8
    // C8.
    grey.colorType = PNG_COLOR_TYPE_GRAY, grey.rows = Hex("40");
    ASSERT_EQ(Decode(qvtest::MakePng(grey), &image), 0);
    EXPECT_EQ(PaletteEntryValue(image.format.palette[200]), 0x00C8C8C8u);
    FreeGraphImage(&image);
}

TEST(ImageLoaderPng, TruncatedAndCorruptFilesAreRefused) {
    qvtest::PngSpec s;
    // The picture is 5 x 4 RGBA. Every prefix shorter than the file must be refused and must clear
    // the record.
    s.width = 5, s.height = 4, s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.rows = qvtest::PatternBytes(5 * 4 * 4, 3);
    const Bytes file = qvtest::MakePng(s);
    for (std::size_t length = 0; length < file.size(); ++length) {
        GraphImage image = Dirty();
        ASSERT_EQ(Decode(file.substr(0, length), &image, LoadPngGraphImage), -1) << length;
        ASSERT_TRUE(IsZeroed(image));
    }
    for (std::size_t at = 8; at < file.size(); at += 3) {  // every third byte past the signature
        Bytes bad = file;
        // XOR with 0x41 always changes the chosen byte, whether it falls in a chunk's length,
        // type, data or CRC.
        bad[at] = static_cast<char>(bad[at] ^ 0x41);
        GraphImage image{};
        ASSERT_EQ(Decode(bad, &image, LoadPngGraphImage), -1) << at;  // CRCs catch each one
    }
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// --- JPEG ---------------------------------------------------------------------------------

TEST(ImageLoaderJpeg, DecodesAsLibjpegDoesWithColoursStoredBlueFirst) {
    // Grey and RGB files are compared with libjpeg's own decode of the same bytes, so lossy
    // rounding cannot fail the test. RGB output is swapped to blue first before the comparison.
    for (int components : {1, 3}) {
        SCOPED_TRACE(components);
        const Bytes file =
            qvtest::MakeJpeg(13, 7, components, qvtest::PatternBytes(13 * 7 * components, 5), 85);
        int w = 0, h = 0, n = 0;
        Bytes expected = qvtest::DecodeJpegDirect(file, &w, &h, &n);
        if (n == 3) {
            for (std::size_t i = 0; i < expected.size(); i += 3)
                std::swap(expected[i], expected[i + 2]);
        }
        GraphImage image{};
        ASSERT_EQ(Decode(file, &image), 0);
        EXPECT_EQ(image.width, 13);
        EXPECT_EQ(image.height, 7);
        // JPEG rows are not padded: 13 pixels at 1 or 3 bytes each.
        EXPECT_EQ(image.pitch, 13 * components);
        EXPECT_EQ(image.format.bitDepth, components == 1 ? 8 : 24);
        if (components == 1) {
            // Grey JPEGs get a grey ramp palette, as grey PNGs do: entry 9 is 09 09 09.
            EXPECT_EQ(PaletteEntryValue(image.format.palette[9]), 0x00090909u);
        }
        EXPECT_EQ(Rows(image), expected);
        FreeGraphImage(&image);
    }
}

// A CMYK file is refused by the chain, and the record stays zeroed.
TEST(ImageLoaderJpeg, FourComponentFilesAreRefused) {
    const Bytes file = qvtest::MakeJpeg(8, 8, 4, qvtest::PatternBytes(8 * 8 * 4, 4), 90);
    GraphImage image{};
    EXPECT_EQ(Decode(file, &image), -1);
    EXPECT_TRUE(IsZeroed(image));
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Cut halfway into the data after the start-of-scan marker, the file still decodes to its full
// size. Any cut before that marker must be refused by the JPEG decoder itself.
TEST(ImageLoaderJpeg, CutInTheDataStillLoadsCutInTheHeaderDoesNot) {
    const Bytes file = qvtest::MakeJpeg(32, 32, 3, qvtest::PatternBytes(32 * 32 * 3, 9), 90);
    // ffda is the start-of-scan marker; everything before it is header.
    const std::size_t scan = file.find(Hex("ffda"));
    ASSERT_NE(scan, Bytes::npos);
    GraphImage image{};
    ASSERT_EQ(Decode(file.substr(0, scan + (file.size() - scan) / 2), &image), 0);
    EXPECT_EQ(image.width, 32);
    FreeGraphImage(&image);
    for (std::size_t length = 0; length < scan; ++length) {
        image = Dirty();
        ASSERT_EQ(Decode(file.substr(0, length), &image, LoadJpegGraphImage), -1) << length;
        ASSERT_TRUE(IsZeroed(image));
    }
    EXPECT_EQ(QueryAllocTotals().blocks, 0);
}

// Before the log file is started, libpng and libjpeg messages must not reach standard error. Once
// it is started, they land in Log.txt under the start directory.
TEST(ImageLoader, CodecMessagesGoToTheLogNotToStandardError) {
    qvtest::ScratchDir scratch;
    qvtest::PngSpec png;
    png.rows = Bytes(3, '\0');
    Bytes badPng = qvtest::MakePng(png);
    badPng[20] = static_cast<char>(badPng[20] ^ 1);  // inside the header chunk: CRC error
    // The first 40 bytes of the JPEG end inside its header.
    Bytes badJpeg = qvtest::MakeJpeg(8, 8, 1, Bytes(64, '\0'), 80).substr(0, 40);
    GraphImage image{};
    // The log not started: nothing may reach standard error from the libraries themselves.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Decode(badPng, &image), -1);
    EXPECT_EQ(Decode(badJpeg, &image), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The log is expected under g_system.startDirectory, which points at the scratch folder here
    // and is cleared once the lines are read.
    g_system.startDirectory = platform::FromHostName(scratch.path());
    StartLogFile();
    EXPECT_EQ(Decode(badPng, &image), -1);
    EXPECT_EQ(Decode(badJpeg, &image), -1);
    const std::vector<std::string> lines = qvtest::ReadLogLinesMasked(scratch.File("Log.txt"));
    g_system.startDirectory.clear();
    // The PNG error; the JPEG warning of the early end and then its error.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "T:libpng: IHDR: CRC error");
    EXPECT_EQ(lines[1].rfind("T:libjpeg: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("T:libjpeg: ", 0), 0u) << lines[2];
}

}  // namespace
}  // namespace image_loader_test
