// Every library call the game makes, in one place: each comes from its own library header.
#pragma once

#include "graphics/draw_calls.h"          // PutGraph, PaintBox, ClearDrawTarget
#include "graphics/draw_settings.h"       // ChangeDrawTarget, ChangeBlendMode, MakeScreenColor
#include "graphics/fonts/font_handles.h"  // CreateFontToHandle, ChangeDefaultFontSize
#include "graphics/fonts/text_draw.h"     // PrintFormattedText
#include "graphics/graph_handle_table.h"  // QueryGraphSize
#include "graphics/graph_textures.h"      // LoadDividedGraphFile, ReleaseGraph
#include "graphics/screen.h"              // ChangeHardwareUse
#include "graphics/soft_image_handles.h"  // CreateSoftImageFromFile, SaveSoftImagePng
#include "pixels/image_convert.h"         // ChangeImageConvertFlag
#include "softrender/buffer_handles.h"    // ReleaseAllBufferHandles
#include "sound/sound_handle.h"           // PlaySoundHandle, LoadTwoPartSoundHandle
#include "sound/sound_system.h"           // StopMusicFile
#include "system/files/archive_table.h"   // ChangeArchiveKeyString, ChangeArchiveExtension
#include "system/input.h"                 // IsKeyDown, QueryPadInput
#include "system/library.h"               // StartLibrary, EndLibrary, PumpMessagesLocked
#include "system/log.h"                   // WriteLogFormat
#include "system/message_pump.h"          // QueryMilliseconds, WaitMilliseconds, QueryLocalDateTime
#include "system/mouse.h"                 // ChangeCursorVisible
#include "system/random.h"                // RandomUpTo, SeedRandom
#include "system/window.h"                // ChangeWindowIcon, ChangeWindowMode, ChangeWindowTitle
