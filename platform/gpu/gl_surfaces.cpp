// The OpenGL device's textures and surfaces: creation, locks as mapped copies, uploads and
// read-backs, copies between surfaces, colour fills, targets and release.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/gpu/gl_device.h"

namespace platform::gpu::gl {

// ---- Resources ---------------------------------------------------------------------------------

GLuint GlDevice::NewColorTexture(Format format, std::uint32_t w, std::uint32_t h,
                                 std::uint32_t levels) {
    GlFormat gf = GlFormatOf(format);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    ForgetBoundTexture();
    // Earlier GL errors are drained first, so the check after glTexStorage2D reports only that
    // call's failure.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Immutable storage for every level is made in one call; colour surfaces ask for 1 level,
    // textures for their clamped count.
    glTexStorage2D(GL_TEXTURE_2D, GLsizei(levels), gf.internal, GLsizei(w), GLsizei(h));
    // On failure the fresh name is deleted and 0 returned; each caller in this file treats 0 as
    // Result::Failed.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return 0;
    }
    // Sampling then never looks past the allocated levels: 1 level gives a maximum of 0, 9 levels
    // a maximum of 8.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    // Formats marked alphaOne read alpha as 1 when sampled, whatever the stored bits hold.
    if (gf.alphaOne) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    return name;
}

Result GlDevice::NewColorSurface(SurfaceKind kind, std::uint32_t w, std::uint32_t h, Format format,
                                 Pool pool, bool lockable, SurfaceId& out) {
    // Set before any check, so every failing return leaves the caller holding None.
    out = SurfaceId::None;
    if (!created_) return Result::InvalidCall;
    if (!SizeAllowed(w, h) || !IsColorFormat(format)) return Result::InvalidCall;
    auto s = std::make_unique<Surface>();
    s->kind = kind;
    // Offscreen surfaces get usage 0 and render targets kUsageRenderTarget; SetRenderTarget,
    // GetRenderTargetData and Upload's alpha forcing test that bit.
    s->desc = {format,
               ResourceType::Surface,
               kind == SurfaceKind::Offscreen ? 0u : kUsageRenderTarget,
               pool,
               w,
               h};
    s->lockable = lockable;
    // A system-memory surface is only zeroed CPU bytes, RowPitch × h, with no GL texture; a
    // default-pool surface gets a one-level texture and no CPU copy, so its locks go through
    // scratch.
    if (pool == Pool::SystemMem) {
        s->memory.assign(std::size_t(RowPitch(format, w)) * h, 0);
    } else {
        s->texture = NewColorTexture(format, w, h, 1);
        // Returning here frees the unfinished Surface with its unique_ptr; no id has been given
        // out yet.
        if (!s->texture) return Result::Failed;
    }
    // AddSurface takes ownership and hands back the id under which FindSurface finds it.
    out = AddSurface(std::move(s));
    return Result::Ok;
}

Result GlDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                               std::uint32_t usage, Format format, Pool pool, TextureId& texture) {
    texture = TextureId::None;
    if (!created_ || !SizeAllowed(width, height)) return Result::InvalidCall;
    // A render-target texture must live in the default pool; depth-stencil textures are refused
    // outright below.
    bool renderTarget = usage & kUsageRenderTarget;
    if (renderTarget && pool != Pool::Default) return Result::InvalidCall;
    if (usage & kUsageDepthStencil) return Result::InvalidCall;
    // The format is checked against the back buffer's format through the adapter's own format
    // test.
    if (CheckDeviceFormat(params_.backBufferFormat, usage, ResourceType::Texture, format) !=
        Result::Ok)
        return Result::InvalidCall;
    std::uint32_t full = FullMipCount(width, height);
    // A request of 0 levels means the whole chain; a larger request is cut to FullMipCount's value
    // instead of being refused.
    levels = levels == 0 ? full : std::min(levels, full);
    auto t = std::make_unique<Texture>();
    t->desc = {format, ResourceType::Texture, usage, pool, width, height};
    t->levels = levels;
    // System-memory textures get no GL name, so their level surfaces carry texture 0 and live only
    // in their CPU copies.
    if (pool != Pool::SystemMem) {
        t->name = NewColorTexture(format, width, height, levels);
        if (!t->name) return Result::Failed;
    }
    // Texture ids come from the same nextId_ counter as vertex declarations, so the two never
    // share a number.
    std::uint32_t id = nextId_++;
    for (std::uint32_t level = 0; level < levels; ++level) {
        auto s = std::make_unique<Surface>();
        s->kind = SurfaceKind::Level;
        // Each level halves the size, floored at 1: for 256 × 64, level 6 is 4 × 1 and level 8 is
        // 1 × 1.
        std::uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        s->desc = {format, ResourceType::Surface, usage, pool, w, h};
        s->texture = t->name;
        s->level = level;
        s->owner = TextureId(id);
        // Render-target levels can neither be locked nor hold a CPU copy; their pixels exist only
        // in the GL texture.
        s->lockable = !renderTarget;
        if (!renderTarget)
            s->memory.assign(std::size_t(RowPitch(format, w)) * RowCount(format, h), 0);
        // The index into levelSurfaces equals the level number, which GetLevelDesc and
        // GetSurfaceLevel rely on.
        t->levelSurfaces.push_back(AddSurface(std::move(s)));
    }
    textures_[id] = std::move(t);
    texture = TextureId(id);
    return Result::Ok;
}

Result GlDevice::GetLevelDesc(TextureId texture, std::uint32_t level, SurfaceDesc& desc) {
    Texture* t = FindTexture(texture);
    if (!t || level >= t->levels) return Result::InvalidCall;
    // The level surface is assumed present; Release(TextureId) erases the texture record along
    // with its levels.
    desc = FindSurface(t->levelSurfaces[level])->desc;
    return Result::Ok;
}

Result GlDevice::GetSurfaceLevel(TextureId texture, std::uint32_t level, SurfaceId& surface) {
    Texture* t = FindTexture(texture);
    // Cleared after the lookup but before validation, so a failed call still leaves None.
    surface = SurfaceId::None;
    if (!t || level >= t->levels) return Result::InvalidCall;
    surface = t->levelSurfaces[level];
    return Result::Ok;
}

Result GlDevice::LockRect(TextureId texture, std::uint32_t level, LockedRect& locked,
                          const Rect* rect, std::uint32_t flags) {
    SurfaceId s;
    // The texture form only resolves the level and then obeys every rule of the surface form.
    if (GetSurfaceLevel(texture, level, s) != Result::Ok) return Result::InvalidCall;
    return LockRect(s, locked, rect, flags);
}

Result GlDevice::UnlockRect(TextureId texture, std::uint32_t level) {
    SurfaceId s;
    if (GetSurfaceLevel(texture, level, s) != Result::Ok) return Result::InvalidCall;
    return UnlockRect(s);
}

Result GlDevice::CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                    bool lockable, SurfaceId& surface) {
    // Render targets are always default-pool textures with kUsageRenderTarget.
    return NewColorSurface(SurfaceKind::RenderTarget, width, height, format, Pool::Default,
                           lockable, surface);
}

Result GlDevice::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                             Format format, Pool pool, SurfaceId& surface) {
    surface = SurfaceId::None;
    // Managed plain surfaces are refused; default and system-memory ones are accepted.
    if (pool == Pool::Managed) return Result::InvalidCall;
    // No YUV surfaces until drawing maps them: movies then reach graphics as RGB images.
    if (IsYuvFormat(format)) return Result::NotAvailable;
    // Offscreen plain surfaces are always lockable.
    return NewColorSurface(SurfaceKind::Offscreen, width, height, format, pool, true, surface);
}

Result GlDevice::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                           bool, SurfaceId& surface) {
    surface = SurfaceId::None;
    if (!created_ || !SizeAllowed(width, height) || !IsDepthFormat(format))
        return Result::InvalidCall;
    // depthSupported_ is indexed by format, so a depth format this context cannot store gives
    // NotAvailable rather than InvalidCall.
    if (!depthSupported_[format]) return Result::NotAvailable;
    auto s = std::make_unique<Surface>();
    s->kind = SurfaceKind::Depth;
    s->desc = {format, ResourceType::Surface, kUsageDepthStencil, Pool::Default, width, height};
    glGenRenderbuffers(1, &s->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
    // As in NewColorTexture, stale errors are drained so the check below belongs to
    // glRenderbufferStorage alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GlFormatOf(format).internal, GLsizei(width),
                          GLsizei(height));
    if (glGetError() != GL_NO_ERROR) {
        // The renderbuffer is deleted and the Surface freed by its unique_ptr; no id reaches the
        // caller.
        glDeleteRenderbuffers(1, &s->renderbuffer);
        return Result::Failed;
    }
    surface = AddSurface(std::move(s));
    return Result::Ok;
}

Result GlDevice::GetSurfaceDesc(SurfaceId surface, SurfaceDesc& desc) {
    Surface* s = FindSurface(surface);
    if (!s) return Result::InvalidCall;
    desc = s->desc;
    return Result::Ok;
}

// Binds fbo on the given target with this surface's texture level as its only colour image;
// clearing the depth attachment keeps a depth buffer from earlier use out of the framebuffer.
void GlDevice::AttachColor(GLenum target, GLuint fbo, const Surface& s) {
    glBindFramebuffer(target, fbo);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.texture, GLint(s.level));
    glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
}

// Writes a rectangle of CPU pixels (bits point at the rectangle's first pixel) into device storage.
void GlDevice::Upload(const Surface& s, const Rect& r, const std::uint8_t* bits,
                      std::uint32_t pitch) {
    DriverScope driver;
    IssuePending();  // what is pending draws with the old pixels
    GlFormat gf = GlFormatOf(s.desc.format);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    ForgetBoundTexture();
    // w and h are the rectangle's size in pixels, which glTexSubImage2D and the compressed call
    // both take.
    std::int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (gf.compressed) {
        // Whole block rows: bits points at the block holding (left, top).
        std::uint32_t rows = RowCount(s.desc.format, std::uint32_t(h));
        // Bytes of one row of blocks for the rectangle: a width of 10 rounds up to 3 blocks, 48
        // bytes of DXT5 or 24 of DXT1.
        std::uint32_t rowBytes = ((std::uint32_t(w) + 3) / 4) * BlockBytes(s.desc.format);
        // The block rows are packed without gaps, since the compressed upload takes one contiguous
        // run of imageSize bytes.
        std::vector<std::uint8_t> packed(std::size_t(rowBytes) * rows);
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(&packed[std::size_t(y) * rowBytes], bits + std::size_t(y) * pitch,
                        rowBytes);
        glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(s.level), r.left, r.top, w, h, gf.internal,
                                  GLsizei(packed.size()), packed.data());
        return;
    }
    std::uint32_t bpp = BytesPerPixel(s.desc.format);
    // Only render-target surfaces force the unused bits; other surfaces store the caller's bytes
    // unchanged.
    std::uint32_t unused = s.desc.usage & kUsageRenderTarget ? UnusedBits(s.desc.format) : 0;
    std::vector<std::uint8_t> forced;
    if (unused) {  // a target keeps the unused alpha at 1
        // A packed copy of the rectangle is made so the caller's pixels are never modified.
        forced.resize(std::size_t(w) * bpp * std::size_t(h));
        for (std::int32_t y = 0; y < h; ++y) {
            std::uint8_t* row = &forced[std::size_t(y) * w * bpp];
            std::memcpy(row, bits + std::size_t(y) * pitch, std::size_t(w) * bpp);
            for (std::int32_t x = 0; x < w; ++x) {
                if (bpp == 4) {
                    std::uint32_t v;
                    std::memcpy(&v, row + x * 4, 4);
                    // Sets the unused channel: an X8R8G8B8 pixel 0x00123456 is stored as
                    // 0xFF123456.
                    v |= unused;
                    std::memcpy(row + x * 4, &v, 4);
                } else {
                    // The other branch covers 2-byte pixels, where the unused bit is 0x8000.
                    std::uint16_t v;
                    std::memcpy(&v, row + x * 2, 2);
                    v = std::uint16_t(v | unused);
                    std::memcpy(row + x * 2, &v, 2);
                }
            }
        }
        bits = forced.data();
        // The forced copy is tightly packed, so the pitch becomes exactly one rectangle row.
        pitch = std::uint32_t(w) * bpp;
    }
    // The row length is given in pixels: a pitch of 1024 bytes at 4 bytes a pixel means 256,
    // letting bits point into a wider surface.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / bpp));
    glTexSubImage2D(GL_TEXTURE_2D, GLint(s.level), r.left, r.top, w, h, gf.format, gf.type, bits);
    // Reset to 0 so later transfers assume tightly packed rows again.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Reads a rectangle of device storage into CPU pixels.
void GlDevice::Download(const Surface& s, const Rect& r, std::uint8_t* bits, std::uint32_t pitch) {
    DriverScope driver;
    IssuePending();  // what is pending draws into what is read
    GlFormat gf = GlFormatOf(s.desc.format);
    // The surface is read through readFbo_, leaving the draw framebuffer untouched.
    AttachColor(GL_READ_FRAMEBUFFER, readFbo_, s);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // As in Upload, the pitch becomes a row length in pixels so rows land at the caller's pitch.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / BytesPerPixel(s.desc.format)));
    glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, gf.format, gf.type, bits);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

// Fills a rectangle of device storage with a colour, exactly as PackColor gives it.
void GlDevice::FillDevice(const Surface& s, const Rect& r, std::uint32_t color) {
    DriverScope driver;
    IssuePending();
    AttachColor(GL_DRAW_FRAMEBUFFER, scratchFbo_, s);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    float c[4];
    // ClearColorOf turns the 0xAARRGGBB value into the floats that reproduce PackColor's pixel
    // exactly.
    ClearColorOf(s.desc.format, color, c);
    glEnable(GL_SCISSOR_TEST);
    // The scissor limits glClear to the rectangle; the colour mask is opened because glClear obeys
    // it.
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // Framebuffer, scissor, mask and clear colour were changed directly, so ForgetApplied is
    // called, as at the end of StretchRect.
    ForgetApplied();
}

Result GlDevice::LockRect(SurfaceId surface, LockedRect& locked, const Rect* rect,
                          std::uint32_t flags) {
    // locked is zeroed first so a refused lock hands back no pointer.
    locked = {};
    Surface* s = FindSurface(surface);
    // A surface can be locked once at a time; depth surfaces and non-lockable ones are refused.
    if (!s || s->locked || s->kind == SurfaceKind::Depth || !s->lockable)
        return Result::InvalidCall;
    Rect r = rect ? *rect : WholeRect(s->desc);
    if (!RectInside(r, s->desc.width, s->desc.height)) return Result::InvalidCall;
    Format f = s->desc.format;
    // Block formats lock whole blocks only, so the rectangle must start on block edges.
    if (!BlockAligned(f, r, s->desc.width, s->desc.height)) return Result::InvalidCall;
    std::uint32_t bpp = BytesPerPixel(f);
    // With a CPU copy the caller writes straight into it at the surface's full pitch; for DXT1
    // with left 8 and top 4 the pointer starts one pitch plus 16 bytes in.
    if (!s->memory.empty()) {
        std::uint32_t pitch = RowPitch(f, s->desc.width);
        std::size_t offset = BlockBytes(f)
                                 ? std::size_t(r.top / 4) * pitch + (r.left / 4) * BlockBytes(f)
                                 : std::size_t(r.top) * pitch + std::size_t(r.left) * bpp;
        locked = {std::int32_t(pitch), s->memory.data() + offset};
    } else {
        // Without a CPU copy only uncompressed formats can be locked, since the read-back goes
        // through glReadPixels.
        if (BlockBytes(f)) return Result::InvalidCall;
        // Scratch holds just the rectangle, tightly packed, at that rectangle's own pitch.
        std::uint32_t pitch = RowPitch(f, std::uint32_t(r.right - r.left));
        s->scratch.assign(std::size_t(pitch) * std::size_t(r.bottom - r.top), 0);
        // With kLockDiscard the old pixels are not read back and the caller starts from zeros.
        if (!(flags & kLockDiscard)) Download(*s, r, s->scratch.data(), pitch);
        locked = {std::int32_t(pitch), s->scratch.data()};
    }
    s->locked = true;
    s->lockRect = r;
    // Rectangle and flags are kept for UnlockRect, which writes back exactly that rectangle.
    s->lockFlags = flags;
    return Result::Ok;
}

Result GlDevice::UnlockRect(SurfaceId surface) {
    Surface* s = FindSurface(surface);
    if (!s || !s->locked) return Result::InvalidCall;
    // The lock ends before anything else, so a surface is never left locked after this call.
    s->locked = false;
    // A read-only lock sends nothing to the device; the scratch copy is simply dropped.
    if (s->lockFlags & kLockReadOnly) {
        s->scratch.clear();
        return Result::Ok;
    }
    const Rect& r = s->lockRect;
    Format f = s->desc.format;
    if (!s->memory.empty()) {
        // A system-memory surface has no texture, so unlocking it only ends the lock.
        if (s->texture) {
            std::uint32_t pitch = RowPitch(f, s->desc.width);
            std::size_t offset =
                BlockBytes(f) ? std::size_t(r.top / 4) * pitch + (r.left / 4) * BlockBytes(f)
                              : std::size_t(r.top) * pitch + std::size_t(r.left) * BytesPerPixel(f);
            // The rectangle goes from the CPU copy to the texture at the copy's full-surface
            // pitch.
            Upload(*s, r, s->memory.data() + offset, pitch);
        }
    } else {
        // Scratch was filled at the rectangle's own pitch, so it is uploaded with that pitch.
        Upload(*s, r, s->scratch.data(), RowPitch(f, std::uint32_t(r.right - r.left)));
        s->scratch.clear();
    }
    return Result::Ok;
}

Result GlDevice::UpdateSurface(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                               const Point* destinationPoint) {
    Surface* src = FindSurface(source);
    Surface* dst = FindSurface(destination);
    // Only system-memory to default-pool texture copies in one format are accepted, and neither
    // side may be locked.
    if (!src || !dst || src->desc.pool != Pool::SystemMem || dst->desc.pool != Pool::Default ||
        !dst->texture || src->desc.format != dst->desc.format || src->locked || dst->locked)
        return Result::InvalidCall;
    Rect sr = sourceRect ? *sourceRect : WholeRect(src->desc);
    Point dp = destinationPoint ? *destinationPoint : Point{0, 0};
    Rect dr;
    // RectAt moves the source rectangle's size to the destination point, and that result must also
    // fit the destination.
    if (!RectInside(sr, src->desc.width, src->desc.height) || !RectAt(sr, dp, dr) ||
        !RectInside(dr, dst->desc.width, dst->desc.height))
        return Result::InvalidCall;
    Format f = src->desc.format;
    if (!BlockAligned(f, sr, src->desc.width, src->desc.height) ||
        !BlockAligned(f, dr, dst->desc.width, dst->desc.height))
        return Result::InvalidCall;
    std::uint32_t pitch = RowPitch(f, src->desc.width);
    std::size_t offset =
        BlockBytes(f) ? std::size_t(sr.top / 4) * pitch + (sr.left / 4) * BlockBytes(f)
                      : std::size_t(sr.top) * pitch + std::size_t(sr.left) * BytesPerPixel(f);
    // A destination level that keeps a CPU copy is updated row by row too, so a later lock of it
    // sees the new pixels.
    if (!dst->memory.empty()) {  // keep the destination's CPU copy in step
        std::uint32_t dpitch = RowPitch(f, dst->desc.width);
        std::size_t doffset =
            BlockBytes(f) ? std::size_t(dr.top / 4) * dpitch + (dr.left / 4) * BlockBytes(f)
                          : std::size_t(dr.top) * dpitch + std::size_t(dr.left) * BytesPerPixel(f);
        std::uint32_t rows = RowCount(f, std::uint32_t(sr.bottom - sr.top));
        // Bytes per copied row: whole blocks for block formats, else width × bytes per pixel.
        std::uint32_t bytes = BlockBytes(f)
                                  ? ((std::uint32_t(sr.right - sr.left) + 3) / 4) * BlockBytes(f)
                                  : std::uint32_t(sr.right - sr.left) * BytesPerPixel(f);
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(&dst->memory[doffset + std::size_t(y) * dpitch],
                        &src->memory[offset + std::size_t(y) * pitch], bytes);
    }
    // The destination texture is written straight from the source's memory at the source's pitch.
    Upload(*dst, dr, src->memory.data() + offset, pitch);
    return Result::Ok;
}

Result GlDevice::StretchRect(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                             const Rect* destinationRect, TextureFilter filter) {
    DriverScope driver;
    Surface* src = FindSurface(source);
    Surface* dst = FindSurface(destination);
    // Both sides must be default-pool textures in uncompressed formats and unlocked.
    if (!src || !dst || !src->texture || !dst->texture || src->desc.pool != Pool::Default ||
        dst->desc.pool != Pool::Default || BlockBytes(src->desc.format) ||
        BlockBytes(dst->desc.format) || src->locked || dst->locked)
        return Result::InvalidCall;
    // A texture level is a valid destination only when its texture was made as a render target.
    if (dst->kind == SurfaceKind::Level && !(dst->desc.usage & kUsageRenderTarget))
        return Result::InvalidCall;
    Rect sr = sourceRect ? *sourceRect : WholeRect(src->desc);
    Rect dr = destinationRect ? *destinationRect : WholeRect(dst->desc);
    if (!RectInside(sr, src->desc.width, src->desc.height) ||
        !RectInside(dr, dst->desc.width, dst->desc.height))
        return Result::InvalidCall;
    if (src == dst) {
        Rect overlap = sr;
        // Copying within one surface is refused when the two rectangles overlap; the intersection
        // is computed on a spare copy.
        if (IntersectRect(overlap, dr)) return Result::InvalidCall;
    }
    IssuePending();
    AttachColor(GL_DRAW_FRAMEBUFFER, scratchFbo_, *dst);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    BlitScaled(*src, sr, dr,
               filter == TextureFilter::Linear || filter == TextureFilter::Anisotropic);
    if (UnusedBits(dst->desc.format)) {  // a copy from a format with alpha keeps an X target's 1
        // After the blit, only the alpha channel of the destination rectangle is cleared to 1,
        // leaving colour untouched.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glEnable(GL_SCISSOR_TEST);
        glScissor(dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ForgetApplied();
    return Result::Ok;
}

Result GlDevice::GetRenderTargetData(SurfaceId renderTarget, SurfaceId destination) {
    Surface* src = FindSurface(renderTarget);
    Surface* dst = FindSurface(destination);
    if (!src || !dst || !src->texture || !(src->desc.usage & kUsageRenderTarget) ||
        dst->desc.pool != Pool::SystemMem || src->desc.format != dst->desc.format ||
        src->desc.width != dst->desc.width || src->desc.height != dst->desc.height || dst->locked)
        return Result::InvalidCall;
    // The whole target is read into the destination's CPU copy at that copy's pitch.
    Download(*src, WholeRect(src->desc), dst->memory.data(),
             RowPitch(dst->desc.format, dst->desc.width));
    return Result::Ok;
}

Result GlDevice::ColorFill(SurfaceId surface, const Rect* rect, std::uint32_t color) {
    Surface* s = FindSurface(surface);
    // Only unlocked, uncompressed, non-depth default-pool surfaces can be filled.
    if (!s || s->desc.pool != Pool::Default || s->kind == SurfaceKind::Depth ||
        BlockBytes(s->desc.format) || s->locked)
        return Result::InvalidCall;
    Rect r = rect ? *rect : WholeRect(s->desc);
    if (!RectInside(r, s->desc.width, s->desc.height)) return Result::InvalidCall;
    // With a CPU copy, the copy is filled first and then uploaded, keeping both in step.
    if (!s->memory.empty()) {  // a default-pool texture level with a CPU copy
        std::uint32_t bpp = BytesPerPixel(s->desc.format),
                      pitch = RowPitch(s->desc.format, s->desc.width);
        // PackColor keeps each channel's top bits: 0xFFFF0000 in R5G6B5 becomes 0xF800.
        std::uint32_t value = PackColor(s->desc.format, color);
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                std::memcpy(&s->memory[std::size_t(y) * pitch + std::size_t(x) * bpp], &value, bpp);
        // The upload starts at the rectangle's first pixel in the CPU copy, at the full pitch.
        Upload(*s, r, &s->memory[std::size_t(r.top) * pitch + std::size_t(r.left) * bpp], pitch);
        return Result::Ok;
    }
    FillDevice(*s, r, color);
    return Result::Ok;
}

Result GlDevice::SetRenderTarget(std::uint32_t index, SurfaceId surface) {
    // Only target index 0 exists.
    if (!created_ || index != 0) return Result::InvalidCall;
    Surface* s = FindSurface(surface);
    // The target must be a texture-backed surface with render-target usage.
    if (!s || !s->texture || !(s->desc.usage & kUsageRenderTarget)) return Result::InvalidCall;
    SurfaceId old = renderTarget_;
    renderTarget_ = surface;
    // A new target resets the viewport and the scissor rectangle to its size.
    viewport_ = {0, 0, s->desc.width, s->desc.height, 0.0f, 1.0f};
    scissor_ = WholeRect(s->desc);
    // stateDirty_ marks the target, viewport and scissor as changed for the device's later state
    // work.
    stateDirty_ = true;
    // The previous target is destroyed now if its release was deferred while it was bound.
    if (old != surface) UnbindReleased(old);
    return Result::Ok;
}

Result GlDevice::SetDepthStencilSurface(SurfaceId surface) {
    if (!created_) return Result::InvalidCall;
    // None is accepted and unbinds the depth buffer.
    if (surface != SurfaceId::None) {
        Surface* s = FindSurface(surface);
        if (!s || s->kind != SurfaceKind::Depth) return Result::InvalidCall;
    }
    SurfaceId old = depth_;
    depth_ = surface;
    stateDirty_ = true;
    // As with targets, a depth surface released while bound is destroyed once replaced.
    if (old != surface) UnbindReleased(old);
    return Result::Ok;
}

void GlDevice::UnbindReleased(SurfaceId old) {
    Surface* s = FindSurface(old);
    // Only surfaces whose release was deferred are destroyed; others stay with their owners.
    if (s && s->releasePending) DestroySurface(old);
}

void GlDevice::DestroySurface(SurfaceId id) {
    Surface* s = FindSurface(id);
    if (!s) return;
    IssuePending();  // it may draw into or from this surface
    // Level surfaces share their texture's GL name, so only other kinds delete a texture here;
    // Release(TextureId) relabels a kept level so this line deletes it later.
    if (s->kind != SurfaceKind::Level) DeleteTexture(s->texture);
    if (s->renderbuffer) {
        // ForgetDeleted is told before the renderbuffer is deleted.
        ForgetDeleted(0, s->renderbuffer);
        glDeleteRenderbuffers(1, &s->renderbuffer);
    }
    surfaces_.erase(std::uint32_t(id));
}

void GlDevice::Release(TextureId texture) {
    Texture* t = FindTexture(texture);
    if (!t) return;
    IssuePending();  // it may draw from this texture
    // Stages still naming this texture are cleared.
    for (int stage = 0; stage < kStageCount; ++stage)
        if (stageTextures_[stage] == texture) stageTextures_[stage] = TextureId::None;
    for (SurfaceId level : t->levelSurfaces) {
        if (level == renderTarget_) {  // the target stays usable until replaced
            FindSurface(level)->releasePending = true;
            continue;
        }
        // Levels are erased directly, not through DestroySurface, so no level deletes the shared
        // GL texture.
        surfaces_.erase(std::uint32_t(level));
    }
    bool keep = false;
    // Only a level kept as the current render target survives the loop above, so keep is true only
    // then.
    for (SurfaceId level : t->levelSurfaces) keep |= FindSurface(level) != nullptr;
    if (!keep) DeleteTexture(t->name);
    if (keep) {  // the pending level owns the GL texture now
        Surface* s = FindSurface(renderTarget_);
        // Relabelled as a render target so DestroySurface deletes the GL texture once
        // SetRenderTarget replaces it.
        s->kind = SurfaceKind::RenderTarget;
    }
    textures_.erase(std::uint32_t(texture));
    stateDirty_ = true;
}

void GlDevice::Release(SurfaceId surface) {
    Surface* s = FindSurface(surface);
    // Level surfaces live and die with their texture and the back buffer with the device, so
    // releasing them does nothing.
    if (!s || s->kind == SurfaceKind::Level || s->kind == SurfaceKind::BackBuffer) return;
    // A bound target or depth surface is only marked; SetRenderTarget or SetDepthStencilSurface
    // destroys it when replaced.
    if (surface == renderTarget_ || surface == depth_) {
        s->releasePending = true;
        return;
    }
    DestroySurface(surface);
}

Result GlDevice::GetFrontBufferData(SurfaceId destination) {
    DriverScope driver;
    Surface* dst = FindSurface(destination);
    // The destination must be a system-memory surface of the window's size in one of the two
    // 4-byte formats.
    if (!created_ || !dst || dst->desc.pool != Pool::SystemMem ||
        (dst->desc.format != Format::X8R8G8B8 && dst->desc.format != Format::A8R8G8B8) ||
        !windowImage_ || dst->desc.width != std::uint32_t(windowWidth_) ||
        dst->desc.height != std::uint32_t(windowHeight_))
        return Result::InvalidCall;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, windowFbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Both accepted formats have 4 bytes a pixel, so the pitch divided by 4 is the row length in
    // pixels.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(RowPitch(dst->desc.format, dst->desc.width) / 4));
    // GL_BGRA with GL_UNSIGNED_INT_8_8_8_8_REV writes each pixel as a 32-bit 0xAARRGGBB word, the
    // layout of both accepted formats.
    glReadPixels(0, 0, windowWidth_, windowHeight_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 dst->memory.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return Result::Ok;
}

Result GlDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclId& declaration) {
    declaration = VertexDeclId::None;
    if (!created_ || !elements) return Result::InvalidCall;
    std::vector<VertexElement> list;
    // Elements are read up to the end marker, which is not stored; 64 are accepted and a 65th is
    // refused.
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        if (list.size() >= 64) return Result::InvalidCall;
        list.push_back(*e);
    }
    // Declarations share nextId_ with textures, so ids stay unique across both.
    std::uint32_t id = nextId_++;
    declarations_[id] = std::move(list);
    declaration = VertexDeclId(id);
    return Result::Ok;
}

}  // namespace platform::gpu::gl
