// FIXME: network handles are not built yet; there is nothing to close, pump or notify.
#include "system/network.h"

int EndNetworkSystem() {
    return 0;
}
int PumpNetworkWindow(int) {
    return 0;
}
int HandleSocketMessage(int, int) {
    return 0;
}
