// The character-code queue of typed text.
#pragma once

int StartCharCodeBuffer();
