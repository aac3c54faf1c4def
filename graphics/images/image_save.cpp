// The BMP saver: bottom-up, uncompressed; 8-bit images keep their palette, all others are
// written as 24-bit blue, green, red.
#include "graphics/images/image_save.h"

#include <cstring>

#include "graphics/images/image_loader_internal.h"
#include "graphics/images/image_save_file.h"
#include "system/alloc.h"
#include "system/log.h"

namespace {

// A 14-byte file header, then the 40-byte info header, then for 8-bit images a full table of 256
// four-byte palette entries.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPaletteSize = 256 * 4;

// The top 8 bits of one channel of a pixel value (a narrower channel sits at the top of the
// byte with low bits 0).
std::uint8_t TopByte(std::uint32_t value, std::uint32_t mask, int shift, int width) {
    // A channel of width 0 is absent and gives 0. Worked values: a 5-bit 31 becomes 31 << 3 = 248,
    // and a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (width == 0) return 0;
    const std::uint32_t c = (value & mask) >> shift;
    return static_cast<std::uint8_t>(width <= 8 ? c << (8 - width) : c >> (width - 8));
}

}  // namespace

int SaveGraphImageBmp(const char* fileName, GraphImage* image) {
    if (ConvertGraphImageStandard(image) != 0 || image->width < 1 || image->height < 1 ||
        image->pixels == nullptr) {
        return -1;
    }
    const ColorFormat& f = image->format;
    const int n = f.bytesPerPixel;
    // ReadPixelValue reads one pixel into a 32-bit value, so only 1 to 4 bytes are accepted.
    if (n < 1 || n > 4) return -1;
    const bool palette = n == 1;
    // BMP rows are padded to 4 bytes; for example, width 5 at 24 bits gives 15 bytes, stored as
    // 16.
    const std::int64_t rowSize = RoundUp4(std::int64_t{image->width} * (palette ? 1 : 3));
    const std::int64_t pixelBytes = rowSize * image->height;
    const std::int64_t offset = kFileHeaderSize + kInfoHeaderSize + (palette ? kPaletteSize : 0);
    // The file size field is 32 bits, so the whole file must fit under 2^31.
    if (offset + pixelBytes > 0x7FFFFFFF) return -1;

    // Zeroed, so the fields left unset here (compression 0, meaning uncompressed, and the colour
    // counts) are 0.
    std::uint8_t header[kFileHeaderSize + kInfoHeaderSize + kPaletteSize] = {};
    header[0] = 'B', header[1] = 'M';
    WriteLe32(header + 2, static_cast<std::uint32_t>(offset + pixelBytes));
    WriteLe32(header + 10, static_cast<std::uint32_t>(offset));
    std::uint8_t* info = header + kFileHeaderSize;
    WriteLe32(info, kInfoHeaderSize);
    WriteLe32(info + 4, static_cast<std::uint32_t>(image->width));
    // A positive height marks the rows as stored bottom-up.
    WriteLe32(info + 8, static_cast<std::uint32_t>(image->height));
    WriteLe16(info + 12, 1);
    WriteLe16(info + 14, palette ? 8 : 24);
    if (palette) {
        for (int i = 0; i < 256; ++i) {
            std::uint8_t* entry = info + kInfoHeaderSize + 4 * i;
            entry[0] = f.palette[i].blue, entry[1] = f.palette[i].green;
            entry[2] = f.palette[i].red, entry[3] = 0;
        }
    }

    auto* rows =
        static_cast<std::uint8_t*>(AllocTrackedZero(static_cast<std::size_t>(pixelBytes), "", 0));
    if (rows == nullptr) return WriteLog("グラフィック保存用メモリの確保に失敗しました\n");
    for (int y = 0; y < image->height; ++y) {
        const auto* source = static_cast<const std::uint8_t*>(image->pixels) +
                             static_cast<std::ptrdiff_t>(y) * image->pitch;
        // With height 3, source row 0 goes to file row 2.
        std::uint8_t* out = rows + (image->height - 1 - y) * rowSize;  // file rows bottom-up
        if (palette) {
            std::memcpy(out, source, static_cast<std::size_t>(image->width));
            continue;
        }
        for (int x = 0; x < image->width; ++x, source += n, out += 3) {
            const std::uint32_t v = ReadPixelValue(source, n);
            out[0] = TopByte(v, f.blueMask, f.blueShift, f.blueWidth);
            out[1] = TopByte(v, f.greenMask, f.greenShift, f.greenWidth);
            out[2] = TopByte(v, f.redMask, f.redShift, f.redWidth);
        }
    }

    ImageSaveFile file;
    int result = -1;
    if (!OpenImageSaveFile(fileName, &file)) {
        WriteLog("ＢＭＰセーブ用ファイルのオープンに失敗しました\n");
    } else {
        // The second write is skipped once the first fails, and either failure makes the finish
        // remove the temporary file.
        const bool ok = WriteImageSaveFile(&file, header, static_cast<std::size_t>(offset)) &&
                        WriteImageSaveFile(&file, rows, static_cast<std::size_t>(pixelBytes));
        result = FinishImageSaveFile(&file, ok, fileName);
    }
    FreeTracked(rows);
    return result;
}
