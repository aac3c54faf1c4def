// Font handles.
#pragma once

int ReleaseFontHandle(int fontHandle);
// Graphics start-up: empties the table and creates the default font.
int ResetFontSystem();
// Graphics shut-down: releases every font.
int EndFontSystem();
// After a device re-creation: keeps every handle, empties the glyph caches.
int RecreateAllFonts();
