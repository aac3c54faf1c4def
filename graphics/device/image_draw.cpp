// Drawing graphics handles on the Direct3D path.
// FIXME: the image quads come with the hardware image drawing (issue 13); until then every
// operation refuses, so the drawing calls can be built and tested on the software path.
#include "graphics/device/image_draw.h"

int DrawGraphD3D(const GraphEntry&, int, int, float, float, int, int) {
    return -1;
}

int DrawGraphStretchedD3D(const GraphEntry&, int, int, int, int, float, float, float, float, int,
                          int) {
    return -1;
}

int DrawGraphRotatedD3D(const GraphEntry&, float, float, double, double, int, int) {
    return -1;
}

int DrawQuadPieceD3D(float, float, float, float, float, float, float, float,
                     const GraphDrawPiece&) {
    return -1;
}

int DrawGraphQuadD3D(int, const GraphEntry&, float, float, float, float, float, float, float,
                     float) {
    return -1;
}

int DrawGraphQuadBlendD3D(int, int, int, int, int, int, int, int, const GraphEntry&, int) {
    return -1;
}
