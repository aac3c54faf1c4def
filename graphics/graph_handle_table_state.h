// The slot tables of kinds 1 and 15, for the graphics code that creates, walks and deletes
// handles (and its tests). Not part of the public calls.
#pragma once

#include "system/library_handle.h"

extern HandleTable g_graphHandles;
extern HandleTable g_shaderHandles;
