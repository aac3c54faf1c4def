// The library's programmable shaders: the embedded pack, its unpacking into code tables, the
// decision at device start whether shaders are used, and the model vertex declarations.
#include "graphics/shader_pack.h"

#include <cstring>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "system/alloc.h"
#include "system/files/archive.h"
#include "system/files/lz_decode.h"
#include "system/log.h"

namespace {

// The default blob: an LZ-packed archive image. LoadShaderPack unpacks it unless UseShaderPackBlob
// has pointed g_pack at another blob.
const unsigned char kEmbeddedPack[] = {
#include "graphics/device/shader_pack_data.inc"
};

// Size of the head of the unpacked member, which holds one 16-bit little-endian size per entry,
// vertex entries first and pixel entries after. The code bytes follow this head in the same order.
constexpr std::size_t kTablesSize = (kShaderPackVertexEntries + kShaderPackPixelEntries) * 2;
// Indexes into the vertex and pixel code tables. DetectShaderSupport creates these two entries as
// its test of whether the device takes the pack's shaders.
constexpr int kTestVertexEntry = 32774;  // row 5,462, entry 2
constexpr int kTestPixelEntry = 2454;    // row 409, entry 0

// All the pack's state, kept in the single g_pack. vertexCode and pixelCode point into buffer, so
// they are valid only while buffer is. The shader and declaration ids belong to the device and are
// released separately from the buffers.
struct ShaderPack {
    const void* blob = kEmbeddedPack;
    std::size_t blobSize = sizeof kEmbeddedPack;
    ArchiveState archive{};
    bool archiveOpen = false;
    void* archiveImage = nullptr;
    std::uint8_t* buffer = nullptr;  // non-null: the pack is loaded
    const std::uint8_t* vertexCode[kShaderPackVertexEntries] = {};
    const std::uint8_t* pixelCode[kShaderPackPixelEntries] = {};
    gpu::VertexShaderId vertexShaders[kShaderPackVertexEntries] = {};
    gpu::PixelShaderId pixelShaders[kShaderPackPixelEntries] = {};
    gpu::VertexDeclId declarations[kModelDeclarationCount] = {};
    int shadersOn = 0;
};

ShaderPack g_pack;

// Reads entry `index` of the shared size table, where pixel entry p sits at
// kShaderPackVertexEntries + p. The bytes 0x34, 0x12 give 0x1234. The pack must be loaded, since
// buffer is read directly.
std::uint16_t EntrySize(int index) {
    return std::uint16_t(g_pack.buffer[index * 2] | g_pack.buffer[index * 2 + 1] << 8);
}

// Closes the archive before freeing the image it reads. The code pointers are cleared because they
// pointed into the freed buffer. Device shader ids and the blob choice are left untouched.
void FreePackBuffers() {
    if (g_pack.archiveOpen) CloseArchive(&g_pack.archive);
    g_pack.archiveOpen = false;
    FreeTracked(g_pack.archiveImage);
    FreeTracked(g_pack.buffer);
    g_pack.archiveImage = nullptr;
    g_pack.buffer = nullptr;
    std::memset(g_pack.vertexCode, 0, sizeof g_pack.vertexCode);
    std::memset(g_pack.pixelCode, 0, sizeof g_pack.pixelCode);
}

// Unpacks one LZ block into a new tracked buffer; null when it is malformed or memory fails.
std::uint8_t* Unpack(const void* block, std::size_t blockSize, std::size_t* size) {
    // A first pass with no output buffer asks only for the unpacked size. The second pass must
    // produce exactly that many bytes, or the block is rejected.
    const std::int64_t n = DecodeArchiveLz(block, blockSize, nullptr, 0);
    // No block unpacks to more than its codes can make: a head claiming more is a lie.
    if (n <= 0 || std::uint64_t(n) > std::uint64_t(blockSize) * kArchiveLzMaxExpansion)
        return nullptr;
    auto* out = static_cast<std::uint8_t*>(AllocTracked(std::size_t(n), "", 0));
    if (!out) return nullptr;
    if (DecodeArchiveLz(block, blockSize, out, std::size_t(n)) != n) {
        FreeTracked(out);
        return nullptr;
    }
    *size = std::size_t(n);
    return out;
}

// Points every entry with code at it; false when the member is shorter than its tables or
// some entry's code would end past it.
bool WalkTables(std::size_t memberSize) {
    // Code starts right after the size tables, and each non-empty entry takes the next `size`
    // bytes.
    if (memberSize < kTablesSize) return false;
    std::size_t position = kTablesSize;
    const int total = int(kShaderPackVertexEntries + kShaderPackPixelEntries);
    for (int index = 0; index < total; ++index) {
        const std::size_t size = EntrySize(index);
        // An empty entry keeps a null code pointer, which QueryShaderCode then returns.
        if (size == 0) continue;
        // Written as a subtraction so it cannot wrap, since position never passes memberSize. With
        // memberSize 100, position 90 and size 12, 12 > 10 fails the walk.
        if (size > memberSize - position) return false;
        const std::uint8_t* code = g_pack.buffer + position;
        if (index < int(kShaderPackVertexEntries))
            g_pack.vertexCode[index] = code;
        else
            g_pack.pixelCode[index - int(kShaderPackVertexEntries)] = code;
        position += size;
    }
    return true;
}

// A copy of an entry's code in whole tokens, for the device.
std::vector<std::uint32_t> Tokens(const std::uint8_t* code, std::size_t size) {
    // Rounds up to whole 32-bit tokens and zero-pads the tail. A 10-byte entry gives 3 tokens, the
    // last with two zero bytes. A size of 0 gives an empty vector, which DetectShaderSupport
    // treats as missing code.
    std::vector<std::uint32_t> out((size + 3) / 4, 0);
    std::memcpy(out.data(), code, size);
    return out;
}

// The model vertex layouts. Family 0 has three base layouts; family 1 is the same with two
// more float3 normals after NORMAL (everything after them 24 bytes further on). Each layout
// comes with 0 to 8 TEXCOORD float4 extras.
constexpr std::uint8_t kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColor = 4, kUbyte4 = 5;
// Usage codes of the declaration elements. These and the type codes above are passed to the device
// unchanged.
constexpr std::uint8_t kPosition = 0, kBlendWeight = 1, kBlendIndices = 2, kNormal = 3,
                       kTexCoord = 5, kColorUsage = 10;

struct BaseElement {
    std::uint16_t offset;
    std::uint8_t type, usage, usageIndex;
};
// count is how many of the eight element slots are used. extrasStart is the offset where the
// TEXCOORD float4 extras begin, before any family-1 shift.
struct BaseLayout {
    int count;
    BaseElement elements[8];
    std::uint16_t extrasStart;
};

// Strides before extras are 32, 52 and 72 bytes. Each extra adds 16 bytes, and family 1 adds 24
// more.
constexpr BaseLayout kBaseLayouts[3] = {
    {4,
     {{0, kFloat3, kPosition, 0},
      {12, kFloat3, kNormal, 0},
      {24, kColor, kColorUsage, 0},
      {28, kColor, kColorUsage, 1}},
     32},
    {6,
     {{0, kFloat3, kPosition, 0},
      {12, kUbyte4, kBlendIndices, 0},
      {16, kFloat4, kBlendWeight, 0},
      {32, kFloat3, kNormal, 0},
      {44, kColor, kColorUsage, 0},
      {48, kColor, kColorUsage, 1}},
     52},
    {8,
     {{0, kFloat3, kPosition, 0},
      {12, kUbyte4, kBlendIndices, 0},
      {16, kUbyte4, kBlendIndices, 1},
      {20, kFloat4, kBlendWeight, 0},
      {36, kFloat4, kBlendWeight, 1},
      {52, kFloat3, kNormal, 0},
      {64, kColor, kColorUsage, 0},
      {68, kColor, kColorUsage, 1}},
     72},
};

// TEXCOORD1 sits at 36, overlapping TEXCOORD0's second float, as the layout was laid down.
constexpr BaseLayout kExtraLayout = {6,
                                     {{0, kFloat3, kPosition, 0},
                                      {12, kFloat3, kNormal, 0},
                                      {24, kColor, kColorUsage, 0},
                                      {28, kColor, kColorUsage, 1},
                                      {32, kFloat2, kTexCoord, 0},
                                      {36, kFloat2, kTexCoord, 1}},
                                     0};

// Trace for family 1, layout 0, 2 extras: POSITION 0, NORMAL 12, NORMAL1 24, NORMAL2 36, COLOR0 48
// and COLOR1 52 (shifted by 24), TEXCOORD0 56, TEXCOORD1 72. The shift applies only to elements
// after NORMAL, because it is set after NORMAL's own entry is written.
void CreateDeclaration(gpu::Device& device, const BaseLayout& base, int family, int extras,
                       gpu::VertexDeclId& out) {
    // The largest case needs 8 base elements, 2 extra normals, 8 extras and the end marker, 19 in
    // all.
    gpu::VertexElement elements[20];
    int n = 0;
    std::uint16_t shift = 0;
    for (int i = 0; i < base.count; ++i) {
        const BaseElement& e = base.elements[i];
        elements[n++] = gpu::VertexElement{
            0, std::uint16_t(e.offset + shift), e.type, 0, e.usage, e.usageIndex};
        if (family == 1 && e.usage == kNormal) {
            for (std::uint8_t k = 1; k <= 2; ++k)
                elements[n++] =
                    gpu::VertexElement{0, std::uint16_t(e.offset + 12 * k), kFloat3, 0, kNormal, k};
            shift = 24;
        }
    }
    for (int i = 0; i < extras; ++i)
        elements[n++] =
            gpu::VertexElement{0,         std::uint16_t(base.extrasStart + shift + 16 * i),
                               kFloat4,   0,
                               kTexCoord, std::uint8_t(i)};
    elements[n] = gpu::kVertexElementEnd;
    device.CreateVertexDeclaration(elements, out);
}

// Clears the cached shader ids as well as the device's, so a later cached shader set compares
// against None and is sent again.
void UnsetShaders(gpu::Device& device) {
    device.SetVertexShader(gpu::VertexShaderId::None);
    device.SetPixelShader(gpu::PixelShaderId::None);
    g_stateCache.vertexShader = gpu::VertexShaderId::None;
    g_stateCache.pixelShader = gpu::PixelShaderId::None;
}

}  // namespace

// Returns 1 at once if already loaded. Otherwise it unpacks the blob into an archive image, opens
// that in memory and finds the shader member. It then checks the member lies inside the image,
// unpacks the member into buffer and points the code tables into it.
int LoadShaderPack() {
    if (g_pack.buffer) return 1;
    InitArchive(&g_pack.archive);
    std::size_t imageSize = 0;
    g_pack.archiveImage = Unpack(g_pack.blob, g_pack.blobSize, &imageSize);
    // The archive is opened with a 32-bit size, so a larger image is refused here.
    bool ok = g_pack.archiveImage != nullptr && imageSize <= 0xFFFFFFFFu;
    if (ok) {
        ok = OpenArchiveFromMemory(&g_pack.archive, g_pack.archiveImage, std::uint32_t(imageSize),
                                   nullptr) == 0;
        g_pack.archiveOpen = ok;
    }
    std::uint32_t offset = 0, size = 0;
    // offset + size is summed in 64 bits so that a member reaching past the image cannot wrap
    // around and pass the check.
    ok = ok && FindArchiveFileImage(&g_pack.archive, "QvShaderPack.bin", &offset, &size) == 0 &&
         std::uint64_t(offset) + size <= imageSize;
    std::size_t memberSize = 0;
    if (ok) {
        const std::uint8_t* member = GetArchiveImage(&g_pack.archive) + offset;
        g_pack.buffer = Unpack(member, size, &memberSize);
        ok = g_pack.buffer != nullptr && WalkTables(memberSize);
    }
    // A pack that does not load leaves nothing behind, so the next device start tries afresh.
    if (!ok) FreePackBuffers();
    return ok ? 1 : 0;
}

// Releases earlier device shaders first, then turns shaders on only with a device reporting both
// 2.0 flags, a loadable pack and successful creation of the two test entries. The pack stays
// loaded even when the test creation fails. The function always returns 0.
int DetectShaderSupport() {
    ReleaseShaders();
    g_pack.shadersOn = 0;
    gpu::Device* device = GraphicsDevice();
    if (device && g_deviceFacts.vertexShader20 && g_deviceFacts.pixelShader20) {
        g_pack.shadersOn = 1;
        // When loading fails, buffer stays null, so the test creation below is skipped and shaders
        // stay off.
        if (!g_pack.buffer && !LoadShaderPack()) {
            WriteLog("シェーダーコードを展開するメモリ領域の確保に失敗しました\n");
            g_pack.shadersOn = 0;
        }
        if (g_pack.buffer) {
            const std::vector<std::uint32_t> vertex =
                Tokens(g_pack.vertexCode[kTestVertexEntry], EntrySize(kTestVertexEntry));
            // The pixel entry's size is read from the shared table at its combined index, while
            // its code pointer comes from the pixel table.
            const int pixelIndex = int(kShaderPackVertexEntries) + kTestPixelEntry;
            const std::vector<std::uint32_t> pixel =
                Tokens(g_pack.pixelCode[kTestPixelEntry], EntrySize(pixelIndex));
            if (vertex.empty() || pixel.empty() ||
                !gpu::Succeeded(device->CreateVertexShader(
                    vertex.data(), g_pack.vertexShaders[kTestVertexEntry])) ||
                !gpu::Succeeded(
                    device->CreatePixelShader(pixel.data(), g_pack.pixelShaders[kTestPixelEntry])))
                g_pack.shadersOn = 0;
        }
    }
    WriteLog(g_pack.shadersOn ? "プログラマブルシェーダーを使用します\n"
                              : "プログラマブルシェーダーを使用しません\n");
    // Set before the constants below, because SetConstants sends them to the device only when
    // programmableShaders is on.
    g_stateCache.programmableShaders = g_pack.shadersOn;
    // The copies are kept whether or not the device gets them.
    const float vertexZero[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    const float pixelZero[4] = {0.0f, 0.5f, 1.0f, 2.0f};
    SetVertexConstants(0, vertexZero, 1);
    SetPixelConstants(0, pixelZero, 1);
    return 0;
}

int IsShaderPackInUse() {
    return g_pack.shadersOn;
}

// Returns null for an index out of range or for an entry with no code. A returned pointer stays
// valid until the pack is closed or reloaded.
const void* QueryShaderCode(int vertex, int index) {
    if (vertex)
        return index >= 0 && index < int(kShaderPackVertexEntries) ? g_pack.vertexCode[index]
                                                                   : nullptr;
    return index >= 0 && index < int(kShaderPackPixelEntries) ? g_pack.pixelCode[index] : nullptr;
}

// The slot is (family * 3 + layout) * 9 + extras. Family 1, layout 2, 8 extras gives (3 + 2) * 9 +
// 8 = 53. The last slot holds kExtraLayout. Nothing is created without a device or with shaders
// off.
int CreateModelVertexDeclarations() {
    gpu::Device* device = GraphicsDevice();
    if (!device || !g_pack.shadersOn) return 0;
    for (int family = 0; family < 2; ++family)
        for (int layout = 0; layout < 3; ++layout)
            for (int extras = 0; extras <= 8; ++extras)
                CreateDeclaration(*device, kBaseLayouts[layout], family, extras,
                                  g_pack.declarations[(family * 3 + layout) * 9 + extras]);
    CreateDeclaration(*device, kExtraLayout, 0, 0, g_pack.declarations[kModelDeclarationCount - 1]);
    return 0;
}

int ReleaseVertexDeclarations() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    // Unbinds shaders and clears the cached declaration before releasing, so neither the device
    // nor the cache still names a released declaration.
    UnsetShaders(*device);
    g_stateCache.vertexDeclaration = gpu::VertexDeclId::None;
    for (gpu::VertexDeclId& d : g_pack.declarations) {
        if (d != gpu::VertexDeclId::None) device->Release(d);
        d = gpu::VertexDeclId::None;
    }
    return 0;
}

// Without a device the ids are left as they are. With one, each non-None id is released and every
// slot returns to None.
int ReleaseShaders() {
    gpu::Device* device = GraphicsDevice();
    if (!device) return 0;
    UnsetShaders(*device);
    for (gpu::VertexShaderId& s : g_pack.vertexShaders) {
        if (s != gpu::VertexShaderId::None) device->Release(s);
        s = gpu::VertexShaderId::None;
    }
    for (gpu::PixelShaderId& s : g_pack.pixelShaders) {
        if (s != gpu::PixelShaderId::None) device->Release(s);
        s = gpu::PixelShaderId::None;
    }
    return 0;
}

// Frees only the unpacked buffers. Device shaders and declarations need ReleaseShaders and
// ReleaseVertexDeclarations.
int CloseShaderPack() {
    FreePackBuffers();
    return 0;
}

// Only the pointer is stored, so the caller's blob must outlive every later load. A null blob
// restores the embedded pack. The current pack is closed first so the next load reads the new
// source.
void UseShaderPackBlob(const void* blob, std::size_t size) {
    CloseShaderPack();
    g_pack.blob = blob ? blob : kEmbeddedPack;
    g_pack.blobSize = blob ? size : sizeof kEmbeddedPack;
}
