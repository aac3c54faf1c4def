// Fuzz target: random queued bytes, Shift states and clipboard texts for an active key
// input. After every step the input must hold: cursor and selection within 0 to the length
// and never inside a two-byte character, the length at most the maximum, the string
// terminated at its length, and no lead byte without its trail byte.
//
// Input: the maximum length and the options, then operations: Shift on or off; a clipboard
// text; bytes into the queue; a per-frame step.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window.h"
#include "system/base_util.h"
#include "system/char_code.h"
#include "system/clipboard.h"
#include "system/input_state.h"
#include "system/text_input_state.h"

namespace {

// The character boundaries of the string, 0 and the length included; a lone lead byte at
// the end makes the walk stop short of the length.
std::vector<bool> Boundaries(const KeyInputSlot& input, bool* loneLead) {
    std::vector<bool> at(static_cast<std::size_t>(input.length) + 1, false);
    int i = 0;
    *loneLead = false;
    while (i < input.length) {
        at[static_cast<std::size_t>(i)] = true;
        const bool lead = IsSjisLead(static_cast<unsigned char>(input.string[i]));
        if (lead && i + 1 >= input.length) *loneLead = true;
        i += lead ? 2 : 1;
    }
    at[static_cast<std::size_t>(input.length)] = true;
    return at;
}

void Check(const KeyInputSlot& input) {
    if (input.length < 0 || input.length > input.maximum) __builtin_trap();
    if (input.string[input.length] != 0) __builtin_trap();
    if (static_cast<int>(std::strlen(input.string)) != input.length) __builtin_trap();
    bool loneLead = false;
    const std::vector<bool> boundary = Boundaries(input, &loneLead);
    if (loneLead) __builtin_trap();
    const auto onBoundary = [&](int position) {
        return position >= 0 && position <= input.length &&
               boundary[static_cast<std::size_t>(position)];
    };
    if (!onBoundary(input.cursor)) __builtin_trap();
    if (input.selectionStart >= 0 &&
        (!onBoundary(input.selectionStart) || !onBoundary(input.selectionEnd)))
        __builtin_trap();
    if (input.displayStart > input.length) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::OpenVideo();  // the clipboard needs the video system
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    StartCharCodeBuffer();
    const int handle = CreateKeyInput(data[0] % 40, data[1] & 1, data[1] & 2, data[1] & 4);
    KeyInputSlot* input = LookupKeyInput(handle);
    if (!input) return 0;
    std::size_t at = 2;
    const auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    while (at < size) {
        const int op = next();
        switch (op % 4) {
            case 0:
                g_input.keyTable[0x2A] = (op & 4) ? 0x80 : 0;
                break;
            case 1: {
                std::string text;
                for (int n = next() % 12; n > 0 && at < size; --n)
                    text.push_back(static_cast<char>(next()));
                ChangeClipboardText(text.c_str());
                break;
            }
            case 2:
                for (int n = next() % 8 + 1; n > 0 && at < size; --n) PushCharCode(next());
                break;
            default:
                ProcessKeyInputs();
                break;
        }
        Check(*input);
    }
    ProcessKeyInputs();
    Check(*input);
    ReleaseAllKeyInputs();
    g_input.keyTable[0x2A] = 0;
    return 0;
}
