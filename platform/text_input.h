// Text input on SDL2: the input method's composition and result text, switching text input
// off and on, and the plain-text clipboard. Text crosses this border as Shift-JIS inside and
// UTF-8 outside.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Typed characters need text input, so it is on while the window exists; these switch it
// for the input method's sake.
void StartTextInput();
void StopTextInput();
bool IsTextInputActive();
// Drops the input method's current composition.
void ClearComposition();

// The clipboard's text in Shift-JIS; false when it holds none or cannot be read.
bool ReadClipboardSjis(std::string* out);
// False when the clipboard refused the text.
bool WriteClipboardSjis(std::string_view sjis);

// Test doubles: the events an input method sends. A composition (UTF-8, cursor in
// characters) longer than an event's own text field travels as the extended event; an empty
// one ends the composition. The result of a composition arrives as typed text.
void InjectComposition(std::string_view utf8, int cursor);
void InjectTextInput(std::string_view utf8);

}  // namespace platform
