// The plain-text clipboard. Text is Shift-JIS inside the system.
#pragma once

// Without a buffer: the size a buffer needs, counted as the stored block's size + 1 (the
// text, its terminator and one more byte), or -1 when the clipboard has no text. With a
// buffer: copies exactly the text the last size query found (0-terminated), 0 or -1.
int QueryClipboardText(char* buffer);
// 0, or -1 when the clipboard refused the text.
int ChangeClipboardText(const char* text);
