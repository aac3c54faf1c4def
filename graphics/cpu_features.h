// Processor features the pixel code splits on. The MMX flag lives with the system information
// (it is set by the start-up CPU test); the loops it selects are portable C++ either way.
#pragma once

#include "system/sysinfo.h"
