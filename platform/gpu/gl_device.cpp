// The device on OpenGL 3.3 core (with clip control and texture storage) through SDL2.
//
// Mapping:
// - Every surface with device storage is a GL texture (render targets, the back buffer, default
//   offscreen surfaces, texture levels); depth surfaces are renderbuffers. Row 0 of a GL image is
//   the surface's top row, so uploads, read-backs, blits, viewport and scissor use Direct3D 9's
//   rows unchanged. glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE) gives depth 0..1 and
//   y downward; the generated vertex shader moves vertices onto GL's pixel centres and lifts
//   them by 1/256 pixel so that centres on horizontal edges follow the top-left rule.
// - Non-render-target textures and system-memory surfaces keep a CPU copy: LockRect hands it
//   out and UnlockRect uploads the locked rectangle. Lockable render targets are read into a
//   scratch copy on lock and written back on unlock (unless read-only).
// - X8R8G8B8 and X1R5G5B5 sample with alpha 1; as targets their alpha is kept at 1 (clears
//   write 1, drawing masks alpha), so destination alpha reads as 1 and read-backs show the
//   unused bits set.
// - Colours given as 0xAARRGGBB to Clear and ColorFill are cut to a 16-bit format's channel
//   width by truncation (the top bits), on every path.
// - Pre-transformed vertices are clipped to the viewport (and to the scissor rectangle while the
//   scissor test is on) with the GL scissor box; the GL viewport is the whole target.
// - Flat shading takes the first vertex of each triangle (glProvokingVertex).
// - The back buffer is kept across Present (copy swap effect); Present copies the source
//   rectangle into an image of the window (scaled with bilinear filtering when the sizes differ),
//   then shows that image.
#include "platform/gpu/gl_device.h"

#include <malloc.h>  // mallopt: keeping freed memory, see KeepFreedMemory

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"

namespace platform::gpu::gl {

GlFormat GlFormatOf(Format f) {
    switch (f) {
        case Format::A8R8G8B8:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false};
        case Format::X8R8G8B8:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, true};
        case Format::R5G6B5:
            return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false};
        case Format::X1R5G5B5:
            return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, true};
        case Format::A1R5G5B5:
            return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false};
        case Format::A4R4G4B4:
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false};
        // DXT2 and DXT4 hold premultiplied colours; the device samples them as stored, like DXT3
        // and DXT5.
        case Format::DXT1:
            return {kCompressedDxt1, 0, 0, true, false};
        case Format::DXT2:
        case Format::DXT3:
            return {kCompressedDxt3, 0, 0, true, false};
        case Format::DXT4:
        case Format::DXT5:
            return {kCompressedDxt5, 0, 0, true, false};
        case Format::D16:
            return {GL_DEPTH_COMPONENT16, 0, 0, false, false};
        case Format::D24X8:
            return {GL_DEPTH_COMPONENT24, 0, 0, false, false};
        case Format::D32:
            return {GL_DEPTH_COMPONENT32, 0, 0, false, false};
        default:
            return {};
    }
}

bool IsRenderTargetFormat(Format f) {
    return IsColorFormat(f);
}

// The same colour as GL clear values that land exactly on the packed value.
void ClearColorOf(Format f, std::uint32_t argb, float out[4]) {
    ChannelWidths c = ChannelWidthsOf(f);
    auto level = [](std::uint32_t v8, int bits) {
        if (bits == 0) return 1.0f;
        std::uint32_t v = v8 >> (8 - bits);
        return float(v) / float((1u << bits) - 1);
    };
    out[0] = level((argb >> 16) & 255, c.r);
    out[1] = level((argb >> 8) & 255, c.g);
    out[2] = level(argb & 255, c.b);
    out[3] = level(argb >> 24, c.a);
}

std::uint32_t FullMipCount(std::uint32_t w, std::uint32_t h) {
    std::uint32_t levels = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++levels;
    }
    return levels;
}

bool IntersectRect(Rect& r, const Rect& with) {
    r.left = std::max(r.left, with.left);
    r.top = std::max(r.top, with.top);
    r.right = std::min(r.right, with.right);
    r.bottom = std::min(r.bottom, with.bottom);
    return r.left < r.right && r.top < r.bottom;
}

Rect WholeRect(const SurfaceDesc& d) {
    return {0, 0, std::int32_t(d.width), std::int32_t(d.height)};
}

float FloatBits(std::uint32_t v) {
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

std::uint32_t BitsOfFloat(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

static bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i)), name) == 0)
            return true;
    return false;
}

static Format FormatOfPixelFormat(Uint32 pixelFormat) {
    switch (SDL_BITSPERPIXEL(pixelFormat)) {
        case 15:
            return Format::X1R5G5B5;
        case 16:
            return Format::R5G6B5;
        default:
            return Format::X8R8G8B8;
    }
}

bool GlDevice::Probe() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    int version = major * 10 + minor;
    bool clipControl = version >= 45 || HasExtension("GL_ARB_clip_control");
    bool storage = version >= 42 || HasExtension("GL_ARB_texture_storage");
    if (version < 33 || !clipControl || !storage) {
        WriteDebugOutput("OpenGL 3.3 with clip control and texture storage is not available\n");
        return false;
    }
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = name ? name : "";
    s3tc_ = HasExtension("GL_EXT_texture_compression_s3tc");
    if (version >= 46 || HasExtension("GL_EXT_texture_filter_anisotropic") ||
        HasExtension("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(kMaxAnisotropyCap, &maxAnisotropy_);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    adapterCaps_ = {};
    adapterCaps_.primitiveMiscCaps = kMiscCapsBlendOp;
    adapterCaps_.maxTextureWidth = adapterCaps_.maxTextureHeight = std::uint32_t(maxSize);

    // Which depth formats make a complete target with a colour texture.
    GLuint fbo = 0, color = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 16, 16);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    for (Format f : {Format::D16, Format::D24X8, Format::D32}) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GlFormatOf(f).internal, 16, 16);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
        depthSupported_[f] = glGetError() == GL_NO_ERROR &&
                             glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &rb);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    return true;
}

// ---- Adapter -----------------------------------------------------------------------------------

Result GlDevice::GetAdapterDisplayMode(DisplayMode& mode) {
    SDL_DisplayMode m{};
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDesktopDisplayMode(display, &m) != 0) return Result::Failed;
    mode = {std::uint32_t(m.w), std::uint32_t(m.h), std::uint32_t(m.refresh_rate),
            FormatOfPixelFormat(m.format)};
    return Result::Ok;
}

// The display's modes in a format: every listed size is offered in R5G6B5 and X8R8G8B8, as the
// display is driven at 32 bits and a 16-bit mode only changes the back buffer.
std::uint32_t GlDevice::GetAdapterModeCount(Format format) {
    if (format != Format::R5G6B5 && format != Format::X8R8G8B8) return 0;
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    return std::uint32_t(std::max(0, SDL_GetNumDisplayModes(display)));
}

Result GlDevice::EnumAdapterModes(Format format, std::uint32_t index, DisplayMode& mode) {
    if (index >= GetAdapterModeCount(format)) return Result::InvalidCall;
    SDL_DisplayMode m{};
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayMode(display, int(index), &m) != 0) return Result::Failed;
    mode = {std::uint32_t(m.w), std::uint32_t(m.h), std::uint32_t(m.refresh_rate), format};
    return Result::Ok;
}

Result GlDevice::CheckDeviceFormat(Format, std::uint32_t usage, ResourceType type, Format format) {
    if (usage & kUsageDepthStencil)
        return IsDepthFormat(format) && depthSupported_[format] ? Result::Ok : Result::NotAvailable;
    if (IsColorFormat(format)) return Result::Ok;
    if (BlockBytes(format))
        return s3tc_ && type == ResourceType::Texture && !(usage & kUsageRenderTarget)
                   ? Result::Ok
                   : Result::NotAvailable;
    return Result::NotAvailable;
}

Result GlDevice::CheckDepthStencilMatch(Format, Format renderTargetFormat, Format depthFormat) {
    if (!IsRenderTargetFormat(renderTargetFormat) || !IsDepthFormat(depthFormat))
        return Result::NotAvailable;
    return depthSupported_[depthFormat] ? Result::Ok : Result::NotAvailable;
}

// ---- Device life -------------------------------------------------------------------------------

Result GlDevice::CreateDevice(const PresentParams& params) {
    DriverScope driver;
    if (created_) return Result::InvalidCall;
    if (!SizeAllowed(params.backBufferWidth, params.backBufferHeight)) return Result::InvalidCall;
    if (SDL_GL_MakeCurrent(window_, context_) != 0) return Result::Failed;
    TakePresentParams(params);
    if (!IsRenderTargetFormat(params_.backBufferFormat)) return Result::InvalidCall;
    SDL_GL_SetSwapInterval(params.interval == PresentInterval::Immediate ? 0 : 1);

    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glDisable(GL_DITHER);
    glDisable(GL_MULTISAMPLE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGenFramebuffers(1, &drawFbo_);
    glGenFramebuffers(1, &readFbo_);
    glGenFramebuffers(1, &scratchFbo_);
    glGenFramebuffers(1, &windowFbo_);
    glGenFramebuffers(1, &partFbo_);
    // Facing is judged on the target's rows (y down): clockwise there is front here.
    glFrontFace(GL_CW);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    StartStream(vertexStream_, GL_ARRAY_BUFFER);
    StartStream(indexStream_, GL_ELEMENT_ARRAY_BUFFER);
    pending_.open = false;
    ForgetApplied();
    applied_.fvf = applied_.stride = 0;
    stateDirty_ = true;

    created_ = true;
    return StartBackBuffer();
}

void GlDevice::SetDefaultStates() {
    renderStates_.fill(0);
    auto rs = [&](RenderState s, std::uint32_t v) { renderStates_[std::uint32_t(s)] = v; };
    rs(RenderState::ZEnable, 0);
    rs(RenderState::ShadeMode, kShadeGouraud);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::SrcBlend, kBlendOne);
    rs(RenderState::DestBlend, kBlendZero);
    rs(RenderState::CullMode, kCullCcw);
    rs(RenderState::ZFunc, kCmpLessEqual);
    rs(RenderState::AlphaFunc, kCmpAlways);
    rs(RenderState::FogEnd, BitsOfFloat(1.0f));
    rs(RenderState::FogDensity, BitsOfFloat(1.0f));
    rs(RenderState::TextureFactor, 0xFFFFFFFFu);
    rs(RenderState::Lighting, 1);
    rs(RenderState::DiffuseMaterialSource, 1);
    rs(RenderState::SpecularMaterialSource, 2);
    rs(RenderState::BlendOp, kBlendOpAdd);
    for (int s = 0; s < kStageCount; ++s) {
        auto& st = stageStates_[s];
        st.fill(0);
        st[std::uint32_t(StageState::ColorOp)] = s == 0 ? kOpModulate : kOpDisable;
        st[std::uint32_t(StageState::AlphaOp)] = s == 0 ? kOpSelectArg1 : kOpDisable;
        st[std::uint32_t(StageState::ColorArg1)] = kArgTexture;
        st[std::uint32_t(StageState::ColorArg2)] = kArgCurrent;
        st[std::uint32_t(StageState::AlphaArg1)] = kArgTexture;
        st[std::uint32_t(StageState::AlphaArg2)] = kArgCurrent;
        st[std::uint32_t(StageState::TexCoordIndex)] = std::uint32_t(s);
        samplerValues_[s] = SamplerValues{};
        stageTextures_[s] = TextureId::None;
        textureMatrices_[s] = Matrix{};
    }
    world_ = view_ = projection_ = Matrix{};
    lights_.clear();
    lightEnabled_.clear();
    material_ = Material{};
    fvf_ = 0;
    declaration_ = VertexDeclId::None;
    inScene_ = false;
    depth_ = SurfaceId::None;
    SetRenderTarget(0, backBuffer_);
}

Result GlDevice::Reset(const PresentParams& params) {
    DriverScope driver;
    if (!created_ || !SizeAllowed(params.backBufferWidth, params.backBufferHeight))
        return Result::InvalidCall;
    if (params.backBufferFormat != Format::Unknown &&
        !IsRenderTargetFormat(params.backBufferFormat))
        return Result::InvalidCall;
    for (auto& [id, t] : textures_)
        if (t->desc.pool == Pool::Default) return Result::InvalidCall;
    IssuePending();
    for (auto& [id, s] : surfaces_)
        if (s->desc.pool == Pool::Default && s->kind != SurfaceKind::Level &&
            s->kind != SurfaceKind::BackBuffer && !s->releasePending)
            return Result::InvalidCall;
    SurfaceId old = backBuffer_;
    renderTarget_ = depth_ = SurfaceId::None;
    DestroySurface(old);
    for (auto it = surfaces_.begin(); it != surfaces_.end();)  // pending releases
        it = it->second->releasePending ? (DestroySurface(SurfaceId(it->first)), surfaces_.begin())
                                        : std::next(it);
    TakePresentParams(params);
    SDL_GL_SetSwapInterval(params.interval == PresentInterval::Immediate ? 0 : 1);
    return StartBackBuffer();
}

// An unknown back-buffer format means the desktop's.
void GlDevice::TakePresentParams(const PresentParams& params) {
    params_ = params;
    if (params_.backBufferFormat == Format::Unknown) {
        DisplayMode desktop;
        GetAdapterDisplayMode(desktop);
        params_.backBufferFormat = desktop.format;
    }
    // A full-screen device takes the display at its back buffer's size, window and all.
    if (!params_.windowed) {
        SDL_SetWindowSize(window_, int(params_.backBufferWidth), int(params_.backBufferHeight));
        SDL_DisplayMode mode{};
        if (SDL_GetWindowDisplayMode(window_, &mode) == 0) {
            mode.w = int(params_.backBufferWidth);
            mode.h = int(params_.backBufferHeight);
            SDL_SetWindowDisplayMode(window_, &mode);
        }
    }
}

// A new back buffer starts black, with every state at its default.
Result GlDevice::StartBackBuffer() {
    if (NewColorSurface(SurfaceKind::BackBuffer, params_.backBufferWidth, params_.backBufferHeight,
                        params_.backBufferFormat, Pool::Default, true, backBuffer_) != Result::Ok) {
        // Without a back buffer nothing can be drawn: the device is gone until made again.
        ReleaseDevice();
        return Result::Failed;
    }
    FillDevice(*FindSurface(backBuffer_), WholeRect(FindSurface(backBuffer_)->desc), 0xFF000000u);
    SetDefaultStates();
    return Result::Ok;
}

void GlDevice::ReleaseDevice() {
    DriverScope driver;
    if (!created_) return;
    SDL_GL_MakeCurrent(window_, context_);
    pending_.open = false;  // nothing is left to draw into
    for (auto& [id, s] : surfaces_) {
        if (s->texture && s->kind != SurfaceKind::Level) glDeleteTextures(1, &s->texture);
        if (s->renderbuffer) glDeleteRenderbuffers(1, &s->renderbuffer);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t->name);
    surfaces_.clear();
    textures_.clear();
    declarations_.clear();
    ReleasePrograms(programs_);
    GLuint fbos[] = {drawFbo_, readFbo_, scratchFbo_, windowFbo_, partFbo_};
    glDeleteFramebuffers(5, fbos);
    if (windowImage_) glDeleteTextures(1, &windowImage_);
    if (partTexture_) glDeleteTextures(1, &partTexture_);
    textureSampling_.clear();
    EndStream(vertexStream_);
    EndStream(indexStream_);
    glDeleteVertexArrays(1, &vao_);
    drawFbo_ = readFbo_ = scratchFbo_ = windowFbo_ = windowImage_ = partFbo_ = partTexture_ = 0;
    windowWidth_ = windowHeight_ = 0;
    vao_ = 0;
    ForgetApplied();
    stateDirty_ = true;
    backBuffer_ = renderTarget_ = depth_ = SurfaceId::None;
    created_ = false;
}

// ---- Frame -------------------------------------------------------------------------------------

Result GlDevice::BeginScene() {
    if (!created_ || inScene_) return Result::InvalidCall;
    inScene_ = true;
    return Result::Ok;
}

Result GlDevice::EndScene() {
    if (!created_ || !inScene_) return Result::InvalidCall;
    inScene_ = false;
    return Result::Ok;
}

// The depth buffer when it covers the whole render target. GL draws only where every
// attachment has pixels, so a smaller one (the screen's, under a larger draw target) is left
// off: the target is drawn whole and the depth test passes everywhere, as on a target
// without depth.
Surface* GlDevice::DepthForTarget() {
    Surface* rt = FindSurface(renderTarget_);
    Surface* ds = FindSurface(depth_);
    if (!rt || !ds || ds->desc.width < rt->desc.width || ds->desc.height < rt->desc.height)
        return nullptr;
    return ds;
}

Result GlDevice::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags,
                       std::uint32_t color, float z, std::uint32_t) {
    DriverScope driver;
    if (!created_) return Result::InvalidCall;
    if ((flags & (kClearZBuffer | kClearStencil)) && depth_ == SurfaceId::None)
        return Result::InvalidCall;
    if (count && !rects) return Result::InvalidCall;
    IssuePending();
    BindCurrentTarget();
    Surface* rt = FindSurface(renderTarget_);
    Rect view = {std::int32_t(viewport_.x), std::int32_t(viewport_.y),
                 std::int32_t(viewport_.x + viewport_.width),
                 std::int32_t(viewport_.y + viewport_.height)};
    IntersectRect(view, WholeRect(rt->desc));
    GLbitfield bits = 0;
    if (flags & kClearTarget) {
        float c[4];
        ClearColorOf(rt->desc.format, color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearZBuffer) && DepthForTarget()) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    glEnable(GL_SCISSOR_TEST);
    for (std::uint32_t i = 0; i < std::max(count, 1u); ++i) {
        Rect r = count ? rects[i] : view;
        if (!IntersectRect(r, view)) continue;
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (bits) glClear(bits);
    }
    ForgetApplied();
    return Result::Ok;
}

// Copies a rectangle of a surface into the bound draw framebuffer. Scaling with bilinear
// filtering reads only the source rectangle (its edges are clamped): a part of a surface is first
// copied into a texture of its own.
void GlDevice::BlitScaled(const Surface& src, const Rect& sr, const Rect& dr, bool linear) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    bool same = sw == dr.right - dr.left && sh == dr.bottom - dr.top;
    Rect from = sr;
    AttachColor(GL_READ_FRAMEBUFFER, readFbo_, src);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (linear && !same &&
        (sr.left != 0 || sr.top != 0 || sw != std::int32_t(src.desc.width) ||
         sh != std::int32_t(src.desc.height))) {
        GLint drawFbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
        DeleteTexture(partTexture_);
        partTexture_ = NewColorTexture(src.desc.format, std::uint32_t(sw), std::uint32_t(sh), 1);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, partFbo_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               partTexture_, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, partFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
        from = {0, 0, sw, sh};
    }
    glBlitFramebuffer(from.left, from.top, from.right, from.bottom, dr.left, dr.top, dr.right,
                      dr.bottom, GL_COLOR_BUFFER_BIT, linear && !same ? GL_LINEAR : GL_NEAREST);
    ForgetApplied();
}

Result GlDevice::Present(const Rect* source, const Rect* destination) {
    DriverScope driver;
    if (!created_) return Result::InvalidCall;
    IssuePending();
    Surface* bb = FindSurface(backBuffer_);
    Rect sr = source ? *source : WholeRect(bb->desc);
    Rect dr = destination ? *destination : WholeRect(bb->desc);
    if (!RectInside(sr, bb->desc.width, bb->desc.height) || dr.left >= dr.right ||
        dr.top >= dr.bottom)
        return Result::InvalidCall;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return Result::Failed;
    if (w != windowWidth_ || h != windowHeight_) {  // a new window size starts black
        DeleteTexture(windowImage_);
        glGenTextures(1, &windowImage_);
        glBindTexture(GL_TEXTURE_2D, windowImage_);
        ForgetBoundTexture();
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFbo_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               windowImage_, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        windowWidth_ = w;
        windowHeight_ = h;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFbo_);
    BlitScaled(*bb, sr, dr, true);
    // The window's own framebuffer has its origin at the bottom: show the image upside down.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, windowFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window_);
    ForgetApplied();
    return Result::Ok;
}

}  // namespace platform::gpu::gl

namespace platform::gpu {

namespace {

bool SwitchIsOn(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

DeviceCreationNote g_lastCreation;

std::unique_ptr<Device> Refuse(DeviceRefusal refusal) {
    g_lastCreation.refusal = refusal;
    return nullptr;
}

// Whether the current context rasterizes on the CPU. Under GLX the context answers itself
// (Mesa's renderer query); the renderer's name is the second witness, and the only one where
// the query is missing (EGL).
bool IsSoftwareRenderer(const std::string& renderer) {
    using QueryRendererInteger = int (*)(int attribute, unsigned int* value);
    constexpr int kRendererAccelerated = 0x8186;  // GLX_RENDERER_ACCELERATED_MESA
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        const auto query = reinterpret_cast<QueryRendererInteger>(
            SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
        unsigned int accelerated = 1;
        if (query && query(kRendererAccelerated, &accelerated) && accelerated == 0) return true;
    }
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace

bool IsSoftwareScreenForced() {
    return SwitchIsOn(kSoftwareScreenSwitch);
}

bool IsSoftwareGlAllowed() {
    return SwitchIsOn(kAllowSoftwareGlSwitch);
}

const DeviceCreationNote& LastDeviceCreation() {
    return g_lastCreation;
}

namespace {

// Mesa's software rasteriser takes tens of kilobytes of fresh memory for every state change of
// a frame and gives it back when the frame is drawn; returned to the system, it comes back as
// page faults in the next frame, which on a virtual machine cost more than the drawing. Freed
// memory stays with the process instead, up to a bound far above what a frame takes.
void KeepFreedMemory() {
    static bool done = false;
    if (done) return;
    done = true;
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
}

}  // namespace

std::unique_ptr<Device> CreateOpenGLDevice(SDL_Window* window) {
    g_lastCreation = DeviceCreationNote{};
    // A person can ask for the software path; the device then cannot be made.
    if (IsSoftwareScreenForced()) return Refuse(DeviceRefusal::SoftwareScreenAsked);
    DriverScope driver;
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return Refuse(DeviceRefusal::NoOpenGLWindow);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        WriteDebugOutput(std::string("OpenGL context: ") + SDL_GetError() + "\n");
        return Refuse(DeviceRefusal::NoContext);
    }
    auto device = std::make_unique<gl::GlDevice>(window, context);
    if (!device->Probe()) return Refuse(DeviceRefusal::MissingFeatures);
    AdapterIdentifier id;
    device->GetAdapterIdentifier(id);
    g_lastCreation.renderer = id.description;
    if (!IsSoftwareGlAllowed() && IsSoftwareRenderer(id.description))
        return Refuse(DeviceRefusal::SoftwareRenderer);
    KeepFreedMemory();
    return device;
}

}  // namespace platform::gpu
