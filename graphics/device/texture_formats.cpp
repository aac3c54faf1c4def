// The texture format table chosen at device creation, and the colour formats of the device's
// pixel layouts.
#include "graphics/device/texture_formats.h"

#include "graphics/device/screen_state.h"
#include "pixels/color_format.h"
#include "system/log.h"

namespace {

using gpu::Format;

// A format to try for a row, and the name its log line prints when that format is picked; a slot
// whose format is Unknown is skipped.
struct Candidate {
    Format format;
    const char* name;
};

// One row: its log line (a format with the chosen candidate's name), its candidates in order,
// and what happens when none is usable: a fatal message, a fall-back row, or a failure line.
struct FormatRowRule {
    TextureFormatRow row;
    // Usage flags passed to the format check: the three draw-target rows pass the render-target
    // usage, and the other rows pass none.
    std::uint32_t usage;
    const char* line;
    Candidate candidates[3];
    const char* fatal;    // start-up fails with this line
    // The row named here must come earlier in kRules, because the fall-back step copies that row's
    // format and name as already chosen; kTexFormat16, kTexFormatAlphaTest16 and kTexFormatAlpha32
    // are each filled before the rows that fall back to them.
    int fallbackRow;      // -1: none
    const char* missing;  // logged alone; the row holds 0
};

constexpr std::uint32_t kTarget = gpu::kUsageRenderTarget;

// Rows are chosen in this order, and a fatal row stops the whole choice, so the rows after it keep
// whatever they held before.
constexpr FormatRowRule kRules[] = {
    {kTexFormat16,
     0,
     "16bit カラーフォーマットは %s です",
     {{Format::R5G6B5, "Q_D3DFMT_R5G6B5"}, {Format::X1R5G5B5, "Q_D3DFMT_X1R5G5B5"}, {}},
     "使用できる 16bit カラーフォーマットが見つかりませんでした\n",
     -1,
     nullptr},
    {kTexFormat32,
     0,
     "32bit カラーフォーマットは %s です",
     {{Format::X8R8G8B8, "Q_D3DFMT_X8R8G8B8"}, {}, {}},
     nullptr,
     kTexFormat16,
     nullptr},
    {kTexFormatAlpha16,
     0,
     "アルファ付き 16bit カラーフォーマットは %s です",
     {{Format::A4R4G4B4, "Q_D3DFMT_A4R4G4B4"}, {Format::A8R8G8B8, "Q_D3DFMT_A8R8G8B8"}, {}},
     "使用できるアルファ付き 16bit カラーフォーマットが見つかりませんでした\n",
     -1,
     nullptr},
    {kTexFormatAlpha32,
     0,
     "アルファ付き 32bit カラーフォーマットは %s です",
     {{Format::A8R8G8B8, "Q_D3DFMT_A8R8G8B8"}, {Format::A4R4G4B4, "Q_D3DFMT_A4R4G4B4"}, {}},
     "使用できるアルファ付き 32bit カラーフォーマットが見つかりませんでした\n",
     -1,
     nullptr},
    {kTexFormatAlphaTest16,
     0,
     "アルファテスト用 16bit カラーフォーマットは %s です",
     {{Format::A1R5G5B5, "Q_D3DFMT_A1R5G5B5"},
      {Format::A8R8G8B8, "Q_D3DFMT_A8R8G8B8"},
      {Format::A4R4G4B4, "Q_D3DFMT_A4R4G4B4"}},
     "使用できるアルファテスト用 16bit カラーフォーマットが見つかりませんでした\n",
     -1,
     nullptr},
    {kTexFormatAlphaTest32,
     0,
     "アルファテスト用 32bit カラーフォーマットは %s です",
     {{Format::A8R8G8B8, "Q_D3DFMT_A8R8G8B8"},
      {Format::A1R5G5B5, "Q_D3DFMT_A1R5G5B5"},
      {Format::A4R4G4B4, "Q_D3DFMT_A4R4G4B4"}},
     "使用できるアルファテスト用 32bit カラーフォーマットが見つかりませんでした\n",
     -1,
     nullptr},
    {kTexFormatDxt1,
     0,
     "ＤＸＴ１テクスチャフォーマットは%s",
     {{Format::DXT1, " Q_D3DFMT_DXT1 です"}, {}, {}},
     nullptr,
     kTexFormatAlphaTest16,
     nullptr},
    {kTexFormatDxt2,
     0,
     "ＤＸＴ２テクスチャフォーマットは%s",
     {{Format::DXT2, " Q_D3DFMT_DXT2 です"}, {}, {}},
     nullptr,
     kTexFormatAlpha32,
     nullptr},
    {kTexFormatDxt3,
     0,
     "ＤＸＴ３テクスチャフォーマットは%s",
     {{Format::DXT3, " Q_D3DFMT_DXT3 です"}, {}, {}},
     nullptr,
     kTexFormatAlpha32,
     nullptr},
    {kTexFormatDxt4,
     0,
     "ＤＸＴ４テクスチャフォーマットは%s",
     {{Format::DXT4, " Q_D3DFMT_DXT4 です"}, {}, {}},
     nullptr,
     kTexFormatAlpha32,
     nullptr},
    {kTexFormatDxt5,
     0,
     "ＤＸＴ５テクスチャフォーマットは%s",
     {{Format::DXT5, " Q_D3DFMT_DXT5 です"}, {}, {}},
     nullptr,
     kTexFormatAlpha32,
     nullptr},
    // The 16-bit draw target's first two candidates depend on the back buffer (below).
    {kTexFormatTarget16,
     kTarget,
     "描画用 16bit カラーフォーマットは %s です",
     {{}, {}, {Format::X8R8G8B8, "Q_D3DFMT_X8R8G8B8"}},
     nullptr,
     -1,
     "使用できる描画用 16bit カラーフォーマットがありませんでした\n"},
    {kTexFormatTarget32,
     kTarget,
     "描画用 32bit カラーフォーマットは %s です",
     {{Format::X8R8G8B8, "Q_D3DFMT_X8R8G8B8"},
      {Format::R5G6B5, "D3DFMT_R5G6B5"},
      {Format::X1R5G5B5, "D3DFMT_R5G5B5"}},
     nullptr,
     -1,
     "使用できる描画用 32bit カラーフォーマットがありませんでした\n"},
    {kTexFormatTargetAlpha32,
     kTarget,
     "描画用アルファ付き 32bit カラーフォーマットは %s です",
     {{Format::A8R8G8B8, "Q_D3DFMT_A8R8G8B8"}, {Format::A4R4G4B4, "D3DFMT_A4R4G4B4"}, {}},
     nullptr,
     -1,
     "使用できる描画用アルファ付き 32bit カラーフォーマットがありませんでした\n"},
};

// The 16-bit draw target tries the back buffer's own 16-bit layout first.
void Target16Candidates(Candidate out[3], Format backBuffer) {
    // Example: with an R5G6B5 back buffer the row tries R5G6B5, then X1R5G5B5, then the X8R8G8B8
    // left in slot 2; any other back buffer tries X1R5G5B5 first. Slot 2 is never rewritten.
    if (backBuffer == Format::R5G6B5) {
        out[0] = {Format::R5G6B5, "D3DFMT_R5G6B5"};
        out[1] = {Format::X1R5G5B5, "D3DFMT_R5G5B5"};
    } else {
        out[0] = {Format::X1R5G5B5, "Q_D3DFMT_R5G5B5"};
        out[1] = {Format::R5G6B5, "Q_D3DFMT_R5G6B5"};
    }
}

// The name printed for each row's chosen format, kept so that a fall-back row can print the name
// of the row it copies; a row that is never chosen stays null.
const char* g_rowNames[kTextureFormatRows];

}  // namespace

int ChooseTextureFormats(gpu::Device& device) {
    DeviceFacts& facts = g_deviceFacts;
    for (const FormatRowRule& rule : kRules) {
        // A copy for each row, so the 16-bit draw target's candidates can be rewritten without
        // touching kRules.
        Candidate candidates[3] = {rule.candidates[0], rule.candidates[1], rule.candidates[2]};
        if (rule.row == kTexFormatTarget16) Target16Candidates(candidates, facts.backBufferFormat);
        const Candidate* chosen = nullptr;
        // The first candidate that the device accepts as a texture with this usage against the
        // current back buffer format wins, so slot order is preference order.
        for (const Candidate& c : candidates) {
            if (c.format == Format::Unknown) continue;
            if (gpu::Succeeded(device.CheckDeviceFormat(facts.backBufferFormat, rule.usage,
                                                        gpu::ResourceType::Texture, c.format))) {
                // The pointer refers to the local copy and is used only within this iteration.
                chosen = &c;
                break;
            }
        }
        if (chosen) {
            facts.textureFormats[rule.row] = chosen->format;
            g_rowNames[rule.row] = chosen->name;
            WriteLogFormat(rule.line, chosen->name);
        } else if (rule.fatal) {
            // A missing required format ends the choice at once with WriteLog's result, and no
            // later row is filled.
            return WriteLog(rule.fatal);
        } else if (rule.fallbackRow >= 0) {
            // Example: without DXT3 support, kTexFormatDxt3 holds kTexFormatAlpha32's format,
            // which is A8R8G8B8 if the device accepted it.
            facts.textureFormats[rule.row] = facts.textureFormats[rule.fallbackRow];
            // A DXT row that cannot be used says so; the 32-bit colour row names the format it
            // took over.
            const bool dxt = rule.row >= kTexFormatDxt1 && rule.row <= kTexFormatDxt5;
            g_rowNames[rule.row] = dxt ? "使えません" : g_rowNames[rule.fallbackRow];
            WriteLogFormat(rule.line, g_rowNames[rule.row]);
        } else {
            // This is reached only by the draw-target rows. The row becomes Unknown, only its
            // missing line is logged and not the row's format line, and start-up goes on.
            facts.textureFormats[rule.row] = Format::Unknown;
            WriteLog(rule.missing);
        }
    }
    // The screen rows follow the screen colour depth: a depth of 32 takes the 32-bit draw-target
    // and alpha-test formats, and any other depth takes the 16-bit ones, whose draw-target row may
    // be Unknown.
    const bool depth32 = g_screen.colorDepth == 32;
    facts.textureFormats[kTexFormatScreenDraw] =
        facts.textureFormats[depth32 ? kTexFormatTarget32 : kTexFormatTarget16];
    facts.textureFormats[kTexFormatScreenAlphaTest] =
        facts.textureFormats[depth32 ? kTexFormatAlphaTest32 : kTexFormatAlphaTest16];
    return 0;
}

// Returns the colour format for the first kD3DFormatMasks row with this format, or null when no
// row matches.
const ColorFormat* GetD3DFormatColorFormat(std::uint32_t format) {
    // Each row's ColorFormat is built on its first request, and the same pointer is returned after
    // that.
    static ColorFormat formats[std::size(kD3DFormatMasks)];
    static bool built[std::size(kD3DFormatMasks)];
    for (std::size_t i = 0; i < std::size(kD3DFormatMasks); ++i) {
        const D3DFormatMasks& row = kD3DFormatMasks[i];
        if (row.format != format) continue;
        if (!built[i]) {
            MakeMaskColorFormat(&formats[i], row.bits, row.red, row.green, row.blue, row.alpha);
            built[i] = true;
        }
        return &formats[i];
    }
    return nullptr;
}
