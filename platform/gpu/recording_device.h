// The recording device: a test double of the drawing device that draws nothing, writes one log
// line per call with its arguments, reports the capabilities and formats it is given, and fails
// the calls a test asks it to. Locks hand out memory that keeps what was written; UpdateSurface,
// GetRenderTargetData and ColorFill act on that memory.
//
// Log lines are "Name(arg, ...)" with " -> #id" for a created object and " -> Result" for a
// call that did not succeed. Handles print as #n ("none" for 0), rectangles as (l, t, r, b),
// colours as 0xAARRGGBB, floats in %g, vertices as {x y z rhw [#diffuse] [#specular] [u v]...}.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

namespace platform::gpu {

struct RecordingOptions {
    DeviceCaps caps = {0, 0, kMiscCapsBlendOp, 0, 2048, 2048};
    DisplayMode desktop = {1024, 768, 60, Format::X8R8G8B8};
    std::vector<DisplayMode> modes = {{640, 480, 60, Format::X8R8G8B8},
                                      {800, 600, 60, Format::X8R8G8B8},
                                      {1024, 768, 60, Format::X8R8G8B8}};
    // Formats CheckDeviceFormat refuses (any usage), as render targets, as depth surfaces.
    std::set<Format> unsupportedFormats;
    std::set<Format> unsupportedTargetFormats;
    std::set<Format> unsupportedDepthFormats;
    std::string driver = "recording", description = "Recording device";
};

class RecordingDevice final : public Device {
public:
    explicit RecordingDevice(RecordingOptions options = {});
    ~RecordingDevice() override;

    const std::vector<std::string>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // The next `count` calls of the operation (after `skip` that succeed) return `result`; a
    // count of -1 fails every later call, a count of 0 none. Failed calls are logged and change
    // nothing; GetAdapterModeCount and GetLevelCount fail by returning 0.
    void FailCall(const std::string& operation, Result result = Result::Failed, int count = 1,
                  int skip = 0);
    void StopFailing() { failures_.clear(); }

    Result GetAdapterCaps(DeviceCaps& caps) override;
    Result GetAdapterDisplayMode(DisplayMode& mode) override;
    std::uint32_t GetAdapterModeCount(Format format) override;
    Result EnumAdapterModes(Format format, std::uint32_t index, DisplayMode& mode) override;
    Result CheckDeviceFormat(Format adapterFormat, std::uint32_t usage, ResourceType type,
                             Format format) override;
    Result CheckDepthStencilMatch(Format adapterFormat, Format renderTargetFormat,
                                  Format depthFormat) override;
    Result GetAdapterIdentifier(AdapterIdentifier& id) override;

    Result CreateDevice(const PresentParams& params) override;
    Result Reset(const PresentParams& params) override;
    void ReleaseDevice() override;
    Result GetDeviceCaps(DeviceCaps& caps) override;
    Result GetBackBuffer(SurfaceId& surface) override;
    Result SetDialogBoxMode(bool on) override;

    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                 float z, std::uint32_t stencil) override;
    Result Present(const Rect* source, const Rect* destination) override;
    Result GetFrontBufferData(SurfaceId destination) override;

    Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool,
                         TextureId& texture) override;
    std::uint32_t GetLevelCount(TextureId texture) override;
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
    Result SetLight(std::uint32_t index, const Light& light) override;
    Result LightEnable(std::uint32_t index, bool enable) override;
    Result SetMaterial(const Material& material) override;

    Result CreateVertexShader(const std::uint32_t* code, VertexShaderId& shader) override;
    Result CreatePixelShader(const std::uint32_t* code, PixelShaderId& shader) override;
    Result SetVertexShader(VertexShaderId shader) override;
    Result SetPixelShader(PixelShaderId shader) override;
    Result SetVertexShaderConstantF(std::uint32_t first, const float* values,
                                    std::uint32_t count) override;
    Result SetPixelShaderConstantF(std::uint32_t first, const float* values,
                                   std::uint32_t count) override;
    Result SetVertexShaderConstantB(std::uint32_t first, const int* values,
                                    std::uint32_t count) override;
    void Release(VertexShaderId shader) override;
    void Release(PixelShaderId shader) override;
    Result CreateVertexDeclaration(const VertexElement* elements,
                                   VertexDeclId& declaration) override;
    Result SetVertexDeclaration(VertexDeclId declaration) override;
    void Release(VertexDeclId declaration) override;
    Result SetFVF(std::uint32_t fvf) override;

    Result DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                           std::uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex,
                                  std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                  const void* indices, Format indexFormat, const void* vertices,
                                  std::uint32_t stride) override;

private:
    struct Surface {
        SurfaceDesc desc;
        bool lockable = true;
        bool locked = false;
        TextureId owner = TextureId::None;
        std::vector<std::uint8_t> memory;
    };
    struct Failure {
        Result result;
        int count;
        int skip;
    };

    // Logs the call; returns the injected failure, or Ok when the call goes ahead.
    Result Begin(const char* operation, const std::string& arguments);
    void End(Result result, const std::string& created = "");
    Surface* FindSurface(SurfaceId id);
    std::uint32_t NewId() { return nextId_++; }
    SurfaceId AddSurface(const SurfaceDesc& desc, bool lockable, TextureId owner);
    Result LockSurface(SurfaceId id, LockedRect& locked, const Rect* rect, std::uint32_t flags);
    Result UnlockSurface(SurfaceId id);
    std::string Vertices(const void* vertices, std::uint32_t count, std::uint32_t stride) const;
    // The stride holds a whole vertex of the current FVF, a layout the devices draw.
    bool StrideFits(std::uint32_t stride) const {
        std::uint32_t size = VertexSizeOf(fvf_);
        return size && stride >= size;
    }

    RecordingOptions options_;
    std::vector<std::string> log_;
    std::map<std::string, Failure> failures_;
    bool created_ = false;
    std::uint32_t nextId_ = 1;
    std::uint32_t fvf_ = 0;
    SurfaceId backBuffer_ = SurfaceId::None;
    std::map<std::uint32_t, Surface> surfaces_;
    std::map<std::uint32_t, std::vector<SurfaceId>> textures_;
    std::set<std::uint32_t> objects_;  // shaders and declarations
};

// Names used in the log.
const char* FormatName(Format format);
const char* RenderStateName(RenderState state);
const char* SamplerStateName(SamplerState state);
const char* StageStateName(StageState state);
const char* ResultName(Result result);

}  // namespace platform::gpu
