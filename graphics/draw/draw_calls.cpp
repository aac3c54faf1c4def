// The public drawing calls.
// FIXME: the calls come with the drawing calls on both paths (issue 20); until then each
// refuses, so callers can be built against them.
#include "graphics/draw_calls.h"

int PutGraph(int, int, int, int) {
    return -1;
}
int PutGraphFloat(float, float, int, int) {
    return -1;
}
int PutGraphStretched(int, int, int, int, int, int) {
    return -1;
}
int PutGraphStretchedFloat(float, float, float, float, int, int) {
    return -1;
}
int PutGraphMirrored(int, int, int, int) {
    return -1;
}
int PutGraphRotatedFloat(float, float, double, double, int, int, int) {
    return -1;
}
int PutGraphRotated(int, int, double, double, int, int, int) {
    return -1;
}
int PutGraphRotatedAbout(int, int, int, int, double, double, int, int, int) {
    return -1;
}
int PutGraphQuad(float, float, float, float, float, float, float, float, int, int) {
    return -1;
}
int PutGraphPart(int, int, int, int, int, int, int, int, int) {
    return -1;
}
int PutGraphBlended(int, int, int, int, int, int, int) {
    return -1;
}
int PutGraphRectStretchedFloat(float, float, float, float, int, int, int, int, int, int) {
    return -1;
}
int PutGraphPieGauge(int, int, double, int) {
    return -1;
}
int PaintBoxFilled(int, int, int, int, unsigned int) {
    return -1;
}
int PaintBoxOutline(int, int, int, int, unsigned int) {
    return -1;
}
int PaintBox(int, int, int, int, unsigned int, int) {
    return -1;
}
int PaintCircle(int, int, int, unsigned int, int) {
    return -1;
}
int DrawPrimitiveVertices(const DrawVertex*, int, int, int, int, int) {
    return -1;
}
int DrawTriangleVertices(const DrawVertex*, int, int, int, int) {
    return -1;
}
int ClearDrawTargetAlias() {
    return ClearDrawTarget();
}
