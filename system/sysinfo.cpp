// FIXME: the system report is not written yet.
#include "system/sysinfo.h"

int LogSystemInfo() {
    return 0;
}
