// Internal to the OpenGL device: its format table, the records of its surfaces and textures,
// and the device class, whose operations live in gl_device.cpp (adapter, device life, frame),
// gl_surfaces.cpp (textures and surfaces) and gl_draw.cpp (states and drawing).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gpu/gl_internal.h"
#include "platform/gpu/gpu.h"

namespace platform::gpu::gl {

constexpr GLenum kCompressedDxt1 = 0x83F1;  // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr GLenum kCompressedDxt3 = 0x83F2;
constexpr GLenum kCompressedDxt5 = 0x83F3;
constexpr GLenum kMaxAnisotropy = 0x84FE;       // GL_TEXTURE_MAX_ANISOTROPY
constexpr GLenum kMaxAnisotropyCap = 0x84FF;    // GL_MAX_TEXTURE_MAX_ANISOTROPY
constexpr std::size_t kStreamBytes = 2u << 20;  // one stream buffer

struct GlFormat {
    GLenum internal = 0, format = 0, type = 0;
    bool compressed = false;
    bool alphaOne = false;  // an X format: no alpha channel
};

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
};

// What one draw needs of GL, resolved from the device's states. Draws that resolve alike draw
// alike, so consecutive ones of a list primitive share one GL draw. Every field is 4 or 8 bytes
// with no padding between, so equal states compare equal byte for byte.
struct DrawState {
    Program* program = nullptr;
    GLuint targetTexture = 0, depthBuffer = 0;
    GLint targetLevel = 0;
    std::int32_t targetWidth = 0, targetHeight = 0;
    Rect clip;
    std::uint32_t blend = 0, srcBlend = 0, destBlend = 0, blendEquation = 0;
    std::uint32_t writeAlpha = 0;
    std::uint32_t depthTest = 0, depthFunc = 0, depthWrite = 0;
    std::uint32_t cull = 0, cullFace = 0;
    std::uint32_t textureFactor = 0, depthBias = 0;
    std::int32_t alphaRef = 0;
    std::uint32_t transforms = 0;                // bit per stage whose coordinates are transformed
    std::array<GLuint, kStageCount> textures{};  // 0 where the stage samples nothing
    std::array<std::uint32_t, kStageCount> sampling{};  // packed sampling parameters
    std::array<Matrix, kStageCount> textureMatrices{};
    std::uint32_t reserved = 0;

    bool operator==(const DrawState& other) const;
};

// Buffers that vertices or indices stream into, used in turn: the cursor only moves on within
// one, and a full one is fenced and the next taken, once the draws that read it are done. So
// nothing written overwrites what an earlier draw reads, and no store is made anew (a new store
// costs the driver an allocation and a fill of its whole size).
constexpr int kStreamSlots = 4;
struct StreamBuffer {
    GLenum target = 0;
    std::array<GLuint, kStreamSlots> names{};
    std::array<GLsync, kStreamSlots> fences{};
    std::array<std::size_t, kStreamSlots> capacity{};
    int slot = 0;
    std::size_t cursor = 0;
};

// Draws not yet given to GL: one run of vertices under one resolved state. A later draw of the
// same list primitive, vertex layout and state joins it.
struct PendingDraw {
    bool open = false;
    bool joinable = false;
    PrimitiveType type = PrimitiveType::TriangleList;
    std::uint32_t fvf = 0, stride = 0, vertexCount = 0;
    std::uint64_t stateVersion = 0;
    DrawState state;
    std::vector<std::uint8_t> vertices;
};

// What GL holds of the draw states, so that only differences are sent. Other operations
// (clears, copies, uploads, presents) change GL behind it and mark it unknown.
constexpr GLuint kUnknownName = 0xFFFFFFFFu;
struct AppliedState {
    bool valid = false;  // the fixed-function parts and the target below are what GL holds
    DrawState state;
    Program* program = nullptr;  // null: unknown
    std::array<GLuint, kStageCount> textures{};
    int activeUnit = -1;
    std::uint32_t fvf = 0, stride = 0;  // the attribute layout of the vertex array
};

GlFormat GlFormatOf(Format f);
bool IsRenderTargetFormat(Format f);
// The same colour as GL clear values that land exactly on the packed value.
void ClearColorOf(Format f, std::uint32_t argb, float out[4]);
std::uint32_t FullMipCount(std::uint32_t w, std::uint32_t h);
bool IntersectRect(Rect& r, const Rect& with);
Rect WholeRect(const SurfaceDesc& d);
float FloatBits(std::uint32_t v);
std::uint32_t BitsOfFloat(float f);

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
    // Constants are accepted and dropped: no program of the caller reads them.
    Result SetVertexShaderConstantF(std::uint32_t, const float* values, std::uint32_t) override {
        return created_ && values ? Result::Ok : Result::InvalidCall;
    }
    Result SetPixelShaderConstantF(std::uint32_t, const float* values, std::uint32_t) override {
        return created_ && values ? Result::Ok : Result::InvalidCall;
    }
    Result SetVertexShaderConstantB(std::uint32_t, const int* values, std::uint32_t) override {
        return created_ && values ? Result::Ok : Result::InvalidCall;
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
    // GL draw calls made so far; draws that share a state and a list primitive make one.
    std::uint64_t GlDrawCalls() const { return glDrawCalls_; }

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
    void BlitScaled(const Surface& src, const Rect& sr, const Rect& dr, bool linear);
    Surface* DepthForTarget();
    void BindTarget(GLuint texture, GLint level, GLuint depth, std::int32_t width,
                    std::int32_t height);
    void BindCurrentTarget();
    bool ResolveDrawState(DrawState& out);
    bool CurrentDrawState();
    void ApplyState(const DrawState& s);
    void SendUniforms(Program& program, const DrawState& s);
    void SetAttributes(std::uint32_t fvf, std::uint32_t stride);
    std::size_t Stream(StreamBuffer& buffer, const void* data, std::size_t bytes, std::size_t unit);
    void StartStream(StreamBuffer& buffer, GLenum target);
    void EndStream(StreamBuffer& buffer);
    void IssuePending();
    void ForgetApplied();
    void ForgetBoundTexture();
    void ForgetDeleted(GLuint texture, GLuint renderbuffer);
    void DeleteTexture(GLuint& name);
    void SetDefaultStates();
    void TakePresentParams(const PresentParams& params);
    Result StartBackBuffer();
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
    GLuint partFbo_ = 0, partTexture_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;
    GLuint vao_ = 0;
    StreamBuffer vertexStream_, indexStream_;
    // The sampling parameters last set on each GL texture (packed as in a draw state).
    std::unordered_map<GLuint, std::uint32_t> textureSampling_;
    // The state of the next draw is resolved again after any state change.
    bool stateDirty_ = true;
    DrawState current_;
    std::uint64_t stateVersion_ = 0;
    PendingDraw pending_;
    AppliedState applied_;
    std::uint64_t glDrawCalls_ = 0;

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

}  // namespace platform::gpu::gl
