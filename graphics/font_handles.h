// Font handles.
#pragma once

int ReleaseFontHandle(int fontHandle);
