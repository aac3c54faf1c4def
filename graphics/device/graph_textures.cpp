// Graphics handles' images: format choice and tiling, creation from images, files, rectangles
// and blank sizes, the transfer into tiles or software images, deletion, and the device
// re-creation support.
#include "graphics/graph_textures.h"

#include <algorithm>
#include <cstring>

#include "graphics/device/screen_state.h"
#include "graphics/device/vertex_batch.h"
#include "graphics/draw/draw_settings_state.h"
#include "graphics/graph_handle_table.h"
#include "graphics/graph_handle_table_state.h"
#include "graphics/images/image_file.h"
#include "pixels/image_convert.h"
#include "softrender/mem_img_fill.h"
#include "softrender/mem_img_format.h"
#include "softrender/mem_img_transfer.h"
#include "sound/movie.h"
#include "sound/movie/theora_movie.h"
#include "system/alloc.h"
#include "system/files/data_file.h"
#include "system/log.h"
#include "system/message_pump.h"

namespace {

// Capacity of the per-axis size arrays: RoundTextureSize writes at most this many sizes, and
// LayOutTiles keeps its column and row sizes in stack arrays of this length.
constexpr int kMaxEdgeCount = 32;
constexpr int kSoftFormatBase = 15;  // 15 16-bit, 16 16-bit alpha, 17 32-bit, 18 32-bit alpha

// When nonzero, RoundTextureSize gives each axis a single texture whenever doubling the rounded
// size still fits the device maximum. SetOneTexturePerAxis sets it.
int g_oneTexturePerAxis = 0;

// Bit depth and red, green, blue and alpha masks that GetTextureSourceColorFormat hands to
// MakeMaskColorFormat for one row of the table below.
struct SourceLayout {
    int depth;
    std::uint32_t r, g, b, a;
};
// Rows 0-13 of the format table as pixel layouts; DXT rows take the 32-bit alpha layout.
constexpr SourceLayout kSourceLayouts[14] = {
    {16, 0xF800, 0x7E0, 0x1F, 0},
    {32, 0xFF0000, 0xFF00, 0xFF, 0},
    {16, 0xF00, 0xF0, 0xF, 0xF000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {16, 0xF800, 0x7E0, 0x1F, 0},
    {32, 0xFF0000, 0xFF00, 0xFF, 0},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
};

// Block-compressed rows get a per-pixel depth and compression kind in GetTextureSourceColorFormat,
// and CreateGraphTextures does not zero them through a lock.
bool IsDxtRow(int row) {
    return row >= kTexFormatDxt1 && row <= kTexFormatDxt5;
}

// Turns the global draw settings and the active renderer into one TextureRequest.
// Drawable-on-create wins over alpha, blend and compression settings. On Direct3D a blend image
// then forces a 32-bit, alpha, non-target texture. Without Direct3D the request is a software
// image, with mip levels, compression and unmanaged cleared.
TextureRequest BuildRequest(int mipLevels, int alpha, int paletteSource, int compressedKind) {
    const DrawSettings& s = g_drawSettings;
    TextureRequest r{};
    // Only -1 is remapped. For example -1 becomes 1, 0 stays 0 and 4 stays 4.
    r.mipLevels = mipLevels == -1 ? 1 : mipLevels;
    // The alpha, transAlpha, blendImage and compressedKind fields stay zero from the
    // value-initialised request in this branch, so a drawable handle never asks for them.
    if (s.drawableOnCreate) {
        r.drawTarget = 1;
        r.unmanaged = 1;
    } else {
        r.alpha = alpha;
        r.transAlpha = s.transAlpha;
        r.blendImage = s.blendGraphLoad;
        r.unmanaged = s.unmanagedTextures;
        r.compressedKind = compressedKind;
    }
    const int screenDepth = QueryColorDepth();
    if (IsDirect3DInUse()) {
        // An explicit texture depth wins. Otherwise alpha asks for 32 bits and plain images follow
        // the screen: textureDepth 0 with alpha 1 gives 32, and with alpha 0 on a 16-bit screen
        // gives 16.
        r.bits = s.textureDepth ? s.textureDepth : (r.alpha ? 32 : screenDepth);
        // A full alpha channel replaces the transparent-color alpha, so ChooseTextureFormatIndex
        // never sees both set.
        if (r.alpha) r.transAlpha = 0;
        // blendImage is only set in the non-drawable branch, so this overrides the alpha and depth
        // chosen above, not a drawable request.
        if (r.blendImage) {
            r.bits = 32;
            r.alpha = 1;
            r.drawTarget = 0;
            r.transAlpha = 0;
        }
    } else {
        // Software images keep the screen depth unless a texture depth is set. They have no mips,
        // compression or device pool, and they are drawable unless they hold a blend image.
        r.bits = s.textureDepth ? s.textureDepth : screenDepth;
        r.compressedKind = 0;
        r.mipLevels = 0;
        r.unmanaged = 0;
        r.transAlpha = 0;
        r.software = 1;
        r.drawTarget = r.blendImage ? 0 : 1;
        r.paletteSource = paletteSource;
    }
    return r;
}

// Edges along one axis with each tile's offset.
int SplitAxis(int edge, int oneTexture, int* sizes) {
    // Returns the number of sizes RoundTextureSize wrote into `sizes`.
    return RoundTextureSize(edge, oneTexture, sizes);
}

GraphTexture* AllocGraphTexture(int tileCount) {
    // One zeroed allocation holds the header followed by `tileCount` tiles, and `tiles` points
    // just past the header. A software image asks for zero tiles and gets the header alone.
    // FreeTracked of the header therefore frees the tiles too.
    const std::size_t size = sizeof(GraphTexture) + sizeof(GraphTile) * std::size_t(tileCount);
    auto* texture = static_cast<GraphTexture*>(AllocTrackedZero(size, "", 0));
    if (texture) texture->tiles = reinterpret_cast<GraphTile*>(texture + 1);
    return texture;
}

// The tiles of an image: columns by rows from RoundTextureSize, square-only devices cut into
// squares of the shorter edge. Returns the count; writes them when `tiles` is given.
int LayOutTiles(int width, int height, int oneTexture, bool squareOnly, GraphTile* tiles) {
    // Sized by kMaxEdgeCount, the most entries RoundTextureSize writes.
    int widths[kMaxEdgeCount], heights[kMaxEdgeCount];
    const int columns = SplitAxis(width, oneTexture, widths);
    const int rows = SplitAxis(height, oneTexture, heights);
    int count = columns * rows;
    // On square-only devices the first square of a non-square cell keeps its grid slot. The other
    // squares are appended after the columns × rows grid, starting at index `count`.
    int extra = count;
    int y = 0;
    for (int row = 0; row < rows; ++row) {
        int x = 0;
        for (int column = 0; column < columns; ++column) {
            const int tw = widths[column], th = heights[row];
            const int index = row * columns + column;
            // Example: a 256×64 cell gives side 64 and 4 pieces, at x, x+64, x+128 and x+192 on
            // the same y. Integer division drops any remainder of the longer edge.
            if (squareOnly && tw != th) {
                const int side = std::min(tw, th);
                const int pieces = std::max(tw, th) / side;
                for (int p = 0; p < pieces; ++p) {
                    const int px = tw > th ? x + p * side : x;
                    const int py = tw > th ? y : y + p * side;
                    const int at = p == 0 ? index : extra++;
                    if (tiles) {
                        tiles[at] = GraphTile{};
                        tiles[at].x = px;
                        tiles[at].y = py;
                        tiles[at].textureWidth = tiles[at].textureHeight = side;
                        // Used sizes are clipped to the image and floored at zero, so a square
                        // lying wholly past the image edge is kept with nothing to draw.
                        tiles[at].usedWidth = std::max(0, std::min(width - px, side));
                        tiles[at].usedHeight = std::max(0, std::min(height - py, side));
                    }
                }
            } else if (tiles) {
                tiles[index] = GraphTile{};
                tiles[index].x = x;
                tiles[index].y = y;
                tiles[index].textureWidth = tw;
                tiles[index].textureHeight = th;
                // Only the last column or row is partly used. For example, width 300 split as 256
                // + 64 gives the second tile x=256, usedWidth 44.
                tiles[index].usedWidth = std::min(width - x, tw);
                tiles[index].usedHeight = std::min(height - y, th);
            }
            x += tw;
        }
        y += heights[row];
    }
    // SetUpGraphTexture calls this first with null tiles to size the allocation and again to fill
    // it. Both calls must get the same inputs so the counts agree.
    if (squareOnly) count = extra;
    return count;
}

// Each tile's surface, which came from GetSurfaceLevel on its texture, is released before the
// texture. Both ids are then reset to None even with no device, so CreateGraphTextures, which
// skips tiles that still hold a texture, remakes every tile.
void ReleaseGraphTextures(GraphTexture* texture) {
    gpu::Device* device = GraphicsDevice();
    for (int i = 0; i < texture->tileCount; ++i) {
        GraphTile& tile = texture->tiles[i];
        if (device && tile.surface != gpu::SurfaceId::None) device->Release(tile.surface);
        if (device && tile.texture != gpu::TextureId::None) device->Release(tile.texture);
        tile.surface = gpu::SurfaceId::None;
        tile.texture = gpu::TextureId::None;
    }
}

// Device-texture images free a per-tile extra surface. Software images free an extra memory image,
// both its contents and its tracked allocation. The pointer is cleared so a second call does
// nothing.
void ReleaseGraphTargetExtras(GraphTexture* texture) {
    if (texture->textures) {
        gpu::Device* device = GraphicsDevice();
        for (int i = 0; i < texture->tileCount; ++i) {
            GraphTile& tile = texture->tiles[i];
            if (device && tile.extra != gpu::SurfaceId::None) device->Release(tile.extra);
            tile.extra = gpu::SurfaceId::None;
        }
    } else if (texture->extraSoftImage) {
        ReleaseMemImg(texture->extraSoftImage);
        FreeTracked(texture->extraSoftImage);
        texture->extraSoftImage = nullptr;
    }
}

// The texture is shared through MakeSharedGraph's reference count, and only the drop that reaches
// zero frees it. A null texture is ignored. Device tiles and a software image are released by
// their own routines before the single block is freed.
void DropGraphTexture(GraphTexture* texture) {
    if (texture == nullptr || --texture->references != 0) return;
    ReleaseGraphTargetExtras(texture);
    if (texture->textures) {
        ReleaseGraphTextures(texture);
    } else {
        ReleaseMemImg(&texture->softImage);
    }
    FreeTracked(texture);
}

// Creation and loading refuse to run until the screen reports it has started.
bool GraphicsStarted() {
    return g_screen.started != 0;
}

// A left-right mirror of the image and its alpha image, when asked.
void MirrorBoth(GraphImage* image, GraphImage* alpha, int reverse) {
    // Only a reverse of exactly 1 mirrors. Callers mirror before a transfer and call again
    // afterwards, since mirroring twice restores the caller's image. The alpha image is mirrored
    // only when it has pixels.
    if (reverse != 1) return;
    MirrorGraphImage(image);
    if (alpha && alpha->pixels) MirrorGraphImage(alpha);
}

}  // namespace

// Built lazily on first call into a static table. DXT rows keep the 32-bit alpha masks, but report
// 4 bits per pixel for the first DXT row and 8 for the rest. Their compressedKind counts from 1 at
// the first DXT row.
const ColorFormat* GetTextureSourceColorFormat(int row) {
    static ColorFormat formats[14];
    static bool built = false;
    if (!built) {
        for (int i = 0; i < 14; ++i) {
            const SourceLayout& l = kSourceLayouts[i];
            MakeMaskColorFormat(&formats[i], l.depth, l.r, l.g, l.b, l.a);
            if (IsDxtRow(i)) {
                formats[i].bitDepth = i == kTexFormatDxt1 ? 4 : 8;
                formats[i].compressedKind = std::uint32_t(i - kTexFormatDxt1 + 1);
            }
        }
        built = true;
    }
    // Rows outside 0-13 give null rather than reading past the table.
    return row >= 0 && row < 14 ? &formats[row] : nullptr;
}

// Compression wins over everything else, mapping kind k (1-5) to row 5+k. Otherwise non-targets
// choose alpha (2/3), transparent-color alpha (4/5) or plain (0/1), and draw targets choose 13 for
// any alpha or 11/12 plain. The first of each pair is 16-bit; any other depth takes the second.
// Example: bits 32, alpha 1, not a target gives row 3.
int ChooseTextureFormatIndex(const TextureRequest* r) {
    const bool bits16 = r->bits == 16;
    if (r->compressedKind >= 1 && r->compressedKind <= 5) return 5 + r->compressedKind;
    if (!r->drawTarget) {
        if (r->alpha) return bits16 ? 2 : 3;
        if (r->transAlpha) return bits16 ? 4 : 5;
        return bits16 ? 0 : 1;
    }
    if (r->alpha || r->transAlpha) return 13;
    return bits16 ? 11 : 12;
}

const ColorFormat* TextureColorFormatOfRequest(const TextureRequest* request) {
    return GetTextureSourceColorFormat(ChooseTextureFormatIndex(request));
}

// Builds a bare request with no compression, so only the alpha, depth and target choices of
// ChooseTextureFormatIndex apply. Any nonzero `bits32` means 32 bits.
const ColorFormat* QueryTextureColorFormat(int alpha, int transAlpha, int bits32, int drawTarget) {
    TextureRequest r{};
    r.alpha = alpha;
    r.transAlpha = transAlpha;
    r.bits = bits32 ? 32 : 16;
    r.drawTarget = drawTarget;
    return TextureColorFormatOfRequest(&r);
}

void SetOneTexturePerAxis(int on) {
    g_oneTexturePerAxis = on;
}

// Splits one image edge into texture sizes and returns their count. `t` is halved from the device
// maximum until it is no larger than the edge. A single texture is used when allowed and doubling
// fits: edge 300 with a 2048 maximum gives t=256, then one 512. Otherwise sizes are stacked. Edge
// 300 with the screen narrower than 300 gives 256, 32, 8, 8, and the last two merge into 256, 32,
// 16. Edge 3000 gives 2048, 512, which becomes 2048, 1024 because the remaining 440 exceeds 3/4 of
// 512.
int RoundTextureSize(int edge, int oneTexture, int* sizes) {
    // Every edge of 8 or less, including zero or negative, gets one 8-texel texture.
    if (edge <= 8) {
        sizes[0] = 8;
        return 1;
    }
    const int m = std::max(8, g_deviceFacts.maxTextureEdge);
    int t = m;
    while (t > 8 && t > edge) t /= 2;
    // An exact fit keeps t. Otherwise the next doubling covers the edge, and `2 * t <= m`
    // guarantees that doubling is still within the device maximum.
    if ((oneTexture || g_oneTexturePerAxis || edge < ScreenWidth()) && 2 * t <= m) {
        sizes[0] = t == edge ? t : 2 * t;
        return 1;
    }
    int count = 0;
    int rest = edge;
    while (count < kMaxEdgeCount) {
        sizes[count++] = t;
        rest -= t;
        if (rest <= 0) break;
        // When the remainder needs more than three quarters of the current size, and a bigger size
        // is allowed, the last entry is doubled and the split ends rather than adding small tiles.
        if (rest > (3 * t) / 4 && t < m) {
            sizes[count - 1] = 2 * t;
            break;
        }
        while (rest < t && t > 8) t /= 2;
    }
    // Two equal trailing sizes are merged into one of twice the size when that still fits.
    if (count >= 2 && sizes[count - 1] == sizes[count - 2] && sizes[count - 1] * 2 <= m) {
        sizes[count - 2] *= 2;
        --count;
    }
    return count;
}

// Creates the device texture and level-0 surface of every tile that has none yet. The texture
// comes from the managed pool, or the default pool when unmanaged. Draw targets are color-filled
// with 0. Managed uncompressed textures are zeroed level by level through locks. Returns 0, -1
// without a device, or what WriteLog returns on a failure.
int CreateGraphTextures(GraphTexture* texture) {
    gpu::Device* device = GraphicsDevice();
    if (device == nullptr) return -1;
    const gpu::Format format = g_deviceFacts.textureFormats[texture->formatIndex];
    if (format == gpu::Format::Unknown) {
        return WriteLog("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
    }
    const bool compressed = IsDxtRow(int(texture->formatIndex));
    for (int i = 0; i < texture->tileCount; ++i) {
        GraphTile& tile = texture->tiles[i];
        // Tiles that already hold a texture are kept, so after ReleaseGraphTextures cleared the
        // ids only the missing textures are made again.
        if (tile.texture != gpu::TextureId::None) continue;
        const gpu::Pool pool = texture->unmanaged ? gpu::Pool::Default : gpu::Pool::Managed;
        if (!gpu::Succeeded(device->CreateTexture(
                std::uint32_t(tile.textureWidth), std::uint32_t(tile.textureHeight),
                texture->mipLevels, texture->drawTarget ? gpu::kUsageRenderTarget : 0, format, pool,
                tile.texture))) {
            // The id is reset so a later call retries this tile. Tiles created before it keep
            // their textures.
            tile.texture = gpu::TextureId::None;
            return WriteLog("テクスチャの作成に失敗しました\n");
        }
        if (!gpu::Succeeded(device->GetSurfaceLevel(tile.texture, 0, tile.surface))) {
            return WriteLog("テクスチャのサーフェスアドレスの取得に失敗しました\n");
        }
        if (texture->drawTarget) {
            device->ColorFill(tile.surface, nullptr, 0);
        } else if (!texture->unmanaged && !compressed) {
            const std::uint32_t levels =
                std::max<std::uint32_t>(1, device->GetLevelCount(tile.texture));
            for (std::uint32_t level = 0; level < levels; ++level) {
                gpu::LockedRect locked;
                if (!gpu::Succeeded(device->LockRect(tile.texture, level, locked, nullptr, 0)))
                    continue;
                // Each mip level has half the rows of the one above, with at least one row. For
                // example, 256 rows at level 3 gives 32, and at level 9 the shift gives 0, raised
                // to 1.
                const int rows = std::max(1, tile.textureHeight >> level);
                std::memset(locked.bits, 0, std::size_t(locked.pitch) * std::size_t(rows));
                device->UnlockRect(tile.texture, level);
            }
        }
    }
    return 0;
}

// Fits a handle's rectangle onto its shared image. A software image gets a sub-image view at the
// handle's rectangle. A device image gets one piece for each tile its rectangle overlaps, clipped
// to the tile's used area. Each piece holds the destination offset, the source offset in the tile,
// four vertices and a tile pointer. Returns 0, or nonzero when no tile overlaps or memory fails.
int BuildGraphDrawPieces(int handle) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr || entry->texture == nullptr) return -1;
    GraphTexture* texture = entry->texture;
    if (!texture->textures) {
        MakeSubMemImg(&entry->softImage, &texture->softImage, entry->x, entry->y, entry->width,
                      entry->height);
        return IsMemImgUsable(&entry->softImage) ? 0 : -1;
    }
    const int left = entry->x, top = entry->y;
    const int right = left + entry->width, bottom = top + entry->height;
    // Overlap is tested against the used area, so texture padding past the image edge never yields
    // a piece.
    auto overlaps = [&](const GraphTile& t) {
        return t.x < right && t.x + t.usedWidth > left && t.y < bottom && t.y + t.usedHeight > top;
    };
    int count = 0;
    for (int i = 0; i < texture->tileCount; ++i) count += overlaps(texture->tiles[i]) ? 1 : 0;
    if (count == 0) return WriteLog("テクスチャ描画情報の作成に失敗しました\n");
    auto* pieces = static_cast<GraphDrawPiece*>(
        AllocTrackedZero(sizeof(GraphDrawPiece) * std::size_t(count), "", 0));
    if (pieces == nullptr) return WriteLog("画像描画情報格納用メモリの確保に失敗しました\n");
    // The old array is freed only after the new one is allocated, so a failed allocation leaves
    // the previous pieces in place.
    if (entry->drawPieces) FreeTracked(entry->drawPieces);
    entry->drawPieces = pieces;
    entry->drawPieceCount = count;
    const std::int64_t w = entry->width, h = entry->height;
    GraphDrawPiece* piece = pieces;
    for (int i = 0; i < texture->tileCount; ++i) {
        GraphTile& tile = texture->tiles[i];
        if (!overlaps(tile)) continue;
        // Example: a handle at x=200, width 100, right 300. The tile at x=256 with 44 used gives
        // destX 56, sourceX 0 and width 44. The tile at x=0 with 256 used gives destX 0, sourceX
        // 200 and width 56, and the two widths add up to 100.
        if (tile.x > left) {
            piece->destX = tile.x - left;
            piece->sourceX = 0;
            piece->width = std::min(tile.usedWidth, right - tile.x);
        } else {
            piece->destX = 0;
            piece->sourceX = left - tile.x;
            piece->width = std::min(tile.x + tile.usedWidth, right) - left;
        }
        if (tile.y > top) {
            piece->destY = tile.y - top;
            piece->sourceY = 0;
            piece->height = std::min(tile.usedHeight, bottom - tile.y);
        } else {
            piece->destY = 0;
            piece->sourceY = top - tile.y;
            piece->height = std::min(tile.y + tile.usedHeight, bottom) - top;
        }
        const float tw = float(tile.textureWidth), th = float(tile.textureHeight);
        // Corner bit 0 picks the right edge and bit 1 the bottom edge, giving top-left, top-right,
        // bottom-left, bottom-right. Texture coordinates divide by the full texture size, not the
        // used size. corner marks the side of the line from the handle's bottom-left to top-right:
        // with W=100 and H=50, (100,0) gives 5000 <= 5000, so 1, and (100,50) gives 10000, so 0.
        for (int c = 0; c < 4; ++c) {
            const int cx = piece->destX + ((c & 1) ? piece->width : 0);
            const int cy = piece->destY + ((c & 2) ? piece->height : 0);
            const int sx = piece->sourceX + ((c & 1) ? piece->width : 0);
            const int sy = piece->sourceY + ((c & 2) ? piece->height : 0);
            piece->vertex[c][0] = float(cx);
            piece->vertex[c][1] = float(cy);
            piece->vertex[c][2] = float(sx) / tw;
            piece->vertex[c][3] = float(sy) / th;
            // y <= H - x * H / W, kept exact: y * W + x * H <= H * W.
            piece->corner[c] = std::int64_t(cy) * w + std::int64_t(cx) * h <= h * w ? 1 : 0;
        }
        // Points into the texture's tile array, which stays alive while any handle holds a
        // reference.
        piece->tile = &tile;
        ++piece;
    }
    return 0;
}

// Sets up a handle's image. It builds a request from the draw settings, counts tiles (none for
// software), and allocates and fills the texture record. It then creates the device textures or
// the software image, and finally builds draw pieces for the whole image. Any failure releases the
// handle and returns -1.
int SetUpGraphTexture(int mipLevels, int handle, int width, int height, int alpha,
                      int paletteSource, int compressedKind) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr) return -1;
    const TextureRequest r = BuildRequest(mipLevels, alpha, paletteSource, compressedKind);
    // Draw targets and blend images are passed as oneTexture, so RoundTextureSize keeps a single
    // texture per axis when it fits.
    const bool oneTexture = r.drawTarget || r.blendImage;
    const bool squareOnly = (g_deviceFacts.caps.textureCaps & gpu::kTextureCapsSquareOnly) != 0;
    const int tileCount =
        r.software ? 0 : LayOutTiles(width, height, oneTexture, squareOnly, nullptr);
    GraphTexture* texture = AllocGraphTexture(tileCount);
    if (texture == nullptr) {
        WriteLog("グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました\n");
        ReleaseGraph(handle);
        return -1;
    }
    // Attached before any step that can fail, so ReleaseGraph on the failure paths drops and frees
    // it.
    entry->texture = texture;
    // This entry holds the first reference. MakeSharedGraph adds one per handle that shares it.
    texture->references = 1;
    texture->width = width;
    texture->height = height;
    // Only the 24-bit RGB part of the transparent color is kept.
    texture->transColor = g_drawSettings.transColor & 0xFFFFFF;
    texture->alpha = std::uint8_t(r.alpha);
    texture->transAlpha = std::uint8_t(r.transAlpha);
    texture->drawTarget = std::uint8_t(r.drawTarget);
    texture->software = std::uint8_t(r.software);
    texture->unmanaged = std::uint8_t(r.unmanaged);
    texture->compressedKind = std::uint8_t(r.compressedKind);
    texture->mipLevels = std::uint8_t(r.mipLevels);
    // Any depth other than 16 is stored as 32, matching ChooseTextureFormatIndex's 16-bit test.
    texture->bits = std::uint8_t(r.bits == 16 ? 16 : 32);
    texture->blendImage = std::uint8_t(r.blendImage);
    texture->paletteSource = std::uint8_t(r.paletteSource);
    // A new handle covers the whole image from its origin, and BuildGraphDrawPieces below uses
    // this rectangle.
    entry->x = entry->y = 0;
    entry->width = width;
    entry->height = height;
    if (!r.software) {
        texture->textures = 1;
        texture->formatIndex = std::uint32_t(ChooseTextureFormatIndex(&r));
        texture->tileCount = tileCount;
        // Same arguments as the counting call above, so exactly `tileCount` tiles are written.
        LayOutTiles(width, height, oneTexture, squareOnly, texture->tiles);
        if (CreateGraphTextures(texture) != 0) {
            ReleaseGraph(handle);
            return -1;
        }
    } else {
        const int kind = texture->bits == 16 ? kMemImgRgb565 : kMemImgXrgb;
        texture->formatIndex = std::uint32_t(kSoftFormatBase + (kind ? 2 : 0) + (r.alpha ? 1 : 0));
        // Blend images are made as single-channel 8-bit value images whatever the depth.
        if (r.blendImage) {
            if (CreateMemImg(&texture->softImage, width, height, -1, 0, kMemImgValue8, 0, 0, 0,
                             nullptr) != 0) {
                WriteLog("ブレンド画像用メモリイメージの作成に失敗しました\n");
                ReleaseGraph(handle);
                return -1;
            }
        } else {
            // With a palette source the key stays at 65535. Otherwise it is the transparent color
            // converted to a pixel value of the software format.
            std::uint32_t key = 65535;
            if (!r.paletteSource) {
                const std::uint32_t c = texture->transColor;
                key = MatchColorValue(GetMemImgColorFormat(kind, r.alpha, 0), int(c >> 16) & 255,
                                      int(c >> 8) & 255, int(c) & 255, 0);
            }
            if (CreateMemImg(&texture->softImage, width, height, -1, key, kind, r.paletteSource,
                             r.alpha, 1, nullptr) != 0) {
                WriteLog("メモリイメージの作成に失敗しました\n");
                ReleaseGraph(handle);
                return -1;
            }
        }
    }
    if (BuildGraphDrawPieces(handle) != 0) {
        ReleaseGraph(handle);
        return -1;
    }
    return 0;
}

// Makes a handle of the given size with no source pixels. Passing -1 for mip levels becomes one
// level in BuildRequest, and whether it has alpha follows the alphaOnCreate setting.
int CreateBlankGraph(int width, int height) {
    if (!GraphicsStarted() || width < 1 || height < 1) return -1;
    const int handle = AllocGraphHandle();
    if (SetUpGraphTexture(-1, handle, width, height, g_drawSettings.alphaOnCreate, 0, 0) != 0)
        return -1;
    // A software image's pixels are not cleared when it is made; a blank image starts black
    // (and transparent) on the software path as on the device, not with old heap contents.
    const GraphEntry* entry = LookupGraphEntry(handle);
    if (entry && entry->texture && IsMemImgUsable(&entry->texture->softImage))
        FillMemImgRect(&entry->texture->softImage, nullptr, 0);
    return handle;
}

// Only creates a handle sized and formatted for the image; no pixels are copied. The third
// argument is ignored.
int MakeGraphFromGraphImage(const GraphImage* image, const GraphImage* alpha, int) {
    if (!GraphicsStarted() || image == nullptr) return -1;
    // A mismatched alpha image is refused before any handle is taken.
    if (alpha && (alpha->width != image->width || alpha->height != image->height)) return -1;
    // Alpha comes from either a separate alpha image or an alpha channel in the image's own
    // format.
    const int hasAlpha = (alpha != nullptr || image->format.alphaWidth != 0) ? 1 : 0;
    // Only one-byte pixels with no alpha and no compression count as a palette source.
    const int palette = image->format.bytesPerPixel == 1 && image->format.alphaWidth == 0 &&
                                alpha == nullptr && image->format.compressedKind == 0
                            ? 1
                            : 0;
    // A single mip level or none maps to -1, which BuildRequest turns into 1.
    const int levels = image->mipmapCount > 1 ? image->mipmapCount : -1;
    const int handle = AllocGraphHandle();
    if (SetUpGraphTexture(levels, handle, image->width, image->height, hasAlpha, palette,
                          int(image->format.compressedKind)) != 0)
        return -1;
    return handle;
}

// Records the file name and the source origin and flag that RestoreAllGraphs later reloads from,
// then copies the source rectangle into the handle's image. The blend flag follows the handle's
// texture.
int TransferGraphImageRect(const char* fileName, GraphImage* image, GraphImage* alpha, int x, int y,
                           int width, int height, int handle, int restoreFlag, int keyToAlpha) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr) return -1;
    SetGraphFileName(handle, fileName, -1);
    entry->restoreX = x;
    entry->restoreY = y;
    entry->restoreFlag = std::uint32_t(restoreFlag);
    // The rectangle is left, top, right, bottom: x=16, y=0 and a 32×32 size give {16, 0, 48, 32}.
    const IntRect source{x, y, x + width, y + height};
    return TransferImageToTexture(handle, 0, nullptr, nullptr, &source, 0, 0, 0, image, alpha,
                                  entry->texture ? entry->texture->blendImage : 0, keyToAlpha, 0);
}

// Fills the whole handle from (x, y) of the image with key-to-alpha on. The trailing int arguments
// are ignored.
int FillGraphFromGraphImage(const char* fileName, GraphImage* image, GraphImage* alpha, int x,
                            int y, int handle, int restoreFlag, int, int, int, int) {
    if (!GraphicsStarted()) return -1;
    const GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr) return -1;
    return TransferGraphImageRect(fileName, image, alpha, x, y, entry->width, entry->height, handle,
                                  restoreFlag, 1);
}

// Mirrors only when both flags are 1. The image is mirrored in place for the transfer and mirrored
// back on every path, so the caller's image ends as it came. A failed creation skips the fill and
// returns -1.
int BuildGraphFromGraphImage(GraphImage* image, GraphImage* alpha, int, int reverse,
                             int reverseAgain) {
    const int mirror = reverse == 1 && reverseAgain == 1 ? 1 : 0;
    // Channel masks are brought up to date before the formats are read for creation and transfer.
    UpdateNoChannelMask(&image->format);
    if (alpha) UpdateNoChannelMask(&alpha->format);
    MirrorBoth(image, alpha, mirror);
    const int handle = MakeGraphFromGraphImage(image, alpha, 0);
    if (handle != -1 &&
        FillGraphFromGraphImage(nullptr, image, alpha, 0, 0, handle, 0, 0, 0, 0, 0) != 0) {
        ReleaseGraph(handle);
        MirrorBoth(image, alpha, mirror);
        return -1;
    }
    MirrorBoth(image, alpha, mirror);
    return handle;
}

// The image, and any alpha image, must match the handle's size. The fill's result is not checked,
// so this returns 0 once the sizes match.
int ReloadGraphFromGraphImage(GraphImage* image, GraphImage* alpha, int handle, int, int reverse,
                              int reverseAgain) {
    const GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr || image->width != entry->width || image->height != entry->height)
        return -1;
    if (alpha && (alpha->width != entry->width || alpha->height != entry->height)) return -1;
    const int mirror = reverse == 1 && reverseAgain == 1 ? 1 : 0;
    MirrorBoth(image, alpha, mirror);
    FillGraphFromGraphImage(nullptr, image, alpha, 0, 0, handle, 0, 0, 0, 0, 0);
    MirrorBoth(image, alpha, mirror);
    return 0;
}

// Decodes both buffers into temporary images, mirrors them here with `reverse` alone, and reloads
// with both mirror flags 0 so ReloadGraphFromGraphImage does not mirror again. A load result of 0
// is treated as an alpha image having been decoded too. Both images are freed afterwards.
int ReloadGraphFromMemory(const void* data, int size, int handle, const void* alphaData,
                          int alphaSize, int, int reverse) {
    GraphImage image{}, alpha{};
    const int loaded =
        LoadGraphImageWithAlpha(nullptr, data, size, 1, alphaData, alphaSize, 1, &image, &alpha, 0);
    if (loaded < 0) return -1;
    MirrorBoth(&image, loaded == 0 ? &alpha : nullptr, reverse);
    const int result =
        ReloadGraphFromGraphImage(&image, loaded == 0 ? &alpha : nullptr, handle, 0, 0, 0);
    FreeGraphImage(&image);
    FreeGraphImage(&alpha);
    return result;
}

// Copies the current movie frame into the handle's image and returns 0 when there is nothing to
// copy. A software image takes the frame at its origin into the handle's view. A device image
// takes it from the handle's restore origin.
int TransferMovieFrame(MovieRecord* movie, int handle) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr || entry->texture == nullptr) return 0;
    // Theora frames are converted to RGB here; graph frames arrive as RGB already. There are no
    // YUV surfaces to copy to, and packed alpha is never set. A frame already converted is
    // transferred again as it stands.
    if (movie->backEnd == kMovieBackEndTheora) UpdateTheoraFrameImage(movie->decoder, 1, 0);
    if (movie->image == nullptr || movie->image->pixels == nullptr) return 0;
    // A copy of the image record; the pixels are still the movie's.
    GraphImage frame = *movie->image;
    if (!entry->texture->textures) {
        return TransferGraphImageToMemImg(&frame, nullptr, &entry->softImage, 0, 0, entry->width,
                                          entry->height, 0, 0, 0);
    }
    const IntRect rect{entry->restoreX, entry->restoreY, entry->restoreX + entry->width,
                       entry->restoreY + entry->height};
    return TransferImageToTexture(handle, 0, nullptr, nullptr, &rect, 0, 0, 0, &frame, nullptr, 0,
                                  0, 0);
}

namespace {

// Adapts TransferMovieFrame to the frame callback's signature, with the handle carried as the
// callback's unsigned value.
void MovieFrameToGraph(MovieRecord* movie, std::uint32_t handle) {
    TransferMovieFrame(movie, static_cast<int>(handle));
}

// A file no picture loader decodes opens as a movie shown by a drawable handle of its size.
int LoadMovieGraph(const char* fileName, int movieOption) {
    // Overrides five draw settings for the movie's handle: depth (the screen's, or 16 when it
    // reports 0), drawable, unmanaged, no transparent-color alpha and the load flag. It also turns
    // on one texture per axis. It creates a handle of the movie's size with zero mip levels, then
    // puts the five settings back from `saved`.
    DrawSettings& s = g_drawSettings;
    const DrawSettings saved = s;
    int width = 0, height = 0;
    const int movie = OpenMovie(fileName, &width, &height, movieOption);
    if (movie < 0) {
        WriteLogFormat("右記のグラフィックファイルのロードに失敗しました：%s \n", fileName);
        return -1;
    }
    const int depth = QueryColorDepth();
    s.textureDepth = depth != 0 ? depth : 16;
    s.loadFlag = 1;
    SetOneTexturePerAxis(1);
    s.transAlpha = 0;
    s.unmanagedTextures = 1;
    s.drawableOnCreate = 1;
    int handle = AllocGraphHandle();
    if (SetUpGraphTexture(0, handle, width, height, 0, 0, 0) != 0) {
        WriteLogFormat("右記のグラフィックファイルの格納用グラフィック領域の作成に失敗しました：%s",
                       fileName);
        // Nothing would ever close the movie of a handle that was not made.
        if (LookupGraphEntry(handle) != nullptr) ReleaseGraph(handle);
        CloseMovie(movie);
        handle = -1;
    }
    s.textureDepth = saved.textureDepth;
    s.loadFlag = saved.loadFlag;
    s.transAlpha = saved.transAlpha;
    s.unmanagedTextures = saved.unmanagedTextures;
    s.drawableOnCreate = saved.drawableOnCreate;
    if (handle == -1) return -1;
    // The movie id on the entry lets ReleaseGraph close it. The callback then pushes each frame
    // into this handle.
    LookupGraphEntry(handle)->movie = movie;
    SetMovieFrameCallback(movie, MovieFrameToGraph, static_cast<std::uint32_t>(handle));
    return handle;
}

}  // namespace

// Decodes a picture file, with any alpha image, into a new handle. When no loader decodes it, the
// file is opened as a movie if the archive layer can find it. The second argument is ignored. The
// image is mirrored once here, and BuildGraphFromGraphImage gets 0, 0 so it does not mirror again.
// The decoded images are freed once the handle holds its copy.
int LoadGraphFileCore(const char* fileName, int, int reverse, int movieOption) {
    if (!GraphicsStarted()) return -1;
    WaitWhileInactive();
    GraphImage image{}, alpha{};
    const int loaded =
        LoadGraphImageWithAlpha(fileName, nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0);
    if (loaded < 0) {
        // The archive file is opened only to test that it exists and is closed at once.
        const DataFileHandle file = OpenArchiveFile(fileName, 0, 0, 0);
        if (file == 0) {
            WriteLogFormat("グラフィックファイル %s がありません", fileName);
            return -1;
        }
        CloseArchiveFile(file);
        return LoadMovieGraph(fileName, movieOption);
    }
    GraphImage* alphaImage = loaded == 0 ? &alpha : nullptr;
    MirrorBoth(&image, alphaImage, reverse);
    const int handle = BuildGraphFromGraphImage(&image, alphaImage, 0, 0, 0);
    if (handle != -1) {
        SetGraphFileName(handle, fileName, -1);
        // The mirror flag is kept as the restore flag, which RestoreAllGraphs passes back to the
        // loader.
        if (GraphEntry* entry = LookupGraphEntry(handle))
            entry->restoreFlag = std::uint32_t(reverse);
    }
    FreeGraphImage(&image);
    FreeGraphImage(&alpha);
    return handle;
}

int ReadGraphFile(const char* fileName, int flag) {
    return LoadGraphFileCore(fileName, flag == 0 ? 1 : 0, 0, 0);
}

// BuildRequest reads blendGraphLoad, so it is set only for the duration of this load and then put
// back.
int ReadBlendGraphFile(const char* fileName) {
    const int saved = g_drawSettings.blendGraphLoad;
    g_drawSettings.blendGraphLoad = 1;
    const int handle = LoadGraphFileCore(fileName, 1, 0, 0);
    g_drawSettings.blendGraphLoad = saved;
    return handle;
}

// Makes `handle` show a rectangle of `source`'s image by sharing its texture and adding a
// reference. Offsets add to the source's own, so cutting x=16 from a source at x=32 gives x=48.
// The rectangle is not checked here; CutOutGraph bounds it first.
int MakeSharedGraph(int handle, int source, int x, int y, int width, int height) {
    GraphEntry* entry = LookupGraphEntry(handle);
    GraphEntry* from = LookupGraphEntry(source);
    if (entry == nullptr || from == nullptr || from->texture == nullptr) return -1;
    entry->texture = from->texture;
    ++entry->texture->references;
    // The name record points at the source, so a restore reloads the same file.
    SetGraphFileName(handle, nullptr, source);
    entry->restoreX = from->restoreX + x;
    entry->restoreY = from->restoreY + y;
    entry->restoreFlag = from->restoreFlag;
    entry->x = from->x + x;
    entry->y = from->y + y;
    entry->width = width;
    entry->height = height;
    return BuildGraphDrawPieces(handle);
}

// The start must lie inside the source, and the size is clipped to it. For example, source width
// 100, x=80 and width 50 gives width 20. A failed share releases the new handle, which drops any
// reference already taken.
int CutOutGraph(int x, int y, int width, int height, int source) {
    const GraphEntry* from = LookupGraphEntry(source);
    if (from == nullptr || x < 0 || y < 0 || x >= from->width || y >= from->height) return -1;
    // An empty rectangle would make a handle with no draw piece.
    if (width < 1 || height < 1) return -1;
    width = std::min(width, from->width - x);
    height = std::min(height, from->height - y);
    const int handle = AllocGraphHandle();
    if (MakeSharedGraph(handle, source, x, y, width, height) != 0) {
        ReleaseGraph(handle);
        return -1;
    }
    return handle;
}

// Builds a base handle from the image, then cuts up to `count` cells row by row into `handles`.
// With reverse 1 the columns are read right to left, so cells of a mirrored image keep their
// order: with 4 columns of width 32, column 0 comes from x=96. The base is released at the end,
// and the cells keep the texture alive through their references. A failed cut releases the cells
// made so far and the base.
int CreateDivGraphFromGraphImage(GraphImage* image, GraphImage* alpha, int count, int columns,
                                 int rows, int width, int height, int* handles, int, int reverse,
                                 int reverseAgain) {
    const int base = BuildGraphFromGraphImage(image, alpha, 0, reverse, reverseAgain);
    if (base == -1) return -1;
    int made = 0;
    for (int row = 0; row < rows && made < count; ++row) {
        for (int column = 0; column < columns && made < count; ++column) {
            const int x = reverse == 1 ? (columns - 1 - column) * width : column * width;
            const int handle = CutOutGraph(x, row * height, width, height, base);
            if (handle == -1) {
                WriteLog("グラフィックの分割に失敗しました in CreateDivGraphFromGraphImage\n");
                for (int i = 0; i < made; ++i) ReleaseGraph(handles[i]);
                ReleaseGraph(base);
                return -1;
            }
            handles[made++] = handle;
        }
    }
    ReleaseGraph(base);
    return 0;
}

// Mirrors the decoded image once here. It passes `reverse` with reverseAgain 0, so
// BuildGraphFromGraphImage does not mirror again while CreateDivGraphFromGraphImage still reverses
// the column order.
int LoadDividedGraphFileCore(const char* fileName, int count, int columns, int rows, int width,
                             int height, int* handles, int, int reverse) {
    WaitWhileInactive();
    GraphImage image{}, alpha{};
    const int loaded =
        LoadGraphImageWithAlpha(fileName, nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, 0);
    if (loaded < 0) {
        WriteLogFormat("右記のグラフィックファイルのロードに失敗しました：%s", fileName);
        return -1;
    }
    GraphImage* alphaImage = loaded == 0 ? &alpha : nullptr;
    MirrorBoth(&image, alphaImage, reverse);
    const int result = CreateDivGraphFromGraphImage(&image, alphaImage, count, columns, rows, width,
                                                    height, handles, 0, reverse, 0);
    if (result == 0) {
        // Only the handles the split made: the rest of the array is the caller's.
        const int made = std::min(count, std::max(0, columns) * std::max(0, rows));
        // One name record shared by the split, so a restore decodes the file once.
        for (int i = 0; i < made; ++i) {
            if (i == 0) {
                SetGraphFileName(handles[i], fileName, -1);
            } else {
                SetGraphFileName(handles[i], nullptr, handles[0]);
            }
            if (GraphEntry* entry = LookupGraphEntry(handles[i]))
                entry->restoreFlag = std::uint32_t(reverse);
        }
    }
    FreeGraphImage(&image);
    FreeGraphImage(&alpha);
    return result;
}

int LoadDividedGraphFile(const char* fileName, int count, int columns, int rows, int width,
                         int height, int* handles, int ignored) {
    return LoadDividedGraphFileCore(fileName, count, columns, rows, width, height, handles, ignored,
                                    0);
}

// Closes the movie, releases the handle's software view, drops its texture reference, frees its
// draw pieces and then frees its slot. The second argument is ignored.
int ReleaseGraph(int handle, int) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr) return -1;
    // A handle that shows no movie holds -1, which CloseMovie refuses without doing anything.
    CloseMovie(entry->movie);
    // This view is the sub-image made by BuildGraphDrawPieces for software images.
    if (IsMemImgUsable(&entry->softImage)) ReleaseMemImg(&entry->softImage);
    DropGraphTexture(entry->texture);
    entry->texture = nullptr;
    if (entry->drawPieces) FreeTracked(entry->drawPieces);
    entry->drawPieces = nullptr;
    entry->drawPieceCount = 0;
    return FreeGraphHandleSlot(handle);
}

// Visits every occupied slot up to the table's high-water mark. Nothing is done before graphics
// start.
int ReleaseAllGraphs(int) {
    if (!GraphicsStarted()) return 0;
    for (int slot = 0; slot < g_graphHandles.highWater; ++slot) {
        if (g_graphHandles.slots[slot]) ReleaseGraph(HandleOfSlot(g_graphHandles, slot));
    }
    return 0;
}

// Frees every device object of device-texture handles and every created shader while keeping their
// records. Texture headers, tile layouts and draw pieces stay, as do shader byte codes.
// RecreateAllDeviceTextures can then remake them. Software images are not touched.
int ReleaseAllDeviceTextures() {
    for (int slot = 0; slot < g_graphHandles.highWater; ++slot) {
        auto* entry = static_cast<GraphEntry*>(g_graphHandles.slots[slot]);
        if (entry && entry->texture && entry->texture->textures) {
            ReleaseGraphTargetExtras(entry->texture);
            ReleaseGraphTextures(entry->texture);
        }
    }
    gpu::Device* device = GraphicsDevice();
    for (int slot = 0; slot < g_shaderHandles.highWater; ++slot) {
        auto* shader = static_cast<ShaderEntry*>(g_shaderHandles.slots[slot]);
        if (shader == nullptr || shader->deviceShader == 0) continue;
        if (device) {
            if (shader->isVertexShader) {
                device->Release(gpu::VertexShaderId(shader->deviceShader));
            } else {
                device->Release(gpu::PixelShaderId(shader->deviceShader));
            }
        }
        shader->deviceShader = 0;
    }
    return 0;
}

// Remakes the textures whose ids were cleared and recreates each shader that has byte code but no
// device object. Failures are ignored and 0 is returned. Texture contents come back zeroed or
// color-filled, and RestoreAllGraphs refills handles that have file names.
int RecreateAllDeviceTextures() {
    for (int slot = 0; slot < g_graphHandles.highWater; ++slot) {
        auto* entry = static_cast<GraphEntry*>(g_graphHandles.slots[slot]);
        if (entry && entry->texture && entry->texture->textures)
            CreateGraphTextures(entry->texture);
    }
    gpu::Device* device = GraphicsDevice();
    if (device == nullptr) return 0;
    for (int slot = 0; slot < g_shaderHandles.highWater; ++slot) {
        auto* shader = static_cast<ShaderEntry*>(g_shaderHandles.slots[slot]);
        if (shader == nullptr || shader->byteCode == nullptr || shader->deviceShader) continue;
        const auto* code = static_cast<const std::uint32_t*>(shader->byteCode);
        if (shader->isVertexShader) {
            gpu::VertexShaderId id{};
            if (gpu::Succeeded(device->CreateVertexShader(code, id)))
                shader->deviceShader = std::uint32_t(id);
        } else {
            gpu::PixelShaderId id{};
            if (gpu::Succeeded(device->CreatePixelShader(code, id)))
                shader->deviceShader = std::uint32_t(id);
        }
    }
    return 0;
}

// Refills each handle that has a file name and a texture from its file. The last decoded image is
// kept while consecutive slots share the name record, or the same path, and the same restore flag,
// so a divided file is decoded once.
int RestoreAllGraphs() {
    WriteLog("グラフィックを復帰します\n");
    GraphImage image{}, alpha{};
    int loaded = -1;
    const GraphFileName* lastName = nullptr;
    std::uint32_t lastFlag = 0;
    for (int slot = 0; slot < g_graphHandles.highWater; ++slot) {
        auto* entry = static_cast<GraphEntry*>(g_graphHandles.slots[slot]);
        if (entry == nullptr || entry->fileName == nullptr || entry->texture == nullptr) continue;
        // A load that failed (`loaded < 0`) is never reused, so the next entry tries the file
        // again.
        const bool same = lastName != nullptr && loaded >= 0 &&
                          (lastName == entry->fileName ||
                           std::strcmp(lastName->path, entry->fileName->path) == 0) &&
                          lastFlag == entry->restoreFlag;
        if (!same) {
            FreeGraphImage(&image);
            FreeGraphImage(&alpha);
            lastName = entry->fileName;
            lastFlag = entry->restoreFlag;
            loaded = LoadGraphImageWithAlpha(entry->fileName->path, nullptr, 0, 0, nullptr, 0, 0,
                                             &image, &alpha, int(entry->restoreFlag));
            // This handle is skipped and keeps whatever contents its textures have.
            if (loaded < 0) continue;
        }
        // Refilled where it was last filled from; its name record stays as it is.
        const IntRect source{entry->restoreX, entry->restoreY, entry->restoreX + entry->width,
                             entry->restoreY + entry->height};
        TransferImageToTexture(entry->handle, 0, nullptr, nullptr, &source, 0, 0, 0, &image,
                               loaded == 0 ? &alpha : nullptr, entry->texture->blendImage, 1, 0);
    }
    FreeGraphImage(&image);
    FreeGraphImage(&alpha);
    return 0;
}

// Fills a handle's rectangle with one color, with each channel clamped to 0-255 (300 becomes 255).
// A software view is filled directly. Device draw targets are color-filled per piece with packed
// ARGB, so (255, 128, 0, 255) gives 0xFFFF8000. Other device images are written pixel by pixel
// through a lock of each piece's rectangle.
int PaintGraphSolid(int handle, int red, int green, int blue, int alpha) {
    GraphEntry* entry = LookupGraphEntry(handle);
    if (entry == nullptr || entry->texture == nullptr) return -1;
    const int r = std::clamp(red, 0, 255), g = std::clamp(green, 0, 255);
    const int b = std::clamp(blue, 0, 255), a = std::clamp(alpha, 0, 255);
    GraphTexture* texture = entry->texture;
    if (!texture->textures) {
        // The handle's own view in the image's own format: no blending, no draw region.
        MEMIMG* view = &entry->softImage;
        FillMemImgRect(view, nullptr, MatchColorValue(view->base->colorFormat, r, g, b, a));
        return 0;
    }
    gpu::Device* device = GraphicsDevice();
    if (device == nullptr) return -1;
    // Queued vertices are flushed before the tiles change.
    FlushVertexBatch();
    const gpu::Format format = g_deviceFacts.textureFormats[texture->formatIndex];
    const ColorFormat* colorFormat = GetD3DFormatColorFormat(std::uint32_t(format));
    const std::uint32_t argb =
        std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
    for (int i = 0; i < entry->drawPieceCount; ++i) {
        const GraphDrawPiece& piece = entry->drawPieces[i];
        // The piece's area in its tile's own coordinates, from its source offset and size.
        const gpu::Rect rect{piece.sourceX, piece.sourceY, piece.sourceX + piece.width,
                             piece.sourceY + piece.height};
        if (texture->drawTarget) {
            device->ColorFill(piece.tile->surface, &rect, argb);
            continue;
        }
        // Images that cannot be draw targets are filled through a lock; block formats are left.
        if (colorFormat == nullptr) continue;
        gpu::LockedRect locked;
        if (!gpu::Succeeded(device->LockRect(piece.tile->texture, 0, locked, &rect, 0))) continue;
        const std::uint32_t value = MatchColorValue(colorFormat, r, g, b, a);
        const int bpp = colorFormat->bytesPerPixel;
        // Rows advance by the lock's pitch and columns by the format's bytes per pixel.
        for (int y = 0; y < piece.height; ++y) {
            auto* row = static_cast<std::uint8_t*>(locked.bits) +
                        std::size_t(y) * std::size_t(locked.pitch);
            for (int x = 0; x < piece.width; ++x) WritePixelValue(row + x * bpp, bpp, value);
        }
        device->UnlockRect(piece.tile->texture, 0);
    }
    return 0;
}
