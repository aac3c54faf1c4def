// Every library call the game makes, in one place: the calls that exist come from their own
// headers; the graphics, font and sound-handle calls that are not built yet are declared here
// with the argument lists of their library parts.
// FIXME: the declarations below go once their calls land in the library (screen, draw settings
// and present: issue 11; graphics handles and capture: issue 12;
// sound handles: issue 24; saving the draw target:
// issue 34). Include the library's headers
// instead, and drop game/library_placeholders/ with them.
#pragma once

#include "graphics/draw_calls.h"            // PutGraph, PaintBox, ClearDrawTarget
#include "graphics/draw_settings.h"         // ChangeDrawTarget
#include "graphics/fonts/font_handles.h"    // CreateFontToHandle, ChangeDefaultFontSize
#include "graphics/fonts/text_draw.h"       // PrintFormattedText
#include "graphics/graph_handle_table.h"    // QueryGraphSize
#include "graphics/images/image_convert.h"  // ChangeImageConvertFlag
#include "graphics/screen.h"                // ChangeHardwareUse
#include "softrender/buffer_handles.h"      // ReleaseAllBufferHandles
#include "sound/sound_system.h"             // StopMusicFile
#include "system/files/archive_table.h"     // ChangeArchiveKeyString, ChangeArchiveExtension
#include "system/input.h"                   // IsKeyDown, QueryPadInput
#include "system/library.h"                 // StartLibrary, EndLibrary, PumpMessagesLocked
#include "system/log.h"                     // WriteLogFormat
#include "system/message_pump.h"  // QueryMilliseconds, WaitMilliseconds, QueryLocalDateTime
#include "system/mouse.h"         // ChangeCursorVisible
#include "system/random.h"        // RandomUpTo, SeedRandom
#include "system/window.h"        // ChangeWindowIcon, ChangeWindowMode, ChangeWindowTitle

// Screen, frame and draw state (issue 11; capture: issue 12; saving: issue 34;
// bright and transparent colours: issue 11).
int ChangeScreenMode(int width, int height, int colorDepth, int refreshRate);
int ChangeVSyncWait(int on);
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
int DeleteSoundHandle(int soundHandle);
