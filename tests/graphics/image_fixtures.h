// Image files made in code for the decoder tests, the benchmarks and the fuzz seeds: BMP, TGA,
// DDS and "BGRA" byte by byte, PNG and JPEG through libpng and libjpeg themselves.
#pragma once

#include <png.h>

// clang-format off
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qvtest {

using Bytes = std::string;

// Appends the low `bytes` bytes of value, least significant first: PutLe(out, 0x1234, 2) adds 0x34
// then 0x12. Higher bytes are dropped, so a negative int converted to 32 bits keeps its
// two's-complement bytes.
inline void PutLe(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Each int becomes one char by truncation, so 0xFF and -1 give the same byte; the range is not
// checked.
inline Bytes ByteString(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// --- BMP ----------------------------------------------------------------------------------

struct BmpSpec {
    int headerSize = 40;  // 12 (OS/2), 40, 108 or 124
    int width = 1;
    int height = 1;  // negative: top-down
    int bits = 8;
    int compression = 0;
    int colorsUsed = 0;                  // written into the header (40+ only)
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB, written as they are listed
    std::vector<std::uint32_t> masks;    // three masks: in the header (52+) or after it (40)
    Bytes pixels;                        // the pixel data as stored
};

inline Bytes MakeBmp(const BmpSpec& s) {
    Bytes info;
    // The 12-byte core header has 16-bit sides and no compression, size or colour-count fields.
    // Its palette entries are 3 bytes instead of 4.
    const bool core = s.headerSize == 12;
    PutLe(info, s.headerSize, 4);
    if (core) {
        PutLe(info, s.width, 2);
        PutLe(info, s.height, 2);
        PutLe(info, 1, 2);
        PutLe(info, s.bits, 2);
    } else {
        PutLe(info, s.width, 4);
        // A negative height is written as its two's-complement 32-bit value, which marks a
        // top-down picture.
        PutLe(info, static_cast<std::uint32_t>(s.height), 4);
        PutLe(info, 1, 2);
        PutLe(info, s.bits, 2);
        PutLe(info, s.compression, 4);
        // The image size field holds the count of stored pixel bytes. The two fields after it are
        // the resolution in pixels per metre.
        PutLe(info, static_cast<std::uint32_t>(s.pixels.size()), 4);
        PutLe(info, 2835, 4);
        PutLe(info, 2835, 4);
        PutLe(info, s.colorsUsed, 4);
        PutLe(info, 0, 4);
        // Headers longer than 40 bytes hold the red, green and blue masks at header offsets 40 to
        // 51, with missing ones as zero. The rest up to headerSize is zero-filled, so a 108- or
        // 124-byte header carries no alpha mask.
        if (s.headerSize > 40) {
            for (std::size_t i = 0; i < 3; ++i) PutLe(info, i < s.masks.size() ? s.masks[i] : 0, 4);
            info.resize(s.headerSize, '\0');
        } else {
            // A 40-byte header gets its masks right after it. They are counted into info, so the
            // pixel offset written below skips them.
            for (std::uint32_t mask : s.masks) PutLe(info, mask, 4);
        }
    }
    // Each 0x00RRGGBB value written little-endian comes out blue, green, red. Outside the core
    // header a fourth byte follows, and the top byte is masked off to zero first.
    for (std::uint32_t c : s.palette) PutLe(info, core ? c : c & 0xFFFFFF, core ? 3 : 4);
    Bytes file = "BM";
    // The file size counts the 14-byte file header, the info block with its masks and palette, and
    // the pixels. The offset written after the reserved field points at the first pixel byte.
    PutLe(file, static_cast<std::uint32_t>(14 + info.size() + s.pixels.size()), 4);
    PutLe(file, 0, 4);
    PutLe(file, static_cast<std::uint32_t>(14 + info.size()), 4);
    return file + info + s.pixels;
}

// --- TGA ----------------------------------------------------------------------------------

struct TgaSpec {
    int type = 2;
    int width = 1;
    int height = 1;
    int pixelBits = 24;
    int descriptor = 0;  // 0x20 top-down, 0x10 right-to-left
    int mapFirst = 0;
    int mapEntryBits = 0;
    Bytes map;  // colour map entries as stored (types 1 and 9)
    Bytes id;
    Bytes data;  // pixel data as stored (already run-length packed for 9, 10, 11)
    bool footer = false;
};

inline Bytes MakeTga(const TgaSpec& s) {
    // Only types 1 and 9 are colour-mapped. The others get a map type of 0 and a map length of 0,
    // even when map bytes are given.
    const bool mapped = s.type == 1 || s.type == 9;
    // Entry bits round up to whole bytes: 24 gives 3, 15 gives 2 and 0 gives 0.
    const int entryBytes = (s.mapEntryBits + 7) / 8;
    Bytes out;
    PutLe(out, static_cast<std::uint32_t>(s.id.size()), 1);
    PutLe(out, mapped ? 1 : 0, 1);
    PutLe(out, s.type, 1);
    PutLe(out, s.mapFirst, 2);
    // The map length counts entries, not bytes: 6 map bytes of 3 bytes each give 2. The entryBytes
    // test keeps a zero entry size out of the division.
    PutLe(out, mapped && entryBytes ? static_cast<std::uint32_t>(s.map.size() / entryBytes) : 0, 2);
    PutLe(out, s.mapEntryBits, 1);
    // The x and y origin fields, at offsets 8 and 10, stay zero.
    PutLe(out, 0, 2);
    PutLe(out, 0, 2);
    PutLe(out, s.width, 2);
    PutLe(out, s.height, 2);
    PutLe(out, s.pixelBits, 1);
    PutLe(out, s.descriptor, 1);
    // The id, the colour map and the pixel data follow the 18-byte header in that order, with no
    // padding.
    out += s.id + s.map + s.data;
    // The footer is 26 bytes: zero extension and developer offsets, the 16-character signature, a
    // dot and a NUL.
    if (s.footer) {
        PutLe(out, 0, 4);
        PutLe(out, 0, 4);
        out += "TRUEVISION-XFILE";
        out += ".";
        out += '\0';
    }
    return out;
}

// --- DDS ----------------------------------------------------------------------------------

struct DdsSpec {
    std::uint32_t flags = 0x1007;  // caps, height, width, pixel format
    int width = 4;
    int height = 4;
    std::uint32_t pitch = 0;
    std::uint32_t mipmaps = 0;
    std::uint32_t pixelFlags = 0x41;
    std::uint32_t fourCc = 0;
    std::uint32_t rgbBits = 32;
    std::uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    std::uint32_t caps1 = 0x1000;
    char fourthMagic = ' ';
    Bytes data;
};

// Packs four characters with the first in the lowest byte, so the value written little-endian
// reads back as the text. The fourth byte is widened to uint32 before the shift by 24, so a byte
// of 0x80 or more cannot shift into an int's sign bit. The text needs at least four characters.
inline std::uint32_t FourCcOf(const char* text) {
    return static_cast<std::uint8_t>(text[0]) | static_cast<std::uint8_t>(text[1]) << 8 |
           static_cast<std::uint8_t>(text[2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

// Writes the 4-byte magic and a 124-byte header: size, flags, height, width, pitch, a zero depth,
// the mipmap count, 11 reserved words, the 32-byte pixel format, caps1 and four zero words. The
// data thus starts at offset 128. Flags sit at 8, height at 12, width at 16, pixel flags at 80,
// the FourCC at 84 and the bit count at 88.
inline Bytes MakeDds(const DdsSpec& s) {
    Bytes out = "DDS";
    out += s.fourthMagic;
    PutLe(out, 124, 4);
    PutLe(out, s.flags, 4);
    PutLe(out, s.height, 4);
    PutLe(out, s.width, 4);
    PutLe(out, s.pitch, 4);
    PutLe(out, 0, 4);
    PutLe(out, s.mipmaps, 4);
    for (int i = 0; i < 11; ++i) PutLe(out, 0, 4);
    PutLe(out, 32, 4);
    PutLe(out, s.pixelFlags, 4);
    PutLe(out, s.fourCc, 4);
    PutLe(out, s.rgbBits, 4);
    for (std::uint32_t mask : s.masks) PutLe(out, mask, 4);
    PutLe(out, s.caps1, 4);
    for (int i = 0; i < 4; ++i) PutLe(out, 0, 4);
    return out + s.data;
}

// --- BGRA ---------------------------------------------------------------------------------

inline Bytes MakeBgra(std::uint32_t depthCode, int width, int height, const Bytes& data) {
    // A 16-byte header follows: the text "BGRA", then the depth code, width and height as 32-bit
    // little-endian fields, then the data unchanged.
    Bytes out = "BGRA";
    PutLe(out, depthCode, 4);
    PutLe(out, width, 4);
    PutLe(out, height, 4);
    return out + data;
}

// --- PNG through libpng -------------------------------------------------------------------

struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    Bytes transparency;  // tRNS bytes as libpng takes them (palette alphas) when not empty
    Bytes rows;          // packed rows as libpng takes them, row after row
};

// This is libpng's write callback. The io pointer is the Bytes given to png_set_write_fn, so each
// piece libpng emits is appended to it.
inline void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<Bytes*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

inline Bytes MakePng(const PngSpec& s) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A fixture libpng refuses aborts the test (no jump point is set).
    png_set_write_fn(png, &out, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PLTE and tRNS chunks are written only when the spec supplies them.
    if (!s.palette.empty()) {
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    }
    if (!s.transparency.empty()) {
        png_set_tRNS(png, info,
                     reinterpret_cast<png_bytep>(const_cast<char*>(s.transparency.data())),
                     static_cast<int>(s.transparency.size()), nullptr);
    }
    png_write_info(png, info);
    // Every row has the same length, so rows must hold exactly height rows of it. A 1-bit grey row
    // of 3 pixels is 1 byte; an 8-bit RGB row of 2 pixels is 6.
    const std::size_t rowBytes = s.rows.size() / s.height;
    std::vector<png_bytep> rows(s.height);
    for (int y = 0; y < s.height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(const_cast<char*>(s.rows.data())) + y * rowBytes;
    }
    // png_write_image turns on interlace handling itself, so an Adam7 spec is written from the
    // same plain rows.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// --- JPEG through libjpeg -----------------------------------------------------------------

// Baseline JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components from packed rows.
inline Bytes MakeJpeg(int width, int height, int components, const Bytes& rows, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // jpeg_std_error installs libjpeg's default handler, which ends the process on a fatal error,
    // so a bad fixture stops the whole run.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and reports its size. The buffer is copied into out
    // below and then released with std::free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // force_baseline TRUE keeps the quantisation tables within baseline limits at any quality.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < height; ++y) {
        // Input rows are packed with no padding: row y starts at y times width times components.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(rows.data())) +
                       static_cast<std::size_t>(y) * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// The same file decoded by libjpeg directly: packed rows of its output components.
inline Bytes DecodeJpegDirect(const Bytes& file, int* width, int* height, int* components) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    // No colour conversion is requested, so libjpeg's defaults decide the output: one component
    // for grey, RGB for three-component files.
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    *components = cinfo.output_components;
    const std::size_t stride = static_cast<std::size_t>(*width) * *components;
    Bytes out(stride * *height, '\0');
    // Each pass reads one scanline into out at output_scanline times stride; libjpeg advances
    // output_scanline after every read.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.data()) + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// A repeatable pattern of bytes.
inline Bytes PatternBytes(std::size_t size, std::uint32_t seed) {
    Bytes out(size, '\0');
    // The seed is multiplied and offset before the loop so that nearby seeds start far apart. Each
    // byte is the top byte of a 32-bit linear congruential step, so the same size and seed give
    // the same bytes.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = static_cast<char>(x >> 24);
    }
    return out;
}

}  // namespace qvtest
