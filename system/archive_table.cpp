// FIXME: archives are not read yet; the table starts and ends empty.
#include "system/archive_table.h"

int StartArchives() {
    return 0;
}
int EndArchives() {
    return 0;
}
