// The drawing device of the hardware path: an interface shaped like the Direct3D 9 device the
// graphics code was written for, holding exactly the operations, states and formats it uses.
// Two implementations: OpenGL through SDL2 (gl_device.cpp) and a recording double for tests
// (recording_device.h). Numeric values of formats, states and operations are the Direct3D 9
// ones, so values the graphics code stores or logs keep their meaning.
//
// Coordinates follow Direct3D 9's pixel centres: pixel (i, j) of a target has its centre at
// (i, j); a pre-transformed vertex at (x, y) lies x pixels right of and y pixels below the
// target's top-left pixel centre; depth runs 0 (near) to 1 (far). Row 0 of every surface is its
// top row, in memory as on screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform::gpu {

// ---- Results, handles ----------------------------------------------------------------------

enum class Result : int {
    Ok = 0,
    Failed,        // the operation could not be done (device error, no memory)
    InvalidCall,   // bad arguments, unknown handle or wrong state
    NotAvailable,  // the device does not offer this (format, shaders)
};
inline bool Succeeded(Result r) {
    return r == Result::Ok;
}

// Objects are named by handles; 0 is "none". A level surface of a texture lives as long as its
// texture; releasing it does nothing.
enum class TextureId : std::uint32_t { None = 0 };
enum class SurfaceId : std::uint32_t { None = 0 };
enum class VertexShaderId : std::uint32_t { None = 0 };
enum class PixelShaderId : std::uint32_t { None = 0 };
enum class VertexDeclId : std::uint32_t { None = 0 };

// ---- Formats and resource kinds ------------------------------------------------------------

constexpr std::uint32_t MakeFourCc(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

enum class Format : std::uint32_t {
    Unknown = 0,
    // Named for the graphics code's table of pixel layouts; the devices make nothing in them.
    R8G8B8 = 20,
    R3G3B2 = 27,
    A8R3G3B2 = 29,
    X4R4G4B4 = 30,
    A2B10G10R10 = 31,
    A8B8G8R8 = 32,
    X8B8G8R8 = 33,
    A2R10G10B10 = 35,
    P8 = 41,
    // The formats of textures, surfaces and depth buffers.
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    D32 = 71,
    D24X8 = 77,
    D16 = 80,
    Index16 = 101,
    DXT1 = MakeFourCc('D', 'X', 'T', '1'),
    DXT2 = MakeFourCc('D', 'X', 'T', '2'),
    DXT3 = MakeFourCc('D', 'X', 'T', '3'),
    DXT4 = MakeFourCc('D', 'X', 'T', '4'),
    DXT5 = MakeFourCc('D', 'X', 'T', '5'),
    // YUV layouts of off-screen plain surfaces, which movie frames are copied into.
    // YV12: the Y plane, then the V and U planes at half the pitch and half the height.
    // YUY2 and UYVY: 2 bytes a pixel, each pixel pair sharing one U and one V.
    YV12 = MakeFourCc('Y', 'V', '1', '2'),
    YUY2 = MakeFourCc('Y', 'U', 'Y', '2'),
    UYVY = MakeFourCc('U', 'Y', 'V', 'Y'),
};

enum class Pool : std::uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

constexpr std::uint32_t kUsageRenderTarget = 0x1;
constexpr std::uint32_t kUsageDepthStencil = 0x2;

enum class ResourceType : std::uint32_t { Surface = 1, Texture = 3 };

// Bytes per pixel of an uncompressed colour or depth format, 0 for block formats and Unknown.
std::uint32_t BytesPerPixel(Format format);
// 8 for DXT1, 16 for DXT2-5, 0 otherwise (blocks are 4 x 4 pixels).
std::uint32_t BlockBytes(Format format);
bool IsDepthFormat(Format format);
// The uncompressed colour formats: every one can be a texture, a surface and a render target.
bool IsColorFormat(Format format);
// YV12, YUY2 and UYVY: only off-screen plain surfaces, locked whole.
bool IsYuvFormat(Format format);
// Bytes of one row (of pixels, or of 4-pixel-high blocks) in the layout this device locks; for
// YV12 the Y plane's row.
std::uint32_t RowPitch(Format format, std::uint32_t width);
// Rows of that layout for a height (pixel rows, or block rows; for YV12 the Y rows and the
// chroma planes' rows, two of which make one row of the pitch).
std::uint32_t RowCount(Format format, std::uint32_t height);

// Channel widths of a colour format in bits.
struct ChannelWidths {
    int a, r, g, b;
};
ChannelWidths ChannelWidthsOf(Format format);
// The always-set bits of an X format's unused channel (0xFF000000, 0x8000), else 0.
std::uint32_t UnusedBits(Format format);
// 0xAARRGGBB as a pixel value of a colour format: each channel keeps its top bits, unused bits
// are set. Clear and ColorFill write exactly this value.
std::uint32_t PackColor(Format format, std::uint32_t argb);

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
    std::int32_t x = 0, y = 0;
};
// True when r is non-empty and lies inside a surface of width x height pixels.
bool RectInside(const Rect& r, std::uint32_t width, std::uint32_t height);
// The rectangle of r's size with its top-left corner at `at`; false when r is not a
// rectangle (right before left, bottom above top) or a corner does not fit in 32 bits.
bool RectAt(const Rect& r, const Point& at, Rect& out);
// True when r starts on 4 x 4 block edges of a block format and ends on them or on the edge of
// a surface of width x height; always true for other formats. Blocks are locked and copied whole.
bool BlockAligned(Format format, const Rect& r, std::uint32_t width, std::uint32_t height);

// The largest width or height of any texture or surface either device makes; larger requests
// are refused as bad arguments.
constexpr std::uint32_t kMaxSurfaceEdge = 16384;
inline bool SizeAllowed(std::uint32_t width, std::uint32_t height) {
    return width && height && width <= kMaxSurfaceEdge && height <= kMaxSurfaceEdge;
}

struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    std::uint32_t usage = 0;
    Pool pool = Pool::Default;
    std::uint32_t width = 0, height = 0;
};

// LockRect flags.
constexpr std::uint32_t kLockReadOnly = 0x10;
constexpr std::uint32_t kLockDiscard = 0x2000;

struct LockedRect {
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

enum class TextureFilter : std::uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };

// ---- Adapter and device --------------------------------------------------------------------

struct DisplayMode {
    std::uint32_t width = 0, height = 0, refreshRate = 0;
    Format format = Format::Unknown;
};

constexpr std::uint32_t kMiscCapsBlendOp = 0x800;       // primitiveMiscCaps: BLENDOP works
constexpr std::uint32_t kTextureCapsSquareOnly = 0x20;  // textureCaps: textures must be square

struct DeviceCaps {
    std::uint32_t vertexShaderVersion = 0;  // 0xFFFE0200 style: low 16 bits major.minor
    std::uint32_t pixelShaderVersion = 0;   // 0xFFFF0200 style
    std::uint32_t primitiveMiscCaps = 0;
    std::uint32_t textureCaps = 0;
    std::uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
};

enum class PresentInterval : std::uint32_t { One = 1, Immediate = 0x80000000u };

// The swap chain always keeps the back buffer's contents across Present (copy swap effect),
// has one lockable back buffer and no automatic depth buffer.
struct PresentParams {
    std::uint32_t backBufferWidth = 0, backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    bool windowed = true;
    std::uint32_t fullScreenRefreshRate = 0;
    PresentInterval interval = PresentInterval::One;
};

// Clear flags.
constexpr std::uint32_t kClearTarget = 0x1;
constexpr std::uint32_t kClearZBuffer = 0x2;
constexpr std::uint32_t kClearStencil = 0x4;

// ---- States ---------------------------------------------------------------------------------

enum class RenderState : std::uint32_t {
    ZEnable = 7,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    FogColor = 34,
    FogStart = 36,    // float bits
    FogEnd = 37,      // float bits
    FogDensity = 38,  // float bits
    TextureFactor = 60,
    Lighting = 137,
    Ambient = 139,
    FogVertexMode = 140,
    DiffuseMaterialSource = 145,
    SpecularMaterialSource = 146,
    AmbientMaterialSource = 147,
    BlendOp = 171,
    ScissorTestEnable = 174,
    DepthBias = 195,  // float bits, added to z
};

enum Blend : std::uint32_t {
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcColor = 3,
    kBlendInvSrcColor = 4,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
    kBlendDestAlpha = 7,
    kBlendInvDestAlpha = 8,
    kBlendDestColor = 9,
    kBlendInvDestColor = 10,
};
enum BlendOp : std::uint32_t { kBlendOpAdd = 1, kBlendOpSubtract = 2, kBlendOpRevSubtract = 3 };
enum Cmp : std::uint32_t {
    kCmpNever = 1,
    kCmpLess = 2,
    kCmpEqual = 3,
    kCmpLessEqual = 4,
    kCmpGreater = 5,
    kCmpNotEqual = 6,
    kCmpGreaterEqual = 7,
    kCmpAlways = 8,
};
enum Cull : std::uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };
enum Shade : std::uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };

enum class SamplerState : std::uint32_t {
    AddressU = 1,
    AddressV = 2,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
    MaxAnisotropy = 10,
};
enum Address : std::uint32_t {
    kAddressWrap = 1,
    kAddressMirror = 2,
    kAddressClamp = 3,
    kAddressBorder = 4
};

enum class StageState : std::uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
    TextureTransformFlags = 24,
};
enum StageOp : std::uint32_t {
    kOpDisable = 1,
    kOpSelectArg1 = 2,
    kOpSelectArg2 = 3,
    kOpModulate = 4,
    kOpModulate2x = 5,
    kOpModulate4x = 6,
    kOpAdd = 7,
    kOpSubtract = 10,
    kOpBlendDiffuseAlpha = 12,
    kOpBlendCurrentAlpha = 16,
};
enum StageArg : std::uint32_t {
    kArgDiffuse = 0,
    kArgCurrent = 1,
    kArgTexture = 2,
    kArgTFactor = 3,
    kArgSpecular = 4,
    kArgSelectMask = 0xF,
    kArgComplement = 0x10,
    kArgAlphaReplicate = 0x20,
};
// Texture transform flags: a count of 1-4 coordinates taken from the transformed vector.
constexpr std::uint32_t kTextureTransformDisable = 0;
constexpr std::uint32_t kTextureTransformCount3 = 3;
constexpr std::uint32_t kTextureTransformProjected = 256;

constexpr int kStageCount = 8;

enum class TransformType : std::uint32_t {
    View = 2,
    Projection = 3,
    Texture0 = 16,  // Texture0 + stage, up to stage 7
    World = 256,
};

// Row-major 4 x 4, row vectors (v' = v * m).
struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct Viewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
struct Vector3 {
    float x = 0, y = 0, z = 0;
};

// Kept by the device; pre-transformed drawing does not light, so they change no pixel.
struct Light {
    std::uint32_t type = 0;  // 1 point, 2 spot, 3 directional
    ColorValue diffuse, specular, ambient;
    Vector3 position, direction;
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};
struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

// One element of a vertex declaration (stream, offset, type, method, usage, usage index).
struct VertexElement {
    std::uint16_t stream = 0, offset = 0;
    std::uint8_t type = 0, method = 0, usage = 0, usageIndex = 0;
};
// The declaration's end marker has stream 0xFF.
constexpr VertexElement kVertexElementEnd = {0xFF, 0, 17, 0, 0, 0};

// ---- Drawing ---------------------------------------------------------------------------------

enum class PrimitiveType : std::uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};
// Vertices needed for a number of primitives; 0 for an unknown type.
std::uint32_t VertexCountOf(PrimitiveType type, std::uint32_t primitiveCount);

// Vertex formats: only pre-transformed vertices are drawn.
constexpr std::uint32_t kFvfXyzRhw = 0x004;
constexpr std::uint32_t kFvfDiffuse = 0x040;
constexpr std::uint32_t kFvfSpecular = 0x080;
constexpr std::uint32_t kFvfTex1 = 0x100;
constexpr std::uint32_t kFvfTex2 = 0x200;
// The three vertex layouts of the drawing path.
constexpr std::uint32_t kFvfColorVertex = kFvfXyzRhw | kFvfDiffuse;           // 20 bytes
constexpr std::uint32_t kFvfTexVertex = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;  // 28 bytes
constexpr std::uint32_t kFvfBlendVertex = kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | kFvfTex2;  // 40
// Bytes of a vertex of the format; 0 when it is not a pre-transformed layout these devices draw
// (position and rhw, optional diffuse and specular colours, up to two coordinate sets).
std::uint32_t VertexSizeOf(std::uint32_t fvf);

struct ColorVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse;  // 0xAARRGGBB
};
struct TexVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse;
    float u, v;
};
struct BlendVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};

// ---- The device -------------------------------------------------------------------------------

class Device {
public:
    virtual ~Device() = default;

    // Adapter (usable before CreateDevice).
    virtual Result GetAdapterCaps(DeviceCaps& caps) = 0;
    virtual Result GetAdapterDisplayMode(DisplayMode& mode) = 0;
    virtual std::uint32_t GetAdapterModeCount(Format format) = 0;
    virtual Result EnumAdapterModes(Format format, std::uint32_t index, DisplayMode& mode) = 0;
    virtual Result CheckDeviceFormat(Format adapterFormat, std::uint32_t usage, ResourceType type,
                                     Format format) = 0;
    virtual Result CheckDepthStencilMatch(Format adapterFormat, Format renderTargetFormat,
                                          Format depthFormat) = 0;
    virtual Result GetAdapterIdentifier(AdapterIdentifier& id) = 0;

    // Device life. ReleaseDevice drops every object made through the device; a re-creation is
    // ReleaseDevice followed by CreateDevice. Reset needs every default-pool object released.
    virtual Result CreateDevice(const PresentParams& params) = 0;
    virtual Result Reset(const PresentParams& params) = 0;
    virtual void ReleaseDevice() = 0;
    virtual Result GetDeviceCaps(DeviceCaps& caps) = 0;
    virtual Result GetBackBuffer(SurfaceId& surface) = 0;
    virtual Result SetDialogBoxMode(bool on) = 0;

    // Frame.
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Clears the rectangles (all of the viewport when count is 0), each cut to the viewport.
    virtual Result Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags,
                         std::uint32_t color, float z, std::uint32_t stencil) = 0;
    // Shows the back buffer (source rectangle, null = whole) in the window (destination
    // rectangle in window pixels, null = the back buffer's size at the origin).
    virtual Result Present(const Rect* source, const Rect* destination) = 0;
    // Copies what the window shows now into a system-memory surface of the window's size in
    // X8R8G8B8 or A8R8G8B8 (screenshots and tests).
    virtual Result GetFrontBufferData(SurfaceId destination) = 0;

    // Textures and surfaces.
    virtual Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                 std::uint32_t usage, Format format, Pool pool,
                                 TextureId& texture) = 0;
    virtual std::uint32_t GetLevelCount(TextureId texture) = 0;
    virtual Result GetLevelDesc(TextureId texture, std::uint32_t level, SurfaceDesc& desc) = 0;
    virtual Result GetSurfaceLevel(TextureId texture, std::uint32_t level, SurfaceId& surface) = 0;
    virtual Result LockRect(TextureId texture, std::uint32_t level, LockedRect& locked,
                            const Rect* rect, std::uint32_t flags) = 0;
    virtual Result UnlockRect(TextureId texture, std::uint32_t level) = 0;
    virtual Result CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                      bool lockable, SurfaceId& surface) = 0;
    virtual Result CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                               Format format, Pool pool, SurfaceId& surface) = 0;
    virtual Result CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                             Format format, bool discard, SurfaceId& surface) = 0;
    virtual Result GetSurfaceDesc(SurfaceId surface, SurfaceDesc& desc) = 0;
    virtual Result LockRect(SurfaceId surface, LockedRect& locked, const Rect* rect,
                            std::uint32_t flags) = 0;
    virtual Result UnlockRect(SurfaceId surface) = 0;
    // System-memory source to default-pool destination, same format, no scaling.
    virtual Result UpdateSurface(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                                 const Point* destinationPoint) = 0;
    // Default-pool to default-pool copy with scaling; filter None or Point is nearest.
    virtual Result StretchRect(SurfaceId source, const Rect* sourceRect, SurfaceId destination,
                               const Rect* destinationRect, TextureFilter filter) = 0;
    // Render target to a system-memory surface of the same size and format.
    virtual Result GetRenderTargetData(SurfaceId renderTarget, SurfaceId destination) = 0;
    // Fills a rectangle (null = whole) of a default-pool surface with 0xAARRGGBB.
    virtual Result ColorFill(SurfaceId surface, const Rect* rect, std::uint32_t color) = 0;
    virtual Result SetRenderTarget(std::uint32_t index, SurfaceId surface) = 0;
    virtual Result SetDepthStencilSurface(SurfaceId surface) = 0;
    virtual void Release(TextureId texture) = 0;
    virtual void Release(SurfaceId surface) = 0;

    // States.
    virtual Result SetRenderState(RenderState state, std::uint32_t value) = 0;
    virtual Result SetSamplerState(std::uint32_t sampler, SamplerState state,
                                   std::uint32_t value) = 0;
    virtual Result SetTextureStageState(std::uint32_t stage, StageState state,
                                        std::uint32_t value) = 0;
    virtual Result SetTexture(std::uint32_t stage, TextureId texture) = 0;
    virtual Result SetTransform(TransformType type, const Matrix& matrix) = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result SetScissorRect(const Rect& rect) = 0;
    virtual Result SetLight(std::uint32_t index, const Light& light) = 0;
    virtual Result LightEnable(std::uint32_t index, bool enable) = 0;
    virtual Result SetMaterial(const Material& material) = 0;

    // Shaders and vertex layouts.
    virtual Result CreateVertexShader(const std::uint32_t* code, VertexShaderId& shader) = 0;
    virtual Result CreatePixelShader(const std::uint32_t* code, PixelShaderId& shader) = 0;
    virtual Result SetVertexShader(VertexShaderId shader) = 0;
    virtual Result SetPixelShader(PixelShaderId shader) = 0;
    virtual Result SetVertexShaderConstantF(std::uint32_t first, const float* values,
                                            std::uint32_t count) = 0;
    virtual Result SetPixelShaderConstantF(std::uint32_t first, const float* values,
                                           std::uint32_t count) = 0;
    virtual Result SetVertexShaderConstantB(std::uint32_t first, const int* values,
                                            std::uint32_t count) = 0;
    virtual void Release(VertexShaderId shader) = 0;
    virtual void Release(PixelShaderId shader) = 0;
    virtual Result CreateVertexDeclaration(const VertexElement* elements,
                                           VertexDeclId& declaration) = 0;
    virtual Result SetVertexDeclaration(VertexDeclId declaration) = 0;
    virtual void Release(VertexDeclId declaration) = 0;
    virtual Result SetFVF(std::uint32_t fvf) = 0;

    // Drawing of pre-transformed vertices in the layout of the current FVF.
    virtual Result DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount,
                                   const void* vertices, std::uint32_t stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex,
                                          std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                          const void* indices, Format indexFormat,
                                          const void* vertices, std::uint32_t stride) = 0;
};

// The environment switch that makes every OpenGL device creation fail, so the graphics code
// takes its software path: set to anything but empty or "0".
constexpr const char* kSoftwareScreenSwitch = "RUDUR_SOFTWARE_SCREEN";
bool IsSoftwareScreenForced();

// A software OpenGL renderer (Mesa's llvmpipe, softpipe, swrast) is a CPU rasterizer behind a
// hardware interface: it counts as no hardware device, so the graphics code takes its software
// path, which draws the same frames for far less. This environment switch (anything but empty
// or "0") lets the device run on such a renderer anyway; the suite, the benchmarks and the
// headless tools set it, so the device path stays tested on machines without a GPU.
constexpr const char* kAllowSoftwareGlSwitch = "RUDUR_ALLOW_SOFTWARE_GL";
bool IsSoftwareGlAllowed();

// Why the last CreateOpenGLDevice call gave no device.
enum class DeviceRefusal {
    None,                 // it gave one
    SoftwareScreenAsked,  // RUDUR_SOFTWARE_SCREEN is set
    NoOpenGLWindow,       // no window, or one made without OpenGL
    NoContext,            // no OpenGL 3.3 core context
    MissingFeatures,      // the context lacks clip control or texture storage
    SoftwareRenderer,     // a software rasterizer, and RUDUR_ALLOW_SOFTWARE_GL is not set
};
struct DeviceCreationNote {
    DeviceRefusal refusal = DeviceRefusal::None;
    std::string renderer;  // the context's renderer name, when a context was made
};
const DeviceCreationNote& LastDeviceCreation();

// The OpenGL device for a window made with SDL_WINDOW_OPENGL; null when no OpenGL 3.3 context
// with the needed features can be made, or only a software one (the caller then takes the
// software path; LastDeviceCreation says why). The device owns its GL context; drawing
// happens on the calling thread.
std::unique_ptr<Device> CreateOpenGLDevice(SDL_Window* window);

}  // namespace platform::gpu
