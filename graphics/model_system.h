// The 3-D model system's start and end hooks.
#pragma once

int StartModelSystem();
int EndModelSystem();
