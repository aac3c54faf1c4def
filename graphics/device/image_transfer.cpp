// Pixels of base images into graphics handles: per texture tile through locks (converted,
// block-copied or with a mip chain), through a staging surface for draw-target tiles, or into
// the handle's software image.
#include <algorithm>
#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_textures.h"
#include "graphics/screen.h"
#include "pixels/graph_image.h"
#include "pixels/image_convert.h"
#include "softrender/mem_img_format.h"
#include "softrender/mem_img_transfer.h"
#include "system/alloc.h"
#include "system/log.h"

namespace {

constexpr char kDxtMessage[] =
    "DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n";

// Conversion settings shared by every lock of one transfer: whether the key colour becomes alpha,
// that key colour, the convert mode that `ditherMode` receives, and the alpha-from-red switch.
struct TransferOptions {
    int keyToAlpha;
    std::uint32_t keyColor;
    int ditherMode;
    int alphaFromRed;
};

// Wraps the general converter so callers pass only destination, source images and rectangle; a
// null alpha image is passed on as a null pointer, a zero pitch and no format.
int Convert(void* bits, int pitch, const ColorFormat* format, int x, int y, const GraphImage* image,
            const GraphImage* alpha, const IntRect& source, const TransferOptions& o) {
    return ConvertGraphImageRect(bits, pitch, format, image->pixels, image->pitch, &image->format,
                                 alpha ? alpha->pixels : nullptr, alpha ? alpha->pitch : 0,
                                 alpha ? &alpha->format : nullptr, x, y, &source, 0, o.keyToAlpha,
                                 o.keyColor, o.ditherMode, 0, o.alphaFromRed, 0, 0);
}

// The transparent colour of the draw settings as a palette index of a palette-source image:
// the first entry that matches it, else 0.
void SetPaletteTransparentIndex(MEMIMG* image) {
    MemImgBase* base = image->base;
    // Only palette images with a palette get an index; others keep their transparent colour
    // untouched.
    if (!base->usePalette || base->palette == nullptr) return;
    const ColorFormat* format = GetMemImgColorFormat(base->kind, base->useAlpha, 0);
    const std::uint32_t c = g_drawSettings.transColor;
    // The settings' transparent colour is read as 0xRRGGBB, so 0x00FF8040 gives red 255, green
    // 128, blue 64, matched into the image's colour format.
    const std::uint32_t value =
        MatchColorValue(format, int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255, 0);
    // RGB565 palettes store 2 bytes an entry, the others 4; the mask compares 16 bits or the low
    // 24 bits, so a 4-byte entry's top byte never affects the match.
    const int entryBytes = base->kind == kMemImgRgb565 ? 2 : 4;
    std::uint32_t index = 0;
    for (int i = 0; i < 256; ++i) {
        std::uint32_t entry = 0;
        std::memcpy(&entry, base->palette + i * entryBytes, std::size_t(entryBytes));
        const std::uint32_t mask = entryBytes == 2 ? 0xFFFF : 0xFFFFFF;
        if ((entry & mask) == (value & mask)) {
            index = std::uint32_t(i);
            break;
        }
    }
    // Index 0 is stored when no entry matches, so a missing colour and a colour at entry 0 end up
    // the same.
    base->transparentColor = index;
}

int TransferToMemImg(GraphEntry* entry, const GraphImage* image, const GraphImage* alpha,
                     const IntRect& source, int x, int y, int keyToAlpha) {
    GraphTexture* texture = entry->texture;
    // The copy is cut to what fits right of and below (x, y) in the handle; a handle 32 wide at x
    // = 30 takes at most 2 columns.
    const int w = std::min(source.right - source.left, entry->width - x);
    const int h = std::min(source.bottom - source.top, entry->height - y);
    if (w < 1 || h < 1) return -1;
    // The handle occupies (entry->x, entry->y) in the shared software image, so the position is
    // offset by it.
    TransferGraphImageToMemImg(image, alpha, &texture->softImage, source.left, source.top, w, h,
                               entry->x + x, entry->y + y, keyToAlpha);
    if (texture->paletteSource) SetPaletteTransparentIndex(&texture->softImage);
    return 0;
}

// Copies the part's 4 x 4 block rows from the source blocks into a locked tile.
void CopyBlocks(const GraphImage* image, const IntRect& part, const gpu::LockedRect& locked,
                int lockWidth, int lockHeight) {
    // Blocks of compressed kind 1 take 8 bytes, every other kind 16; each block covers 4 x 4
    // pixels.
    const int blockBytes = image->format.compressedKind == 1 ? 8 : 16;
    // Column and row counts round up, so a 10-pixel-wide image has 3 block columns.
    const int sourceColumns = (image->width + 3) / 4;
    const int sourceRows = (image->height + 3) / 4;
    const int firstColumn = part.left / 4, firstRow = part.top / 4;
    // Columns are limited both by the locked width and by what remains of the source right of the
    // first column, so a part near the image edge never reads past it.
    const int columns = std::min((lockWidth + 3) / 4, sourceColumns - firstColumn);
    const int rows = std::min((lockHeight + 3) / 4, sourceRows - firstRow);
    const auto* from = static_cast<const std::uint8_t*>(image->pixels);
    auto* to = static_cast<std::uint8_t*>(locked.bits);
    for (int row = 0; row < rows; ++row) {
        // Destination rows step by the lock pitch, source rows by the source's block-column count
        // times the block size.
        std::memcpy(to + std::size_t(row) * std::size_t(locked.pitch),
                    from + (std::size_t(firstRow + row) * std::size_t(sourceColumns) +
                            std::size_t(firstColumn)) *
                               std::size_t(blockBytes),
                    std::size_t(columns) * std::size_t(blockBytes));
    }
}

// Holds the message for the last failing TransferLevels call; it is assigned before each -1 return
// and the caller passes it to the log.
const char* g_levelFailure = "";

// A view of one stored level of a multi-level image.
GraphImage LevelView(const GraphImage* image, int level) {
    // Width, height, pitch and byte offset of the level come from the image's stored layout.
    const GraphImageLevel at =
        GraphImageLevelAt(image->width, image->height, image->pitch,
                          int(image->format.compressedKind), image->format.bytesPerPixel, level);
    GraphImage view = *image;
    view.width = at.width;
    view.height = at.height;
    // A compressed view keeps pitch 0 because CopyBlocks derives its stride from the width
    // instead.
    view.pitch = image->format.compressedKind ? 0 : at.pitch;
    view.pixels = static_cast<std::uint8_t*>(image->pixels) + at.offset;
    // The view reports a single level so later code treats it as a plain image.
    view.mipmapCount = 1;
    return view;
}

// One mip step of a level in the texture's format; odd sizes are made even first by repeating
// the last column or row, so every pixel of the smaller level is written.
int HalveLevel(const ColorFormat* format, std::uint8_t* to, int toPitch, const std::uint8_t* from,
               int fromPitch, int width, int height, std::uint8_t* spare) {
    const int bpp = format->bytesPerPixel;
    // When each side is 1 or even, the halving runs straight from the source and the spare buffer
    // is unused.
    if ((width == 1 || width % 2 == 0) && (height == 1 || height % 2 == 0))
        return ShrinkGraphImageHalf(format, to, toPitch, from, fromPitch, width, height);
    // Odd sides are rounded up, 5 to 6; a side of 1 stays 1.
    const int evenWidth = width == 1 ? 1 : (width + 1) & ~1;
    const int evenHeight = height == 1 ? 1 : (height + 1) & ~1;
    const int sparePitch = evenWidth * bpp;
    for (int y = 0; y < evenHeight; ++y) {
        // Rows past the last, which happens only for an odd height, reuse the last source row.
        const std::uint8_t* row =
            from + std::size_t(std::min(y, height - 1)) * std::size_t(fromPitch);
        std::uint8_t* out = spare + std::size_t(y) * std::size_t(sparePitch);
        std::memcpy(out, row, std::size_t(width) * std::size_t(bpp));
        if (evenWidth > width)
            std::memcpy(out + width * bpp, row + (width - 1) * bpp, std::size_t(bpp));
    }
    return ShrinkGraphImageHalf(format, to, toPitch, spare, sparePitch, evenWidth, evenHeight);
}

// Writes the part into every level of a tile: the stored levels of the image when it has
// enough (blocks copied, plain levels converted), else level 0 converted and halved.
int TransferLevels(gpu::Device* device, const GraphTile& tile, int levels, GraphImage* image,
                   GraphImage* alpha, const IntRect& from, int tx, int ty,
                   const ColorFormat* destination, bool dxtDestination, bool matchingDxt,
                   const TransferOptions& options) {
    // The part's size in pixels; with zero offsets and the tile's full size it covers the whole
    // tile.
    const int pw = from.right - from.left, ph = from.bottom - from.top;
    const bool wholeTile =
        tx == 0 && ty == 0 && pw == tile.textureWidth && ph == tile.textureHeight;
    // A block-compressed tile takes only a whole-tile part in the same compression, block-aligned,
    // with enough stored levels; anything else is logged and returns 0, so the transfer carries
    // on.
    if (dxtDestination) {
        if (!(matchingDxt && wholeTile && image->mipmapCount >= levels && from.left % 4 == 0 &&
              from.top % 4 == 0)) {
            WriteLog(kDxtMessage);
            return 0;
        }
        for (int level = 0; level < levels; ++level) {
            gpu::LockedRect locked;
            if (!gpu::Succeeded(
                    device->LockRect(tile.texture, std::uint32_t(level), locked, nullptr, 0))) {
                g_levelFailure = "ミップマップテクスチャのロックに失敗しました\n";
                return -1;
            }
            const GraphImage view = LevelView(image, level);
            // Offsets shrink with the level and are rounded down to a block boundary; CopyBlocks
            // reads only left and top.
            const IntRect part{(from.left >> level) & ~3, (from.top >> level) & ~3, 0, 0};
            // Each level locks at least 1 x 1 pixels, so a 4 x 4 tile at level 3 still locks 1 x
            // 1.
            CopyBlocks(&view, part, locked, std::max(1, tile.textureWidth >> level),
                       std::max(1, tile.textureHeight >> level));
            device->UnlockRect(tile.texture, std::uint32_t(level));
        }
        return 0;
    }
    // Stored levels are used only for an uncompressed source with enough levels and no separate
    // alpha image; otherwise the levels are built here.
    const bool storedLevels =
        image->mipmapCount >= levels && image->format.compressedKind == 0 && alpha == nullptr;
    if (storedLevels) {
        for (int level = 0; level < levels; ++level) {
            const GraphImage view = LevelView(image, level);
            const int lx = from.left >> level, ly = from.top >> level;
            // The part's size at this level, at least 1, cut to what remains of the level past its
            // offset; a level with nothing left stops the loop.
            const int lw = std::min(std::max(1, pw >> level), view.width - lx);
            const int lh = std::min(std::max(1, ph >> level), view.height - ly);
            if (lw < 1 || lh < 1) break;
            const gpu::Rect rect{tx >> level, ty >> level, (tx >> level) + lw, (ty >> level) + lh};
            gpu::LockedRect locked;
            if (!gpu::Succeeded(
                    device->LockRect(tile.texture, std::uint32_t(level), locked, &rect, 0))) {
                g_levelFailure = "ミップマップテクスチャのロックに失敗しました\n";
                return -1;
            }
            Convert(locked.bits, locked.pitch, destination, 0, 0, &view, nullptr,
                    IntRect{lx, ly, lx + lw, ly + lh}, options);
            device->UnlockRect(tile.texture, std::uint32_t(level));
        }
        return 0;
    }
    // A DXT source is decompressed first; only level 0 remains of it.
    if (ConvertGraphImageStandard(image) != 0 || (alpha && ConvertGraphImageStandard(alpha) != 0)) {
        g_levelFailure = "標準イメージ用のメモリ確保に失敗しました\n";
        return -1;
    }
    const int bpp = destination->bytesPerPixel;
    // Powers of two at or above the part's size set the pitch; a part 100 wide gets 128.
    int powerW = 1, powerH = 1;
    while (powerW < pw) powerW *= 2;
    while (powerH < ph) powerH *= 2;
    // Each third of the buffer has room for one level at that pitch with a row and column to
    // spare.
    const std::size_t half = std::size_t(bpp) * std::size_t(powerW + 1) * std::size_t(powerH + 1);
    auto* buffer = static_cast<std::uint8_t*>(AllocTracked(half * 3, "", 0));
    if (buffer == nullptr) {
        g_levelFailure =
            "テクスチャへ転送する画像を一時的に格納するメモリ領域の確保に失敗しました\n";
        return -1;
    }
    // Levels alternate between `current` and `next`, and `spare` holds the evened copy HalveLevel
    // needs.
    std::uint8_t* current = buffer;
    std::uint8_t* next = buffer + half;
    std::uint8_t* spare = buffer + 2 * half;
    const int pitch = powerW * bpp;
    Convert(current, pitch, destination, 0, 0, image, alpha, from, options);
    int w = pw, h = ph;
    for (int level = 0; level < levels; ++level) {
        if (level > 0) {
            // After halving, the swap leaves the new level in `current`; sizes halve rounding
            // down, never below 1, so 100 becomes 50.
            HalveLevel(destination, next, pitch, current, pitch, w, h, spare);
            std::swap(current, next);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        const gpu::Rect rect{tx >> level, ty >> level, (tx >> level) + w, (ty >> level) + h};
        gpu::LockedRect locked;
        if (!gpu::Succeeded(
                device->LockRect(tile.texture, std::uint32_t(level), locked, &rect, 0))) {
            // The buffer is freed before the failure return as well as at the end.
            FreeTracked(buffer);
            g_levelFailure = "ミップマップテクスチャのロックに失敗しました\n";
            return -1;
        }
        // Only w pixels of each row are copied, because the lock pitch and the buffer pitch
        // differ.
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) +
                            std::size_t(y) * std::size_t(locked.pitch),
                        current + std::size_t(y) * std::size_t(pitch),
                        std::size_t(w) * std::size_t(bpp));
        device->UnlockRect(tile.texture, std::uint32_t(level));
    }
    FreeTracked(buffer);
    return 0;
}

}  // namespace

int TransferImageToTexture(int handle, int, void*, void*, const IntRect* sourceRect, int x, int y,
                           int, GraphImage* image, GraphImage* alpha, int alphaFromRed,
                           int keyToAlpha, int) {
    // Nothing is transferred before the screen is started.
    if (!g_screen.started) return -1;
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr || entry->texture == nullptr || image == nullptr) return -1;
    // Queued batch vertices are flushed before any tile contents change.
    FlushVertexBatch();
    // The source rectangle is kept inside the colour image and the alpha image.
    IntRect source = *sourceRect;
    const IntRect bounds{0, 0, alpha ? std::min(image->width, alpha->width) : image->width,
                         alpha ? std::min(image->height, alpha->height) : image->height};
    // An empty source rectangle is not an error and returns 0.
    if (source.right - source.left < 1 || source.bottom - source.top < 1) return 0;
    // Cutting the source on the left or top moves the destination by the same amount: source.left
    // = -3 moves x right by 3 and starts the source at 0.
    x += std::max(0, bounds.left - source.left);
    y += std::max(0, bounds.top - source.top);
    source.left = std::max(source.left, bounds.left);
    source.top = std::max(source.top, bounds.top);
    source.right = std::min(source.right, bounds.right);
    source.bottom = std::min(source.bottom, bounds.bottom);
    int w = source.right - source.left, h = source.bottom - source.top;
    if (w < 1 || h < 1) return 0;

    GraphTexture* texture = entry->texture;
    // A handle with no device textures receives the pixels in its software image.
    if (!texture->textures) return TransferToMemImg(entry, image, alpha, source, x, y, keyToAlpha);

    gpu::Device* device = GraphicsDevice();
    if (device == nullptr) return -1;
    const int row = int(texture->formatIndex);
    const gpu::Format format = g_deviceFacts.textureFormats[row];
    const ColorFormat* destination = GetD3DFormatColorFormat(std::uint32_t(format));
    // Formats in the DXT rows of the format table are block-compressed.
    const bool dxtDestination = row >= kTexFormatDxt1 && row <= kTexFormatDxt5;
    // The key colour becomes alpha only when the destination format has alpha bits and no separate
    // alpha image is given.
    const TransferOptions options{
        keyToAlpha != 0 && destination && destination->alphaWidth != 0 && alpha == nullptr,
        texture->transColor, QueryImageConvertMode(), alphaFromRed};

    gpu::SurfaceId staging = gpu::SurfaceId::None;
    // Every failure after the staging surface may exist goes through here, releasing the surface
    // before logging; the log call's result is returned.
    auto fail = [&](const char* message) {
        if (staging != gpu::SurfaceId::None) device->Release(staging);
        return WriteLog(message);
    };
    // For draw-target tiles the whole source is converted once into a w x h system-memory surface,
    // and each piece later copies its share from it.
    if (texture->drawTarget) {
        if (image->format.compressedKind != 0 && ConvertGraphImageStandard(image) != 0)
            return WriteLog("標準イメージ用のメモリ確保に失敗しました\n");
        if (!gpu::Succeeded(device->CreateOffscreenPlainSurface(
                std::uint32_t(w), std::uint32_t(h), format, gpu::Pool::SystemMem, staging))) {
            staging = gpu::SurfaceId::None;
            return fail("画像転送用のシステムメモリテクスチャの作成に失敗しました\n");
        }
        gpu::LockedRect locked;
        if (gpu::Succeeded(device->LockRect(staging, locked, nullptr, gpu::kLockDiscard))) {
            Convert(locked.bits, locked.pitch, destination, 0, 0, image, alpha, source, options);
            device->UnlockRect(staging);
        }
    }

    // The destination area in handle coordinates, and below, each piece's overlap with it.
    const IntRect target{x, y, x + w, y + h};
    for (int i = 0; i < entry->drawPieceCount; ++i) {
        const GraphDrawPiece& piece = entry->drawPieces[i];
        IntRect part{std::max(target.left, piece.destX), std::max(target.top, piece.destY),
                     std::min(target.right, piece.destX + piece.width),
                     std::min(target.bottom, piece.destY + piece.height)};
        if (part.right <= part.left || part.bottom <= part.top) continue;
        const int pw = part.right - part.left, ph = part.bottom - part.top;
        // Overlap positions are translated into the tile texture and into the source image: with x
        // = 10, destX = 8, sourceX = 0 and source.left = 5, a part starting at 10 gives tx = 2 and
        // sx = 5.
        const int tx = piece.sourceX + part.left - piece.destX;
        const int ty = piece.sourceY + part.top - piece.destY;
        const int sx = source.left + part.left - x, sy = source.top + part.top - y;
        const IntRect from{sx, sy, sx + pw, sy + ph};
        const GraphTile& tile = *piece.tile;

        if (texture->drawTarget) {
            // Staging-surface coordinates have their origin at (x, y).
            const gpu::Rect stagingRect{part.left - x, part.top - y, part.right - x,
                                        part.bottom - y};
            const gpu::Point at{tx, ty};
            if (!gpu::Succeeded(device->UpdateSurface(staging, &stagingRect, tile.surface, &at)))
                return fail("描画可能テクスチャへの画像の転送に失敗しました\n");
            continue;
        }

        // A texture with zero mip levels is treated as having one.
        const int levels = std::max(1, int(texture->mipLevels));
        const bool matchingDxt =
            dxtDestination && int(image->format.compressedKind) == row - kTexFormatDxt1 + 1;
        if (levels == 1) {
            // A single-level compressed tile needs matching compression and block-aligned offsets
            // in both source and tile; otherwise the piece is skipped after logging.
            if (dxtDestination &&
                !(matchingDxt && sx % 4 == 0 && sy % 4 == 0 && tx % 4 == 0 && ty % 4 == 0)) {
                WriteLog(kDxtMessage);
                continue;
            }
            // Block formats lock whole blocks, up to the texture's edge.
            gpu::Rect lockRect{tx, ty, tx + pw, ty + ph};
            if (dxtDestination) {
                // Lock edges round up to whole blocks but stop at the texture: tx = 4 and pw = 6
                // give 12, or 8 on an 8-wide tile.
                lockRect.right = std::min((lockRect.right + 3) & ~3, tile.textureWidth);
                lockRect.bottom = std::min((lockRect.bottom + 3) & ~3, tile.textureHeight);
            }
            gpu::LockedRect locked;
            if (!gpu::Succeeded(device->LockRect(tile.texture, 0, locked, &lockRect, 0)))
                return fail("テクスチャのロックに失敗しました\n");
            if (dxtDestination) {
                CopyBlocks(image, from, locked, lockRect.right - lockRect.left,
                           lockRect.bottom - lockRect.top);
            } else {
                // Uncompressed tiles need a standard-format source; the tile is unlocked before a
                // failure return.
                if (ConvertGraphImageStandard(image) != 0 ||
                    (alpha && ConvertGraphImageStandard(alpha) != 0)) {
                    device->UnlockRect(tile.texture, 0);
                    return fail("標準イメージ用のメモリ確保に失敗しました\n");
                }
                Convert(locked.bits, locked.pitch, destination, 0, 0, image, alpha, from, options);
            }
            device->UnlockRect(tile.texture, 0);
            continue;
        }
        // Mip-mapped tiles have every level written by TransferLevels.
        if (TransferLevels(device, tile, levels, image, alpha, from, tx, ty, destination,
                           dxtDestination, matchingDxt, options) != 0)
            return fail(g_levelFailure);
    }
    // The staging surface is released once all pieces are done.
    if (staging != gpu::SurfaceId::None) device->Release(staging);
    return 0;
}
