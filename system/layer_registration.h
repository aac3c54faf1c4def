// The registrations of the two layers above the system that take part in what it drives:
// graphics and sound put their steps into the start and end sequences and their functions into
// the table of upper-layer calls. Each is defined by its layer (graphics/system_hooks.cpp,
// sound/system_hooks.cpp) and called by the system itself as the program loads, so no program
// can link the system without them and start with graphics or sound silently missing.
#pragma once

void RegisterGraphicsWithSystem();
void RegisterSoundWithSystem();
