// The library's programmable shaders.
// FIXME: the embedded shader pack is not built; the OpenGL device offers no programmable
// shaders either, so support is always decided "off" and there are no objects to release.
#include "graphics/shader_pack.h"

int DetectShaderSupport() {
    return 0;
}
int IsShaderPackInUse() {
    return 0;
}
int CreateModelVertexDeclarations() {
    return 0;
}
int ReleaseVertexDeclarations() {
    return 0;
}
int ReleaseShaders() {
    return 0;
}
int CloseShaderPack() {
    return 0;
}
