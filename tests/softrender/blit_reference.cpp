// The naive model of PutMemImg: one pixel at a time, one channel at a time, each blend mode's
// rule as its own table states it, every weighting in 64-bit arithmetic with explicit floor
// division, and the table entries from their defining formulas.
#include "blit_reference.h"

#include <algorithm>
#include <cstring>

#include "softrender/blend_tables.h"

namespace {

// Computes what PutMemImg should leave in the destination, one pixel at a time. Split and Join
// turn a pixel into blue, green and red channels (8 bits each, or RGB565 fields) plus the top
// byte, and Ctx holds the mode, p, blend and brightness each rule reads. General applies a mode's
// general rule; Add32, Sub32 and the 16-bit forms reproduce the carries of packed adds and
// subtracts, and ReadTexel reads a source cell of any kind. ReferencePutMemImg copies the
// destination, returns it unchanged for each refusal, clips, then for each pixel picks the skip
// rule and either a special path or General. WriteRunTableForTest writes the run table the
// renderer reads, using the same classes the model uses.
struct Px {
    int ch[3];  // blue, green, red (bytes, or RGB565 fields)
    // The top byte of a 32-bit pixel. Split sets it to 0 for 16-bit pixels and Join ignores it
    // there.
    int fourth;
};

// Settings for one draw. white is set when all three bright values are 255, and then BrightOf
// returns channels unscaled.
struct Ctx {
    bool is32;
    int mode;
    int p;
    bool blend;
    bool white;
    int bright[3];  // blue, green, red
};

int Width(const Ctx& k, int c) {
    // 8 bits for every channel in 32-bit pixels. In RGB565, green is 6 bits and blue and red are
    // 5, so Max gives 63 or 31.
    return k.is32 ? 8 : (c == 1 ? 6 : 5);
}
int Max(const Ctx& k, int c) {
    return (1 << Width(k, c)) - 1;
}

// Channels are stored blue, green, red, the same order as bright in Ctx.
Px Split(const Ctx& k, std::uint32_t v) {
    if (k.is32) {
        return {{int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)}, int(v >> 24)};
    }
    return {{int(v & 31), int((v >> 5) & 63), int((v >> 11) & 31)}, 0};
}

std::uint32_t Join(const Ctx& k, const Px& x) {
    if (k.is32) {
        return std::uint32_t(x.ch[0]) | std::uint32_t(x.ch[1]) << 8 | std::uint32_t(x.ch[2]) << 16 |
               std::uint32_t(x.fourth) << 24;
    }
    return std::uint32_t(x.ch[2]) << 11 | std::uint32_t(x.ch[1]) << 5 | std::uint32_t(x.ch[0]);
}

// C++ division truncates toward zero, so the quotient is moved down when the signs differ and
// there is a remainder. FloorDiv(-7, 2) gives -3, then -4.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
    std::int64_t q = n / d;
    if (n % d != 0 && ((n < 0) != (d < 0))) --q;
    return q;
}

// Scales r by k out of 255 and truncates. Product(128, 31) = 15, which is why "bright R 128 on R
// 31" expects 0x7800.
int Product(int r, int k) {
    return k * r / 255;
}
int ScaleDiff(int p, int d) {
    return d * p / 255;  // truncates toward zero
}
// Steps from d toward t by w / 2^k, rounding down. L(0, 255, 127, 8) = floor(32385 / 256) = 126.
int L(int d, int t, std::int64_t w, int k) {
    return int(d + FloorDiv(std::int64_t(t - d) * w, std::int64_t(1) << k));
}
int BrightOf(const Ctx& k, int c, int v) {
    return k.white ? v : Product(k.bright[c], v);
}

// ---- modes 2 and 3: the per-channel results of the packed operations ----

Px Add32(Px d, Px c, bool restore) {
    Px r{};
    const int sumB = d.ch[0] + c.ch[0];
    r.ch[0] = std::min(255, sumB);
    const int carryB = sumB > 255;
    const int hG = (d.ch[1] >> 1) + (c.ch[1] >> 1);
    const int rG = restore ? ((d.ch[1] | c.ch[1]) & 1) : 0;
    r.ch[1] = hG >= 128 ? 255 : ((2 * hG) | carryB | rG);
    const int carryG = hG >= 128;
    const int hR = (d.ch[2] >> 1) + (c.ch[2] >> 1);
    const int rR = restore ? ((d.ch[2] | c.ch[2]) & 1) : 0;
    r.ch[2] = hR >= 128 ? 255 : ((2 * hR) | carryG | rR);
    r.fourth = hR >= 128 ? 1 : 0;
    return r;
}

// The no-borrow flag of each lower channel becomes the low bit of the next, and the top byte is
// cleared. Example: 0x304050 - 0x203040 gives blue 0x10, green 2 * 8 + 1 = 0x11 and red 0x11.
Px Sub32(Px d, Px c) {
    Px r{};
    const int nB = d.ch[0] >= c.ch[0];
    const int nG = (d.ch[1] >> 1) >= (c.ch[1] >> 1);
    const int nR = (d.ch[2] >> 1) >= (c.ch[2] >> 1);
    r.ch[0] = nB ? d.ch[0] - c.ch[0] : 0;
    r.ch[1] = nG ? 2 * ((d.ch[1] >> 1) - (c.ch[1] >> 1)) + nB : 0;
    r.ch[2] = nR ? 2 * ((d.ch[2] >> 1) - (c.ch[2] >> 1)) + nG : 0;
    r.fourth = 0;
    return r;
}

// The green and red of a 16-bit add, given the carry into green.
void AddGreenRed16(Px& r, const Px& d, const Px& c, int carryB, bool restore) {
    const int hG = (d.ch[1] >> 1) + (c.ch[1] >> 1);
    const int rG = restore ? ((d.ch[1] | c.ch[1]) & 1) : 0;
    r.ch[1] = hG >= 32 ? (62 | carryB | rG) : ((2 * hG) | carryB | rG);
    const int carryG = hG >= 32;
    const int hR = (d.ch[2] >> 1) + (c.ch[2] >> 1);
    const int rR = restore ? ((d.ch[2] | c.ch[2]) & 1) : 0;
    r.ch[2] = hR >= 16 ? 31 : ((2 * hR) | carryG | rR);
}

Px Add16(Px d, Px c, bool restore) {
    Px r{};
    const int sumB = d.ch[0] + c.ch[0];
    r.ch[0] = std::min(31, sumB);
    AddGreenRed16(r, d, c, sumB > 31, restore);
    return r;
}

// In 16-bit, green gets no low bit from blue. Only red takes green's no-borrow flag, so 0x07E0 - 0
// gives green 62 and red 1.
void SubGreenRed16(Px& r, const Px& d, const Px& c) {
    const int nG = (d.ch[1] >> 1) >= (c.ch[1] >> 1);
    const int nR = (d.ch[2] >> 1) >= (c.ch[2] >> 1);
    r.ch[1] = nG ? 2 * ((d.ch[1] >> 1) - (c.ch[1] >> 1)) : 0;
    r.ch[2] = nR ? 2 * ((d.ch[2] >> 1) - (c.ch[2] >> 1)) + nG : 0;
}

Px Sub16(Px d, Px c) {
    Px r{};
    r.ch[0] = d.ch[0] >= c.ch[0] ? d.ch[0] - c.ch[0] : 0;
    SubGreenRed16(r, d, c);
    return r;
}

// The second pixel of a pair: its blue's low bit comes from the first pixel's red.
Px Add16Second(Px d, Px c, Px firstD, Px firstC) {
    Px r{};
    const int firstRedCarry = (firstD.ch[2] >> 1) + (firstC.ch[2] >> 1) >= 16;
    const int hB = (d.ch[0] >> 1) + (c.ch[0] >> 1);
    r.ch[0] = hB >= 16 ? 31 : ((2 * hB) | firstRedCarry);
    AddGreenRed16(r, d, c, hB >= 16, false);
    return r;
}

// Subtracting zero from zero gives the first pixel red 1 (0x0800), and the second pixel gets blue
// 1 and red 1 (0x0801).
Px Sub16Second(Px d, Px c, Px firstD, Px firstC) {
    Px r{};
    const int firstNR = (firstD.ch[2] >> 1) >= (firstC.ch[2] >> 1);
    const int nB = (d.ch[0] >> 1) >= (c.ch[0] >> 1);
    r.ch[0] = nB ? 2 * ((d.ch[0] >> 1) - (c.ch[0] >> 1)) + firstNR : 0;
    SubGreenRed16(r, d, c);
    return r;
}

// The scaled source channel of modes 2 and 3.
int Scaled(const Ctx& k, int c, int s, bool alpha, std::int64_t a, std::int64_t f) {
    const std::int64_t p = k.p;
    if (k.is32) {
        const std::int64_t sb = BrightOf(k, c, s);
        if (!k.blend && !alpha) return Product(k.p, int(sb));
        if (!k.blend) return int((sb * a * p) >> 16);
        if (!alpha) return int((sb * f * p) >> 16);
        return int((sb * f * a * p) >> 24);
    }
    int v;
    if (!k.blend && !alpha) {
        v = BrightOf(k, c, s);
    } else if (!k.blend) {
        v = BrightOf(k, c, int((s * a) >> 8));
    } else if (!alpha) {
        v = int((BrightOf(k, c, s) * f) >> 8);
    } else {
        v = int((BrightOf(k, c, s) * a * f) >> 16);
    }
    return Product(k.p, v);
}

// The weighted step of modes 1, 10 and 11 from d toward t.
int Step(const Ctx& k, int d, int t, bool alpha, std::int64_t a, std::int64_t f) {
    const std::int64_t p = k.p;
    if (!k.blend && !alpha) return k.is32 ? L(d, t, p, 8) : d + ScaleDiff(k.p, t - d);
    if (!k.blend) return L(d, t, a * p, 16);
    if (!alpha) return L(d, t, f * p, 16);
    return L(d, t, f * a * p, 24);
}

// With white brightness the colour is written as is, and in 16-bit the mask drops an alpha cell's
// upper half: 0x0000F81F becomes 0xF81F. Otherwise each channel is scaled and the destination's
// top byte is kept.
std::uint32_t Copy(const Ctx& k, std::uint32_t colour, std::uint32_t dv) {
    if (k.white) return k.is32 ? colour : (colour & 0xFFFF);
    const Px s = Split(k, colour);
    Px r = Split(k, dv);
    for (int c = 0; c < 3; ++c) r.ch[c] = BrightOf(k, c, s.ch[c]);
    return Join(k, r);
}

// The general rule of the mode for one pixel; `alpha` picks the formula with the alpha.
std::uint32_t General(const Ctx& k, bool alpha, std::uint32_t colour, int a, int f,
                      std::uint32_t dv) {
    const Px s = Split(k, colour), d = Split(k, dv);
    Px r = d;
    switch (k.mode) {
        case 0:
            if (!k.blend && !alpha) return Copy(k, colour, dv);
            for (int c = 0; c < 3; ++c) {
                const int t = BrightOf(k, c, s.ch[c]);
                if (!k.blend)
                    r.ch[c] = L(d.ch[c], t, a, 8);
                else if (!alpha)
                    r.ch[c] = L(d.ch[c], t, f, 8);
                else
                    r.ch[c] = L(d.ch[c], t, std::int64_t(f) * a, 16);
            }
            break;
        case 1:
        case 10:
            for (int c = 0; c < 3; ++c) {
                // Mode 10 inverts the source within its field, so 16-bit red 0 becomes 31.
                const int source = k.mode == 10 ? Max(k, c) - s.ch[c] : s.ch[c];
                r.ch[c] = Step(k, d.ch[c], BrightOf(k, c, source), alpha, a, f);
            }
            break;
        case 11:
            for (int c = 0; c < 3; ++c) {
                const std::int64_t sb = BrightOf(k, c, s.ch[c]);
                // Example: green 1 at alpha 200 over green 9 at p 255 gives diff = 4 - 288 = -284,
                // and FloorDiv(-284 * 200 * 255, 2097152) = -7, so the result is 2.
                if (!k.is32 && c == 1 && !k.blend && k.white && alpha) {
                    const std::int64_t diff = (sb * d.ch[1]) / 2 - 32 * d.ch[1];
                    r.ch[1] = int(d.ch[1] + FloorDiv(diff * a * k.p, 2097152));
                    continue;
                }
                // The target is source times destination, normalised by the field width. The plain
                // Step then blends toward it.
                const int m = int((sb * d.ch[c]) >> (k.is32 ? 8 : Width(k, c)));
                r.ch[c] = Step(k, d.ch[c], m, alpha, a, f);
            }
            break;
        case 4:
            for (int c = 0; c < 3; ++c) {
                std::int64_t product = std::int64_t(BrightOf(k, c, s.ch[c])) * d.ch[c];
                int shift = k.is32 ? 8 : Width(k, c);
                // Each blend or alpha weight adds 8 bits to the shift, so factor 255 over white
                // gives 255 * 255 * 255 >> 16 = 253.
                if (k.blend) product *= f, shift += 8;
                if (alpha) product *= a, shift += 8;
                r.ch[c] = int(product >> shift);
            }
            break;
        case 2:
        case 3: {
            Px c{};
            for (int ch = 0; ch < 3; ++ch) c.ch[ch] = Scaled(k, ch, s.ch[ch], alpha, a, f);
            if (k.is32)
                r = k.mode == 2 ? Add32(d, c, true) : Sub32(d, c);
            else
                r = k.mode == 2 ? Add16(d, c, true) : Sub16(d, c);
            break;
        }
        default:
            break;
    }
    return Join(k, r);
}

// Copies bytes into a zeroed word in host byte order, the same order the renderer's buffers use.
std::uint32_t ReadValue(const std::uint8_t* at, int bytes) {
    std::uint32_t v = 0;
    std::memcpy(&v, at, bytes);
    return v;
}

// colour feeds the blend, key is what gets compared with the transparent colour, and alpha is 255
// for sources without alpha.
struct Texel {
    std::uint32_t colour, key;
    int alpha;
};

Texel ReadTexel(const MEMIMG& src, int sx, int sy) {
    const MemImgBase* b = src.base;
    const std::uint8_t* at = src.pixels + sy * b->pitch;
    const bool is32 = b->kind == kMemImgXrgb;
    // A palette pixel's key is its index, not the looked-up colour.
    if (b->usePalette) {
        const unsigned index = at[sx];
        const std::uint32_t entry =
            is32 ? ReadValue(b->palette + 4 * index, 4) : ReadValue(b->palette + 2 * index, 2);
        return {entry, index, 255};
    }
    if (b->useAlpha) {
        const std::uint32_t cell = ReadValue(at + 4 * sx, 4);
        if (is32) return {cell, cell, int(cell >> 24)};
        // A 16-bit alpha cell is four bytes. Its colour is the low half and its key is the whole
        // cell.
        return {cell & 0xFFFF, cell, int((cell >> 16) & 0xFF)};
    }
    const std::uint32_t v = ReadValue(at + sx * (is32 ? 4 : 2), is32 ? 4 : 2);
    return {v, v, 255};
}

// The class a run table gives a pixel: 0 transparent, 1 opaque, 2 translucent.
int PixelClass(const MEMIMG& src, int sx, int sy) {
    const Texel t = ReadTexel(src, sx, sy);
    // Alpha sources are classed by alpha alone. Other sources are opaque unless the key matches.
    if (src.base->useAlpha) return t.alpha == 0 ? 0 : t.alpha == 255 ? 1 : 2;
    return t.key == src.base->transparentColor ? 0 : 1;
}

Ctx MakeCtx(bool is32, int mode, const RefSettings& s, bool blend) {
    Ctx k{};
    k.is32 = is32;
    k.mode = mode;
    k.p = s.p;
    k.blend = blend;
    k.white = s.red == 255 && s.green == 255 && s.blue == 255;
    k.bright[0] = s.blue;
    k.bright[1] = s.green;
    k.bright[2] = s.red;
    return k;
}

}  // namespace

// Exposes General to other tests, taking the mode from s.
std::uint32_t ReferenceBlendGeneral(bool is32, bool blend, bool alphaFormula, std::uint32_t colour,
                                    int a, int f, std::uint32_t d, const RefSettings& s) {
    return General(MakeCtx(is32, s.mode, s, blend), alphaFormula, colour, a, f, d);
}

// Each byte holds the class in its top two bits and the run length minus one in the low six, so a
// run holds at most 64 pixels. 0xC0 has class 3, which PixelClass never returns, and closes each
// row.
void WriteRunTableForTest(MEMIMG* image) {
    std::uint8_t* out = image->base->runTable;
    for (int y = 0; y < image->height; ++y) {
        int x = 0;
        while (x < image->width) {
            const int type = PixelClass(*image, x, y);
            int n = 1;
            while (x + n < image->width && n < 64 && PixelClass(*image, x + n, y) == type) ++n;
            *out++ = std::uint8_t(type << 6 | (n - 1));
            x += n;
        }
        *out++ = 0xC0;
    }
    image->base->runTableValid = 1;
}

// Works out one source pixel for other geometries. It returns false when the pixel is skipped, and
// otherwise writes the new value through value, which holds the destination on entry.
bool ReferenceTexelPixel(const MEMIMG& dst, const MEMIMG& src, int sx, int sy, int transparent,
                         const MEMIMG* blend, const RefSettings& s, RefGeometry geometry,
                         std::uint32_t* value) {
    const MemImgBase* sb = src.base;
    const Ctx k = MakeCtx(dst.base->kind == kMemImgXrgb, s.mode, s, blend != nullptr);
    const Texel t = ReadTexel(src, sx, sy);
    const int f =
        blend ? BlendGraphRamp[blend->pixels[std::size_t(sy) * blend->base->pitch + sx]] : 0;
    bool alphaFormula = false;
    if (!sb->useAlpha || sb->usePalette) {
        if (transparent && t.key == sb->transparentColor) return false;
    } else if (transparent) {
        // Stretched draws always skip alpha 0. Other geometries skip it only where
        // ReferencePutMemImg does.
        const bool skipsAlphaZero =
            geometry == RefGeometry::kStretched || s.mode <= 3 || (s.mode == 10 && !k.is32);
        if (t.alpha == 0 && skipsAlphaZero) return false;
        alphaFormula = t.alpha != 255;
    } else {
        alphaFormula = true;
    }
    *value = General(k, alphaFormula, t.colour, t.alpha, f, *value);
    return true;
}

std::vector<std::uint8_t> ReferencePutMemImg(const MEMIMG& dst, const MEMIMG& src, int x, int y,
                                             int transparent, const MEMIMG* blend,
                                             const RefSettings& s) {
    const MemImgBase* db = dst.base;
    const MemImgBase* sb = src.base;
    // Each refusal below returns this unchanged copy.
    std::vector<std::uint8_t> out(dst.pixels, dst.pixels + std::size_t(db->pitch) * dst.height);
    if (sb->kind != db->kind || db->usePalette || db->useAlpha) return out;
    if (db->kind != kMemImgXrgb && db->kind != kMemImgRgb565) return out;
    if (blend && (blend->width < src.width || blend->height < src.height)) return out;
    int mode = s.mode;
    // Only modes 0 to 4, 10 and 11 are drawn.
    if (mode < 0 || (mode > 4 && mode < 10) || mode > 11) return out;
    const bool palette = sb->usePalette;
    // Mode 1 at full weight is a plain copy and follows mode 0's rules.
    if (mode == 1 && s.p == 255) mode = 0;
    if ((mode == 1 || mode == 2) && s.p == 0) return out;
    // Palette subtracts at p 0 still draw. Subtracting zero rewrites the low bits and clears the
    // top byte: 0xAA123456 becomes 0x00133556.
    if (mode == 3 && s.p == 0 && !palette) return out;

    // Clips to the image, the draw area and the destination. In the random test the area is 1..18
    // by 1..10.
    const int left = std::max({x, s.area.left, 0});
    const int top = std::max({y, s.area.top, 0});
    const int right = std::min({x + src.width, s.area.right, dst.width});
    const int bottom = std::min({y + src.height, s.area.bottom, dst.height});
    if (right <= left || bottom <= top) return out;
    // True when the view covers the whole base image rather than a part of it.
    const bool whole =
        src.pixels == sb->pixels && src.width == sb->width && src.height == sb->height;
    // The run table is used only with flag 1, a valid table, and the whole image drawn with
    // nothing clipped.
    const bool runs = transparent == 1 && sb->runTableValid && right - left == src.width &&
                      bottom - top == src.height && whole;

    const Ctx k = MakeCtx(db->kind == kMemImgXrgb, mode, s, blend != nullptr);
    const bool alphaSource = sb->useAlpha && !palette;
    // The special paths below apply only without runs, blend or brightness, and only to sources
    // without alpha.
    const bool plainColour = !runs && !k.blend && k.white && !alphaSource;
    const bool skipsAlphaZero = mode <= 3 || (mode == 10 && !k.is32);
    const int n = k.is32 ? 4 : 2;

    auto at = [&](int xx, int yy) { return out.data() + std::size_t(yy) * db->pitch + xx * n; };
    auto load = [&](int xx, int yy) { return ReadValue(at(xx, yy), n); };
    auto store = [&](int xx, int yy, std::uint32_t v) { std::memcpy(at(xx, yy), &v, n); };

    for (int yy = top; yy < bottom; ++yy) {
        const int sy = yy - y;
        // 16-bit pixel pairs of modes 2 and 3 at p = 255, counted from the clipped left.
        if (plainColour && !k.is32 && (mode == 2 || mode == 3) && s.p == 255) {
            for (int xx = left; xx < right; xx += 2) {
                const Texel t0 = ReadTexel(src, xx - x, sy);
                const bool skip0 = transparent && t0.key == sb->transparentColor;
                const Px d0 = Split(k, load(xx, yy)), c0 = Split(k, t0.colour);
                auto single = [&](const Px& d, const Px& c) {
                    return Join(k, mode == 2 ? Add16(d, c, false) : Sub16(d, c));
                };
                if (xx + 1 == right) {
                    if (!skip0) store(xx, yy, single(d0, c0));
                    continue;
                }
                const Texel t1 = ReadTexel(src, xx + 1 - x, sy);
                const bool skip1 = transparent && t1.key == sb->transparentColor;
                const Px d1 = Split(k, load(xx + 1, yy)), c1 = Split(k, t1.colour);
                // Only when both pixels are drawn does the second take its low blue bit from the
                // first. A lone drawn pixel uses the single rule.
                if (!skip0 && !skip1) {
                    store(xx, yy, single(d0, c0));
                    store(xx + 1, yy,
                          Join(k, mode == 2 ? Add16Second(d1, c1, d0, c0)
                                            : Sub16Second(d1, c1, d0, c0)));
                } else if (!skip0) {
                    store(xx, yy, single(d0, c0));
                } else if (!skip1) {
                    store(xx + 1, yy, single(d1, c1));
                }
            }
            continue;
        }
        for (int xx = left; xx < right; ++xx) {
            const int sx = xx - x;
            const Texel t = ReadTexel(src, sx, sy);
            const int f =
                blend ? BlendGraphRamp[blend->pixels[std::size_t(sy) * blend->base->pitch + sx]]
                      : 0;
            const std::uint32_t dv = load(xx, yy);
            bool alphaFormula = false;
            if (runs) {
                const int type = PixelClass(src, sx, sy);
                if (type == 0) continue;
                // Runs skip alpha 0 in every mode, while the plain path can draw it. In "multiply
                // alpha 0", the plain path writes 0x11000000 but the run table keeps the
                // destination.
                alphaFormula = type == 2 && alphaSource;
            } else if (!alphaSource) {
                if (transparent && t.key == sb->transparentColor) continue;
            } else if (transparent) {
                // Modes other than 0 to 3, and 32-bit mode 10, apply the alpha formula at alpha 0.
                // For multiply this writes black and keeps the top byte.
                if (t.alpha == 0 && skipsAlphaZero) continue;
                alphaFormula = t.alpha != 255;
            } else {
                // Alpha is ignored only for a plain mode 0 draw, which copies through Copy.
                alphaFormula = !(mode == 0 && !k.blend && k.white);
            }
            if (plainColour && mode == 1) {
                const Px sp = Split(k, t.colour), dp = Split(k, dv);
                Px r = dp;
                for (int c = 0; c < 3; ++c) {
                    if (s.p == 128) {
                        r.ch[c] = sp.ch[c] / 2 + dp.ch[c] / 2;
                    } else if (!k.is32) {
                        const int w = (s.p >> 2);  // the cube's 6-bit weight
                        // At p 100 the weight is 25, so green 63 over 0 gives 63 * 25 / 63 = 25,
                        // while the run-table path gives 24.
                        r.ch[c] = (sp.ch[c] * w + dp.ch[c] * (63 - w)) / 63;
                    } else {
                        r.ch[c] = L(dp.ch[c], sp.ch[c], s.p, 8);
                    }
                }
                if (s.p == 128) r.fourth = 0;
                store(xx, yy, Join(k, r));
                continue;
            }
            if (plainColour && k.is32 && (mode == 2 || mode == 3) && s.p == 255) {
                // The per-byte saturating form includes the top byte, so 0x80 + 0x90 gives 0xFF
                // there. The packed form follows Add32 or Sub32 without restore.
                if (s.mmx) {
                    std::uint32_t r = 0;
                    for (int i = 0; i < 32; i += 8) {
                        const int a = (dv >> i) & 0xFF, b = (t.colour >> i) & 0xFF;
                        const int v = mode == 2 ? std::min(255, a + b) : std::max(0, a - b);
                        r |= std::uint32_t(v) << i;
                    }
                    store(xx, yy, r);
                } else {
                    const Px d = Split(k, dv), c = Split(k, t.colour);
                    store(xx, yy, Join(k, mode == 2 ? Add32(d, c, false) : Sub32(d, c)));
                }
                continue;
            }
            store(xx, yy, General(k, alphaFormula, t.colour, t.alpha, f, dv));
        }
    }
    return out;
}
