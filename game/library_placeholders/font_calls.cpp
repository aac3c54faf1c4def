// FIXME: placeholders until font handles (issue 21) and string drawing (issue 22) land. Each
// answers as a font system that did not start: -1, nothing drawn.
#include "game/library_calls.h"

#define QV_PLACEHOLDER __attribute__((weak))

QV_PLACEHOLDER int CreateFontToHandle(const char*, int, int, int, int, int, int, int, int) {
    return -1;
}
QV_PLACEHOLDER int ChangeDefaultFontSize(int) {
    return -1;
}
QV_PLACEHOLDER int ChangeDefaultFontThickness(int) {
    return -1;
}
QV_PLACEHOLDER int ChangeDefaultFontType(int) {
    return -1;
}
QV_PLACEHOLDER int PrintFormattedText(int, int, unsigned int, const char*, ...) {
    return -1;
}
QV_PLACEHOLDER int PrintFormattedTextWithFont(int, int, unsigned int, int, const char*, ...) {
    return -1;
}
