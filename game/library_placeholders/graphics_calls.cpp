// FIXME: placeholders until the graphics calls land: screen mode, wait switch, present, draw
// region, blend and filter modes and colours (issue 11), graphics handles (issue 12). Each answers
// as a graphics system that did not start: -1, nothing drawn, no handle.
#include "game/library_calls.h"

#define QV_PLACEHOLDER __attribute__((weak))

QV_PLACEHOLDER int ChangeScreenMode(int, int, int, int) {
    return -1;
}
QV_PLACEHOLDER int ChangeVSyncWait(int) {
    return -1;
}
QV_PLACEHOLDER int PresentFrame() {
    return -1;
}
QV_PLACEHOLDER int ChangeDrawRegion(int, int, int, int) {
    return -1;
}
QV_PLACEHOLDER int ChangeBlendMode(int, int) {
    return -1;
}
QV_PLACEHOLDER int ChangeFilterMode(int) {
    return -1;
}
QV_PLACEHOLDER unsigned int MakeScreenColor(int, int, int) {
    return 0;
}
QV_PLACEHOLDER int LoadDividedGraphFile(const char*, int, int, int, int, int, int*, int) {
    return -1;
}
QV_PLACEHOLDER int CreateBlankGraph(int, int) {
    return -1;
}
QV_PLACEHOLDER int ReleaseAllGraphs(int) {
    return -1;
}
QV_PLACEHOLDER int ChangeBrightColor(int, int, int) {
    return -1;
}
QV_PLACEHOLDER int ChangeTransColor(int, int, int) {
    return -1;
}
QV_PLACEHOLDER int ReadGraphFile(const char*, int) {
    return -1;
}
QV_PLACEHOLDER int ReadBlendGraphFile(const char*) {
    return -1;
}
QV_PLACEHOLDER int ReleaseGraph(int, int) {
    return -1;
}
