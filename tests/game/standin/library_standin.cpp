// The stand-in's definitions of the library calls, with the signatures of the library's
// headers (and of game/library_calls.h for those not built yet).
#include "tests/game/standin/library_standin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "game/library_calls.h"
#include "system/log.h"

namespace standin {

namespace {

Script g_script;

// Log picks an Arg overload per argument by type, so a color passed as unsigned int logs in
// decimal: 0xFF000000 shows as 4278190080.
std::string Arg(int value) {
    return std::to_string(value);
}
std::string Arg(unsigned int value) {
    return std::to_string(value);
}
// %g keeps six significant digits: 0.5 logs as 0.5, 100.0 as 100, 1234567.0 as 1.23457e+06.
std::string Arg(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
// Texts get double quotes without escaping; a null pointer logs as the bare word null.
std::string Arg(const char* text) {
    return text ? "\"" + std::string(text) + "\"" : "null";
}

// Builds "Name(a,b,...)" by a fold that puts a comma before each argument but the first:
// Log("PutGraph", 10, 20, 5, 1) gives PutGraph(10,20,5,1), and no arguments give Name(). The line
// is stored before onCall runs, so the hook sees its own call, and its changes to the script reach
// only what the caller reads afterwards.
template <class... Args>
void Log(const char* name, Args... args) {
    std::string line = std::string(name) + "(";
    bool first = true;
    ((line += (first ? "" : ",") + Arg(args), first = false), ...);
    line += ")";
    g_script.calls.push_back(line);
    // An empty onCall is skipped; calling an empty std::function would throw.
    if (g_script.onCall) g_script.onCall(name);
}

// The fallback is returned without being consumed, so padWords {3} with padWord 8 answers 3, then
// 8, 8 and so on.
template <class T>
T Next(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
}

}  // namespace

Script& S() {
    return g_script;
}
// A default script restarts the log, drops the hook and the queues, and rewinds the handle
// counters, so handles given out before a reset come out again after it.
void Reset() {
    g_script = Script{};
}

// The name is the text before the first parenthesis, which every logged line has; a line is kept,
// in log order, when its name equals one of names exactly.
std::vector<std::string> CallsNamed(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& call : g_script.calls) {
        const std::string name = call.substr(0, call.find('('));
        if (std::find(names.begin(), names.end(), name) != names.end()) out.push_back(call);
    }
    return out;
}

std::vector<std::string> CallsOf(const std::string& name) {
    return CallsNamed({name});
}
int CountOf(const std::string& name) {
    return static_cast<int>(CallsOf(name).size());
}

}  // namespace standin

using standin::g_script;
using standin::Log;
using standin::Next;

// Subsystem 1 ---------------------------------------------------------------------------------

int ChangeWindowIcon(int iconId) {
    Log("ChangeWindowIcon", iconId);
    return 0;
}
int ChangeWindowMode(int windowMode) {
    Log("ChangeWindowMode", windowMode);
    return 0;
}
int ChangeWindowTitle(const char* text) {
    Log("ChangeWindowTitle", text);
    return 0;
}
int ChangeCursorVisible(int flag) {
    Log("ChangeCursorVisible", flag);
    return 0;
}
// The outputs are filled before logging, so a hook that moves the mouse on this call shows only at
// the next query; a null pointer is left unwritten.
int QueryMousePosition(int* x, int* y) {
    if (x) *x = g_script.mouseX;
    if (y) *y = g_script.mouseY;
    Log("QueryMousePosition");
    return 0;
}
int ChangeMousePosition(int x, int y) {
    g_script.mouseX = x;
    g_script.mouseY = y;
    Log("ChangeMousePosition", x, y);
    return 0;
}
// Read before clearing: with mouseWheel 3, clear 1 answers 3 and then 0, while clear 0 answers 3
// each time.
int QueryMouseWheel(int clear) {
    const int steps = g_script.mouseWheel;
    if (clear) g_script.mouseWheel = 0;
    Log("QueryMouseWheel", clear);
    return steps;
}
// Read after logging, so a hook on this call can change the buttons it reports; StartLibrary,
// CreateBlankGraph and CreateFontToHandle answer the same way.
int QueryMouseButtons() {
    Log("QueryMouseButtons");
    return g_script.mouseButtons;
}
int ChangeArchiveKeyString(const char* keyString) {
    Log("ChangeArchiveKeyString", keyString);
    return 0;
}
int ChangeArchiveExtension(const char* extension) {
    Log("ChangeArchiveExtension", extension);
    return 0;
}
int StartLibrary() {
    Log("StartLibrary");
    return g_script.startLibraryResult;
}
int EndLibrary() {
    Log("EndLibrary");
    return 0;
}
// One scripted result per pump, read before logging; 0 once pumpResults is empty.
int PumpMessagesLocked() {
    const int result = Next(g_script.pumpResults, 0);
    Log("PumpMessagesLocked");
    return result;
}
// No edge detection: a key in keysHeld reads as held on every query until it is removed.
int IsKeyDown(int keyCode) {
    const int held = g_script.keysHeld.count(keyCode) ? 1 : 0;
    Log("IsKeyDown", keyCode);
    return held;
}
// The pad number is only logged; all pads share one queue and one fallback.
int QueryPadInput(int pad) {
    const int word = Next(g_script.padWords, g_script.padWord);
    Log("QueryPadInput", pad);
    return word;
}
// The argument is neither used nor logged.
int QueryMilliseconds(int) {
    const int now = g_script.now;
    Log("QueryMilliseconds");
    return now;
}
// Logs before advancing, so a hook here sees the old time. The unsigned sum is masked to 31 bits,
// so now wraps and stays non-negative: 0x7FFFFFF0 plus 32 gives 0x80000010, masked to 16.
int WaitMilliseconds(int milliseconds) {
    Log("WaitMilliseconds", milliseconds);
    g_script.now = static_cast<int>(
        (static_cast<unsigned>(g_script.now) + static_cast<unsigned>(milliseconds)) & 0x7FFFFFFFu);
    return 0;
}
int QueryLocalDateTime(DateTimeRecord* out) {
    *out = g_script.date;
    Log("QueryLocalDateTime");
    return 0;
}
// max is only logged; a scripted draw reaches the caller as it is, whatever max was.
int RandomUpTo(int max) {
    const int draw = Next(g_script.randomDraws, 0);
    Log("RandomUpTo", max);
    return draw;
}
int SeedRandom(std::uint32_t seed) {
    Log("SeedRandom", static_cast<unsigned>(seed));
    return 0;
}
// The scripted draws have no generator behind them: the state is the number of draws made.
RandomStateView ReadRandomState() {
    // Counted from the log, so it restarts at 0 after Reset and grows by one per RandomUpTo,
    // fallback draws included.
    return RandomStateView{nullptr, 0, standin::CountOf("RandomUpTo"), 1};
}
int WriteLog(const char* text) {
    Log("WriteLog", text);
    return -1;
}
// Formats into 1024 bytes, cutting text past 1023 characters, and logs under WriteLog, so
// CallsOf("WriteLog") lists plain and formatted writes together.
int WriteLogFormat(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Log("WriteLog", text);
    return -1;
}

// Subsystems 2 and 6 --------------------------------------------------------------------------

int ChangeScreenMode(int width, int height, int colorDepth, int refreshRate) {
    Log("ChangeScreenMode", width, height, colorDepth, refreshRate);
    return 0;
}
int ChangeVSyncWait(int on) {
    Log("ChangeVSyncWait", on);
    return 0;
}
int ChangeDrawTarget(int target) {
    Log("ChangeDrawTarget", target);
    return 0;
}
int ClearDrawTarget() {
    Log("ClearDrawTarget");
    return 0;
}
int PresentFrame() {
    Log("PresentFrame");
    return 0;
}
int CaptureDrawTarget(int x1, int y1, int x2, int y2, int graphHandle) {
    Log("CaptureDrawTarget", x1, y1, x2, y2, graphHandle);
    return 0;
}
int SaveDrawTargetPng(int x1, int y1, int x2, int y2, const char* path, int option) {
    Log("SaveDrawTargetPng", x1, y1, x2, y2, path, option);
    return 0;
}
int ChangeDrawRegion(int x1, int y1, int x2, int y2) {
    Log("ChangeDrawRegion", x1, y1, x2, y2);
    return 0;
}
int ChangeBlendMode(int mode, int parameter) {
    Log("ChangeBlendMode", mode, parameter);
    return 0;
}
int ChangeFilterMode(int mode) {
    Log("ChangeFilterMode", mode);
    return 0;
}
// Packs opaque ARGB without masking: (255, 128, 0) gives 0xFFFF8000; only components in 0 to 255
// stay in their own byte.
unsigned int MakeScreenColor(int red, int green, int blue) {
    Log("MakeScreenColor", red, green, blue);
    return 0xFF000000u | static_cast<unsigned>(red) << 16 | static_cast<unsigned>(green) << 8 |
           static_cast<unsigned>(blue);
}
// On success the count frames take consecutive handles and firstDividedHandle moves past them:
// from 0x08000100 with count 3 the frames get 0x08000100 to 0x08000102, and the next load starts
// at 0x08000103. A failing path writes no handles and moves no counter.
int LoadDividedGraphFile(const char* path, int count, int across, int down, int frameWidth,
                         int frameHeight, int* handles, int ignored) {
    const bool fails = g_script.failingPaths.count(path) != 0;
    if (!fails) {
        for (int i = 0; i < count; ++i) handles[i] = g_script.firstDividedHandle + i;
        g_script.firstDividedHandle += count;
    }
    Log("LoadDividedGraphFile", path, count, across, down, frameWidth, frameHeight, ignored);
    return fails ? -1 : 0;
}
int ChangeBrightColor(int red, int green, int blue) {
    Log("ChangeBrightColor", red, green, blue);
    return 0;
}
int ChangeTransColor(int red, int green, int blue) {
    Log("ChangeTransColor", red, green, blue);
    return 0;
}
int ChangeImageConvertFlag(int mode) {
    Log("ChangeImageConvertFlag", mode);
    return 0;
}
// nextGraph is shared with ReadBlendGraphFile, so both kinds of read draw from one sequence; a
// failing path answers -1 and uses no handle.
int ReadGraphFile(const char* path, int flag) {
    const int handle = g_script.failingPaths.count(path) ? -1 : g_script.nextGraph++;
    Log("ReadGraphFile", path, flag);
    return handle;
}
int ReadBlendGraphFile(const char* path) {
    const int handle = g_script.failingPaths.count(path) ? -1 : g_script.nextGraph++;
    Log("ReadBlendGraphFile", path);
    return handle;
}
int ReleaseGraph(int graphHandle, int ignored) {
    Log("ReleaseGraph", graphHandle, ignored);
    return 0;
}
int PutGraph(int x, int y, int graphHandle, int transparent) {
    Log("PutGraph", x, y, graphHandle, transparent);
    return 0;
}
// Widened to double so the coordinates log in the %g form, 12.5f as 12.5.
int PutGraphFloat(float x, float y, int graphHandle, int transparent) {
    Log("PutGraphFloat", static_cast<double>(x), static_cast<double>(y), graphHandle, transparent);
    return 0;
}
int PutGraphPieGauge(int x, int y, double percent, int graphHandle) {
    Log("PutGraphPieGauge", x, y, percent, graphHandle);
    return 0;
}
int PutGraphPart(int x, int y, int sourceX, int sourceY, int width, int height, int graphHandle,
                 int transparent, int mirror) {
    Log("PutGraphPart", x, y, sourceX, sourceY, width, height, graphHandle, transparent, mirror);
    return 0;
}
int PutGraphBlended(int x, int y, int graphHandle, int transparent, int blendHandle,
                    int borderParameter, int borderRange) {
    Log("PutGraphBlended", x, y, graphHandle, transparent, blendHandle, borderParameter,
        borderRange);
    return 0;
}
// Every handle answers the one scripted size.
int QueryGraphSize(int graphHandle, int* width, int* height) {
    *width = g_script.graphWidth;
    *height = g_script.graphHeight;
    Log("QueryGraphSize", graphHandle);
    return 0;
}
int PutGraphRotatedAbout(int x, int y, int centreX, int centreY, double scale, double angle,
                         int graphHandle, int transparent, int mirror) {
    Log("PutGraphRotatedAbout", x, y, centreX, centreY, scale, angle, graphHandle, transparent,
        mirror);
    return 0;
}
int PaintBox(int x1, int y1, int x2, int y2, unsigned int color, int fill) {
    Log("PaintBox", x1, y1, x2, y2, color, fill);
    return 0;
}
int PaintCircle(int x, int y, int radius, unsigned int color, int fill) {
    Log("PaintCircle", x, y, radius, color, fill);
    return 0;
}
int CreateBlankGraph(int width, int height) {
    Log("CreateBlankGraph", width, height);
    return g_script.blankGraph;
}
int ReleaseAllGraphs(int ignored) {
    Log("ReleaseAllGraphs", ignored);
    return 0;
}
int PutGraphRotated(int x, int y, double scale, double angle, int graphHandle, int transparent,
                    int mirror) {
    Log("PutGraphRotated", x, y, scale, angle, graphHandle, transparent, mirror);
    return 0;
}
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType,
                       int characterSet, int edgeSize, int italic, int slot, int check) {
    Log("CreateFontToHandle", faceName, size, thickness, fontType, characterSet, edgeSize, italic,
        slot, check);
    return g_script.fontHandle;
}
int ChangeDefaultFontSize(int size) {
    Log("ChangeDefaultFontSize", size);
    return 0;
}
int ChangeDefaultFontThickness(int thickness) {
    Log("ChangeDefaultFontThickness", thickness);
    return 0;
}
int ChangeDefaultFontType(int fontType) {
    Log("ChangeDefaultFontType", fontType);
    return 0;
}
// The finished text, cut to 255 characters, is logged rather than the format; the cast makes Log
// take it as a pointer for the quoting overload.
int PrintFormattedText(int x, int y, unsigned int color, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Log("PrintFormattedText", x, y, color, static_cast<const char*>(text));
    return 0;
}
int PrintFormattedTextWithFont(int x, int y, unsigned int color, int fontHandle, const char* format,
                               ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Log("PrintFormattedTextWithFont", x, y, color, fontHandle, static_cast<const char*>(text));
    return 0;
}
// Soft images draw from their own counter, which starts apart from the graph and sound counters; a
// failing name uses no handle.
int CreateSoftImageFromFile(const char* fileName) {
    const int handle = g_script.failingPaths.count(fileName) ? -1 : g_script.nextSoftImage++;
    Log("CreateSoftImageFromFile", fileName);
    return handle;
}
// Logged even when it fails; a name in failingPaths answers -1.
int SaveSoftImagePng(const char* fileName, int handle, int compressionLevel) {
    Log("SaveSoftImagePng", fileName, handle, compressionLevel);
    return g_script.failingPaths.count(fileName) ? -1 : 0;
}
int ResetSoftImages() {
    Log("ResetSoftImages");
    return 0;
}
int ReleaseAllBufferHandles() {
    Log("ReleaseAllBufferHandles");
    return 0;
}

// Subsystem 4 ---------------------------------------------------------------------------------

int PlaySoundHandle(int soundHandle, int playType, int fromTop) {
    Log("PlaySoundHandle", soundHandle, playType, fromTop);
    return 0;
}
int DeleteAllSoundHandles() {
    Log("DeleteAllSoundHandles");
    return 0;
}
int PlaySoundFromFile(const char* path, int playType) {
    Log("PlaySoundFromFile", path, playType);
    return 0;
}
int StopSoundFromFile() {
    Log("StopSoundFromFile");
    return 0;
}
int SetSoundLoadMode(int mode) {
    Log("SetSoundLoadMode", mode);
    return 0;
}
int LoadSoundHandle(const char* path, int bufferCount, int ignored) {
    const int handle = g_script.failingPaths.count(path) ? -1 : g_script.nextSound++;
    Log("LoadSoundHandle", path, bufferCount, ignored);
    return handle;
}
// Only the head path is checked, so a failing loop path alone still gets a handle from nextSound,
// the counter LoadSoundHandle also uses.
int LoadTwoPartSoundHandle(const char* headPath, const char* loopPath) {
    const int handle = g_script.failingPaths.count(headPath) ? -1 : g_script.nextSound++;
    Log("LoadTwoPartSoundHandle", headPath, loopPath);
    return handle;
}
int SetSoundHandleVolume(int volume, int soundHandle) {
    Log("SetSoundHandleVolume", volume, soundHandle);
    return 0;
}
int StopSoundHandle(int soundHandle) {
    Log("StopSoundHandle", soundHandle);
    return 0;
}
int DeleteSoundHandle(int soundHandle) {
    Log("DeleteSoundHandle", soundHandle);
    return 0;
}
int StopMusicFile() {
    Log("StopMusicFile");
    return 0;
}
