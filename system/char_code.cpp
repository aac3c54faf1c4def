// FIXME: the character-code queue is not built yet; there is nothing to empty.
#include "system/char_code.h"

int StartCharCodeBuffer() {
    return 0;
}
