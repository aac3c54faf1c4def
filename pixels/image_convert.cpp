// The rectangle converter between colour formats, the clipped copy and the stretch.
//
// ConvertGraphImageRect decides in a fixed order: palette remap, 8-bit destinations, same
// layout copies, key-to-alpha with equal colour masks, fast paths for the common layouts,
// and last the general per-pixel path that handles every switch.
#include "pixels/image_convert.h"

#include <cstring>

namespace {

// Process-wide dither mode, shared by every image. ChangeImageConvertFlag sets it,
// QueryImageConvertMode returns it, and CopyGraphImageRect passes it as the ditherMode of each
// copy, so a change affects all later copies and the equal-size stretches.
int g_imageConvertMode = 0;

// 4 x 4 ordered-dither thresholds, indexed by (column & 3) + 4 * (row & 3).
constexpr int kDitherMatrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// The layouts the fast paths know.
enum class Layout { kOther, kPal8, kRgb565, kXrgb1555, kArgb1555, kRgb24, kXrgb32, kArgb32 };

// Requires exact equality of depth and all four masks, so a format with any extra or missing alpha
// bit fails to match and ends up as Layout::kOther.
bool HasMasks(const ColorFormat& f, int depth, std::uint32_t r, std::uint32_t g, std::uint32_t b,
              std::uint32_t a) {
    return f.bitDepth == depth && f.redMask == r && f.greenMask == g && f.blueMask == b &&
           f.alphaMask == a;
}

// Any 1-byte format counts as kPal8 whatever its masks. The 1555 pair differs only in the alpha
// mask, so the exact mask test tells them apart. kOther never matches a fast path, so such pairs
// go to the general path.
Layout LayoutOf(const ColorFormat& f) {
    if (f.bytesPerPixel == 1) return Layout::kPal8;
    if (HasMasks(f, 16, 0xF800, 0x07E0, 0x001F, 0)) return Layout::kRgb565;
    if (HasMasks(f, 16, 0x7C00, 0x03E0, 0x001F, 0)) return Layout::kXrgb1555;
    if (HasMasks(f, 16, 0x7C00, 0x03E0, 0x001F, 0x8000)) return Layout::kArgb1555;
    if (HasMasks(f, 24, 0xFF0000, 0xFF00, 0xFF, 0)) return Layout::kRgb24;
    if (HasMasks(f, 32, 0xFF0000, 0xFF00, 0xFF, 0)) return Layout::kXrgb32;
    if (HasMasks(f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)) return Layout::kArgb32;
    return Layout::kOther;
}

// The rectangle and the three pixel blocks of one call; the destination pointer already
// points at (destination x, destination y).
struct ConvertJob {
    // Already advanced to the destination corner; row y is reached by adding y * dstPitch from
    // here.
    std::uint8_t* dst;
    int dstPitch;
    const ColorFormat* df;
    // Base of the whole source picture; left and top are added per row in ForEachPixel.
    const std::uint8_t* src;
    int srcPitch;
    const ColorFormat* sf;
    // Null when no alpha image was given. Otherwise it is read at the same left/top and column as
    // the source.
    const std::uint8_t* alpha;
    int alphaPitch;
    const ColorFormat* af;
    int left, top, width, height;
    bool mirror;
};

// Visits every pixel of the rectangle: fn(source pixel, alpha pixel or null, destination
// pixel, column, row). Mirror writes each row from its right end leftward.
template <typename PixelFn>
void ForEachPixel(const ConvertJob& job, PixelFn fn) {
    // Pixel sizes in bytes. The alpha size is 0 without an alpha format, so no alpha offset is
    // ever formed then.
    const int sn = job.sf->bytesPerPixel;
    const int dn = job.df->bytesPerPixel;
    const int an = job.af ? job.af->bytesPerPixel : 0;
    for (int y = 0; y < job.height; ++y) {
        // Products are taken in ptrdiff_t so that row times pitch cannot overflow int on large
        // pictures.
        const std::uint8_t* s = job.src + static_cast<std::ptrdiff_t>(job.top + y) * job.srcPitch +
                                static_cast<std::ptrdiff_t>(job.left) * sn;
        const std::uint8_t* a =
            job.alpha ? job.alpha + static_cast<std::ptrdiff_t>(job.top + y) * job.alphaPitch +
                            static_cast<std::ptrdiff_t>(job.left) * an
                      : nullptr;
        // Destination rows are relative to the already offset destination pointer, so they start
        // at 0 rather than at top.
        std::uint8_t* d = job.dst + static_cast<std::ptrdiff_t>(y) * job.dstPitch;
        for (int x = 0; x < job.width; ++x) {
            // Mirror moves only the destination column; the source is still read left to right and
            // fn gets the source x. For example, with width 4, x = 0 is written to column 3. The
            // dither patterns therefore follow source coordinates.
            const int column = job.mirror ? job.width - 1 - x : x;
            fn(s + static_cast<std::ptrdiff_t>(x) * sn,
               a ? a + static_cast<std::ptrdiff_t>(x) * an : nullptr,
               d + static_cast<std::ptrdiff_t>(column) * dn, x, y);
        }
    }
}

// A pixel as a colour value: 1-byte pixels are looked up in the palette.
std::uint32_t ReadColour(const std::uint8_t* pixel, const ColorFormat& f) {
    // Only the alpha image is read through this helper, so a palette alpha image supplies its
    // palette colour value.
    if (f.bytesPerPixel == 1) return PaletteEntryValue(f.palette[*pixel]);
    return ReadPixelValue(pixel, f.bytesPerPixel);
}

std::uint32_t Extract(std::uint32_t value, std::uint32_t mask, int shift) {
    return (value & mask) >> shift;
}

// A width of 32 is handled apart because shifting 1 by 32 is undefined. Width 5 gives 31, and
// width 0 gives 0, which masks a missing channel out.
std::uint32_t WidthMax(int width) {
    return width >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << width) - 1;
}

// Stores a composed value: 2 and 4 bytes with the no-channel bits set.
void StoreComposed(std::uint8_t* pixel, const ColorFormat& f, std::uint32_t value) {
    const int n = f.bytesPerPixel;
    // Only 2- and 4-byte pixels get the no-channel bits; 1- and 3-byte pixels are stored exactly
    // as composed.
    if (n == 2 || n == 4) value |= f.noChannelMask;
    WritePixelValue(pixel, n, value);
}

// --- step 2: palette remap ---------------------------------------------------------------
void RemapPalette(const ConvertJob& job) {
    // The table is built once per call for all 256 entries, even unused ones, so each pixel costs
    // one lookup instead of one colour match.
    std::uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = job.sf->palette[i];
        map[i] = static_cast<std::uint8_t>(MatchColorValue(job.df, e.red, e.green, e.blue, 0));
    }
    ForEachPixel(job, [&](const std::uint8_t* s, const std::uint8_t*, std::uint8_t* d, int, int) {
        *d = map[*s];
    });
}

// --- step 3: 8-bit destinations -----------------------------------------------------------
// Each colour is matched to the nearest palette entry; channels narrower than 8 bits are
// widened first so that a 16-bit picture is matched at its real brightness.
void MatchToPalette(const ConvertJob& job, bool skipKey, std::uint32_t key) {
    const ColorFormat& f = *job.sf;
    // The key is compared with the raw pixel value, so only the bits of the source depth are kept.
    // A 16-bit source, for example, compares against the key's low 16 bits.
    const std::uint32_t depthKey = key & DepthMask(f.bitDepth);
    ForEachPixel(job, [&](const std::uint8_t* s, const std::uint8_t*, std::uint8_t* d, int, int) {
        const std::uint32_t v = ReadPixelValue(s, f.bytesPerPixel);
        // A key pixel is skipped, and its destination byte keeps whatever it held before.
        if (skipKey && v == depthKey) return;
        // Each channel is widened from its own width to 8 bits with ScaleChannel before matching,
        // as the header comment of this step explains.
        const int r =
            static_cast<int>(ScaleChannel(Extract(v, f.redMask, f.redShift), f.redWidth, 8));
        const int g =
            static_cast<int>(ScaleChannel(Extract(v, f.greenMask, f.greenShift), f.greenWidth, 8));
        const int b =
            static_cast<int>(ScaleChannel(Extract(v, f.blueMask, f.blueShift), f.blueWidth, 8));
        *d = static_cast<std::uint8_t>(MatchColorValue(job.df, r, g, b, 0));
    });
}

// Copies palette indices unchanged and returns the largest index seen, from 0 to 255.
// ConvertGraphImageRect hands this back as its result instead of 0.
int CopyIndices(const ConvertJob& job) {
    int largest = 0;
    ForEachPixel(job, [&](const std::uint8_t* s, const std::uint8_t*, std::uint8_t* d, int, int) {
        *d = *s;
        if (*s > largest) largest = *s;
    });
    return largest;
}

// --- step 4: same layout ------------------------------------------------------------------
void CopySameLayout(const ConvertJob& job, bool skipKey, std::uint32_t key) {
    const int n = job.sf->bytesPerPixel;
    // Whole rows are copied with memcpy when every pixel is kept and the order is unchanged. A
    // mirror or a key skip needs the per-pixel walk below.
    if (!job.mirror && !skipKey) {
        for (int y = 0; y < job.height; ++y) {
            std::memcpy(job.dst + static_cast<std::ptrdiff_t>(y) * job.dstPitch,
                        job.src + static_cast<std::ptrdiff_t>(job.top + y) * job.srcPitch +
                            static_cast<std::ptrdiff_t>(job.left) * n,
                        static_cast<std::size_t>(job.width) * n);
        }
        return;
    }
    // As in MatchToPalette, the key is compared in the source's raw bit depth.
    const std::uint32_t depthKey = key & DepthMask(job.sf->bitDepth);
    ForEachPixel(job, [&](const std::uint8_t* s, const std::uint8_t*, std::uint8_t* d, int, int) {
        if (skipKey && ReadPixelValue(s, n) == depthKey) return;
        std::memcpy(d, s, n);
    });
}

// --- step 5: key to alpha with equal colour masks -----------------------------------------
void KeyToAlphaSameMasks(const ConvertJob& job, std::uint32_t key) {
    // The destination format is used for the key because the colour masks are equal, so its colour
    // bits line up with the source's.
    const ColorFormat& f = *job.df;
    const std::uint32_t colourMask = f.redMask | f.greenMask | f.blueMask;
    // The key is read as 0x00RRGGBB and matched to a pixel value with full alpha.
    const std::uint32_t keyValue =
        MatchColorValue(&f, (key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF, 255);
    const int n = f.bytesPerPixel;
    ForEachPixel(job, [&](const std::uint8_t* s, const std::uint8_t*, std::uint8_t* d, int, int) {
        const std::uint32_t v = ReadPixelValue(s, n);
        // Only colour bits are compared, so source alpha or no-channel bits never prevent a match.
        const bool keyed = (v & colourMask) == (keyValue & colourMask);
        // A matching pixel has all destination alpha bits cleared; every other pixel has them all
        // set.
        WritePixelValue(d, n, keyed ? v & ~f.alphaMask : v | f.alphaMask);
    });
}

// --- step 6: fast paths --------------------------------------------------------------------
// Colours in 8 bits per channel from the fast-path sources; widened channels get zero low bits.
struct Rgb8 {
    std::uint32_t r, g, b;
};

Rgb8 FastColour(Layout source, const std::uint8_t* s, const ColorFormat& f) {
    switch (source) {
        case Layout::kPal8: {
            const PaletteEntry& e = f.palette[*s];
            return Rgb8{e.red, e.green, e.blue};
        }
        case Layout::kRgb565: {
            // The 16-bit pixel is read little-endian, low byte first.
            const std::uint32_t v = s[0] | (s[1] << 8);
            // Each field is moved to the top of its byte and the low bits are left zero. For
            // example, 0xFFFF gives red 0xF8, green 0xFC and blue 0xF8, not 0xFF.
            return Rgb8{(v >> 8) & 0xF8, (v >> 3) & 0xFC, (v << 3) & 0xF8};
        }
        // Only the 24- and 32-bit layouts reach this case from the callers here; a fourth byte,
        // alpha included, is ignored.
        default:  // 24-bit and 32-bit: bytes B, G, R
            return Rgb8{s[2], s[1], s[0]};
    }
}

// Narrowing only truncates: the low 3 or 2 bits of each 8-bit channel are dropped, with no
// rounding.
std::uint32_t To565(Rgb8 c) {
    return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
}
std::uint32_t To555(Rgb8 c) {
    return ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
}
std::uint32_t To888(Rgb8 c) {
    return (c.r << 16) | (c.g << 8) | c.b;
}

// Returns false when no fast path covers the pair.
bool TryFastPath(const ConvertJob& job, Layout source, Layout destination) {
    const ColorFormat& f = *job.sf;
    const int dn = job.df->bytesPerPixel;
    // Wraps a per-pixel value maker in the pixel walk. It returns true so that each case can
    // simply return run(...).
    auto run = [&](auto makeValue) {
        ForEachPixel(job, [&](const std::uint8_t* s, const std::uint8_t*, std::uint8_t* d, int,
                              int) { WritePixelValue(d, dn, makeValue(s)); });
        return true;
    };
    // A 32-bit source takes this branch only toward RGB565. A pair such as XRGB32 to XRGB1555
    // finds no case here and goes to the general path.
    const bool colourSource = source == Layout::kPal8 || source == Layout::kRgb24 ||
                              ((source == Layout::kXrgb32 || source == Layout::kArgb32) &&
                               destination == Layout::kRgb565);
    if (colourSource) {
        switch (destination) {
            case Layout::kRgb565:
                return run([&](const std::uint8_t* s) { return To565(FastColour(source, s, f)); });
            case Layout::kXrgb1555:
                return run([&](const std::uint8_t* s) {
                    // Sets the top bit, which the 1555 destination leaves out of its colour and
                    // alpha masks.
                    return To555(FastColour(source, s, f)) | 0x8000;
                });
            case Layout::kXrgb32:
                return run([&](const std::uint8_t* s) {
                    // Fills the unused top byte of the 32-bit destination.
                    return To888(FastColour(source, s, f)) | 0xFF000000;
                });
            default:
                return false;
        }
    }
    if (source == Layout::kRgb565) {
        switch (destination) {
            case Layout::kRgb24:
            case Layout::kXrgb32:
                // The same value serves both destinations: a 3-byte write keeps the low three
                // bytes, and the 32-bit destination gets a zero top byte here, unlike the 0xFF of
                // the colour-source case.
                return run([&](const std::uint8_t* s) { return To888(FastColour(source, s, f)); });
            case Layout::kXrgb1555:
                // Four pixels a step with MMX, two without: the same values either way.
                return run([](const std::uint8_t* s) {
                    const std::uint32_t v = s[0] | (s[1] << 8);
                    // Blue (bits 0 to 4) stays in place. Red and the top five green bits move down
                    // one, dropping green's lowest bit (bit 5). For example, 0xFFFF becomes
                    // 0x7FFF.
                    return (v & 0x1F) | ((v & 0xFFC0) >> 1);
                });
            default:
                return false;
        }
    }
    if (source == Layout::kXrgb1555 && destination == Layout::kRgb565) {
        return run([](const std::uint8_t* s) {
            const std::uint32_t v = s[0] | (s[1] << 8);
            // Bits 0 to 5 keep blue and green's lowest bit. Bits 5 to 14 then move up one, so that
            // green bit is repeated as the new sixth green bit and source bit 15 is dropped. For
            // example, 0x7FFF becomes 0xFFFF.
            return (v & 0x3F) | ((v & 0x7FE0) << 1);
        });
    }
    return false;
}

// Key to alpha: pixels whose colour equals the key get alpha 0, all others full alpha.
bool TryFastKeyPath(const ConvertJob& job, Layout source, Layout destination, std::uint32_t key) {
    // Only palette, 24-bit and RGB565 sources, and only ARGB1555 or ARGB32 destinations, have a
    // keyed fast path; every other pair returns false for the general path.
    if (source != Layout::kPal8 && source != Layout::kRgb24 && source != Layout::kRgb565) {
        return false;
    }
    if (destination != Layout::kArgb1555 && destination != Layout::kArgb32) return false;
    const ColorFormat& f = *job.sf;
    const std::uint32_t key24 = key & 0xFFFFFF;
    // The key is matched to a pixel value in the source format and cut to 16 bits. Only the RGB565
    // comparison below uses it.
    const std::uint32_t key565 =
        MatchColorValue(&f, (key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF, 255) & 0xFFFF;
    const int dn = job.df->bytesPerPixel;
    ForEachPixel(job, [&](const std::uint8_t* s, const std::uint8_t*, std::uint8_t* d, int, int) {
        const Rgb8 c = FastColour(source, s, f);
        const bool keyed =
            source == Layout::kRgb565 ? ReadPixelValue(s, 2) == key565 : To888(c) == key24;
        // An ARGB1555 destination gets each channel truncated to 5 bits through To555.
        const std::uint32_t value = destination == Layout::kArgb1555
                                        ? To555(c) | (keyed ? 0 : 0x8000)
                                        : To888(c) | (keyed ? 0 : 0xFF000000);
        WritePixelValue(d, dn, value);
    });
    return true;
}

// --- step 7: the general path --------------------------------------------------------------
struct ChannelMap {
    std::uint32_t srcMask;
    int srcShift;
    int srcWidth;
    int dstShift;
    int dstWidth;
};

// Adjusts an extracted value from the source width to the destination width; narrowing may
// dither. Returns the value limited to the destination width.
struct Ditherer {
    int mode = 0;
    // Error carried per channel: indices 0 to 2 are red, green and blue, and 3 is alpha. One
    // Ditherer serves a whole call, so the carry runs on across pixels and rows without being
    // reset.
    std::uint32_t carried[4] = {0, 0, 0, 0};

    // Returns 0 if either width is 0. Equal or widening widths go through ScaleChannel; narrowing
    // drops the low bits and may round up.
    std::uint32_t Adjust(std::uint32_t v, int from, int to, int channel, int x, int y) {
        if (from == 0 || to == 0) return 0;
        const int d = from - to;
        if (d <= 0) return ScaleChannel(v, from, to);
        std::uint32_t out = v >> d;
        // The d < 32 test keeps the shift that builds range defined.
        if (mode != kDitherNone && d < 32) {
            const std::uint32_t range = std::uint32_t{1} << d;
            const std::uint32_t dropped = v & (range - 1);
            if (mode == kDitherOrdered) {
                // The threshold is the matrix entry scaled to the dropped range. For example,
                // narrowing 8 bits to 5 gives range 8; at (0, 0) the threshold is 0, so v = 0xFF
                // gives 31 plus 1, which the limit below cuts back to 31.
                const std::uint32_t threshold =
                    static_cast<std::uint32_t>(kDitherMatrix[(x & 3) + 4 * (y & 3)]) * range / 16;
                if (dropped > threshold) ++out;
            } else if (mode == kDitherCarriedError) {
                // The dropped bits add up. Each time they reach one output step the value rounds
                // up once. For example, dropping 3 of range 8 rounds up on the third pixel and
                // leaves a carry of 1.
                carried[channel] += dropped;
                if (carried[channel] >= range) {
                    ++out;
                    carried[channel] -= range;
                }
            }
        }
        // Needed because rounding up can pass the top of the destination width.
        const std::uint32_t max = WidthMax(to);
        return out > max ? max : out;
    }
};

struct GeneralOptions {
    bool keyToAlpha;
    bool skipKey;
    bool colorToZero;
    bool alphaFromRed;
    bool alphaFromImage;
    bool alphaFromSource;
    std::uint32_t key;
    int ditherMode;
};

void ConvertGeneral(const ConvertJob& job, const GeneralOptions& o) {
    const ColorFormat& sf = *job.sf;
    const ColorFormat& df = *job.df;
    const ChannelMap colour[3] = {
        {sf.redMask, sf.redShift, sf.redWidth, df.redShift, df.redWidth},
        {sf.greenMask, sf.greenShift, sf.greenWidth, df.greenShift, df.greenWidth},
        {sf.blueMask, sf.blueShift, sf.blueWidth, df.blueShift, df.blueWidth},
    };
    // All ones in the destination alpha width, or 0 when the destination has no alpha.
    const std::uint32_t fullAlpha = WidthMax(df.alphaWidth);
    // Dithering applies only when the red or green widths (or the alpha image's red width
    // against the destination alpha) differ.
    const bool ditherWidths = sf.redWidth != df.redWidth || sf.greenWidth != df.greenWidth ||
                              (o.alphaFromImage && job.af->redWidth != df.alphaWidth);
    Ditherer ditherer;
    ditherer.mode = ditherWidths ? o.ditherMode : kDitherNone;
    // The raw source value of a skipped pixel. When keyToAlpha is also set, the whole key is
    // compared; otherwise only the source depth's bits are.
    const std::uint32_t skipValue = o.keyToAlpha ? o.key : o.key & DepthMask(sf.bitDepth);
    // The key in the source's own channel values.
    std::uint32_t keyChannels[3];
    {
        const int kr = (o.key >> 16) & 0xFF, kg = (o.key >> 8) & 0xFF, kb = o.key & 0xFF;
        // A palette source has its key split by the source masks as a 0xRRGGBB value, the form its
        // pixels take after PaletteEntryValue. Any other source first has the key matched to its
        // own pixel value, so the key channels come out at source width.
        if (sf.bytesPerPixel == 1) {
            const std::uint32_t v = (kr << 16) | (kg << 8) | kb;
            for (int c = 0; c < 3; ++c)
                keyChannels[c] = Extract(v, colour[c].srcMask, colour[c].srcShift);
        } else {
            const std::uint32_t v = MatchColorValue(&sf, kr, kg, kb, 255);
            for (int c = 0; c < 3; ++c)
                keyChannels[c] = Extract(v, colour[c].srcMask, colour[c].srcShift);
        }
    }
    // A one-value destination fed from a true-colour picture takes the red channel scaled to
    // its own width (a palette picture's red is already 8 bits).
    const bool scaleRedToValue = o.alphaFromRed && df.bytesPerPixel == 1 && sf.bytesPerPixel > 1;

    ForEachPixel(job, [&](const std::uint8_t* s, const std::uint8_t* a, std::uint8_t* d, int x,
                          int y) {
        const std::uint32_t raw = ReadPixelValue(s, sf.bytesPerPixel);
        // A skipped pixel leaves its destination untouched.
        if (o.skipKey && raw == skipValue) return;
        // Palette pixels become their palette colour value, so the masks below apply to that value
        // rather than to the index.
        const std::uint32_t v =
            sf.bytesPerPixel == 1 ? PaletteEntryValue(sf.palette[raw & 0xFF]) : raw;
        std::uint32_t extracted[3];
        std::uint32_t out[3];
        for (int c = 0; c < 3; ++c) {
            extracted[c] = Extract(v, colour[c].srcMask, colour[c].srcShift);
            // Each colour channel is narrowed or widened with its own carry slot, and the source
            // x, y pick the ordered-dither threshold.
            out[c] = ditherer.Adjust(extracted[c], colour[c].srcWidth, colour[c].dstWidth, c, x, y);
        }
        std::uint32_t alpha = 0;
        // Alpha comes first from the alpha image's red channel, else from the source alpha, else
        // it is full. Alpha from red and then key to alpha override it, in that order.
        if (o.alphaFromImage) {
            const ColorFormat& af = *job.af;
            const std::uint32_t av = ReadColour(a, af);
            alpha = ditherer.Adjust(Extract(av, af.redMask, af.redShift), af.redWidth,
                                    df.alphaWidth, 3, x, y);
        } else if (o.alphaFromSource) {
            alpha = ditherer.Adjust(Extract(v, sf.alphaMask, sf.alphaShift), sf.alphaWidth,
                                    df.alphaWidth, 3, x, y);
        } else if (df.alphaWidth != 0) {
            alpha = fullAlpha;
        }
        if (o.alphaFromRed) {
            // Uses the extracted source red before any dithering.
            alpha = scaleRedToValue ? ScaleChannel(extracted[0], sf.redWidth, df.alphaWidth)
                                    : extracted[0];
        }
        if (o.keyToAlpha) {
            // The key is compared on undithered source channels, so dithering never changes which
            // pixels are transparent.
            const bool keyed = extracted[0] == keyChannels[0] && extracted[1] == keyChannels[1] &&
                               extracted[2] == keyChannels[2];
            alpha = keyed ? 0 : fullAlpha;
        }
        // Only the colour is cleared; the alpha worked out above is kept.
        if (o.colorToZero) out[0] = out[1] = out[2] = 0;
        std::uint32_t value = 0;
        for (int c = 0; c < 3; ++c)
            value |= (out[c] << colour[c].dstShift) &
                     (WidthMax(colour[c].dstWidth) << colour[c].dstShift);
        // The alpha is limited to the destination alpha mask, and a destination without alpha
        // keeps none.
        value |= (alpha << df.alphaShift) & df.alphaMask;
        StoreComposed(d, df, value);
    });
}

}  // namespace

// Any int is stored unchecked, and the call always returns 0.
int ChangeImageConvertFlag(int mode) {
    g_imageConvertMode = mode;
    return 0;
}

int QueryImageConvertMode() {
    return g_imageConvertMode;
}

// The rectangle is not clipped: the caller must keep the source rectangle inside the source and
// the destination region inside the destination. The result is -1 for an empty rectangle, the
// largest index from an index copy, and 0 otherwise.
int ConvertGraphImageRect(void* destinationPixels, int destinationPitch,
                          const ColorFormat* destinationFormat, const void* sourcePixels,
                          int sourcePitch, const ColorFormat* sourceFormat, const void* alphaPixels,
                          int alphaPitch, const ColorFormat* alphaFormat, int destinationX,
                          int destinationY, const IntRect* sourceRect, int mirror, int keyToAlpha,
                          std::uint32_t keyColor, int ditherMode, int colorToZero, int alphaFromRed,
                          int skipKey, int remapPalette) {
    // Right and bottom are exclusive, so width and height are plain differences.
    const int width = sourceRect->right - sourceRect->left;
    const int height = sourceRect->bottom - sourceRect->top;
    if (width <= 0 || height <= 0) return -1;
    const ColorFormat& df = *destinationFormat;
    const ColorFormat& sf = *sourceFormat;
    ConvertJob job{};
    job.dst = static_cast<std::uint8_t*>(destinationPixels) +
              static_cast<std::ptrdiff_t>(destinationY) * destinationPitch +
              static_cast<std::ptrdiff_t>(destinationX) * df.bytesPerPixel;
    job.dstPitch = destinationPitch;
    job.df = destinationFormat;
    job.src = static_cast<const std::uint8_t*>(sourcePixels);
    job.srcPitch = sourcePitch;
    job.sf = sourceFormat;
    // An alpha image is used only when both its pixels and its format are given.
    const bool alphaImage = alphaPixels != nullptr && alphaFormat != nullptr;
    job.alpha = alphaImage ? static_cast<const std::uint8_t*>(alphaPixels) : nullptr;
    job.alphaPitch = alphaPitch;
    job.af = alphaImage ? alphaFormat : nullptr;
    job.left = sourceRect->left;
    job.top = sourceRect->top;
    job.width = width;
    job.height = height;
    job.mirror = mirror != 0;

    // 1. Derived switches.
    const bool dstAlpha = df.alphaWidth != 0;
    const bool srcAlpha = sf.alphaWidth != 0;
    // Destination alpha that will be filled from an alpha image or from the source alpha.
    const bool alphaWritten = dstAlpha && (alphaImage || srcAlpha);
    // When the source has alpha of its own, that alpha wins over an alpha image.
    const bool alphaFromImage = dstAlpha && alphaImage && !srcAlpha;
    // Key to alpha is kept only when the destination has alpha that nothing else fills, and
    // alphaFromRed is not exactly 1.
    const bool key = keyToAlpha != 0 && !alphaWritten && dstAlpha && alphaFromRed != 1;
    // Key skipping is switched off whenever the picture is mirrored.
    const bool skip = skipKey != 0 && mirror == 0;

    // 2. Palette remap.
    if (remapPalette && sf.bytesPerPixel == 1 && df.bytesPerPixel == 1 &&
        std::memcmp(sf.palette, df.palette, sizeof(sf.palette)) != 0) {
        RemapPalette(job);
        return 0;
    }
    // 3. 8-bit destinations (a one-value destination fed by alpha from red is no palette).
    if (df.bytesPerPixel == 1 && alphaFromRed == 0) {
        if (sf.bytesPerPixel >= 2 && sf.bytesPerPixel <= 4) {
            MatchToPalette(job, skip, keyColor);
            return 0;
        }
        // Palette to palette with colorToZero or a skip falls through to the later steps.
        if (sf.bytesPerPixel == 1 && !colorToZero && !skip) return CopyIndices(job);
    }
    // 4. Same layout.
    const bool sameLayout = sf.bitDepth == df.bitDepth && sf.redMask == df.redMask &&
                            sf.greenMask == df.greenMask && sf.blueMask == df.blueMask;
    if (sameLayout && sf.alphaMask == df.alphaMask && !key && !alphaImage && !colorToZero &&
        !alphaFromRed) {
        CopySameLayout(job, skip, keyColor);
        return 0;
    }
    // 5. Key to alpha between equal colour masks.
    if (sameLayout && key && !srcAlpha && !colorToZero && !skip &&
        (df.bytesPerPixel == 2 || df.bytesPerPixel == 4)) {
        KeyToAlphaSameMasks(job, keyColor);
        return 0;
    }
    // 6. Fast paths.
    if (ditherMode == kDitherNone && !colorToZero && !alphaFromRed && !mirror && !alphaImage &&
        !skip) {
        const Layout source = LayoutOf(sf);
        const Layout destination = LayoutOf(df);
        if (key ? TryFastKeyPath(job, source, destination, keyColor)
                : TryFastPath(job, source, destination)) {
            return 0;
        }
    }
    // 7. General path.
    GeneralOptions options{};
    options.keyToAlpha = key;
    options.skipKey = skip;
    options.colorToZero = colorToZero != 0;
    options.alphaFromRed = alphaFromRed != 0;
    options.alphaFromImage = alphaFromImage;
    // Source alpha is carried over whenever both sides have alpha.
    options.alphaFromSource = dstAlpha && srcAlpha;
    options.key = keyColor;
    options.ditherMode = ditherMode;
    ConvertGeneral(job, options);
    return 0;
}

int CopyGraphImageRect(int sourceX, int sourceY, int width, int height, int destinationX,
                       int destinationY, GraphImage* source, GraphImage* destination) {
    // Both images are first converted in place from DXT to ARGB, so a compressed image passed here
    // is changed even if nothing is copied.
    if (ConvertGraphImageStandard(source) != 0) return -1;
    if (ConvertGraphImageStandard(destination) != 0) return -1;
    // Clipped in 64 bits: offsets and sizes near the int limits must not overflow.
    std::int64_t sx = sourceX, sy = sourceY, dx = destinationX, dy = destinationY;
    std::int64_t w = width, h = height;
    // A negative start on one side moves the other side's start the other way and shrinks.
    auto clipStart = [](std::int64_t& start, std::int64_t& other, std::int64_t& size) {
        if (start >= 0) return;
        other -= start;
        size += start;
        start = 0;
    };
    clipStart(sx, dx, w);
    clipStart(sy, dy, h);
    // The destination side is clipped after the source side, so a destination start pushed up by
    // the source clip is already non-negative here.
    clipStart(dx, sx, w);
    clipStart(dy, sy, h);
    // Width and height are then cut to what remains in both images from the clipped starts.
    if (w > source->width - sx) w = source->width - sx;
    if (w > destination->width - dx) w = destination->width - dx;
    if (h > source->height - sy) h = source->height - sy;
    if (h > destination->height - dy) h = destination->height - dy;
    // A copy that clips away entirely returns 0, not an error.
    if (w <= 0 || h <= 0) return 0;
    // Now inside both images, so every value fits an int again.
    sourceX = static_cast<int>(sx);
    sourceY = static_cast<int>(sy);
    destinationX = static_cast<int>(dx);
    destinationY = static_cast<int>(dy);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    const IntRect rect{sourceX, sourceY, sourceX + width, sourceY + height};
    // The converter gets no alpha image, mirror, key, clearing, alpha from red or remap; only the
    // global dither mode is passed through.
    return ConvertGraphImageRect(destination->pixels, destination->pitch, &destination->format,
                                 source->pixels, source->pitch, &source->format, nullptr, 0,
                                 nullptr, destinationX, destinationY, &rect, 0, 0, 0,
                                 g_imageConvertMode, 0, 0, 0, 0);
}

namespace {

// End coordinates are exclusive. The rectangle must be non-empty and lie wholly inside the image.
bool RectFits(int x1, int y1, int x2, int y2, const GraphImage* image) {
    return x1 < x2 && y1 < y2 && x1 >= 0 && x1 < image->width && y1 >= 0 && y1 < image->height &&
           x2 >= 1 && x2 <= image->width && y2 >= 1 && y2 <= image->height;
}

}  // namespace

int StretchGraphImageRect(int sourceX1, int sourceY1, int sourceX2, int sourceY2,
                          GraphImage* source, int destinationX1, int destinationY1,
                          int destinationX2, int destinationY2, GraphImage* destination,
                          int smooth) {
    if (!RectFits(sourceX1, sourceY1, sourceX2, sourceY2, source)) return -1;
    if (!RectFits(destinationX1, destinationY1, destinationX2, destinationY2, destination)) {
        return -1;
    }
    const int sw = sourceX2 - sourceX1;
    const int sh = sourceY2 - sourceY1;
    const int dw = destinationX2 - destinationX1;
    const int dh = destinationY2 - destinationY1;
    // Equal sizes go through the clipped copy, so they use the converter and the global dither
    // mode rather than the per-pixel path below.
    if (sw == dw && sh == dh) {
        return CopyGraphImageRect(sourceX1, sourceY1, sw, sh, destinationX1, destinationY1, source,
                                  destination);
    }
    if (ConvertGraphImageStandard(source) != 0) return -1;
    if (ConvertGraphImageStandard(destination) != 0) return -1;
    // 16.16 fixed-point steps.
    const std::int64_t stepX = (static_cast<std::int64_t>(sw) << 16) / dw;
    const std::int64_t stepY = (static_cast<std::int64_t>(sh) << 16) / dh;
    // A source without an alpha channel is opaque, as in the equal-size copy: the alpha read
    // back from it (0 for narrow channels and palette entries) is not used.
    const bool opaqueSource = source->format.alphaWidth == 0;
    auto readRgba = [&](int x, int y, int rgba[4]) {
        GetGraphImagePixelRgba(source, x, y, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
        if (opaqueSource) rgba[3] = 255;
    };
    std::int64_t fy = static_cast<std::int64_t>(sourceY1) << 16;
    for (int j = 0; j < dh; ++j, fy += stepY) {
        std::int64_t fx = static_cast<std::int64_t>(sourceX1) << 16;
        for (int i = 0; i < dw; ++i, fx += stepX) {
            // The integer part picks the sample; without smoothing this is the nearest pixel
            // toward the top left.
            const int x = static_cast<int>(fx >> 16);
            const int y = static_cast<int>(fy >> 16);
            int rgba[4] = {0, 0, 0, 255};
            // Only a smooth value of exactly 1 selects bilinear sampling.
            if (smooth != 1) {
                readRgba(x, y, rgba);
            } else {
                // Bilinear weights in 64 bits that add up to exactly 2^32; neighbours past the
                // image's right or bottom edge repeat the edge pixel.
                const std::int64_t ax = fx & 0xFFFF;
                const std::int64_t ay = fy & 0xFFFF;
                const int x1 = x + 1 < source->width ? x + 1 : x;
                const int y1 = y + 1 < source->height ? y + 1 : y;
                const int xs[4] = {x, x1, x, x1};
                const int ys[4] = {y, y, y1, y1};
                // For example, with ax = 32768 and ay = 0, the two left-right weights are 2^31
                // each and the lower ones are 0, so the result is the plain average of x and x1.
                const std::int64_t weights[4] = {(65536 - ax) * (65536 - ay), ax * (65536 - ay),
                                                 (65536 - ax) * ay, ax * ay};
                std::int64_t sums[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    int c[4] = {0, 0, 0, 255};
                    readRgba(xs[k], ys[k], c);
                    for (int ch = 0; ch < 4; ++ch) sums[ch] += weights[k] * c[ch];
                }
                // Shifting by 32 divides by the total weight of 2^32.
                for (int ch = 0; ch < 4; ++ch) rgba[ch] = static_cast<int>(sums[ch] >> 32);
            }
            // Each destination pixel is written separately in the destination format through
            // SetGraphImagePixel.
            SetGraphImagePixel(destination, destinationX1 + i, destinationY1 + j, rgba[0], rgba[1],
                               rgba[2], rgba[3]);
        }
    }
    return 0;
}
