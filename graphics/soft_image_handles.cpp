// FIXME: soft-image handles are not built yet; there is nothing to delete.
#include "graphics/soft_image_handles.h"

int ResetSoftImages() {
    return 0;
}
