// The stage's drawing, shared by its files: the seam every drawing call of the stage passes
// through (sheets by asset row and frame, the blend, bright, filter and region it sets), the
// trace a test can hang on the seam, the angle helpers and the layers in their frame order.
#pragma once

#include <cstdint>
#include <vector>

// Sheet rows beyond the asset table: the large glyph sheet and the stage background.
constexpr int kSheetGlyphLarge = 1000;
constexpr int kSheetBackground = 1001;

// Asset rows the stage draws from, by their asset names.
enum StageSheet : int {
    SheetAtom = 0,
    SheetWin1 = 1,  // win1 to win6 follow
    SheetWin8 = 8,
    SheetFont01 = 9,
    SheetFont02 = 10,
    SheetFont03 = 11,
    SheetFont04 = 12,
    SheetFont05 = 13,
    SheetFont13 = 19,
    SheetFont14 = 20,
    SheetFont15 = 21,
    SheetFont16 = 22,
    SheetFont19 = 25,
    SheetFont22 = 28,
    SheetCut = 29,
    SheetBlock = 40,
    SheetPl00 = 41,  // pl00 to pl06 follow
    SheetPl02b = 48,
    SheetPl50 = 49,  // pl50 to pl53 follow
    SheetPl53 = 52,
    SheetDl = 53,
    SheetKy = 54,
    SheetKy2 = 55,
    SheetIt = 56,
    SheetEn01 = 57,
    SheetEn10 = 58,
    SheetEf01 = 59,
    SheetEf02 = 60,
    SheetEf03 = 61,
    SheetEf04 = 62,
    SheetEf05 = 63,
    SheetEf06 = 64,
    SheetEf07 = 65,
    SheetEf08 = 66,
    SheetEf09 = 67,
    SheetEf10 = 68,
    SheetEf11 = 69,
    SheetEf12 = 70,
    SheetEf13 = 71,
    SheetEf14 = 72,
    SheetEf15 = 73,
    SheetEf16 = 74,
    SheetEf17 = 75,
    SheetEf18 = 76,
    SheetEf20 = 78,
    SheetEf20b = 79,
    SheetEf21 = 80,
    SheetEf22 = 81,
    SheetEf23 = 82,
    SheetEf24 = 83,
    SheetEf25 = 84,
    SheetEf26 = 85,
    SheetEf27 = 86,
    SheetEf28 = 87,
    SheetEf29 = 88,
    SheetEf32 = 91,
    SheetEf33 = 92,
    SheetEf34 = 93,
    SheetEf35 = 94,
    SheetEf36 = 95,
    SheetEf37 = 96,
    SheetEf38 = 97,
    SheetEf39 = 98,
    SheetEf40 = 99,
    SheetEf41 = 100,
    SheetEf42 = 101,
    SheetEf43 = 102,
    SheetEf44 = 103,
    SheetEf45 = 104,
    SheetEf46 = 105,
    SheetEmo01 = 106,  // emo01 to emo07 follow
};

// What a traced call was.
enum class DrawCall : std::uint8_t {
    Sprite,    // centred, scaled, turned (DrawRotatedGraphAt)
    Graph,     // top-left corner (DrawGraphAt)
    PutGraph,  // top-left corner on the screen (PutGraph)
    Parallax,  // the stage background (DrawParallaxGraph)
    Box,
    Circle,
    Pie,      // DrawPrimitiveAt: scale holds the percent
    Number,   // DrawNumber: a value, b pad, c style
    Part,     // PutGraphPart: a, b source corner, c, d size
    Blended,  // PutGraphBlended: a blend image handle, b border, c range
};

// One drawing call as the seam saw it, with the draw state in force.
struct DrawTraceRow {
    DrawCall call;
    int row;  // sheet row and frame; -1 for shapes and numbers
    int frame;
    float x;  // as handed to the wrapper: world coordinates when world is 1
    float y;
    double scale;
    double angle;  // radians
    int mirror;
    int world;
    int blend;
    int strength;
    std::uint32_t bright;  // 0xRRGGBB
    int filter;
    int region[4];
    int a, b, c, d;  // box: x2, y2, colour, fill; circle: radius, colour, fill
};

namespace stagedraw {

// While set, every call through the seam appends its row here. Outside the state blocks: a
// tool's trace of the drawing, no state of the game.
extern std::vector<DrawTraceRow>* Trace;

// Whether a sheet row and frame lie inside their tables: rows and frames come from records'
// fields, and a draw outside is skipped.
bool SheetInRange(long long row, long long frame);
// The handle of a sheet's frame (-1 outside the tables, or where nothing is loaded).
int SheetHandle(long long row, long long frame);
// The seam's state back to the library's defaults (blend none 255, white, nearest, whole
// screen), as the frame loop leaves it.
void ResetState();

int Blend(int mode, int parameter);
void Bright(int red, int green, int blue);
void Filter(int mode);
void Region(int x1, int y1, int x2, int y2);

void Sprite(long long row, long long frame, float x, float y, double scale, double angle,
            int mirror = 0, int world = 1);
void Graph(long long row, long long frame, float x, float y, int world);
void PutGraphAt(long long row, long long frame, int x, int y);
void Parallax(float x, float y);
void Box(int x1, int y1, int x2, int y2, unsigned int colour, int fill, int world);
void Circle(int x, int y, int radius, unsigned int colour, int fill, int world);
void Pie(long long row, long long frame, float x, float y, double percent, int world);
void Number(float x, float y, std::uint32_t value, int pad, int style, int world);
void Part(long long row, long long frame, int x, int y, int sourceX, int sourceY, int width,
          int height);
void Blended(long long row, long long frame, int x, int y, int blendHandle, int border, int range);

// Angle byte A drawn at A x 2 pi / 256 radians.
double ByteAngle(int angleByte);
// Spin n: the angle byte 256 - (n mod 256), in radians.
double Spin(int n);
// Every second pair of frames: (counter / 2) is even.
inline bool EvenPair(int counter) {
    return (counter / 2) % 2 == 0;
}

}  // namespace stagedraw

// The layers of DrawStage, in frame order; o is the frame's shake offset.
void DrawStageBackground(int o);
void DrawBackgroundParticles();
// The visible tiles, each moved up and left by the offsets.
void DrawStageMap(int offsetX, int offsetY);
void DrawLiveBases(int o);
void DrawCompanionBackdrop(int o);
void DrawFieldDarkening();
void DrawEmotes(int o);
void DrawItems(int o);
void DrawActors(int o);
void DrawHeroine(int o);
void DrawCompanion(int o);
void DrawShots(int o);
// Pass 1 or 2 of the effects.
void DrawEffects(int pass, int o);
void DrawActionOverlays(int o);
// The panel offset of this frame: pixels to the right.
int PanelOffset();
void DrawInterface(int o);
