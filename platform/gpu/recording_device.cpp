// The recording device: one log line per call, configured capabilities and formats, injected
// failures, and memory-backed surfaces so that locks and copies keep their bytes.
#include "platform/gpu/recording_device.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform::gpu {

namespace {

// Formats into a fixed 512-byte buffer, so any result longer than 511 characters is cut short. The
// format attribute lets the compiler check each call's arguments against fmt.
__attribute__((format(printf, 1, 2))) std::string Text(const char* fmt, ...) {
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// Handle 0 prints as "none". Any other value prints as "#" and the number, so 7 becomes "#7".
std::string Id(std::uint32_t id) {
    return id ? Text("#%u", id) : std::string("none");
}
// Every handle type shares the numeric form: the handle is converted to its 32-bit value first.
template <typename Handle>
std::string Id(Handle h) {
    return Id(std::uint32_t(h));
}

std::string RectText(const Rect* r) {
    return r ? Text("(%d, %d, %d, %d)", r->left, r->top, r->right, r->bottom) : "null";
}

std::string Color(std::uint32_t c) {
    return Text("0x%08X", c);
}

// Prints count floats with %g, separated by spaces inside brackets, so {1, 0.5} becomes "[1 0.5]".
// A null pointer prints "null" and nothing is read.
std::string Floats(const float* values, std::uint32_t count) {
    if (!values) return "null";
    std::string s = "[";
    for (std::uint32_t i = 0; i < count; ++i) s += Text(i ? " %g" : "%g", double(values[i]));
    return s + "]";
}

// Reads r and the three floats stored after it as one run of four values.
std::string ColorValueText(const ColorValue& c) {
    return Floats(&c.r, 4);
}

const char* PoolName(Pool p) {
    switch (p) {
        case Pool::Default:
            return "Default";
        case Pool::Managed:
            return "Managed";
        case Pool::SystemMem:
            return "SystemMem";
    }
    return "?";
}

const char* PrimitiveName(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::PointList:
            return "PointList";
        case PrimitiveType::LineList:
            return "LineList";
        case PrimitiveType::LineStrip:
            return "LineStrip";
        case PrimitiveType::TriangleList:
            return "TriangleList";
        case PrimitiveType::TriangleStrip:
            return "TriangleStrip";
        case PrimitiveType::TriangleFan:
            return "TriangleFan";
    }
    return "?";
}

// Values 16 to 23 print as Texture0 to Texture7, so 18 gives "Texture2". Any other unnamed value
// prints as its plain number.
std::string TransformName(TransformType t) {
    std::uint32_t v = std::uint32_t(t);
    if (t == TransformType::World) return "World";
    if (t == TransformType::View) return "View";
    if (t == TransformType::Projection) return "Projection";
    if (v >= 16 && v < 24) return "Texture" + std::to_string(v - 16);
    return std::to_string(v);
}

// Only the render-target and depth-stencil bits are named. A nonzero usage with neither bit set
// yields an empty string rather than "0".
std::string Usage(std::uint32_t usage) {
    if (usage == 0) return "0";
    std::string s;
    if (usage & kUsageRenderTarget) s += "RenderTarget";
    if (usage & kUsageDepthStencil) s += s.empty() ? "DepthStencil" : "|DepthStencil";
    return s;
}

// Named flags are joined with "|". When none of the three bits is set, including flags of 0, the
// text is "0".
std::string ClearFlags(std::uint32_t flags) {
    std::string s;
    if (flags & kClearTarget) s += "Target";
    if (flags & kClearZBuffer) s += s.empty() ? "ZBuffer" : "|ZBuffer";
    if (flags & kClearStencil) s += s.empty() ? "Stencil" : "|Stencil";
    return s.empty() ? "0" : s;
}

// Gives the size of the memory a surface keeps: bytes per row times number of rows, both as
// RowPitch and RowCount report for the format.
std::size_t SurfaceBytes(const SurfaceDesc& d) {
    return std::size_t(RowPitch(d.format, d.width)) * RowCount(d.format, d.height);
}

// For formats with a nonzero block size, x and y are divided by 4, so with pitch 64 and 8-byte
// blocks the point (8, 12) lands at 3*64 + 2*8 = 208. Otherwise the offset is y*pitch + x*bytes
// per pixel, so (5, 2) at pitch 256 and 4 bytes lands at 532.
std::size_t ByteOffset(Format f, std::uint32_t pitch, std::int32_t x, std::int32_t y) {
    if (std::uint32_t block = BlockBytes(f))
        return std::size_t(y / 4) * pitch + std::size_t(x / 4) * block;
    return std::size_t(y) * pitch + std::size_t(x) * BytesPerPixel(f);
}

bool Inside(const Rect& r, const SurfaceDesc& d) {
    return RectInside(r, d.width, d.height);
}

}  // namespace

// Unlisted values print as "?".
const char* FormatName(Format f) {
    switch (f) {
        case Format::Unknown:
            return "Unknown";
        case Format::A8R8G8B8:
            return "A8R8G8B8";
        case Format::X8R8G8B8:
            return "X8R8G8B8";
        case Format::R5G6B5:
            return "R5G6B5";
        case Format::X1R5G5B5:
            return "X1R5G5B5";
        case Format::A1R5G5B5:
            return "A1R5G5B5";
        case Format::A4R4G4B4:
            return "A4R4G4B4";
        case Format::D32:
            return "D32";
        case Format::D24X8:
            return "D24X8";
        case Format::D16:
            return "D16";
        case Format::Index16:
            return "Index16";
        case Format::DXT1:
            return "DXT1";
        case Format::DXT2:
            return "DXT2";
        case Format::DXT3:
            return "DXT3";
        case Format::DXT4:
            return "DXT4";
        case Format::DXT5:
            return "DXT5";
        case Format::YV12:
            return "YV12";
        case Format::YUY2:
            return "YUY2";
        case Format::UYVY:
            return "UYVY";
        case Format::R8G8B8:
            return "R8G8B8";
        case Format::R3G3B2:
            return "R3G3B2";
        case Format::A8R3G3B2:
            return "A8R3G3B2";
        case Format::X4R4G4B4:
            return "X4R4G4B4";
        case Format::A2B10G10R10:
            return "A2B10G10R10";
        case Format::A8B8G8R8:
            return "A8B8G8R8";
        case Format::X8B8G8R8:
            return "X8B8G8R8";
        case Format::A2R10G10B10:
            return "A2R10G10B10";
        case Format::P8:
            return "P8";
    }
    return "?";
}

// Returns nullptr rather than text for unlisted states, so the state setters can print the raw
// number instead. The sampler and stage name lookups below do the same.
const char* RenderStateName(RenderState s) {
    switch (s) {
        case RenderState::ZEnable:
            return "ZEnable";
        case RenderState::ShadeMode:
            return "ShadeMode";
        case RenderState::ZWriteEnable:
            return "ZWriteEnable";
        case RenderState::AlphaTestEnable:
            return "AlphaTestEnable";
        case RenderState::SrcBlend:
            return "SrcBlend";
        case RenderState::DestBlend:
            return "DestBlend";
        case RenderState::CullMode:
            return "CullMode";
        case RenderState::ZFunc:
            return "ZFunc";
        case RenderState::AlphaRef:
            return "AlphaRef";
        case RenderState::AlphaFunc:
            return "AlphaFunc";
        case RenderState::DitherEnable:
            return "DitherEnable";
        case RenderState::AlphaBlendEnable:
            return "AlphaBlendEnable";
        case RenderState::FogEnable:
            return "FogEnable";
        case RenderState::SpecularEnable:
            return "SpecularEnable";
        case RenderState::FogColor:
            return "FogColor";
        case RenderState::FogStart:
            return "FogStart";
        case RenderState::FogEnd:
            return "FogEnd";
        case RenderState::FogDensity:
            return "FogDensity";
        case RenderState::TextureFactor:
            return "TextureFactor";
        case RenderState::Lighting:
            return "Lighting";
        case RenderState::Ambient:
            return "Ambient";
        case RenderState::FogVertexMode:
            return "FogVertexMode";
        case RenderState::DiffuseMaterialSource:
            return "DiffuseMaterialSource";
        case RenderState::SpecularMaterialSource:
            return "SpecularMaterialSource";
        case RenderState::AmbientMaterialSource:
            return "AmbientMaterialSource";
        case RenderState::BlendOp:
            return "BlendOp";
        case RenderState::ScissorTestEnable:
            return "ScissorTestEnable";
        case RenderState::DepthBias:
            return "DepthBias";
    }
    return nullptr;
}

const char* SamplerStateName(SamplerState s) {
    switch (s) {
        case SamplerState::AddressU:
            return "AddressU";
        case SamplerState::AddressV:
            return "AddressV";
        case SamplerState::MagFilter:
            return "MagFilter";
        case SamplerState::MinFilter:
            return "MinFilter";
        case SamplerState::MipFilter:
            return "MipFilter";
        case SamplerState::MaxAnisotropy:
            return "MaxAnisotropy";
    }
    return nullptr;
}

const char* StageStateName(StageState s) {
    switch (s) {
        case StageState::ColorOp:
            return "ColorOp";
        case StageState::ColorArg1:
            return "ColorArg1";
        case StageState::ColorArg2:
            return "ColorArg2";
        case StageState::AlphaOp:
            return "AlphaOp";
        case StageState::AlphaArg1:
            return "AlphaArg1";
        case StageState::AlphaArg2:
            return "AlphaArg2";
        case StageState::TexCoordIndex:
            return "TexCoordIndex";
        case StageState::TextureTransformFlags:
            return "TextureTransformFlags";
    }
    return nullptr;
}

// This text is what End appends after " -> " on failed log lines.
const char* ResultName(Result r) {
    switch (r) {
        case Result::Ok:
            return "Ok";
        case Result::Failed:
            return "Failed";
        case Result::InvalidCall:
            return "InvalidCall";
        case Result::NotAvailable:
            return "NotAvailable";
    }
    return "?";
}

// ---- Logging and failures --------------------------------------------------------------------

RecordingDevice::RecordingDevice(RecordingOptions options) : options_(std::move(options)) {}
RecordingDevice::~RecordingDevice() = default;

// Injected failures are keyed by the operation name written to the log, so "LockRect" covers both
// LockRect overloads. A count of 0 or a result of Ok removes the entry. A negative count never
// runs down. Failed with count 2 and skip 1 makes the first call pass, the next two fail, and
// later ones pass again.
void RecordingDevice::FailCall(const std::string& operation, Result result, int count, int skip) {
    if (count == 0 || result == Result::Ok)
        failures_.erase(operation);
    else
        failures_[operation] = {result, count, skip};
}

// Every logged operation starts here. The call line is pushed first, so it appears even when the
// call is then failed. On an injected failure the result is appended to that line at once, and the
// caller returns it before checking any argument.
Result RecordingDevice::Begin(const char* operation, const std::string& arguments) {
    log_.push_back(std::string(operation) + "(" + arguments + ")");
    auto it = failures_.find(operation);
    if (it == failures_.end()) return Result::Ok;
    Failure& f = it->second;
    // Skipped calls leave count untouched. Calls begin to fail only once skip reaches 0.
    if (f.skip > 0) {
        --f.skip;
        return Result::Ok;
    }
    Result result = f.result;
    // Only a positive count counts down. When it reaches 0 the entry is dropped, so the next call
    // passes.
    if (f.count > 0 && --f.count == 0) failures_.erase(it);
    End(result);
    return result;
}

// Annotates the last log line, so it must follow a Begin for the same call. A failure appends " ->
// " and its name. A success appends the created handle text when one is given, and leaves the line
// alone otherwise.
void RecordingDevice::End(Result result, const std::string& created) {
    if (result != Result::Ok)
        log_.back() += std::string(" -> ") + ResultName(result);
    else if (!created.empty())
        log_.back() += " -> " + created;
}

// Returns null for an id with no entry in surfaces_.
RecordingDevice::Surface* RecordingDevice::FindSurface(SurfaceId id) {
    auto it = surfaces_.find(std::uint32_t(id));
    return it == surfaces_.end() ? nullptr : &it->second;
}

// The new surface starts with zero-filled memory sized by SurfaceBytes. owner records the texture
// it is a level of, or TextureId::None for a standalone surface.
SurfaceId RecordingDevice::AddSurface(const SurfaceDesc& desc, bool lockable, TextureId owner) {
    std::uint32_t id = NewId();
    // operator[] creates the entry in place under the new id.
    Surface& s = surfaces_[id];
    s.desc = desc;
    s.lockable = lockable;
    s.owner = owner;
    s.memory.assign(SurfaceBytes(desc), 0);
    return SurfaceId(id);
}

// Each operation: log and check for an injected failure, check the arguments, act, and note
// the result on the log line.
#define QV_BEGIN(name, ...) \
    if (Result injected = Begin(name, __VA_ARGS__); injected != Result::Ok) return injected

// ---- Adapter ---------------------------------------------------------------------------------

Result RecordingDevice::GetAdapterCaps(DeviceCaps& caps) {
    QV_BEGIN("GetAdapterCaps", "");
    // Caps come straight from the options, so GetDeviceCaps reports the same values.
    caps = options_.caps;
    return Result::Ok;
}

Result RecordingDevice::GetAdapterDisplayMode(DisplayMode& mode) {
    QV_BEGIN("GetAdapterDisplayMode", "");
    mode = options_.desktop;
    return Result::Ok;
}

// The counting calls report an injected failure as a count of 0.
std::uint32_t RecordingDevice::GetAdapterModeCount(Format format) {
    // Begin has already marked the line on an injected failure, so a result of 0 covers both a
    // failed call and a format listed as unsupported.
    if (Begin("GetAdapterModeCount", FormatName(format)) != Result::Ok) return 0;
    if (options_.unsupportedFormats.count(format)) return 0;
    // Every format not listed as unsupported reports the same configured mode list.
    return std::uint32_t(options_.modes.size());
}

Result RecordingDevice::EnumAdapterModes(Format format, std::uint32_t index, DisplayMode& mode) {
    QV_BEGIN("EnumAdapterModes", std::string(FormatName(format)) + ", " + std::to_string(index));
    if (index >= options_.modes.size()) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    mode = options_.modes[index];
    // Each configured mode is reported under the format asked for, whatever format it was stored
    // with.
    mode.format = format;
    return Result::Ok;
}

Result RecordingDevice::CheckDeviceFormat(Format adapterFormat, std::uint32_t usage,
                                          ResourceType type, Format format) {
    QV_BEGIN("CheckDeviceFormat",
             Text("%s, %s, %s, %s", FormatName(adapterFormat), Usage(usage).c_str(),
                  type == ResourceType::Texture ? "Texture" : "Surface", FormatName(format)));
    // Formats no device can hold pixels of are refused whatever the options say.
    bool layout = usage & kUsageDepthStencil ? IsDepthFormat(format)
                  : BlockBytes(format)
                      ? type == ResourceType::Texture && !(usage & kUsageRenderTarget)
                      : IsColorFormat(format);
    // Pixel layout is checked first. Depth-stencil usage needs a depth format, a block format
    // passes only as a texture without render-target usage, and anything else needs a color
    // format, so DXT1 passes as a plain texture but not as a surface. The option lists can only
    // refuse more, and the target and depth lists apply only when their usage bit is set.
    bool refused =
        !layout || options_.unsupportedFormats.count(format) ||
        ((usage & kUsageRenderTarget) && options_.unsupportedTargetFormats.count(format)) ||
        ((usage & kUsageDepthStencil) && options_.unsupportedDepthFormats.count(format));
    // A refusal is NotAvailable, not InvalidCall, and is still written on the log line.
    Result r = refused ? Result::NotAvailable : Result::Ok;
    End(r);
    return r;
}

Result RecordingDevice::CheckDepthStencilMatch(Format adapterFormat, Format renderTargetFormat,
                                               Format depthFormat) {
    QV_BEGIN("CheckDepthStencilMatch",
             Text("%s, %s, %s", FormatName(adapterFormat), FormatName(renderTargetFormat),
                  FormatName(depthFormat)));
    // Only the depth format is checked, against unsupportedDepthFormats. The adapter and
    // render-target formats are logged but never compared.
    Result r =
        options_.unsupportedDepthFormats.count(depthFormat) ? Result::NotAvailable : Result::Ok;
    End(r);
    return r;
}

Result RecordingDevice::GetAdapterIdentifier(AdapterIdentifier& id) {
    QV_BEGIN("GetAdapterIdentifier", "");
    id.driver = options_.driver;
    id.description = options_.description;
    return Result::Ok;
}

// ---- Device life -------------------------------------------------------------------------------

Result RecordingDevice::CreateDevice(const PresentParams& p) {
    QV_BEGIN("CreateDevice", Text("%u, %u, %s, %s, %u, %s", p.backBufferWidth, p.backBufferHeight,
                                  FormatName(p.backBufferFormat),
                                  p.windowed ? "windowed" : "fullscreen", p.fullScreenRefreshRate,
                                  p.interval == PresentInterval::Immediate ? "immediate" : "one"));
    // Unknown takes the desktop format from the options, and the back buffer gets that resolved
    // format.
    Format f = p.backBufferFormat == Format::Unknown ? options_.desktop.format : p.backBufferFormat;
    // Refuses a second CreateDevice without ReleaseDevice in between, as well as sizes SizeAllowed
    // rejects and non-color formats.
    if (created_ || !SizeAllowed(p.backBufferWidth, p.backBufferHeight) || !IsColorFormat(f)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    created_ = true;
    // The back buffer is a lockable render target with no owning texture. Release of a SurfaceId
    // still never frees it, because that Release checks for it by id.
    backBuffer_ = AddSurface({f, ResourceType::Surface, kUsageRenderTarget, Pool::Default,
                              p.backBufferWidth, p.backBufferHeight},
                             true, TextureId::None);
    return Result::Ok;
}

Result RecordingDevice::Reset(const PresentParams& p) {
    QV_BEGIN("Reset", Text("%u, %u, %s", p.backBufferWidth, p.backBufferHeight,
                           FormatName(p.backBufferFormat)));
    // Reset needs a created device. Unknown keeps the current back-buffer format instead of
    // falling back to the desktop one.
    if (!created_ || !SizeAllowed(p.backBufferWidth, p.backBufferHeight) ||
        (p.backBufferFormat != Format::Unknown && !IsColorFormat(p.backBufferFormat))) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // The back buffer keeps its id across Reset, so handles from GetBackBuffer stay usable. Its
    // memory is reassigned and zeroed, so a pointer from an earlier lock must not be used after
    // this.
    Surface* bb = FindSurface(backBuffer_);
    bb->desc.width = p.backBufferWidth;
    bb->desc.height = p.backBufferHeight;
    if (p.backBufferFormat != Format::Unknown) bb->desc.format = p.backBufferFormat;
    bb->memory.assign(SurfaceBytes(bb->desc), 0);
    return Result::Ok;
}

// Not routed through Begin, so it can't be failed and logs no result. Every surface, texture,
// shader and declaration is forgotten. The log, the injected failures and the stored FVF remain,
// and CreateDevice may be called again.
void RecordingDevice::ReleaseDevice() {
    log_.push_back("ReleaseDevice()");
    created_ = false;
    surfaces_.clear();
    textures_.clear();
    objects_.clear();
    backBuffer_ = SurfaceId::None;
}

Result RecordingDevice::GetDeviceCaps(DeviceCaps& caps) {
    QV_BEGIN("GetDeviceCaps", "");
    caps = options_.caps;
    return Result::Ok;
}

Result RecordingDevice::GetBackBuffer(SurfaceId& surface) {
    QV_BEGIN("GetBackBuffer", "");
    surface = backBuffer_;
    // The handle is appended to the log line, showing "none" before CreateDevice or after
    // ReleaseDevice.
    End(Result::Ok, Id(surface));
    return Result::Ok;
}

Result RecordingDevice::SetDialogBoxMode(bool on) {
    QV_BEGIN("SetDialogBoxMode", on ? "1" : "0");
    return Result::Ok;
}

Result RecordingDevice::BeginScene() {
    QV_BEGIN("BeginScene", "");
    return Result::Ok;
}

Result RecordingDevice::EndScene() {
    QV_BEGIN("EndScene", "");
    return Result::Ok;
}

Result RecordingDevice::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags,
                              std::uint32_t color, float z, std::uint32_t stencil) {
    // The rect list is built before QV_BEGIN because Begin takes the whole argument text at once.
    // A count of 0 prints "null", and a nonzero count with null rects leaves the list text empty.
    std::string list = count ? "" : "null";
    for (std::uint32_t i = 0; i < count && rects; ++i)
        list.append(i ? " " : "").append(RectText(&rects[i]));
    QV_BEGIN("Clear", Text("%u, %s, %s, %s, %g, %u", count, list.c_str(), ClearFlags(flags).c_str(),
                           Color(color).c_str(), z, stencil));
    return Result::Ok;
}

// Present, like the scene calls, only logs and touches no surface memory.
Result RecordingDevice::Present(const Rect* source, const Rect* destination) {
    QV_BEGIN("Present", RectText(source) + ", " + RectText(destination));
    return Result::Ok;
}

Result RecordingDevice::GetFrontBufferData(SurfaceId destination) {
    QV_BEGIN("GetFrontBufferData", Id(destination));
    return Result::Ok;
}

// ---- Resources ---------------------------------------------------------------------------------

Result RecordingDevice::CreateTexture(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t levels, std::uint32_t usage, Format format,
                                      Pool pool, TextureId& texture) {
    // The out handle is cleared before Begin, so a failed or injected-failure call leaves
    // TextureId::None rather than an old value. The other creating calls follow the same order.
    texture = TextureId::None;
    QV_BEGIN("CreateTexture", Text("%u, %u, %u, %s, %s, %s", width, height, levels,
                                   Usage(usage).c_str(), FormatName(format), PoolName(pool)));
    // Color formats are accepted with any usage, and block formats only without render-target
    // usage, matching what CheckDeviceFormat reports for textures.
    bool layout = IsColorFormat(format) || (BlockBytes(format) && !(usage & kUsageRenderTarget));
    if (!created_ || !SizeAllowed(width, height) || !layout ||
        options_.unsupportedFormats.count(format)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // full counts levels down to 1x1, halving each side but not below 1. A 256x64 texture goes
    // through 128x32, 64x16 and on to 2x1 and 1x1, giving 9 levels.
    std::uint32_t full = 1;
    for (std::uint32_t w = width, h = height; w > 1 || h > 1;
         w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++full;
    // A level count of 0 asks for the full chain, and larger requests are cut to it, so 20 on a
    // 256x64 texture gives 9.
    levels = levels == 0 ? full : std::min(levels, full);
    std::uint32_t id = NewId();
    std::vector<SurfaceId>& list = textures_[id];
    // Level n is width>>n by height>>n, each at least 1, so level 7 of 256x64 is 2x1. Levels of a
    // render-target texture are not lockable.
    for (std::uint32_t level = 0; level < levels; ++level)
        list.push_back(AddSurface({format, ResourceType::Surface, usage, pool,
                                   std::max(1u, width >> level), std::max(1u, height >> level)},
                                  !(usage & kUsageRenderTarget), TextureId(id)));
    texture = TextureId(id);
    End(Result::Ok, Id(texture));
    return Result::Ok;
}

// An unknown texture and an injected failure both give 0.
std::uint32_t RecordingDevice::GetLevelCount(TextureId texture) {
    if (Begin("GetLevelCount", Id(texture)) != Result::Ok) return 0;
    auto it = textures_.find(std::uint32_t(texture));
    return it == textures_.end() ? 0 : std::uint32_t(it->second.size());
}

Result RecordingDevice::GetLevelDesc(TextureId texture, std::uint32_t level, SurfaceDesc& desc) {
    QV_BEGIN("GetLevelDesc", Id(texture) + ", " + std::to_string(level));
    auto it = textures_.find(std::uint32_t(texture));
    if (it == textures_.end() || level >= it->second.size()) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // Fills desc with a copy of the level surface's description.
    desc = FindSurface(it->second[level])->desc;
    return Result::Ok;
}

Result RecordingDevice::GetSurfaceLevel(TextureId texture, std::uint32_t level,
                                        SurfaceId& surface) {
    surface = SurfaceId::None;
    QV_BEGIN("GetSurfaceLevel", Id(texture) + ", " + std::to_string(level));
    auto it = textures_.find(std::uint32_t(texture));
    if (it == textures_.end() || level >= it->second.size()) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // This is the same surface that the texture's LockRect and Release use. Release on this
    // SurfaceId alone leaves it in place because it has an owner.
    surface = it->second[level];
    End(Result::Ok, Id(surface));
    return Result::Ok;
}

// Both LockRect forms use this, and it writes no log line of its own: its End marks the caller's
// line. Lock flags are ignored.
Result RecordingDevice::LockSurface(SurfaceId id, LockedRect& locked, const Rect* rect,
                                    std::uint32_t) {
    locked = {};
    Surface* s = FindSurface(id);
    // A null rect means the whole surface. The zero rect remains only when the surface is missing,
    // which the next check refuses anyway.
    Rect r = rect ? *rect : Rect{0, 0, 0, 0};
    if (s && !rect) r = {0, 0, std::int32_t(s->desc.width), std::int32_t(s->desc.height)};
    // Refused when the surface is missing, already locked, not lockable or depth, or when the rect
    // lies outside it or off the format's block grid. YUV surfaces may be locked only whole, with
    // a null rect.
    if (!s || s->locked || !s->lockable || IsDepthFormat(s->desc.format) || !Inside(r, s->desc) ||
        !BlockAligned(s->desc.format, r, s->desc.width, s->desc.height) ||
        (IsYuvFormat(s->desc.format) && rect)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // The pitch is always the full surface row, so a sub-rect lock still steps by whole rows of
    // the surface.
    std::uint32_t pitch = RowPitch(s->desc.format, s->desc.width);
    // The pointer lands at the rect's top-left inside memory, by the same offset rule as
    // ByteOffset. Reset and ReleaseDevice can make it unusable.
    locked = {std::int32_t(pitch),
              s->memory.data() + ByteOffset(s->desc.format, pitch, r.left, r.top)};
    // Set only on success, so a second lock before unlock fails.
    s->locked = true;
    return Result::Ok;
}

// Logs nothing itself, like LockSurface. Unlocking a surface that isn't locked is refused.
Result RecordingDevice::UnlockSurface(SurfaceId id) {
    Surface* s = FindSurface(id);
    if (!s || !s->locked) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    s->locked = false;
    return Result::Ok;
}

// Joins the named lock flags with "|", or gives "0" when neither is set.
static std::string LockFlags(std::uint32_t flags) {
    std::string s;
    if (flags & kLockReadOnly) s += "ReadOnly";
    if (flags & kLockDiscard) s += s.empty() ? "Discard" : "|Discard";
    return s.empty() ? "0" : s;
}

Result RecordingDevice::LockRect(TextureId texture, std::uint32_t level, LockedRect& locked,
                                 const Rect* rect, std::uint32_t flags) {
    locked = {};
    QV_BEGIN("LockRect", Id(texture) + ", " + std::to_string(level) + ", " + RectText(rect) + ", " +
                             LockFlags(flags));
    // A missing texture or an out-of-range level is refused here, before the surface itself is
    // checked.
    auto it = textures_.find(std::uint32_t(texture));
    if (it == textures_.end() || level >= it->second.size()) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return LockSurface(it->second[level], locked, rect, flags);
}

Result RecordingDevice::UnlockRect(TextureId texture, std::uint32_t level) {
    QV_BEGIN("UnlockRect", Id(texture) + ", " + std::to_string(level));
    auto it = textures_.find(std::uint32_t(texture));
    if (it == textures_.end() || level >= it->second.size()) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return UnlockSurface(it->second[level]);
}

Result RecordingDevice::CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                           bool lockable, SurfaceId& surface) {
    surface = SurfaceId::None;
    QV_BEGIN("CreateRenderTarget",
             Text("%u, %u, %s, %d", width, height, FormatName(format), lockable ? 1 : 0));
    // Refused before CreateDevice, for rejected sizes, for non-color formats, and for formats in
    // unsupportedTargetFormats. unsupportedFormats is not consulted here.
    if (!created_ || !SizeAllowed(width, height) || !IsColorFormat(format) ||
        options_.unsupportedTargetFormats.count(format)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    surface = AddSurface(
        {format, ResourceType::Surface, kUsageRenderTarget, Pool::Default, width, height}, lockable,
        TextureId::None);
    End(Result::Ok, Id(surface));
    return Result::Ok;
}

Result RecordingDevice::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                                    Format format, Pool pool, SurfaceId& surface) {
    surface = SurfaceId::None;
    QV_BEGIN("CreateOffscreenPlainSurface",
             Text("%u, %u, %s, %s", width, height, FormatName(format), PoolName(pool)));
    // An unsupported YUV format reports NotAvailable. It is checked first, even before created_,
    // so it wins over the InvalidCall cases below. Other unsupportedFormats entries are not
    // consulted here.
    if (IsYuvFormat(format) && options_.unsupportedFormats.count(format)) {
        End(Result::NotAvailable);
        return Result::NotAvailable;
    }
    if (!created_ || !SizeAllowed(width, height) ||
        !(IsColorFormat(format) || IsYuvFormat(format))) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // Plain surfaces have no usage bits, take the caller's pool, and are always lockable.
    surface =
        AddSurface({format, ResourceType::Surface, 0, pool, width, height}, true, TextureId::None);
    End(Result::Ok, Id(surface));
    return Result::Ok;
}

Result RecordingDevice::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                                  Format format, bool discard, SurfaceId& surface) {
    surface = SurfaceId::None;
    QV_BEGIN("CreateDepthStencilSurface",
             Text("%u, %u, %s, %d", width, height, FormatName(format), discard ? 1 : 0));
    if (!created_ || !SizeAllowed(width, height) || !IsDepthFormat(format) ||
        options_.unsupportedDepthFormats.count(format)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // Depth surfaces are never lockable, and discard is only logged.
    surface = AddSurface(
        {format, ResourceType::Surface, kUsageDepthStencil, Pool::Default, width, height}, false,
        TextureId::None);
    End(Result::Ok, Id(surface));
    return Result::Ok;
}

Result RecordingDevice::GetSurfaceDesc(SurfaceId surface, SurfaceDesc& desc) {
    QV_BEGIN("GetSurfaceDesc", Id(surface));
    Surface* s = FindSurface(surface);
    if (!s) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    desc = s->desc;
    return Result::Ok;
}

Result RecordingDevice::LockRect(SurfaceId surface, LockedRect& locked, const Rect* rect,
                                 std::uint32_t flags) {
    locked = {};
    QV_BEGIN("LockRect", Id(surface) + ", " + RectText(rect) + ", " + LockFlags(flags));
    return LockSurface(surface, locked, rect, flags);
}

Result RecordingDevice::UnlockRect(SurfaceId surface) {
    QV_BEGIN("UnlockRect", Id(surface));
    return UnlockSurface(surface);
}

Result RecordingDevice::UpdateSurface(SurfaceId source, const Rect* sourceRect,
                                      SurfaceId destination, const Point* destinationPoint) {
    // Built before QV_BEGIN so the point can appear in the argument text. A null point prints
    // "null".
    std::string point = destinationPoint
                            ? Text("(%d, %d)", destinationPoint->x, destinationPoint->y)
                            : std::string("null");
    QV_BEGIN("UpdateSurface",
             Id(source) + ", " + RectText(sourceRect) + ", " + Id(destination) + ", " + point);
    Surface* src = FindSurface(source);
    Surface* dst = FindSurface(destination);
    // A copy needs matching formats, and no conversion is done.
    if (!src || !dst || src->desc.format != dst->desc.format) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // A null rect means the whole source, and a null point means the destination's top-left.
    Rect sr = sourceRect
                  ? *sourceRect
                  : Rect{0, 0, std::int32_t(src->desc.width), std::int32_t(src->desc.height)};
    Point dp = destinationPoint ? *destinationPoint : Point{0, 0};
    Rect dr;
    Format f = src->desc.format;
    // Both rects must lie within their surfaces and sit on the block grid. RectAt derives the
    // destination rect dr from sr and dp, and its false result refuses the call.
    if (!Inside(sr, src->desc) || !RectAt(sr, dp, dr) || !Inside(dr, dst->desc) ||
        !BlockAligned(f, sr, src->desc.width, src->desc.height) ||
        !BlockAligned(f, dr, dst->desc.width, dst->desc.height)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // Rows step by each surface's own pitch, so source and destination may differ in width.
    std::uint32_t sp = RowPitch(f, src->desc.width), dpitch = RowPitch(f, dst->desc.width);
    // rows counts pixel rows, or block rows for block formats, as RowCount reports for the rect's
    // height.
    std::uint32_t rows = RowCount(f, std::uint32_t(sr.bottom - sr.top));
    std::uint32_t bytes = RowPitch(f, std::uint32_t(sr.right - sr.left));
    // For block formats the row pitch of the rect's width is copied as is. Other formats are
    // capped at width times bytes per pixel, so a 3-pixel row of 2-byte pixels copies 6 bytes even
    // if RowPitch reports more for that width.
    bytes = std::min(bytes,
                     BlockBytes(f) ? bytes : std::uint32_t(sr.right - sr.left) * BytesPerPixel(f));
    // Each row copy starts at the rect's origin offset plus y whole pitches, on both surfaces.
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(&dst->memory[ByteOffset(f, dpitch, dr.left, dr.top) + std::size_t(y) * dpitch],
                    &src->memory[ByteOffset(f, sp, sr.left, sr.top) + std::size_t(y) * sp], bytes);
    return Result::Ok;
}

static const char* FilterName(TextureFilter f) {
    switch (f) {
        case TextureFilter::None:
            return "None";
        case TextureFilter::Point:
            return "Point";
        case TextureFilter::Linear:
            return "Linear";
        case TextureFilter::Anisotropic:
            return "Anisotropic";
    }
    return "?";
}

Result RecordingDevice::StretchRect(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                                    const Rect* destinationRect, TextureFilter filter) {
    QV_BEGIN("StretchRect", Id(source) + ", " + RectText(sourceRect) + ", " + Id(destination) +
                                ", " + RectText(destinationRect) + ", " + FilterName(filter));
    // Only checks that both surfaces exist. Rects and filter are logged, and no memory is changed.
    if (!FindSurface(source) || !FindSurface(destination)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return Result::Ok;
}

Result RecordingDevice::GetRenderTargetData(SurfaceId renderTarget, SurfaceId destination) {
    QV_BEGIN("GetRenderTargetData", Id(renderTarget) + ", " + Id(destination));
    Surface* src = FindSurface(renderTarget);
    Surface* dst = FindSurface(destination);
    // Needs the same format and size, then copies the whole memory buffer, ignoring lock state and
    // lockability.
    if (!src || !dst || src->desc.format != dst->desc.format ||
        src->desc.width != dst->desc.width || src->desc.height != dst->desc.height) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    dst->memory = src->memory;
    return Result::Ok;
}

Result RecordingDevice::ColorFill(SurfaceId surface, const Rect* rect, std::uint32_t color) {
    QV_BEGIN("ColorFill", Id(surface) + ", " + RectText(rect) + ", " + Color(color));
    Surface* s = FindSurface(surface);
    // Formats whose BytesPerPixel is 0 are refused, and so are depth formats, so a fill always
    // writes whole pixels.
    if (!s || BytesPerPixel(s->desc.format) == 0 || IsDepthFormat(s->desc.format)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    Rect r = rect ? *rect : Rect{0, 0, std::int32_t(s->desc.width), std::int32_t(s->desc.height)};
    if (!Inside(r, s->desc)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    // PackColor converts the color into the surface format. Each pixel gets the first bpp bytes of
    // value as stored in memory.
    std::uint32_t value = PackColor(s->desc.format, color), bpp = BytesPerPixel(s->desc.format);
    std::uint32_t pitch = RowPitch(s->desc.format, s->desc.width);
    // The rect is half-open: right and bottom are excluded, so (0, 0, 2, 1) writes two pixels.
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x)
            std::memcpy(&s->memory[ByteOffset(s->desc.format, pitch, x, y)], &value, bpp);
    return Result::Ok;
}

Result RecordingDevice::SetRenderTarget(std::uint32_t index, SurfaceId surface) {
    QV_BEGIN("SetRenderTarget", std::to_string(index) + ", " + Id(surface));
    // Only slot 0 is accepted, and the surface must exist. Nothing records which surface is bound.
    if (index != 0 || !FindSurface(surface)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return Result::Ok;
}

Result RecordingDevice::SetDepthStencilSurface(SurfaceId surface) {
    QV_BEGIN("SetDepthStencilSurface", Id(surface));
    // None is accepted, to unbind. Any other id must name a live surface.
    if (surface != SurfaceId::None && !FindSurface(surface)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return Result::Ok;
}

// Frees all level surfaces together with the texture. An unknown id is still logged and otherwise
// ignored.
void RecordingDevice::Release(TextureId texture) {
    log_.push_back("Release(" + Id(texture) + ")");
    auto it = textures_.find(std::uint32_t(texture));
    if (it == textures_.end()) return;
    for (SurfaceId level : it->second) surfaces_.erase(std::uint32_t(level));
    textures_.erase(it);
}

void RecordingDevice::Release(SurfaceId surface) {
    log_.push_back("Release(" + Id(surface) + ")");
    Surface* s = FindSurface(surface);
    // Texture levels and the back buffer are left in place. They go with their texture, or with
    // ReleaseDevice.
    if (s && s->owner == TextureId::None && surface != backBuffer_)
        surfaces_.erase(std::uint32_t(surface));
}

// ---- States ------------------------------------------------------------------------------------

Result RecordingDevice::SetRenderState(RenderState state, std::uint32_t value) {
    // Unnamed states log as their number instead of a null name. The sampler and stage setters
    // below do the same.
    const char* name = RenderStateName(state);
    QV_BEGIN("SetRenderState", (name ? std::string(name) : std::to_string(std::uint32_t(state))) +
                                   ", " + std::to_string(value));
    return Result::Ok;
}

Result RecordingDevice::SetSamplerState(std::uint32_t sampler, SamplerState state,
                                        std::uint32_t value) {
    const char* name = SamplerStateName(state);
    QV_BEGIN("SetSamplerState",
             std::to_string(sampler) + ", " +
                 (name ? std::string(name) : std::to_string(std::uint32_t(state))) + ", " +
                 std::to_string(value));
    return Result::Ok;
}

Result RecordingDevice::SetTextureStageState(std::uint32_t stage, StageState state,
                                             std::uint32_t value) {
    const char* name = StageStateName(state);
    QV_BEGIN("SetTextureStageState",
             std::to_string(stage) + ", " +
                 (name ? std::string(name) : std::to_string(std::uint32_t(state))) + ", " +
                 std::to_string(value));
    return Result::Ok;
}

Result RecordingDevice::SetTexture(std::uint32_t stage, TextureId texture) {
    QV_BEGIN("SetTexture", std::to_string(stage) + ", " + Id(texture));
    return Result::Ok;
}

Result RecordingDevice::SetTransform(TransformType type, const Matrix& matrix) {
    // The matrix logs as 16 floats read from m.
    QV_BEGIN("SetTransform", TransformName(type) + ", " + Floats(matrix.m, 16));
    return Result::Ok;
}

Result RecordingDevice::SetViewport(const Viewport& v) {
    QV_BEGIN("SetViewport",
             Text("%u, %u, %u, %u, %g, %g", v.x, v.y, v.width, v.height, v.minZ, v.maxZ));
    return Result::Ok;
}

Result RecordingDevice::SetScissorRect(const Rect& rect) {
    QV_BEGIN("SetScissorRect", RectText(&rect));
    return Result::Ok;
}

Result RecordingDevice::SetLight(std::uint32_t index, const Light& l) {
    // position and direction each log as three floats, starting at their x member.
    QV_BEGIN("SetLight", Text("%u, %u, ", index, l.type) + ColorValueText(l.diffuse) + ", " +
                             ColorValueText(l.specular) + ", " + ColorValueText(l.ambient) + ", " +
                             Floats(&l.position.x, 3) + ", " + Floats(&l.direction.x, 3) + ", " +
                             Text("%g, %g, %g, %g, %g, %g, %g", l.range, l.falloff, l.attenuation0,
                                  l.attenuation1, l.attenuation2, l.theta, l.phi));
    return Result::Ok;
}

Result RecordingDevice::LightEnable(std::uint32_t index, bool enable) {
    QV_BEGIN("LightEnable", Text("%u, %d", index, enable ? 1 : 0));
    return Result::Ok;
}

Result RecordingDevice::SetMaterial(const Material& m) {
    QV_BEGIN("SetMaterial", ColorValueText(m.diffuse) + ", " + ColorValueText(m.ambient) + ", " +
                                ColorValueText(m.specular) + ", " + ColorValueText(m.emissive) +
                                ", " + Text("%g", m.power));
    return Result::Ok;
}

// ---- Shaders and layouts -------------------------------------------------------------------

// Shader creation succeeds only when the configured capabilities report shader model 2.
Result RecordingDevice::CreateVertexShader(const std::uint32_t* code, VertexShaderId& shader) {
    shader = VertexShaderId::None;
    QV_BEGIN("CreateVertexShader", code ? Text("0x%08X", code[0]) : std::string("null"));
    // The low 16 bits of the configured version must be at least 0x200, so 0x300 passes and 0x101
    // fails. A null code pointer also gives NotAvailable, not InvalidCall. Only the first code
    // word is logged.
    if (!code || (options_.caps.vertexShaderVersion & 0xFFFF) < 0x200) {
        End(Result::NotAvailable);
        return Result::NotAvailable;
    }
    std::uint32_t id = NewId();
    // objects_ holds the ids of live shaders and declarations. Release removes one id, and
    // ReleaseDevice clears them all.
    objects_.insert(id);
    shader = VertexShaderId(id);
    End(Result::Ok, Id(shader));
    return Result::Ok;
}

Result RecordingDevice::CreatePixelShader(const std::uint32_t* code, PixelShaderId& shader) {
    shader = PixelShaderId::None;
    QV_BEGIN("CreatePixelShader", code ? Text("0x%08X", code[0]) : std::string("null"));
    if (!code || (options_.caps.pixelShaderVersion & 0xFFFF) < 0x200) {
        End(Result::NotAvailable);
        return Result::NotAvailable;
    }
    std::uint32_t id = NewId();
    objects_.insert(id);
    shader = PixelShaderId(id);
    End(Result::Ok, Id(shader));
    return Result::Ok;
}

Result RecordingDevice::SetVertexShader(VertexShaderId shader) {
    QV_BEGIN("SetVertexShader", Id(shader));
    return Result::Ok;
}

Result RecordingDevice::SetPixelShader(PixelShaderId shader) {
    QV_BEGIN("SetPixelShader", Id(shader));
    return Result::Ok;
}

Result RecordingDevice::SetVertexShaderConstantF(std::uint32_t first, const float* values,
                                                 std::uint32_t count) {
    // Each constant is four floats, so count 2 logs eight values. Null values log as "null", and
    // the call then fails.
    QV_BEGIN("SetVertexShaderConstantF",
             Text("%u, ", first) + Floats(values, count * 4) + Text(", %u", count));
    if (!values) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return Result::Ok;
}

Result RecordingDevice::SetPixelShaderConstantF(std::uint32_t first, const float* values,
                                                std::uint32_t count) {
    QV_BEGIN("SetPixelShaderConstantF",
             Text("%u, ", first) + Floats(values, count * 4) + Text(", %u", count));
    if (!values) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return Result::Ok;
}

Result RecordingDevice::SetVertexShaderConstantB(std::uint32_t first, const int* values,
                                                 std::uint32_t count) {
    // Built before QV_BEGIN. Null values print "null" without brackets, and the call fails after
    // logging.
    std::string list = values ? "[" : "null";
    for (std::uint32_t i = 0; i < count && values; ++i)
        list.append(i ? " " : "").append(std::to_string(values[i]));
    if (values) list += "]";
    QV_BEGIN("SetVertexShaderConstantB", Text("%u, ", first) + list + Text(", %u", count));
    if (!values) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return Result::Ok;
}

void RecordingDevice::Release(VertexShaderId shader) {
    log_.push_back("Release(" + Id(shader) + ")");
    objects_.erase(std::uint32_t(shader));
}

void RecordingDevice::Release(PixelShaderId shader) {
    log_.push_back("Release(" + Id(shader) + ")");
    objects_.erase(std::uint32_t(shader));
}

Result RecordingDevice::CreateVertexDeclaration(const VertexElement* elements,
                                                VertexDeclId& declaration) {
    declaration = VertexDeclId::None;
    std::string list;
    // Walks the elements up to the one whose stream is 0xFF, which ends the list and isn't logged.
    // The text stops growing once it reaches 4000 characters. Null elements give an empty list,
    // and the call then fails.
    for (const VertexElement* e = elements; e && e->stream != 0xFF && list.size() < 4000; ++e)
        list += Text("%s{%u %u %u %u %u %u}", list.empty() ? "" : " ", e->stream, e->offset,
                     e->type, e->method, e->usage, e->usageIndex);
    QV_BEGIN("CreateVertexDeclaration", list);
    if (!elements) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    std::uint32_t id = NewId();
    objects_.insert(id);
    declaration = VertexDeclId(id);
    End(Result::Ok, Id(declaration));
    return Result::Ok;
}

Result RecordingDevice::SetVertexDeclaration(VertexDeclId declaration) {
    QV_BEGIN("SetVertexDeclaration", Id(declaration));
    return Result::Ok;
}

void RecordingDevice::Release(VertexDeclId declaration) {
    log_.push_back("Release(" + Id(declaration) + ")");
    objects_.erase(std::uint32_t(declaration));
}

Result RecordingDevice::SetFVF(std::uint32_t fvf) {
    QV_BEGIN("SetFVF", Text("0x%X", fvf));
    // Stored only after Begin passes, so an injected failure leaves the previous FVF in use when
    // vertices are logged.
    fvf_ = fvf;
    return Result::Ok;
}

// ---- Drawing -----------------------------------------------------------------------------------

std::string RecordingDevice::Vertices(const void* vertices, std::uint32_t count,
                                      std::uint32_t stride) const {
    std::string s;
    const auto* base = static_cast<const std::uint8_t*>(vertices);
    if (!StrideFits(stride)) return "?";  // the draw is refused: nothing is read
    // Bits 8 to 11 of the FVF give the number of texture-coordinate sets.
    std::uint32_t sets = (fvf_ >> 8) & 0xF;
    for (std::uint32_t i = 0; i < count && base; ++i) {
        // Each vertex starts stride bytes after the previous one. A null base logs nothing.
        const std::uint8_t* v = base + std::size_t(i) * stride;
        float f[4];
        // The first 16 bytes are always read as four floats, whatever the FVF says.
        std::memcpy(f, v, sizeof f);
        std::string one = Text("{%g %g %g %g", f[0], f[1], f[2], f[3]);
        std::size_t o = 16;
        // Diffuse, then specular: each is a 4-byte color, read only when its FVF bit is set, and
        // each advances the offset in that order.
        for (std::uint32_t flag : {kFvfDiffuse, kFvfSpecular}) {
            if (!(fvf_ & flag)) continue;
            std::uint32_t c;
            std::memcpy(&c, v + o, 4);
            one += Text(" 0x%08X", c);
            o += 4;
        }
        // Each set is two floats, and a set that would run past the stride is dropped. With
        // diffuse only, two sets and stride 32, the first set sits at bytes 20 to 28, and the
        // second, which would need 36 bytes, isn't shown.
        for (std::uint32_t set = 0; set < sets && o + 8 <= stride; ++set, o += 8) {
            float uv[2];
            std::memcpy(uv, v + o, sizeof uv);
            one += Text(" %g %g", uv[0], uv[1]);
        }
        s.append(i ? " " : "").append(one).append("}");
    }
    return s;
}

Result RecordingDevice::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount,
                                        const void* vertices, std::uint32_t stride) {
    // VertexCountOf turns the primitive count into the number of vertices, used both for logging
    // and for the zero check.
    std::uint32_t count = VertexCountOf(type, primitiveCount);
    QV_BEGIN("DrawPrimitiveUP", Text("%s, %u, %u, ", PrimitiveName(type), primitiveCount, stride) +
                                    Vertices(vertices, count, stride));
    // Refused when vertices are null, when no vertex would be drawn, or when StrideFits rejects
    // the stride. The log line already holds whatever Vertices could show.
    if (!vertices || count == 0 || !StrideFits(stride)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return Result::Ok;
}

Result RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex,
                                               std::uint32_t vertexCount,
                                               std::uint32_t primitiveCount, const void* indices,
                                               Format indexFormat, const void* vertices,
                                               std::uint32_t stride) {
    std::uint32_t count = VertexCountOf(type, primitiveCount);
    std::string list = "[";
    // Indices are always read as 16-bit values for logging, whatever indexFormat says, and count
    // of them are shown.
    const auto* index = static_cast<const std::uint16_t*>(indices);
    for (std::uint32_t i = 0; i < count && index; ++i)
        list.append(i ? " " : "").append(std::to_string(index[i]));
    // Vertices logs minIndex + vertexCount vertices from the start of the buffer, so the ones
    // below minIndex appear too.
    QV_BEGIN("DrawIndexedPrimitiveUP",
             Text("%s, %u, %u, %u, ", PrimitiveName(type), minIndex, vertexCount, primitiveCount) +
                 list + "], " + FormatName(indexFormat) + Text(", %u, ", stride) +
                 Vertices(vertices, minIndex + vertexCount, stride));
    // Index16 is the only index format accepted.
    if (!vertices || !indices || count == 0 || indexFormat != Format::Index16 ||
        !StrideFits(stride)) {
        End(Result::InvalidCall);
        return Result::InvalidCall;
    }
    return Result::Ok;
}

}  // namespace platform::gpu
