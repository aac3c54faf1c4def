// Text input and clipboard on SDL2.
#include "platform/text_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace platform {

void StartTextInput() {
    // Each of these does nothing until SDL video is initialised.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void StopTextInput() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

bool IsTextInputActive() {
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive();
}

void ClearComposition() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ClearComposition();
}

bool ReadClipboardSjis(std::string* out) {
    // Cleared first, so every false return leaves an empty string.
    out->clear();
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    *out = Utf8ToCp932(text);
    SDL_free(text);
    // Also false when the converted text comes out empty.
    return !out->empty();
}

bool WriteClipboardSjis(std::string_view sjis) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetClipboardText(Cp932ToUtf8(sjis).c_str()) == 0;
}

void InjectComposition(std::string_view utf8, int cursor) {
    SDL_Event event{};
    // The text fits the fixed field only when one byte is left over for the terminator, which the
    // zeroed event already holds.
    if (utf8.size() < sizeof event.edit.text) {
        event.type = SDL_TEXTEDITING;
        std::memcpy(event.edit.text, utf8.data(), utf8.size());
        event.edit.start = cursor;
    } else {
        event.type = SDL_TEXTEDITING_EXT;
        // A heap copy with its own terminator; the window's translation of this event frees it
        // with SDL_free.
        event.editExt.text = static_cast<char*>(SDL_malloc(utf8.size() + 1));
        std::memcpy(event.editExt.text, utf8.data(), utf8.size());
        event.editExt.text[utf8.size()] = 0;
        event.editExt.start = cursor;
    }
    SDL_PushEvent(&event);
}

void InjectTextInput(std::string_view utf8) {
    // In pieces that fit an event, cut between characters as SDL cuts long text.
    while (!utf8.empty()) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // One byte of the field is kept for the terminator; with a 32-byte field a piece is at
        // most 31 bytes.
        std::size_t n = std::min(utf8.size(), sizeof event.text.text - 1);
        // Backs off over UTF-8 continuation bytes (10xxxxxx); with a 3-byte character at bytes 30
        // to 32, n drops from 31 to 30, so the character opens the next piece.
        while (n < utf8.size() && n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(event.text.text, utf8.data(), n);
        SDL_PushEvent(&event);
        utf8.remove_prefix(n);
    }
}

}  // namespace platform
