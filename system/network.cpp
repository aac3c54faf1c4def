// FIXME: network handles are not built yet; there is nothing to close.
#include "system/network.h"

int EndNetworkSystem() {
    return 0;
}
