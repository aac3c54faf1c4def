// FIXME: input devices are not opened yet.
#include "system/input.h"

int StartInputSystem() {
    return 0;
}
int EndInputSystem() {
    return 0;
}
