// The device on OpenGL 3.3 core (with clip control and texture storage) through SDL2.
//
// Mapping:
// - Every surface with device storage is a GL texture (render targets, the back buffer, default
//   offscreen surfaces, texture levels); depth surfaces are renderbuffers. Row 0 of a GL image is
//   the surface's top row, so uploads, read-backs, blits, viewport and scissor use the original
//   device's rows unchanged. glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE) gives depth 0..1 and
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
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/debug_output.h"
#include "platform/gpu/gl_internal.h"
#include "platform/gpu/gpu.h"

namespace platform::gpu {

namespace {

using namespace gl;

constexpr GLenum kCompressedDxt1 = 0x83F1;  // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr GLenum kCompressedDxt3 = 0x83F2;
constexpr GLenum kCompressedDxt5 = 0x83F3;
constexpr GLenum kMaxAnisotropy = 0x84FE;     // GL_TEXTURE_MAX_ANISOTROPY
constexpr GLenum kMaxAnisotropyCap = 0x84FF;  // GL_MAX_TEXTURE_MAX_ANISOTROPY
constexpr std::size_t kStreamBytes = 4u << 20;

struct GlFormat {
    GLenum internal = 0, format = 0, type = 0;
    bool compressed = false;
    bool alphaOne = false;  // an X format: no alpha channel
};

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

bool IsColorFormat(Format f) {
    return BytesPerPixel(f) && !IsDepthFormat(f) && f != Format::Index16;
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

enum class SurfaceKind { Level, RenderTarget, Offscreen, Depth, BackBuffer };

struct Surface {
    SurfaceKind kind = SurfaceKind::Offscreen;
    SurfaceDesc desc;
    bool lockable = false;
    GLuint texture = 0;       // device storage (colour)
    GLuint renderbuffer = 0;  // depth storage
    std::uint32_t level = 0;
    TextureId owner = TextureId::None;
    std::vector<std::uint8_t> memory;  // CPU copy, pitch RowPitch(format, width)
    bool locked = false;
    Rect lockRect;
    std::uint32_t lockFlags = 0;
    std::vector<std::uint8_t> scratch;  // lock copy of device-only storage
    bool releasePending = false;        // released while bound; freed when unbound
};

struct Texture {
    SurfaceDesc desc;
    std::uint32_t levels = 1;
    GLuint name = 0;
    std::vector<SurfaceId> levelSurfaces;
};

struct SamplerValues {
    std::uint32_t addressU = kAddressWrap, addressV = kAddressWrap;
    std::uint32_t mag = 1, min = 1, mip = 0, maxAnisotropy = 1;
    bool dirty = true;
};

bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i)), name) == 0)
            return true;
    return false;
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

bool RectInside(const Rect& r, std::uint32_t w, std::uint32_t h) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= std::int32_t(w) && r.bottom <= std::int32_t(h);
}

Rect WholeRect(const SurfaceDesc& d) {
    return {0, 0, std::int32_t(d.width), std::int32_t(d.height)};
}

GLenum GlPrimitive(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::PointList:
            return GL_POINTS;
        case PrimitiveType::LineList:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

GLenum GlBlend(std::uint32_t b) {
    switch (b) {
        case kBlendZero:
            return GL_ZERO;
        case kBlendOne:
            return GL_ONE;
        case kBlendSrcColor:
            return GL_SRC_COLOR;
        case kBlendInvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case kBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kBlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendDestAlpha:
            return GL_DST_ALPHA;
        case kBlendInvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case kBlendDestColor:
            return GL_DST_COLOR;
        case kBlendInvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_ONE;
    }
}

GLenum GlCompare(std::uint32_t c) {
    switch (c) {
        case kCmpNever:
            return GL_NEVER;
        case kCmpLess:
            return GL_LESS;
        case kCmpEqual:
            return GL_EQUAL;
        case kCmpLessEqual:
            return GL_LEQUAL;
        case kCmpGreater:
            return GL_GREATER;
        case kCmpNotEqual:
            return GL_NOTEQUAL;
        case kCmpGreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum GlAddress(std::uint32_t a) {
    switch (a) {
        case kAddressMirror:
            return GL_MIRRORED_REPEAT;
        case kAddressClamp:
            return GL_CLAMP_TO_EDGE;
        case kAddressBorder:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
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

// ---- The device ----------------------------------------------------------------------------

class GlDevice final : public Device {
public:
    GlDevice(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~GlDevice() override {
        DriverScope driver;
        ReleaseDevice();
        SDL_GL_DeleteContext(context_);
    }

    bool Probe();

    // Adapter.
    Result GetAdapterCaps(DeviceCaps& caps) override {
        caps = adapterCaps_;
        return Result::Ok;
    }
    Result GetAdapterDisplayMode(DisplayMode& mode) override;
    std::uint32_t GetAdapterModeCount(Format format) override;
    Result EnumAdapterModes(Format format, std::uint32_t index, DisplayMode& mode) override;
    Result CheckDeviceFormat(Format adapterFormat, std::uint32_t usage, ResourceType type,
                             Format format) override;
    Result CheckDepthStencilMatch(Format adapterFormat, Format renderTargetFormat,
                                  Format depthFormat) override;
    Result GetAdapterIdentifier(AdapterIdentifier& id) override {
        id.driver = "OpenGL";
        id.description = renderer_;
        return Result::Ok;
    }

    Result CreateDevice(const PresentParams& params) override;
    Result Reset(const PresentParams& params) override;
    void ReleaseDevice() override;
    Result GetDeviceCaps(DeviceCaps& caps) override {
        if (!created_) return Result::InvalidCall;
        caps = adapterCaps_;
        return Result::Ok;
    }
    Result GetBackBuffer(SurfaceId& surface) override {
        surface = backBuffer_;
        return created_ ? Result::Ok : Result::InvalidCall;
    }
    Result SetDialogBoxMode(bool) override { return created_ ? Result::Ok : Result::InvalidCall; }

    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                 float z, std::uint32_t stencil) override;
    Result Present(const Rect* source, const Rect* destination) override;
    Result GetFrontBufferData(SurfaceId destination) override;

    Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool,
                         TextureId& texture) override;
    std::uint32_t GetLevelCount(TextureId texture) override {
        Texture* t = FindTexture(texture);
        return t ? t->levels : 0;
    }
    Result GetLevelDesc(TextureId texture, std::uint32_t level, SurfaceDesc& desc) override;
    Result GetSurfaceLevel(TextureId texture, std::uint32_t level, SurfaceId& surface) override;
    Result LockRect(TextureId texture, std::uint32_t level, LockedRect& locked, const Rect* rect,
                    std::uint32_t flags) override;
    Result UnlockRect(TextureId texture, std::uint32_t level) override;
    Result CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                              bool lockable, SurfaceId& surface) override;
    Result CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format,
                                       Pool pool, SurfaceId& surface) override;
    Result CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                     bool discard, SurfaceId& surface) override;
    Result GetSurfaceDesc(SurfaceId surface, SurfaceDesc& desc) override;
    Result LockRect(SurfaceId surface, LockedRect& locked, const Rect* rect,
                    std::uint32_t flags) override;
    Result UnlockRect(SurfaceId surface) override;
    Result UpdateSurface(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                         const Point* destinationPoint) override;
    Result StretchRect(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                       const Rect* destinationRect, TextureFilter filter) override;
    Result GetRenderTargetData(SurfaceId renderTarget, SurfaceId destination) override;
    Result ColorFill(SurfaceId surface, const Rect* rect, std::uint32_t color) override;
    Result SetRenderTarget(std::uint32_t index, SurfaceId surface) override;
    Result SetDepthStencilSurface(SurfaceId surface) override;
    void Release(TextureId texture) override;
    void Release(SurfaceId surface) override;

    Result SetRenderState(RenderState state, std::uint32_t value) override;
    Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) override;
    Result SetTextureStageState(std::uint32_t stage, StageState state,
                                std::uint32_t value) override;
    Result SetTexture(std::uint32_t stage, TextureId texture) override;
    Result SetTransform(TransformType type, const Matrix& matrix) override;
    Result SetViewport(const Viewport& viewport) override;
    Result SetScissorRect(const Rect& rect) override;
    Result SetLight(std::uint32_t index, const Light& light) override {
        if (!created_) return Result::InvalidCall;
        lights_[index] = light;
        return Result::Ok;
    }
    Result LightEnable(std::uint32_t index, bool enable) override {
        if (!created_) return Result::InvalidCall;
        lightEnabled_[index] = enable;
        return Result::Ok;
    }
    Result SetMaterial(const Material& material) override {
        if (!created_) return Result::InvalidCall;
        material_ = material;
        return Result::Ok;
    }

    // Programmable shaders are not offered: the fixed-function stages are generated instead.
    Result CreateVertexShader(const std::uint32_t*, VertexShaderId& shader) override {
        shader = VertexShaderId::None;
        return Result::NotAvailable;
    }
    Result CreatePixelShader(const std::uint32_t*, PixelShaderId& shader) override {
        shader = PixelShaderId::None;
        return Result::NotAvailable;
    }
    Result SetVertexShader(VertexShaderId shader) override {
        return shader == VertexShaderId::None && created_ ? Result::Ok : Result::InvalidCall;
    }
    Result SetPixelShader(PixelShaderId shader) override {
        return shader == PixelShaderId::None && created_ ? Result::Ok : Result::InvalidCall;
    }
    Result SetVertexShaderConstantF(std::uint32_t, const float*, std::uint32_t) override {
        return created_ ? Result::Ok : Result::InvalidCall;
    }
    Result SetPixelShaderConstantF(std::uint32_t, const float*, std::uint32_t) override {
        return created_ ? Result::Ok : Result::InvalidCall;
    }
    Result SetVertexShaderConstantB(std::uint32_t, const int*, std::uint32_t) override {
        return created_ ? Result::Ok : Result::InvalidCall;
    }
    void Release(VertexShaderId) override {}
    void Release(PixelShaderId) override {}
    Result CreateVertexDeclaration(const VertexElement* elements,
                                   VertexDeclId& declaration) override;
    Result SetVertexDeclaration(VertexDeclId declaration) override {
        if (!created_) return Result::InvalidCall;
        if (declaration != VertexDeclId::None && !declarations_.count(std::uint32_t(declaration)))
            return Result::InvalidCall;
        declaration_ = declaration;
        return Result::Ok;
    }
    void Release(VertexDeclId declaration) override {
        declarations_.erase(std::uint32_t(declaration));
        if (declaration_ == declaration) declaration_ = VertexDeclId::None;
    }
    Result SetFVF(std::uint32_t fvf) override {
        if (!created_) return Result::InvalidCall;
        fvf_ = fvf;
        declaration_ = VertexDeclId::None;
        return Result::Ok;
    }

    Result DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                           std::uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex,
                                  std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                  const void* indices, Format indexFormat, const void* vertices,
                                  std::uint32_t stride) override;

    std::uint64_t ProgramBuilds() const { return programs_.builds; }

private:
    Surface* FindSurface(SurfaceId id) {
        auto it = surfaces_.find(std::uint32_t(id));
        return it == surfaces_.end() ? nullptr : it->second.get();
    }
    Texture* FindTexture(TextureId id) {
        auto it = textures_.find(std::uint32_t(id));
        return it == textures_.end() ? nullptr : it->second.get();
    }
    SurfaceId AddSurface(std::unique_ptr<Surface> s) {
        std::uint32_t id = nextId_++;
        surfaces_[id] = std::move(s);
        return SurfaceId(id);
    }
    void DestroySurface(SurfaceId id);
    GLuint NewColorTexture(Format format, std::uint32_t w, std::uint32_t h, std::uint32_t levels);
    Result NewColorSurface(SurfaceKind kind, std::uint32_t w, std::uint32_t h, Format format,
                           Pool pool, bool lockable, SurfaceId& out);
    void AttachColor(GLenum target, GLuint fbo, const Surface& s);
    void Upload(const Surface& s, const Rect& r, const std::uint8_t* bits, std::uint32_t pitch);
    void Download(const Surface& s, const Rect& r, std::uint8_t* bits, std::uint32_t pitch);
    void FillDevice(const Surface& s, const Rect& r, std::uint32_t color);
    void BindDrawTarget();
    void ApplyDrawState();
    bool PrepareDraw(std::uint32_t stride);
    void SetAttributes(std::size_t offset, std::uint32_t stride);
    std::size_t Stream(GLuint buffer, std::size_t& cursor, const void* data, std::size_t bytes);
    void SetDefaultStates();
    void UnbindReleased(SurfaceId old);

    SDL_Window* window_;
    SDL_GLContext context_;
    std::string renderer_;
    DeviceCaps adapterCaps_;
    bool s3tc_ = false;
    float maxAnisotropy_ = 1.0f;
    std::map<Format, bool> depthSupported_;

    bool created_ = false;
    PresentParams params_;
    std::uint32_t nextId_ = 1;
    std::unordered_map<std::uint32_t, std::unique_ptr<Surface>> surfaces_;
    std::unordered_map<std::uint32_t, std::unique_ptr<Texture>> textures_;
    std::unordered_map<std::uint32_t, std::vector<VertexElement>> declarations_;
    SurfaceId backBuffer_ = SurfaceId::None, renderTarget_ = SurfaceId::None;
    SurfaceId depth_ = SurfaceId::None;
    bool inScene_ = false;

    GLuint drawFbo_ = 0, readFbo_ = 0, scratchFbo_ = 0, windowFbo_ = 0, windowImage_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;
    GLuint vao_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
    std::size_t vertexCursor_ = 0, indexCursor_ = 0;
    std::array<GLuint, kStageCount> samplers_{};
    bool targetDirty_ = true, stateDirty_ = true;

    std::array<std::uint32_t, 256> renderStates_{};
    std::array<SamplerValues, kStageCount> samplerValues_{};
    std::array<std::array<std::uint32_t, 32>, kStageCount> stageStates_{};
    std::array<TextureId, kStageCount> stageTextures_{};
    std::array<Matrix, kStageCount> textureMatrices_{};
    Matrix world_, view_, projection_;
    Viewport viewport_;
    Rect scissor_;
    std::map<std::uint32_t, Light> lights_;
    std::map<std::uint32_t, bool> lightEnabled_;
    Material material_;
    std::uint32_t fvf_ = 0;
    VertexDeclId declaration_ = VertexDeclId::None;
    ProgramCache programs_;
};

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

Format FormatOfPixelFormat(Uint32 pixelFormat) {
    switch (SDL_BITSPERPIXEL(pixelFormat)) {
        case 15:
            return Format::X1R5G5B5;
        case 16:
            return Format::R5G6B5;
        default:
            return Format::X8R8G8B8;
    }
}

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
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0) return Result::InvalidCall;
    if (SDL_GL_MakeCurrent(window_, context_) != 0) return Result::Failed;
    params_ = params;
    if (params_.backBufferFormat == Format::Unknown) {
        DisplayMode desktop;
        GetAdapterDisplayMode(desktop);
        params_.backBufferFormat = desktop.format;
    }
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
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    vertexCursor_ = indexCursor_ = 0;
    glGenSamplers(kStageCount, samplers_.data());

    created_ = true;
    if (NewColorSurface(SurfaceKind::BackBuffer, params.backBufferWidth, params.backBufferHeight,
                        params_.backBufferFormat, Pool::Default, true, backBuffer_) != Result::Ok) {
        ReleaseDevice();
        return Result::Failed;
    }
    FillDevice(*FindSurface(backBuffer_), WholeRect(FindSurface(backBuffer_)->desc), 0xFF000000u);
    SetDefaultStates();
    return Result::Ok;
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
    if (!created_) return Result::InvalidCall;
    for (auto& [id, t] : textures_)
        if (t->desc.pool == Pool::Default) return Result::InvalidCall;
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
    params_ = params;
    if (params_.backBufferFormat == Format::Unknown) {
        DisplayMode desktop;
        GetAdapterDisplayMode(desktop);
        params_.backBufferFormat = desktop.format;
    }
    SDL_GL_SetSwapInterval(params.interval == PresentInterval::Immediate ? 0 : 1);
    if (NewColorSurface(SurfaceKind::BackBuffer, params.backBufferWidth, params.backBufferHeight,
                        params_.backBufferFormat, Pool::Default, true, backBuffer_) != Result::Ok)
        return Result::Failed;
    FillDevice(*FindSurface(backBuffer_), WholeRect(FindSurface(backBuffer_)->desc), 0xFF000000u);
    SetDefaultStates();
    return Result::Ok;
}

void GlDevice::ReleaseDevice() {
    DriverScope driver;
    if (!created_) return;
    SDL_GL_MakeCurrent(window_, context_);
    for (auto& [id, s] : surfaces_) {
        if (s->texture && s->kind != SurfaceKind::Level) glDeleteTextures(1, &s->texture);
        if (s->renderbuffer) glDeleteRenderbuffers(1, &s->renderbuffer);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t->name);
    surfaces_.clear();
    textures_.clear();
    declarations_.clear();
    ReleasePrograms(programs_);
    GLuint fbos[] = {drawFbo_, readFbo_, scratchFbo_, windowFbo_};
    glDeleteFramebuffers(4, fbos);
    if (windowImage_) glDeleteTextures(1, &windowImage_);
    glDeleteSamplers(kStageCount, samplers_.data());
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    glDeleteVertexArrays(1, &vao_);
    drawFbo_ = readFbo_ = scratchFbo_ = windowFbo_ = windowImage_ = 0;
    windowWidth_ = windowHeight_ = 0;
    vao_ = vertexBuffer_ = indexBuffer_ = 0;
    backBuffer_ = renderTarget_ = depth_ = SurfaceId::None;
    created_ = false;
}

// ---- Resources ---------------------------------------------------------------------------------

GLuint GlDevice::NewColorTexture(Format format, std::uint32_t w, std::uint32_t h,
                                 std::uint32_t levels) {
    GlFormat gf = GlFormatOf(format);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexStorage2D(GL_TEXTURE_2D, GLsizei(levels), gf.internal, GLsizei(w), GLsizei(h));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return 0;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    if (gf.alphaOne) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    return name;
}

Result GlDevice::NewColorSurface(SurfaceKind kind, std::uint32_t w, std::uint32_t h, Format format,
                                 Pool pool, bool lockable, SurfaceId& out) {
    out = SurfaceId::None;
    if (!created_) return Result::InvalidCall;
    if (w == 0 || h == 0 || !IsColorFormat(format)) return Result::InvalidCall;
    auto s = std::make_unique<Surface>();
    s->kind = kind;
    s->desc = {format,
               ResourceType::Surface,
               kind == SurfaceKind::Offscreen ? 0u : kUsageRenderTarget,
               pool,
               w,
               h};
    s->lockable = lockable;
    if (pool == Pool::SystemMem) {
        s->memory.assign(std::size_t(RowPitch(format, w)) * h, 0);
    } else {
        s->texture = NewColorTexture(format, w, h, 1);
        if (!s->texture) return Result::Failed;
    }
    out = AddSurface(std::move(s));
    return Result::Ok;
}

Result GlDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                               std::uint32_t usage, Format format, Pool pool, TextureId& texture) {
    texture = TextureId::None;
    if (!created_ || width == 0 || height == 0) return Result::InvalidCall;
    bool renderTarget = usage & kUsageRenderTarget;
    if (renderTarget && pool != Pool::Default) return Result::InvalidCall;
    if (usage & kUsageDepthStencil) return Result::InvalidCall;
    if (CheckDeviceFormat(params_.backBufferFormat, usage, ResourceType::Texture, format) !=
        Result::Ok)
        return Result::InvalidCall;
    std::uint32_t full = FullMipCount(width, height);
    levels = levels == 0 ? full : std::min(levels, full);
    auto t = std::make_unique<Texture>();
    t->desc = {format, ResourceType::Texture, usage, pool, width, height};
    t->levels = levels;
    if (pool != Pool::SystemMem) {
        t->name = NewColorTexture(format, width, height, levels);
        if (!t->name) return Result::Failed;
    }
    std::uint32_t id = nextId_++;
    for (std::uint32_t level = 0; level < levels; ++level) {
        auto s = std::make_unique<Surface>();
        s->kind = SurfaceKind::Level;
        std::uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        s->desc = {format, ResourceType::Surface, usage, pool, w, h};
        s->texture = t->name;
        s->level = level;
        s->owner = TextureId(id);
        s->lockable = !renderTarget;
        if (!renderTarget)
            s->memory.assign(std::size_t(RowPitch(format, w)) * RowCount(format, h), 0);
        t->levelSurfaces.push_back(AddSurface(std::move(s)));
    }
    textures_[id] = std::move(t);
    texture = TextureId(id);
    return Result::Ok;
}

Result GlDevice::GetLevelDesc(TextureId texture, std::uint32_t level, SurfaceDesc& desc) {
    Texture* t = FindTexture(texture);
    if (!t || level >= t->levels) return Result::InvalidCall;
    desc = FindSurface(t->levelSurfaces[level])->desc;
    return Result::Ok;
}

Result GlDevice::GetSurfaceLevel(TextureId texture, std::uint32_t level, SurfaceId& surface) {
    Texture* t = FindTexture(texture);
    surface = SurfaceId::None;
    if (!t || level >= t->levels) return Result::InvalidCall;
    surface = t->levelSurfaces[level];
    return Result::Ok;
}

Result GlDevice::LockRect(TextureId texture, std::uint32_t level, LockedRect& locked,
                          const Rect* rect, std::uint32_t flags) {
    SurfaceId s;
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
    return NewColorSurface(SurfaceKind::RenderTarget, width, height, format, Pool::Default,
                           lockable, surface);
}

Result GlDevice::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                             Format format, Pool pool, SurfaceId& surface) {
    if (pool == Pool::Managed) return Result::InvalidCall;
    return NewColorSurface(SurfaceKind::Offscreen, width, height, format, pool, true, surface);
}

Result GlDevice::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                           bool, SurfaceId& surface) {
    surface = SurfaceId::None;
    if (!created_ || width == 0 || height == 0 || !IsDepthFormat(format))
        return Result::InvalidCall;
    if (!depthSupported_[format]) return Result::NotAvailable;
    auto s = std::make_unique<Surface>();
    s->kind = SurfaceKind::Depth;
    s->desc = {format, ResourceType::Surface, kUsageDepthStencil, Pool::Default, width, height};
    glGenRenderbuffers(1, &s->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
    while (glGetError() != GL_NO_ERROR) {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GlFormatOf(format).internal, GLsizei(width),
                          GLsizei(height));
    if (glGetError() != GL_NO_ERROR) {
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

void GlDevice::AttachColor(GLenum target, GLuint fbo, const Surface& s) {
    glBindFramebuffer(target, fbo);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.texture, GLint(s.level));
    glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
}

// Writes a rectangle of CPU pixels (bits point at the rectangle's first pixel) into device storage.
void GlDevice::Upload(const Surface& s, const Rect& r, const std::uint8_t* bits,
                      std::uint32_t pitch) {
    DriverScope driver;
    GlFormat gf = GlFormatOf(s.desc.format);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    std::int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (gf.compressed) {
        // Whole block rows: bits points at the block holding (left, top).
        std::uint32_t rows = RowCount(s.desc.format, std::uint32_t(h));
        std::uint32_t rowBytes = ((std::uint32_t(w) + 3) / 4) * BlockBytes(s.desc.format);
        std::vector<std::uint8_t> packed(std::size_t(rowBytes) * rows);
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(&packed[std::size_t(y) * rowBytes], bits + std::size_t(y) * pitch,
                        rowBytes);
        glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(s.level), r.left, r.top, w, h, gf.internal,
                                  GLsizei(packed.size()), packed.data());
        stateDirty_ = true;
        return;
    }
    std::uint32_t bpp = BytesPerPixel(s.desc.format);
    std::uint32_t unused = s.desc.usage & kUsageRenderTarget ? UnusedBits(s.desc.format) : 0;
    std::vector<std::uint8_t> forced;
    if (unused) {  // a target keeps the unused alpha at 1
        forced.resize(std::size_t(w) * bpp * std::size_t(h));
        for (std::int32_t y = 0; y < h; ++y) {
            std::uint8_t* row = &forced[std::size_t(y) * w * bpp];
            std::memcpy(row, bits + std::size_t(y) * pitch, std::size_t(w) * bpp);
            for (std::int32_t x = 0; x < w; ++x) {
                if (bpp == 4) {
                    std::uint32_t v;
                    std::memcpy(&v, row + x * 4, 4);
                    v |= unused;
                    std::memcpy(row + x * 4, &v, 4);
                } else {
                    std::uint16_t v;
                    std::memcpy(&v, row + x * 2, 2);
                    v = std::uint16_t(v | unused);
                    std::memcpy(row + x * 2, &v, 2);
                }
            }
        }
        bits = forced.data();
        pitch = std::uint32_t(w) * bpp;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / bpp));
    glTexSubImage2D(GL_TEXTURE_2D, GLint(s.level), r.left, r.top, w, h, gf.format, gf.type, bits);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    stateDirty_ = true;
}

// Reads a rectangle of device storage into CPU pixels.
void GlDevice::Download(const Surface& s, const Rect& r, std::uint8_t* bits, std::uint32_t pitch) {
    DriverScope driver;
    GlFormat gf = GlFormatOf(s.desc.format);
    AttachColor(GL_READ_FRAMEBUFFER, readFbo_, s);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / BytesPerPixel(s.desc.format)));
    glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, gf.format, gf.type, bits);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

// Fills a rectangle of device storage with a colour, exactly as PackColor gives it.
void GlDevice::FillDevice(const Surface& s, const Rect& r, std::uint32_t color) {
    DriverScope driver;
    AttachColor(GL_DRAW_FRAMEBUFFER, scratchFbo_, s);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    float c[4];
    ClearColorOf(s.desc.format, color, c);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    targetDirty_ = stateDirty_ = true;
}

Result GlDevice::LockRect(SurfaceId surface, LockedRect& locked, const Rect* rect,
                          std::uint32_t flags) {
    locked = {};
    Surface* s = FindSurface(surface);
    if (!s || s->locked || s->kind == SurfaceKind::Depth || !s->lockable)
        return Result::InvalidCall;
    Rect r = rect ? *rect : WholeRect(s->desc);
    if (!RectInside(r, s->desc.width, s->desc.height)) return Result::InvalidCall;
    Format f = s->desc.format;
    if (BlockBytes(f) && ((r.left | r.top) & 3)) return Result::InvalidCall;
    std::uint32_t bpp = BytesPerPixel(f);
    if (!s->memory.empty()) {
        std::uint32_t pitch = RowPitch(f, s->desc.width);
        std::size_t offset = BlockBytes(f)
                                 ? std::size_t(r.top / 4) * pitch + (r.left / 4) * BlockBytes(f)
                                 : std::size_t(r.top) * pitch + std::size_t(r.left) * bpp;
        locked = {std::int32_t(pitch), s->memory.data() + offset};
    } else {
        if (BlockBytes(f)) return Result::InvalidCall;
        std::uint32_t pitch = RowPitch(f, std::uint32_t(r.right - r.left));
        s->scratch.assign(std::size_t(pitch) * std::size_t(r.bottom - r.top), 0);
        if (!(flags & kLockDiscard)) Download(*s, r, s->scratch.data(), pitch);
        locked = {std::int32_t(pitch), s->scratch.data()};
    }
    s->locked = true;
    s->lockRect = r;
    s->lockFlags = flags;
    return Result::Ok;
}

Result GlDevice::UnlockRect(SurfaceId surface) {
    Surface* s = FindSurface(surface);
    if (!s || !s->locked) return Result::InvalidCall;
    s->locked = false;
    if (s->lockFlags & kLockReadOnly) {
        s->scratch.clear();
        return Result::Ok;
    }
    const Rect& r = s->lockRect;
    Format f = s->desc.format;
    if (!s->memory.empty()) {
        if (s->texture) {
            std::uint32_t pitch = RowPitch(f, s->desc.width);
            std::size_t offset =
                BlockBytes(f) ? std::size_t(r.top / 4) * pitch + (r.left / 4) * BlockBytes(f)
                              : std::size_t(r.top) * pitch + std::size_t(r.left) * BytesPerPixel(f);
            Upload(*s, r, s->memory.data() + offset, pitch);
        }
    } else {
        Upload(*s, r, s->scratch.data(), RowPitch(f, std::uint32_t(r.right - r.left)));
        s->scratch.clear();
    }
    return Result::Ok;
}

Result GlDevice::UpdateSurface(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                               const Point* destinationPoint) {
    Surface* src = FindSurface(source);
    Surface* dst = FindSurface(destination);
    if (!src || !dst || src->desc.pool != Pool::SystemMem || dst->desc.pool != Pool::Default ||
        !dst->texture || src->desc.format != dst->desc.format || src->locked || dst->locked)
        return Result::InvalidCall;
    Rect sr = sourceRect ? *sourceRect : WholeRect(src->desc);
    Point dp = destinationPoint ? *destinationPoint : Point{0, 0};
    Rect dr = {dp.x, dp.y, dp.x + sr.right - sr.left, dp.y + sr.bottom - sr.top};
    if (!RectInside(sr, src->desc.width, src->desc.height) ||
        !RectInside(dr, dst->desc.width, dst->desc.height))
        return Result::InvalidCall;
    Format f = src->desc.format;
    if (BlockBytes(f) && ((sr.left | sr.top | dr.left | dr.top) & 3)) return Result::InvalidCall;
    std::uint32_t pitch = RowPitch(f, src->desc.width);
    std::size_t offset =
        BlockBytes(f) ? std::size_t(sr.top / 4) * pitch + (sr.left / 4) * BlockBytes(f)
                      : std::size_t(sr.top) * pitch + std::size_t(sr.left) * BytesPerPixel(f);
    if (!dst->memory.empty()) {  // keep the destination's CPU copy in step
        std::uint32_t dpitch = RowPitch(f, dst->desc.width);
        std::size_t doffset =
            BlockBytes(f) ? std::size_t(dr.top / 4) * dpitch + (dr.left / 4) * BlockBytes(f)
                          : std::size_t(dr.top) * dpitch + std::size_t(dr.left) * BytesPerPixel(f);
        std::uint32_t rows = RowCount(f, std::uint32_t(sr.bottom - sr.top));
        std::uint32_t bytes = BlockBytes(f)
                                  ? ((std::uint32_t(sr.right - sr.left) + 3) / 4) * BlockBytes(f)
                                  : std::uint32_t(sr.right - sr.left) * BytesPerPixel(f);
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(&dst->memory[doffset + std::size_t(y) * dpitch],
                        &src->memory[offset + std::size_t(y) * pitch], bytes);
    }
    Upload(*dst, dr, src->memory.data() + offset, pitch);
    return Result::Ok;
}

Result GlDevice::StretchRect(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                             const Rect* destinationRect, TextureFilter filter) {
    DriverScope driver;
    Surface* src = FindSurface(source);
    Surface* dst = FindSurface(destination);
    if (!src || !dst || !src->texture || !dst->texture || src->desc.pool != Pool::Default ||
        dst->desc.pool != Pool::Default || BlockBytes(src->desc.format) ||
        BlockBytes(dst->desc.format) || src->locked || dst->locked)
        return Result::InvalidCall;
    if (dst->kind == SurfaceKind::Level && !(dst->desc.usage & kUsageRenderTarget))
        return Result::InvalidCall;
    Rect sr = sourceRect ? *sourceRect : WholeRect(src->desc);
    Rect dr = destinationRect ? *destinationRect : WholeRect(dst->desc);
    if (!RectInside(sr, src->desc.width, src->desc.height) ||
        !RectInside(dr, dst->desc.width, dst->desc.height))
        return Result::InvalidCall;
    if (src == dst) {
        Rect overlap = sr;
        if (IntersectRect(overlap, dr)) return Result::InvalidCall;
    }
    AttachColor(GL_READ_FRAMEBUFFER, readFbo_, *src);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    AttachColor(GL_DRAW_FRAMEBUFFER, scratchFbo_, *dst);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bool same =
        sr.right - sr.left == dr.right - dr.left && sr.bottom - sr.top == dr.bottom - dr.top;
    GLenum glFilter =
        (filter == TextureFilter::Linear || filter == TextureFilter::Anisotropic) && !same
            ? GL_LINEAR
            : GL_NEAREST;
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                      GL_COLOR_BUFFER_BIT, glFilter);
    if (std::uint32_t unused = UnusedBits(dst->desc.format)) {
        (void)unused;  // a copy from a format with alpha must not leave alpha in an X target
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glEnable(GL_SCISSOR_TEST);
        glScissor(dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    targetDirty_ = stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::GetRenderTargetData(SurfaceId renderTarget, SurfaceId destination) {
    Surface* src = FindSurface(renderTarget);
    Surface* dst = FindSurface(destination);
    if (!src || !dst || !src->texture || !(src->desc.usage & kUsageRenderTarget) ||
        dst->desc.pool != Pool::SystemMem || src->desc.format != dst->desc.format ||
        src->desc.width != dst->desc.width || src->desc.height != dst->desc.height || dst->locked)
        return Result::InvalidCall;
    Download(*src, WholeRect(src->desc), dst->memory.data(),
             RowPitch(dst->desc.format, dst->desc.width));
    return Result::Ok;
}

Result GlDevice::ColorFill(SurfaceId surface, const Rect* rect, std::uint32_t color) {
    Surface* s = FindSurface(surface);
    if (!s || s->desc.pool != Pool::Default || s->kind == SurfaceKind::Depth ||
        BlockBytes(s->desc.format) || s->locked)
        return Result::InvalidCall;
    Rect r = rect ? *rect : WholeRect(s->desc);
    if (!RectInside(r, s->desc.width, s->desc.height)) return Result::InvalidCall;
    if (!s->memory.empty()) {  // a default-pool texture level with a CPU copy
        std::uint32_t bpp = BytesPerPixel(s->desc.format),
                      pitch = RowPitch(s->desc.format, s->desc.width);
        std::uint32_t value = PackColor(s->desc.format, color);
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                std::memcpy(&s->memory[std::size_t(y) * pitch + std::size_t(x) * bpp], &value, bpp);
        Upload(*s, r, &s->memory[std::size_t(r.top) * pitch + std::size_t(r.left) * bpp], pitch);
        return Result::Ok;
    }
    FillDevice(*s, r, color);
    return Result::Ok;
}

Result GlDevice::SetRenderTarget(std::uint32_t index, SurfaceId surface) {
    if (!created_ || index != 0) return Result::InvalidCall;
    Surface* s = FindSurface(surface);
    if (!s || !s->texture || !(s->desc.usage & kUsageRenderTarget)) return Result::InvalidCall;
    SurfaceId old = renderTarget_;
    renderTarget_ = surface;
    // A new target resets the viewport and the scissor rectangle to its size.
    viewport_ = {0, 0, s->desc.width, s->desc.height, 0.0f, 1.0f};
    scissor_ = WholeRect(s->desc);
    targetDirty_ = stateDirty_ = true;
    if (old != surface) UnbindReleased(old);
    return Result::Ok;
}

Result GlDevice::SetDepthStencilSurface(SurfaceId surface) {
    if (!created_) return Result::InvalidCall;
    if (surface != SurfaceId::None) {
        Surface* s = FindSurface(surface);
        if (!s || s->kind != SurfaceKind::Depth) return Result::InvalidCall;
    }
    SurfaceId old = depth_;
    depth_ = surface;
    targetDirty_ = stateDirty_ = true;
    if (old != surface) UnbindReleased(old);
    return Result::Ok;
}

void GlDevice::UnbindReleased(SurfaceId old) {
    Surface* s = FindSurface(old);
    if (s && s->releasePending) DestroySurface(old);
}

void GlDevice::DestroySurface(SurfaceId id) {
    Surface* s = FindSurface(id);
    if (!s) return;
    if (s->texture && s->kind != SurfaceKind::Level) glDeleteTextures(1, &s->texture);
    if (s->renderbuffer) glDeleteRenderbuffers(1, &s->renderbuffer);
    surfaces_.erase(std::uint32_t(id));
}

void GlDevice::Release(TextureId texture) {
    Texture* t = FindTexture(texture);
    if (!t) return;
    for (int stage = 0; stage < kStageCount; ++stage)
        if (stageTextures_[stage] == texture) stageTextures_[stage] = TextureId::None;
    for (SurfaceId level : t->levelSurfaces) {
        if (level == renderTarget_) {  // the target stays usable until replaced
            FindSurface(level)->releasePending = true;
            continue;
        }
        surfaces_.erase(std::uint32_t(level));
    }
    bool keep = false;
    for (SurfaceId level : t->levelSurfaces) keep |= FindSurface(level) != nullptr;
    if (!keep && t->name) glDeleteTextures(1, &t->name);
    if (keep) {  // the pending level owns the GL texture now
        Surface* s = FindSurface(renderTarget_);
        s->kind = SurfaceKind::RenderTarget;
    }
    textures_.erase(std::uint32_t(texture));
    stateDirty_ = true;
}

void GlDevice::Release(SurfaceId surface) {
    Surface* s = FindSurface(surface);
    if (!s || s->kind == SurfaceKind::Level || s->kind == SurfaceKind::BackBuffer) return;
    if (surface == renderTarget_ || surface == depth_) {
        s->releasePending = true;
        return;
    }
    DestroySurface(surface);
}

Result GlDevice::GetFrontBufferData(SurfaceId destination) {
    DriverScope driver;
    Surface* dst = FindSurface(destination);
    if (!created_ || !dst || dst->desc.pool != Pool::SystemMem ||
        (dst->desc.format != Format::X8R8G8B8 && dst->desc.format != Format::A8R8G8B8) ||
        !windowImage_ || dst->desc.width != std::uint32_t(windowWidth_) ||
        dst->desc.height != std::uint32_t(windowHeight_))
        return Result::InvalidCall;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, windowFbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(RowPitch(dst->desc.format, dst->desc.width) / 4));
    glReadPixels(0, 0, windowWidth_, windowHeight_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 dst->memory.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return Result::Ok;
}

Result GlDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclId& declaration) {
    declaration = VertexDeclId::None;
    if (!created_ || !elements) return Result::InvalidCall;
    std::vector<VertexElement> list;
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        if (list.size() >= 64) return Result::InvalidCall;
        list.push_back(*e);
    }
    std::uint32_t id = nextId_++;
    declarations_[id] = std::move(list);
    declaration = VertexDeclId(id);
    return Result::Ok;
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

void GlDevice::BindDrawTarget() {
    if (!targetDirty_) return;
    Surface* rt = FindSurface(renderTarget_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->texture,
                           GLint(rt->level));
    Surface* ds = FindSurface(depth_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              ds ? ds->renderbuffer : 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, GLsizei(rt->desc.width), GLsizei(rt->desc.height));
    targetDirty_ = false;
}

Result GlDevice::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags,
                       std::uint32_t color, float z, std::uint32_t) {
    DriverScope driver;
    if (!created_) return Result::InvalidCall;
    if ((flags & (kClearZBuffer | kClearStencil)) && depth_ == SurfaceId::None)
        return Result::InvalidCall;
    if (count && !rects) return Result::InvalidCall;
    BindDrawTarget();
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
    if (flags & kClearZBuffer) {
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
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::Present(const Rect* source, const Rect* destination) {
    DriverScope driver;
    if (!created_) return Result::InvalidCall;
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
        if (windowImage_) glDeleteTextures(1, &windowImage_);
        glGenTextures(1, &windowImage_);
        glBindTexture(GL_TEXTURE_2D, windowImage_);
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
    AttachColor(GL_READ_FRAMEBUFFER, readFbo_, *bb);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFbo_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bool same =
        sr.right - sr.left == dr.right - dr.left && sr.bottom - sr.top == dr.bottom - dr.top;
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    // The window's own framebuffer has its origin at the bottom: show the image upside down.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, windowFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window_);
    targetDirty_ = stateDirty_ = true;
    return Result::Ok;
}

// ---- States ------------------------------------------------------------------------------------

Result GlDevice::SetRenderState(RenderState state, std::uint32_t value) {
    if (!created_ || std::uint32_t(state) >= renderStates_.size()) return Result::InvalidCall;
    renderStates_[std::uint32_t(state)] = value;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) {
    if (!created_ || sampler >= kStageCount) return Result::InvalidCall;
    SamplerValues& v = samplerValues_[sampler];
    switch (state) {
        case SamplerState::AddressU:
            v.addressU = value;
            break;
        case SamplerState::AddressV:
            v.addressV = value;
            break;
        case SamplerState::MagFilter:
            v.mag = value;
            break;
        case SamplerState::MinFilter:
            v.min = value;
            break;
        case SamplerState::MipFilter:
            v.mip = value;
            break;
        case SamplerState::MaxAnisotropy:
            v.maxAnisotropy = value;
            break;
        default:
            return Result::InvalidCall;
    }
    v.dirty = true;
    return Result::Ok;
}

Result GlDevice::SetTextureStageState(std::uint32_t stage, StageState state, std::uint32_t value) {
    if (!created_ || stage >= kStageCount || std::uint32_t(state) >= 32) return Result::InvalidCall;
    stageStates_[stage][std::uint32_t(state)] = value;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetTexture(std::uint32_t stage, TextureId texture) {
    if (!created_ || stage >= kStageCount) return Result::InvalidCall;
    if (texture != TextureId::None && !FindTexture(texture)) return Result::InvalidCall;
    stageTextures_[stage] = texture;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetTransform(TransformType type, const Matrix& matrix) {
    if (!created_) return Result::InvalidCall;
    std::uint32_t t = std::uint32_t(type);
    if (t >= std::uint32_t(TransformType::Texture0) &&
        t < std::uint32_t(TransformType::Texture0) + kStageCount)
        textureMatrices_[t - std::uint32_t(TransformType::Texture0)] = matrix;
    else if (type == TransformType::World)
        world_ = matrix;
    else if (type == TransformType::View)
        view_ = matrix;
    else if (type == TransformType::Projection)
        projection_ = matrix;
    else
        return Result::InvalidCall;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetViewport(const Viewport& viewport) {
    if (!created_) return Result::InvalidCall;
    Surface* rt = FindSurface(renderTarget_);
    if (viewport.width == 0 || viewport.height == 0 ||
        std::uint64_t(viewport.x) + viewport.width > rt->desc.width ||
        std::uint64_t(viewport.y) + viewport.height > rt->desc.height)
        return Result::InvalidCall;
    viewport_ = viewport;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetScissorRect(const Rect& rect) {
    if (!created_) return Result::InvalidCall;
    scissor_ = rect;
    stateDirty_ = true;
    return Result::Ok;
}

// ---- Drawing -----------------------------------------------------------------------------------

void GlDevice::ApplyDrawState() {
    BindDrawTarget();
    Surface* rt = FindSurface(renderTarget_);
    auto rs = [&](RenderState s) { return renderStates_[std::uint32_t(s)]; };

    for (int i = 0; i < kStageCount; ++i) {
        SamplerValues& v = samplerValues_[i];
        if (!v.dirty) continue;
        GLuint sampler = samplers_[i];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(GlAddress(v.addressU)));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(GlAddress(v.addressV)));
        bool linearMin = v.min == std::uint32_t(TextureFilter::Linear) ||
                         v.min == std::uint32_t(TextureFilter::Anisotropic);
        bool linearMag = v.mag == std::uint32_t(TextureFilter::Linear) ||
                         v.mag == std::uint32_t(TextureFilter::Anisotropic);
        GLenum min = linearMin ? GL_LINEAR : GL_NEAREST;
        if (v.mip == std::uint32_t(TextureFilter::Point))
            min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (v.mip >= std::uint32_t(TextureFilter::Linear))
            min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(min));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
        if (maxAnisotropy_ > 1.0f) {
            float a = v.min == std::uint32_t(TextureFilter::Anisotropic)
                          ? std::clamp(float(std::max(1u, v.maxAnisotropy)), 1.0f, maxAnisotropy_)
                          : 1.0f;
            glSamplerParameterf(sampler, kMaxAnisotropy, a);
        }
        v.dirty = false;
    }
    if (!stateDirty_) return;

    // Clipping: the viewport, cut by the scissor rectangle while the scissor test is on.
    Rect clip = {std::int32_t(viewport_.x), std::int32_t(viewport_.y),
                 std::int32_t(viewport_.x + viewport_.width),
                 std::int32_t(viewport_.y + viewport_.height)};
    if (rs(RenderState::ScissorTestEnable)) IntersectRect(clip, scissor_);
    if (!IntersectRect(clip, WholeRect(rt->desc))) clip = {0, 0, 0, 0};
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.left, clip.top, std::max(0, clip.right - clip.left),
              std::max(0, clip.bottom - clip.top));

    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        glBlendFunc(GlBlend(rs(RenderState::SrcBlend)), GlBlend(rs(RenderState::DestBlend)));
        std::uint32_t op = rs(RenderState::BlendOp);
        glBlendEquation(op == kBlendOpSubtract      ? GL_FUNC_SUBTRACT
                        : op == kBlendOpRevSubtract ? GL_FUNC_REVERSE_SUBTRACT
                                                    : GL_FUNC_ADD);
    } else {
        glDisable(GL_BLEND);
    }
    bool keepAlpha = UnusedBits(rt->desc.format) != 0;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, keepAlpha ? GL_FALSE : GL_TRUE);

    if (rs(RenderState::ZEnable) && depth_ != SurfaceId::None) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(rs(RenderState::ZFunc)));
        glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }

    // Facing is judged on the target's rows (y down): clockwise there is front here.
    std::uint32_t cull = rs(RenderState::CullMode);
    if (cull == kCullCw || cull == kCullCcw) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(cull == kCullCw ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }

    ProgramKey key;
    for (int i = 0; i < kStageCount; ++i) {
        const auto& st = stageStates_[i];
        std::uint32_t colorOp = st[std::uint32_t(StageState::ColorOp)];
        if (colorOp == kOpDisable) break;
        StageKey& k = key.stages[i];
        k.colorOp = std::uint8_t(colorOp);
        k.colorArg1 = std::uint8_t(st[std::uint32_t(StageState::ColorArg1)]);
        k.colorArg2 = std::uint8_t(st[std::uint32_t(StageState::ColorArg2)]);
        k.alphaOp = std::uint8_t(st[std::uint32_t(StageState::AlphaOp)]);
        k.alphaArg1 = std::uint8_t(st[std::uint32_t(StageState::AlphaArg1)]);
        k.alphaArg2 = std::uint8_t(st[std::uint32_t(StageState::AlphaArg2)]);
        std::uint32_t set = st[std::uint32_t(StageState::TexCoordIndex)] & 0xFFFF;
        std::uint32_t sets = (fvf_ >> 8) & 0xF;
        k.texCoordSet = std::uint8_t(set < sets ? set : 0xFF);
        std::uint32_t flags = st[std::uint32_t(StageState::TextureTransformFlags)];
        k.transform = std::uint8_t((flags & 0x7) | (flags & kTextureTransformProjected ? 0x80 : 0));
        k.hasTexture = stageTextures_[i] != TextureId::None;
        key.stageCount = std::uint8_t(i + 1);
    }
    key.flat = rs(RenderState::ShadeMode) == kShadeFlat;
    if (rs(RenderState::AlphaTestEnable)) {
        std::uint32_t func = rs(RenderState::AlphaFunc);
        key.alphaFunc = std::uint8_t(func >= kCmpNever && func <= kCmpAlways ? func : kCmpAlways);
    }
    key.specular = rs(RenderState::SpecularEnable) && (fvf_ & kFvfSpecular);
    const Program* program = GetProgram(programs_, key);
    if (!program) return;
    glUseProgram(program->name);
    glUniform2f(program->targetSize, float(rt->desc.width), float(rt->desc.height));
    std::uint32_t f = rs(RenderState::TextureFactor);
    glUniform4f(program->textureFactor, float((f >> 16) & 255) / 255.0f,
                float((f >> 8) & 255) / 255.0f, float(f & 255) / 255.0f, float(f >> 24) / 255.0f);
    glUniform1i(program->alphaRef, GLint(rs(RenderState::AlphaRef) & 255));
    glUniform1f(program->depthBias, FloatBits(rs(RenderState::DepthBias)));
    for (int i = 0; i < key.stageCount; ++i) {
        if (key.stages[i].transform && program->textureMatrix[i] >= 0)
            glUniformMatrix4fv(program->textureMatrix[i], 1, GL_TRUE, textureMatrices_[i].m);
        Texture* t = FindTexture(stageTextures_[i]);
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, t ? t->name : 0);
        glBindSampler(GLuint(i), samplers_[i]);
    }
    glActiveTexture(GL_TEXTURE0);
    stateDirty_ = false;
}

std::size_t GlDevice::Stream(GLuint buffer, std::size_t& cursor, const void* data,
                             std::size_t bytes) {
    GLenum target = buffer == indexBuffer_ ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    glBindBuffer(target, buffer);
    cursor = (cursor + 63) & ~std::size_t(63);
    if (cursor + bytes > kStreamBytes) {  // start a fresh buffer store
        glBufferData(target, kStreamBytes, nullptr, GL_STREAM_DRAW);
        cursor = 0;
    }
    glBufferSubData(target, GLintptr(cursor), GLsizeiptr(bytes), data);
    std::size_t at = cursor;
    cursor += bytes;
    return at;
}

void GlDevice::SetAttributes(std::size_t offset, std::uint32_t stride) {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    auto at = [&](std::size_t o) { return reinterpret_cast<const void*>(offset + o); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), at(0));
    std::size_t o = 16;
    if (fvf_ & kFvfDiffuse) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(o));
        o += 4;
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    if (fvf_ & kFvfSpecular) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(o));
        o += 4;
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 0, 0, 0, 0);
    }
    std::uint32_t sets = (fvf_ >> 8) & 0xF;
    for (std::uint32_t set = 0; set < 2; ++set) {
        if (set < sets) {
            glEnableVertexAttribArray(3 + set);
            glVertexAttribPointer(3 + set, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), at(o));
            o += 8;
        } else {
            glDisableVertexAttribArray(3 + set);
            glVertexAttrib4f(3 + set, 0, 0, 0, 1);
        }
    }
}

// The size of a vertex of the current FVF; 0 when it is not a pre-transformed layout.
std::uint32_t FvfSize(std::uint32_t fvf) {
    if ((fvf & 0xE) != kFvfXyzRhw) return 0;
    if (fvf & ~std::uint32_t(kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | 0xF00)) return 0;
    std::uint32_t sets = (fvf >> 8) & 0xF;
    if (sets > 2) return 0;
    return 16 + (fvf & kFvfDiffuse ? 4 : 0) + (fvf & kFvfSpecular ? 4 : 0) + 8 * sets;
}

bool GlDevice::PrepareDraw(std::uint32_t stride) {
    if (!created_ || declaration_ != VertexDeclId::None) return false;
    std::uint32_t size = FvfSize(fvf_);
    if (!size || stride < size) return false;
    ApplyDrawState();
    return !stateDirty_;
}

Result GlDevice::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount,
                                 const void* vertices, std::uint32_t stride) {
    DriverScope driver;
    std::uint32_t count = VertexCountOf(type, primitiveCount);
    if (!created_ || !vertices || count == 0 || primitiveCount == 0) return Result::InvalidCall;
    if (!PrepareDraw(stride)) return Result::InvalidCall;
    std::size_t offset =
        Stream(vertexBuffer_, vertexCursor_, vertices, std::size_t(count) * stride);
    SetAttributes(offset, stride);
    glDrawArrays(GlPrimitive(type), 0, GLsizei(count));
    return Result::Ok;
}

Result GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex,
                                        std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                        const void* indices, Format indexFormat,
                                        const void* vertices, std::uint32_t stride) {
    DriverScope driver;
    std::uint32_t count = VertexCountOf(type, primitiveCount);
    if (!created_ || !vertices || !indices || count == 0 || primitiveCount == 0 ||
        indexFormat != Format::Index16 || vertexCount == 0)
        return Result::InvalidCall;
    const auto* index = static_cast<const std::uint16_t*>(indices);
    for (std::uint32_t i = 0; i < count; ++i)
        if (index[i] < minIndex || index[i] >= minIndex + vertexCount) return Result::InvalidCall;
    if (!PrepareDraw(stride)) return Result::InvalidCall;
    std::size_t vertexBytes = std::size_t(minIndex + vertexCount) * stride;
    std::size_t offset = Stream(vertexBuffer_, vertexCursor_, vertices, vertexBytes);
    SetAttributes(offset, stride);
    std::size_t indexOffset = Stream(indexBuffer_, indexCursor_, indices, std::size_t(count) * 2);
    glDrawElements(GlPrimitive(type), GLsizei(count), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(indexOffset));
    return Result::Ok;
}

}  // namespace

std::unique_ptr<Device> CreateOpenGLDevice(SDL_Window* window) {
    DriverScope driver;
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        WriteDebugOutput(std::string("OpenGL context: ") + SDL_GetError() + "\n");
        return nullptr;
    }
    auto device = std::make_unique<GlDevice>(window, context);
    if (!device->Probe()) return nullptr;
    return device;
}

}  // namespace platform::gpu
