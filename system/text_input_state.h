// The text-input block: the character-code queue, the key-input slots and the IME state,
// shared by the key-input code, the window procedure's triggers and tests. Internal to the
// library.
#pragma once

#include <cstdint>

constexpr int kCharCodeQueueSize = 1025;  // holds at most 1024 bytes
constexpr int kKeyInputSlots = 256;
constexpr int kImeTextBytes = 1024;
constexpr int kKeyInputColors = 15;

// One text-entry field.
struct KeyInputSlot {
    int inUse = 0;
    int checkNumber = 0;
    int ended = 0;            // Enter (or a cancel) finished the input
    int cancelled = 0;        // Escape cancelled it
    int length = 0;           // bytes in the string
    int maximum = 0;          // largest length in bytes
    int selectionStart = -1;  // -1: nothing selected
    int selectionEnd = -1;
    int displayStart = 0;    // kept at or below the length
    int cursor = 0;          // byte position, never inside a two-byte character
    char* string = nullptr;  // owned, maximum + 1 bytes, 0-terminated
    int cancelAllowed = 0;
    int singleByteOnly = 0;
    int numericOnly = 0;
};

struct TextInputState {
    unsigned char queue[kCharCodeQueueSize] = {};
    int read = 0;
    int write = 0;
    KeyInputSlot slots[kKeyInputSlots];
    int checkCounter = 0;
    int activeHandle = -1;
    std::uint32_t colors[kKeyInputColors] = {};  // kept for drawing a key input
    int blinkTime = 0;                           // ms, 31 bits
    int blinkInterval = 500;
    int cursorVisible = 1;
    int imeEnabled = 0;   // the IME switch: compositions are captured
    int imeOpen = 0;      // the input method is taking keys (text input is on)
    int restoreStep = 0;  // 0-4
    char savedComposition[kImeTextBytes] = {};
    char composition[kImeTextBytes] = {};
    int composing = 0;
    int compositionCursor = 0;  // in characters
    // Clause information and candidate lists have no counterpart in the platform's input
    // method events: they stay empty.
    char clauses[kImeTextBytes] = {};
    int clauseCount = 0;
    void* candidateList = nullptr;
    int candidateListSize = 0;
};

extern TextInputState g_textInput;

// Makes a key input in a free slot and makes it the active one: the maximum length in bytes
// and the three options. Nothing in the library makes key inputs; tests and tools do. The
// handle, or -1.
int CreateKeyInput(int maximum, int cancelAllowed, int singleByteOnly, int numericOnly);
// The slot of a valid key-input handle, or null.
KeyInputSlot* LookupKeyInput(int handle);
// The window procedure's trigger on activation: restore the composition when the IME is
// enabled and open.
void NoteImeActivation();
