// Contact sheets: every picture of the set decoded back through the library's image loader
// (so they show what the game will see), scaled into labelled cells, the key colour shown as
// a checkerboard.
#include <algorithm>
#include <cstdio>

#include "game/stage/start_places.h"
#include "graphics/images/image_loader.h"
#include "pixels/graph_image.h"
#include "system/files/memory_stream.h"
#include "tools/sampledata/sample_set.h"
#include "tools/sampledata/stage_maps.h"
#include "tools/sampledata/stroke_font.h"

namespace sampledata {

namespace {

// Each page holds 6 by 8 cells of 320 by 260 pixels, so 48 pictures fit on a 1920 by 2080 page,
// with a 20-pixel label band at the bottom of each cell.
constexpr int kCellW = 320, kCellH = 260, kColumns = 6, kRows = 8, kLabel = 20;

// Returns true only when the loader reports 0; the stream is closed either way once it is opened,
// and on success the caller frees the image.
bool Decode(const Member& member, GraphImage* image) {
    StreamHandle stream =
        OpenMemoryStream(member.bytes.data(), static_cast<std::uint32_t>(member.bytes.size()));
    if (!stream) return false;
    const bool ok = ReadGraphImageStream(QueryMemoryStreamOps(), stream, image) == 0;
    CloseMemoryStream(stream);
    return ok;
}

void PutPicture(Canvas& page, GraphImage* image, int cx, int cy, const std::string& label) {
    // Fits the picture inside the cell less its margins and the label band, capped at 3x: a 16 by
    // 16 picture gets 3 (48 pixels), and a 96 by 96 one gets about 2.42 (232/96).
    const float scale = std::min(
        {static_cast<float>(kCellW - 8) / static_cast<float>(image->width),
         static_cast<float>(kCellH - kLabel - 8) / static_cast<float>(image->height), 3.0f});
    const int w = std::max(1, static_cast<int>(static_cast<float>(image->width) * scale));
    const int h = std::max(1, static_cast<int>(static_cast<float>(image->height) * scale));
    const int x0 = cx + (kCellW - w) / 2, y0 = cy + 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Nearest-neighbour sampling; the min keeps float rounding from reading past the last
            // row or column.
            const int sx =
                std::min(image->width - 1, static_cast<int>(static_cast<float>(x) / scale));
            const int sy =
                std::min(image->height - 1, static_cast<int>(static_cast<float>(y) / scale));
            // Alpha is masked off, so only RGB is compared with the key.
            const std::uint32_t argb = GetGraphImagePixelArgb(image, sx, sy) & 0xFFFFFF;
            Color c = Hex(argb);
            // Key pixels become a checkerboard of 6-pixel squares counted from the picture's
            // corner.
            if (argb == kKeyGreen) c = ((x / 6 + y / 6) % 2) ? Hex(0x505058) : Hex(0x606068);
            page.At(x0 + x, y0 + y) = c;
        }
    TextStyle s;
    s.height = 10;
    s.outlineWidth = 1;
    s.maxWidth = kCellW - 8;
    DrawTextCentred(page, label, static_cast<float>(cx + kCellW / 2),
                    static_cast<float>(cy + kCellH - kLabel / 2), s);
}

// Uppercases ASCII letters and turns backslashes into slashes and underscores into hyphens for the
// label.
std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '\\') c = '/';
        if (c == '_') c = '-';
    }
    return s;
}

}  // namespace

// Only members whose path is longer than 4 characters and ends in .dat are shown, 48 to a page, in
// files named prefix-1.png, prefix-2.png and so on. Returns the page count, 0 when there are no
// pictures, or -1 at the first decode or write failure, with earlier pages already written.
int WriteContactSheets(const std::vector<Member>& members, const std::string& prefix) {
    std::vector<const Member*> pictures;
    for (const Member& m : members)
        if (m.path.size() > 4 && m.path.compare(m.path.size() - 4, 4, ".dat") == 0)
            pictures.push_back(&m);
    const int perPage = kColumns * kRows;
    int pages = 0;
    for (std::size_t first = 0; first < pictures.size(); first += perPage) {
        Canvas page(kColumns * kCellW, kRows * kCellH);
        FillAll(page, Flat(Hex(0x202028)));
        for (std::size_t i = first; i < std::min(pictures.size(), first + perPage); ++i) {
            // Slots fill row by row: slot 7 is column 1, row 1.
            const int slot = static_cast<int>(i - first);
            GraphImage image{};
            if (!Decode(*pictures[i], &image)) return -1;
            PutPicture(page, &image, (slot % kColumns) * kCellW, (slot / kColumns) * kCellH,
                       Upper(pictures[i]->path));
            FreeGraphImage(&image);
        }
        char name[16];
        std::snprintf(name, sizeof name, "-%d.png", ++pages);
        if (!WriteWholeFile(prefix + name, EncodeCanvas(page, Output::kOpaque))) return -1;
    }
    return pages;
}

int WriteMapPreviews(const std::string& prefix) {
    // The tile sheet once, then each map at a quarter scale (8 pixels a cell) over a dark
    // ground, with the heroine's start in white and the places of each lap in a colour.
    Sheet tiles{"block.dat", "block", 256, 16, 16, 32, 32};
    // The tile sheet is drawn once and sampled for all eight stages.
    Canvas sheet(tiles.Width(), tiles.Height());
    DrawSheet(tiles, sheet);
    constexpr std::uint32_t kLapColours[8] = {0xFF4040, 0xFF9040, 0xFFFF40, 0x40FF40,
                                              0x40FFFF, 0x4080FF, 0xC040FF, 0xFFFFFF};
    for (int stage = 0; stage < 8; ++stage) {
        const StageMapData map = BuildStageMap(stage);
        Canvas page(map.sizeX * 8, map.sizeY * 8);
        FillAll(page, Flat(Hex(0x181820)));
        for (int c = 0; c < map.sizeX; ++c)
            for (int r = 0; r < map.sizeY; ++r) {
                const int v = map.Tile(c, r);
                if (v == 0) continue;
                // Tile v sits at column v % 16, row v / 16 of 32-pixel cells; v 35 starts at (96,
                // 64).
                const int sx = (v % 16) * 32, sy = (v / 16) * 32;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        // Each 32-pixel tile shrinks to 8 by point-sampling every fourth pixel at
                        // offset 2, the middle of its 4 by 4 block.
                        const Color& t = sheet.At(sx + 4 * x + 2, sy + 4 * y + 2);
                        // Pixels under half covered leave the ground showing; the rest are
                        // un-premultiplied to opaque, so (0.25, 0.25, 0.25, 0.5) becomes mid grey.
                        if (t.a < 0.5f) continue;
                        page.At(8 * c + x, 8 * r + y) = {t.r / t.a, t.g / t.a, t.b / t.a, 1};
                    }
            }
        for (int lap = 0; lap < 8; ++lap)
            for (int g = 0; g < 8; ++g)
                for (int i = 0; i < map.baseCount[lap][g]; ++i) {
                    const PlaceRecord& p = map.places[lap][g][i];
                    // Positions are divided by 4, the same 32-to-8 reduction as the tiles, and
                    // each place becomes a 3.5-pixel dot in its lap's colour with a black outline.
                    FillCircle(page, {p.x / 4.0f + 4, p.y / 4.0f - 4}, 3.5f,
                               Filled(Hex(kLapColours[lap]), Hex(0), 1));
                }
        const StartPlace& start = kStartPlaces[stage];
        // The start marker is a 6 by 14 rounded box around the heroine's reduced position.
        FillRoundBox(page, start.heroineX / 4.0f - 3, start.heroineY / 4.0f - 7,
                     start.heroineX / 4.0f + 3, start.heroineY / 4.0f + 7, 2,
                     Filled(Hex(0xFFFFFF), Hex(0), 1));
        char name[24];
        // Names run from -map00.png to -map07.png.
        std::snprintf(name, sizeof name, "-map%02d.png", stage);
        if (!WriteWholeFile(prefix + name, EncodeCanvas(page, Output::kOpaque))) return -1;
    }
    return 8;
}

}  // namespace sampledata
