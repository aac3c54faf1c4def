// Every library call the game makes, in one place: the calls that exist come from their own
// headers; the graphics, font and sound-handle calls that are not built yet are declared here
// with the argument lists of their library parts.
// FIXME: the declarations below go once their calls land in the library (screen, draw settings
// and present: issue 11; graphics handles and capture: issue 12; drawing calls: issue 20;
// fonts: issue 21; strings: issue 22; sound handles: issue 24; saving the draw target:
// issue 34). Include the library's headers
// instead, and drop game/library_placeholders/ with them.
#pragma once

#include "graphics/draw_settings.h"         // ChangeDrawTarget
#include "graphics/graph_handle_table.h"    // QueryGraphSize
#include "graphics/images/image_convert.h"  // ChangeImageConvertFlag
#include "graphics/screen.h"                // ChangeHardwareUse
#include "softrender/buffer_handles.h"      // ReleaseAllBufferHandles
#include "sound/sound_system.h"             // StopMusicFile
#include "system/files/archive_table.h"     // ChangeArchiveKeyString, ChangeArchiveExtension
#include "system/input.h"                   // IsKeyDown, QueryPadInput
#include "system/library.h"                 // StartLibrary, EndLibrary, PumpMessagesLocked
#include "system/message_pump.h"  // QueryMilliseconds, WaitMilliseconds, QueryLocalDateTime
#include "system/mouse.h"         // ChangeCursorVisible
#include "system/random.h"        // RandomUpTo, SeedRandom
#include "system/window.h"        // ChangeWindowIcon, ChangeWindowMode, ChangeWindowTitle

// Screen, frame and draw state (issue 11; capture: issue 12; clearing: issue 20; saving: issue 34;
// bright and transparent colours: issue 11).
int ChangeScreenMode(int width, int height, int colorDepth, int refreshRate);
int ChangeVSyncWait(int on);
int ClearDrawTarget();
int PresentFrame();
int ChangeDrawRegion(int x1, int y1, int x2, int y2);
int ChangeBlendMode(int mode, int parameter);
int ChangeFilterMode(int mode);
unsigned int MakeScreenColor(int red, int green, int blue);
int ChangeBrightColor(int red, int green, int blue);
int ChangeTransColor(int red, int green, int blue);

// Graphics handles (issue 12).
int LoadDividedGraphFile(const char* path, int count, int across, int down, int frameWidth,
                         int frameHeight, int* handles, int ignored);
int CreateBlankGraph(int width, int height);
int ReleaseAllGraphs(int ignored);
int ReadGraphFile(const char* path, int flag);
int ReadBlendGraphFile(const char* path);
int ReleaseGraph(int graphHandle, int ignored);

// Drawing (issue 20).
int PutGraphRotated(int x, int y, double scale, double angle, int graphHandle, int transparent,
                    int mirror);
int PutGraph(int x, int y, int graphHandle, int transparent);
int PutGraphFloat(float x, float y, int graphHandle, int transparent);
int PutGraphPieGauge(int x, int y, double percent, int graphHandle);
int PutGraphRotatedAbout(int x, int y, int centreX, int centreY, double scale, double angle,
                         int graphHandle, int transparent, int mirror);
int PaintBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
int PaintCircle(int x, int y, int radius, unsigned int color, int fill);

// Fonts and text (issues 21, 22).
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType,
                       int characterSet, int edgeSize, int italic, int slot, int check);
int ChangeDefaultFontSize(int size);
int ChangeDefaultFontThickness(int thickness);
int ChangeDefaultFontType(int fontType);
int PrintFormattedText(int x, int y, unsigned int color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Sound handles (issue 24).
int PlaySoundHandle(int soundHandle, int playType, int fromTop);
int DeleteAllSoundHandles();
int PlaySoundFromFile(const char* path, int playType);
int StopSoundFromFile();
int SetSoundLoadMode(int mode);
int LoadSoundHandle(const char* path, int bufferCount, int ignored);
int LoadTwoPartSoundHandle(const char* headPath, const char* loopPath);
int SetSoundHandleVolume(int volume, int soundHandle);
int StopSoundHandle(int soundHandle);
