// The plain-text clipboard. The size query keeps the text it found and the copy hands out
// exactly that, so the clipboard changing between the two calls cannot overflow the caller's
// buffer.
#include "system/clipboard.h"

#include <cstring>
#include <string>

#include "platform/text_input.h"

namespace {

struct ClipboardState {
    std::string kept;  // Shift-JIS, from the last size query
    bool holding = false;
};

ClipboardState g_clipboard;

}  // namespace

int QueryClipboardText(char* buffer) {
    if (!buffer) {
        g_clipboard.holding = platform::ReadClipboardSjis(&g_clipboard.kept);
        if (!g_clipboard.holding) return -1;
        // The stored block holds the text and its terminator; the size reported is one more.
        return static_cast<int>(g_clipboard.kept.size()) + 2;
    }
    if (!g_clipboard.holding && !platform::ReadClipboardSjis(&g_clipboard.kept)) return -1;
    std::memcpy(buffer, g_clipboard.kept.c_str(), g_clipboard.kept.size() + 1);
    g_clipboard.holding = false;
    g_clipboard.kept.clear();
    return 0;
}

int ChangeClipboardText(const char* text) {
    return platform::WriteClipboardSjis(text ? text : "") ? 0 : -1;
}
