// Font handles (kind 4, 40 slots): a font face with its metrics and its glyph cache, and the
// default font that the formatted-text calls use.
#pragma once

// Font type bits.
constexpr int kFontTypeEdge = 1;       // an outline of edge-size pixels in a second colour
constexpr int kFontTypeAntialias = 2;  // 17 coverage levels per pixel instead of 1 bit

constexpr int kFontHandleLimit = 40;

struct FontEntry;

// Size, thickness, type, character set and edge size -1 take the defaults (16, 6, 0, by code
// page, 1). Slot and check are -1 for a new handle; a re-creation passes the old ones.
int CreateFontToHandle(const char* faceName, int size, int thickness, int type, int charsetIndex,
                       int edgeSize, int italic, int slot, int check);
int ReleaseFontHandle(int fontHandle);
// Registers a flag that the handle's deletion sets to 1; a non-null flag is set to 0 now.
int SetFontLostFlagPointer(int fontHandle, int* flag);
FontEntry* QueryFontEntry(int fontHandle);
int SetFontSpace(int spacing, int fontHandle);
int QueryFontInfo(char* faceName, int* size, int* thickness, int fontHandle);
int QueryFontSize(int fontHandle);
int CheckFontHandle(int fontHandle);

int QueryDefaultFontHandle();
int ChangeDefaultFontSize(int size);
int ChangeDefaultFontThickness(int thickness);
int ChangeDefaultFontType(int type);
int ChangeDefaultFontSizeThickness(const char* faceName, int size, int thickness);
int RefreshDefaultFont();

int StartFontSystem();
int ResetFontSystem();
int EndFontSystem();
int RecreateAllFonts();
int RebuildFontCacheGraph(int fontHandle);
