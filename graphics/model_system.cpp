// No model bases exist in this system; the tables are empty until models arrive.
// FIXME: the model instance tables are not built yet.
#include "graphics/model_system.h"

int StartModelSystem() {
    return 0;
}
int EndModelSystem() {
    return 0;
}
int ReleaseModelDeviceParts() {
    return 0;
}
int RecreateModelBuffers() {
    return 0;
}
int RestoreModelTextures() {
    return 0;
}
