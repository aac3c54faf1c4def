// Typed text: the character-code queue (a ring of 1025 bytes that holds at most 1024, filled
// by the window procedure with typed Shift-JIS bytes and editing codes), the key-input
// handles that take the queue once a frame and edit their strings, and the IME's composition
// kept for drawing.
#include "system/char_code.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text_input.h"
#include "platform/window.h"
#include "system/alloc.h"
#include "system/base_util.h"
#include "system/clipboard.h"
#include "system/input_state.h"
#include "system/library_handle.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/text_input_state.h"
#include "system/upper_layer_calls.h"

// Collects typed text for the program's key-input fields. The window procedure pushes typed
// Shift-JIS bytes and editing codes into a ring in g_textInput with PushCharCode, and
// CaptureImeText queues finished IME results the same way while keeping the current composition
// for drawing. Once a frame ProcessKeyInputs runs any pending IME restore, then pops whole
// characters and applies each one to the active key input's string, cursor and selection until
// that input ends or the queue is empty. Key inputs are slots reached through handles that carry a
// check number, so a handle to a released slot is refused. StartCharCodeBuffer must run before any
// of this, since it resets all of g_textInput.
TextInputState g_textInput;

namespace {

// Editing codes are never taken for a lead byte.
constexpr unsigned char kEditKeyCodes[] = {0x10, 0x1D, 0x1C, 0x1E, 0x1F, 0x1A, 0x19, 0x17, 0x15};

// Control codes a key input acts on.
constexpr unsigned char kCodeCopy = 3;
constexpr unsigned char kCodeBackspace = 8;
constexpr unsigned char kCodeTab = 9;
constexpr unsigned char kCodeEnter = 13;
constexpr unsigned char kCodeDelete = 0x10;
constexpr unsigned char kCodePaste = 22;
constexpr unsigned char kCodeCut = 24;
constexpr unsigned char kCodeEnd = 0x19;
constexpr unsigned char kCodeHome = 0x1A;
constexpr unsigned char kCodeEscape = 27;
constexpr unsigned char kCodeRight = 0x1C;
constexpr unsigned char kCodeLeft = 0x1D;
constexpr unsigned char kCodeUp = 0x1E;
constexpr unsigned char kCodeDown = 0x1F;

// Indices into g_input.keyTable that ShiftHeld tests; either one held counts as Shift, both for
// selecting with the cursor keys and for Shift+Delete cutting.
constexpr int kShiftKeys[] = {0x2A, 0x36};
// Copied into g_textInput.blinkInterval at start; ResetInputBlink sets the clock it is measured
// from.
constexpr int kBlinkInterval = 500;

// The drawing colours of a key input, in order: white, white, yellow, cyan, white, red,
// light yellow, black three times, yellow, black, white, black, grey.
struct Rgb {
    int red, green, blue;
};
// Turned into screen colours, in this order, in g_textInput.colors by StartCharCodeBuffer.
constexpr Rgb kColorValues[kKeyInputColors] = {
    {255, 255, 255}, {255, 255, 255}, {255, 255, 0},   {0, 255, 255}, {255, 255, 255},
    {255, 0, 0},     {255, 255, 128}, {0, 0, 0},       {0, 0, 0},     {0, 0, 0},
    {255, 255, 0},   {0, 0, 0},       {255, 255, 255}, {0, 0, 0},     {128, 128, 128},
};

// Wraps at the ring's end: with the 1025-byte ring, index 1024 advances to 0.
int Advance(int index) {
    return index + 1 == kCharCodeQueueSize ? 0 : index + 1;
}
int StepBack(int index) {
    return index == 0 ? kCharCodeQueueSize - 1 : index - 1;
}

// Adding the ring size before the remainder keeps the result non-negative when write has wrapped
// behind read: write 3 and read 1020 give (3 - 1020 + 1025) % 1025 = 8 bytes.
int QueuedBytes() {
    return (g_textInput.write - g_textInput.read + kCharCodeQueueSize) % kCharCodeQueueSize;
}

bool IsLead(const char* text, int at) {
    return IsSjisLead(static_cast<unsigned char>(text[at]));
}

// Bytes of the character at a boundary: 2 for a lead byte with a byte after it.
int CharLengthAt(const char* text, int at, int length) {
    // A lead byte in the last position counts as one byte, so stepping by this never passes
    // `length`.
    return IsLead(text, at) && at + 1 < length ? 2 : 1;
}

// The start of the character before a boundary, found by walking from the start: a trail
// byte can look like a lead byte, so looking back two bytes is not enough.
int PreviousCharStart(const char* text, int at, int length) {
    // Example: bytes a, lead, trail, b with the boundary at 3 walks 0, 1, 3 and returns 1, the
    // start of the two-byte character.
    int previous = 0;
    for (int i = 0; i < at;) {
        previous = i;
        i += CharLengthAt(text, i, length);
    }
    return previous;
}

bool ShiftHeld() {
    // The high bit of a key-table entry marks the key as held.
    for (int key : kShiftKeys) {
        if (g_input.keyTable[key] & 0x80) return true;
    }
    return false;
}

int SlotOfHandle(int handle) {
    // The handle must name a key-input slot, that slot must be in use and its check number must
    // match, so a handle kept after its slot was released and reused gives -1.
    const int slot = HandleSlotOfKind(handle, kHandleKindKeyInput, kKeyInputSlots);
    if (slot < 0) return -1;
    const KeyInputSlot& input = g_textInput.slots[slot];
    if (!input.inUse || !HandleCheckMatches(static_cast<std::uint32_t>(input.checkNumber), handle))
        return -1;
    return slot;
}

void ClearSelection(KeyInputSlot* input) {
    input->selectionStart = -1;
    input->selectionEnd = -1;
}

void KeepDisplayStart(KeyInputSlot* input) {
    // Keeps the first shown byte inside the string after bytes are removed.
    if (input->displayStart > input->length) input->displayStart = input->length;
}

void RemoveBytes(KeyInputSlot* input, int at, int count) {
    // Moves the tail together with its terminator, hence the + 1; the caller places the cursor.
    std::memmove(input->string + at, input->string + at + count,
                 static_cast<std::size_t>(input->length - at - count + 1));
    input->length -= count;
    KeepDisplayStart(input);
}

// The selected bytes to the clipboard: 0, or -1 when they did not get there.
int CopySelection(const KeyInputSlot& input) {
    // The ends may be in either order, since the selection's end follows the cursor to either side
    // of where it began; equal ends copy an empty string.
    const int low = std::min(input.selectionStart, input.selectionEnd);
    const int high = std::max(input.selectionStart, input.selectionEnd);
    char* text = static_cast<char*>(QV_ALLOC(static_cast<std::size_t>(high - low + 1)));
    if (!text) return -1;
    std::memcpy(text, input.string + low, static_cast<std::size_t>(high - low));
    text[high - low] = 0;
    const int result = ChangeClipboardText(text);
    FreeTracked(text);
    return result;
}

// Cut: the selection is deleted only once the clipboard has it.
void CutSelection(KeyInputSlot* input) {
    // Without a selection nothing is cut.
    if (input->selectionStart < 0) return;
    if (CopySelection(*input) == 0) DeleteKeyInputSelection(input);
}

// Queues whole characters of the text while they fit, leaving out control bytes, so pasted
// text is typed again but never acts as keys (a pasted paste code would paste for ever) and
// never leaves half a character in the queue.
void QueueText(const char* text, int length) {
    // Once one character does not fit, the rest of the text is dropped rather than queued out of
    // order.
    for (int at = 0; at < length;) {
        const int n = IsLead(text, at) ? 2 : 1;
        if (at + n > length) break;  // a lead byte without its trail byte
        const bool printable = static_cast<unsigned char>(text[at]) >= 32 &&
                               (n == 1 || static_cast<unsigned char>(text[at + 1]) >= 32);
        if (printable) {
            // The room is checked for the whole character, so a two-byte character is queued with
            // both bytes or not at all; the ring holds at most its size minus one.
            if (QueuedBytes() + n > kCharCodeQueueSize - 1) break;
            for (int i = 0; i < n; ++i) PushCharCode(static_cast<unsigned char>(text[at + i]));
        }
        at += n;
    }
}

void PasteClipboard() {
    // The size query makes the clipboard keep the text it found, so the copy below cannot be
    // longer than `size`; -1 (no text) and 0 end here.
    const int size = QueryClipboardText(nullptr);
    if (size <= 0) return;
    char* text = static_cast<char*>(QV_ALLOC(static_cast<std::size_t>(size)));
    if (!text) return;
    if (QueryClipboardText(text) == 0) QueueText(text, static_cast<int>(std::strlen(text)));
    FreeTracked(text);
}

// Moves the cursor to `to`; with Shift the selection starts at the old cursor (or is
// extended) and its far end follows the cursor, without Shift it is cleared.
void MoveCursor(KeyInputSlot* input, int to, bool shift) {
    // Example: cursor 3, no selection, Shift+End with length 7 gives a selection from 3 to 7 and
    // the cursor at 7; a later Shift+Left moves only the selection's end.
    if (shift) {
        if (input->selectionStart < 0) input->selectionStart = input->cursor;
        input->selectionEnd = to;
    } else {
        ClearSelection(input);
    }
    input->cursor = to;
}

void InsertCharacter(KeyInputSlot* input, const char* bytes, int n) {
    // A typed character first replaces the selection, even when the checks below then refuse it.
    DeleteKeyInputSelection(input);
    // A 0 byte would end the string early.
    if (bytes[0] == 0 || (n == 2 && bytes[1] == 0)) return;
    // Numeric fields take only single bytes: a digit, a minus sign at the very start, or a point
    // when the string has none yet.
    if (input->numericOnly) {
        const char c = bytes[0];
        const bool digit = c >= '0' && c <= '9';
        const bool minus = c == '-' && input->cursor == 0;
        const bool point =
            c == '.' && !std::memchr(input->string, '.', static_cast<std::size_t>(input->length));
        if (n != 1 || !(digit || minus || point)) return;
    }
    if (input->singleByteOnly && n == 2) return;
    // A character longer than the whole field can never fit.
    if (n > input->maximum) return;
    // Makes room by cutting whole characters off the end. Example: maximum 5, "abcde" with the
    // cursor at 2, typing x cuts to "abcd" and gives "abxcd"; with the cursor at the end it
    // follows the cut, so the new character replaces the last one.
    while (input->length + n > input->maximum) {
        const bool atEnd = input->cursor == input->length;
        input->length = PreviousCharStart(input->string, input->length, input->length);
        input->string[input->length] = 0;
        if (atEnd || input->cursor > input->length) input->cursor = input->length;
    }
    char* at = input->string + input->cursor;
    // Shifts the tail and its terminator right by the character's length before the character is
    // copied in.
    std::memmove(at + n, at, static_cast<std::size_t>(input->length - input->cursor + 1));
    std::memcpy(at, bytes, static_cast<std::size_t>(n));
    input->cursor += n;
    input->length += n;
}

// One character taken from the queue.
void ActOnCharacter(KeyInputSlot* input, const char* bytes, int n) {
    // A two-byte character's first byte is a lead byte of 0x81 or more, so it never matches the
    // control codes below and always reaches the default insert.
    const unsigned char code = static_cast<unsigned char>(bytes[0]);
    const bool selected = input->selectionStart >= 0;
    switch (code) {
        case kCodeCopy:
            if (selected) CopySelection(*input);
            break;
        case kCodeBackspace:
            if (selected) {
                DeleteKeyInputSelection(input);
            } else if (input->cursor > 0) {
                const int start = PreviousCharStart(input->string, input->cursor, input->length);
                RemoveBytes(input, start, input->cursor - start);
                input->cursor = start;
            }
            break;
        case kCodeDelete:
            if (selected) {
                // Shift+Delete cuts the selection to the clipboard; Delete alone only removes it.
                if (ShiftHeld()) {
                    CutSelection(input);
                } else {
                    DeleteKeyInputSelection(input);
                }
            } else if (input->cursor < input->length) {
                RemoveBytes(input, input->cursor,
                            CharLengthAt(input->string, input->cursor, input->length));
            }
            break;
        case kCodeCut:
            CutSelection(input);
            break;
        case kCodePaste:
            PasteClipboard();
            break;
        case kCodeEnter:
            // Once ended is set, ProcessKeyInputs stops taking characters, so later ones stay
            // queued.
            input->ended = 1;
            break;
        case kCodeEscape:
            // Escape does nothing for an input made without cancelAllowed.
            if (input->cancelAllowed) {
                input->cancelled = 1;
                input->ended = 1;
            }
            break;
        case kCodeEnd:
        case kCodeHome:
            MoveCursor(input, code == kCodeEnd ? input->length : 0, ShiftHeld());
            break;
        case kCodeRight:
        case kCodeLeft: {
            int to = input->cursor;
            if (code == kCodeRight && to < input->length) {
                to += CharLengthAt(input->string, to, input->length);
            } else if (code == kCodeLeft && to > 0) {
                to = PreviousCharStart(input->string, to, input->length);
            }
            MoveCursor(input, to, ShiftHeld());
            break;
        }
        case kCodeTab:
        // Tab, Up and Down are taken from the queue but change nothing, so they are never inserted
        // as text.
        case kCodeUp:
        case kCodeDown:
            break;
        default:
            InsertCharacter(input, bytes, n);
            break;
    }
}

// The IME restore steps: keep the unfinished composition, drop it, and close and open the
// input method again. Putting the kept text back as the composition has no platform call.
void RunImeRestore() {
    // restoreStep 1 is set by NoteImeActivation; whichever step is pending runs once and is reset
    // to 0 at the end.
    TextInputState& state = g_textInput;
    if (state.restoreStep == 0) return;
    if (state.restoreStep == 1) {
        state.composition[0] = 0;
        state.savedComposition[0] = 0;
        const std::string_view current = platform::ImeCompositionText();
        // The view is not 0-terminated, so its length goes in through %.*s; FormatString cuts it
        // to the buffer on a character boundary.
        FormatString(state.savedComposition, sizeof state.savedComposition, "%.*s",
                     static_cast<int>(current.size()), current.data());
        platform::ClearComposition();
        platform::StopTextInput();
    } else if (state.restoreStep == 2) {
        platform::StopTextInput();
    }
    platform::StartTextInput();
    // imeOpen follows what the platform reports after the restart.
    state.imeOpen = platform::IsTextInputActive() ? 1 : 0;
    state.restoreStep = 0;
}

void ReadComposition() {
    TextInputState& state = g_textInput;
    const std::string_view text = platform::ImeCompositionText();
    FormatString(state.composition, sizeof state.composition, "%.*s", static_cast<int>(text.size()),
                 text.data());
    // The cursor is kept in characters, not bytes: with three characters composed, a platform
    // cursor of 5 becomes 3 and -1 becomes 0.
    const int characters = CountTextChars(state.composition, kImeTextBytes);
    const int cursor = platform::ImeCompositionCursor();
    state.compositionCursor = cursor < 0 ? 0 : (cursor > characters ? characters : cursor);
}

}  // namespace

int StartCharCodeBuffer() {
    WriteLog("文字コードバッファの初期化を行います... ");
    // Destroying and rebuilding in place returns every field, including the queue indices and all
    // slots, to its default value.
    g_textInput.~TextInputState();
    new (&g_textInput) TextInputState{};
    for (int i = 0; i < kKeyInputColors; ++i) {
        const Rgb& c = kColorValues[i];
        // The upper layer's makeScreenColor is called here, so it must be available before the
        // buffer is started.
        g_textInput.colors[i] = g_upperLayerCalls.makeScreenColor(c.red, c.green, c.blue);
    }
    // -1 means no active key input; ProcessKeyInputs then only runs the IME restore.
    g_textInput.activeHandle = -1;
    g_textInput.blinkInterval = kBlinkInterval;
    g_textInput.cursorVisible = 1;
    WriteLog("完了しました\n");
    return 0;
}

int IsCharCodeQueueFull() {
    // One ring byte always stays empty, so write one step behind read means full, while read equal
    // to write means empty.
    return Advance(g_textInput.write) == g_textInput.read ? 1 : 0;
}

int PushCharCode(int code) {
    if (IsCharCodeQueueFull()) return -1;
    g_textInput.queue[g_textInput.write] = static_cast<unsigned char>(code);
    g_textInput.write = Advance(g_textInput.write);
    return 0;
}

int PopCharCode(char out[2], int take) {
    TextInputState& state = g_textInput;
    out[0] = 0;
    out[1] = 0;
    if (state.read == state.write) return 0;
    const int start = state.read;
    const unsigned char lead = state.queue[state.read];
    state.read = Advance(state.read);
    int count = 1;
    out[0] = static_cast<char>(lead);
    if (!IsEditKeyCode(lead) && IsSjisLead(lead)) {
        // A lead byte waits for its trail byte.
        if (state.read == state.write) {
            // A lead byte whose trail byte has not arrived yet is put back and reported as an
            // empty queue, so the pair is taken whole on a later call.
            state.read = StepBack(state.read);
            out[0] = 0;
            return 0;
        }
        out[1] = static_cast<char>(state.queue[state.read]);
        state.read = Advance(state.read);
        count = 2;
    }
    // With take 0 the read index goes back, leaving the character queued for the next call.
    if (!take) state.read = start;
    return count;
}

int ProcessKeyInputs() {
    // The IME restore runs every frame, whether or not a key input is active.
    RunImeRestore();
    TextInputState& state = g_textInput;
    if (state.activeHandle == -1) return 0;
    const int slot = SlotOfHandle(state.activeHandle);
    if (slot < 0) return -1;
    KeyInputSlot* input = &state.slots[slot];
    // The loop also ends when the queue is empty; each character resets the blink so the cursor
    // stays shown while typing.
    while (!input->ended) {
        char bytes[2];
        const int n = PopCharCode(bytes, 1);
        if (n == 0) return 0;
        ResetInputBlink();
        ActOnCharacter(input, bytes, n);
    }
    return 0;
}

int DeleteKeyInputSelection(KeyInputSlot* input) {
    if (input->selectionStart < 0) return 0;
    const int low = std::min(input->selectionStart, input->selectionEnd);
    const int high = std::max(input->selectionStart, input->selectionEnd);
    // The cursor lands on the selection's lower end, where the removed bytes were.
    input->cursor = low;
    RemoveBytes(input, low, high - low);
    ClearSelection(input);
    return 0;
}

int CountTextChars(const char* text, int bytes) {
    int count = 0;
    // A lead byte counts with the byte after it; counting stops at a 0 byte or after `bytes`
    // bytes.
    for (int at = 0; at < bytes && text[at] != 0; ++count)
        at += IsSjisLead(static_cast<unsigned char>(text[at])) ? 2 : 1;
    return count;
}

int IsEditKeyCode(int code) {
    for (unsigned char key : kEditKeyCodes) {
        if (key == code) return 1;
    }
    return 0;
}

void ResetInputBlink() {
    // The mask clears the top bit, keeping the stored time non-negative as an int.
    g_textInput.blinkTime = QueryMilliseconds() & 0x7FFFFFFF;
    g_textInput.cursorVisible = 1;
}

int ChangeImeEnabled(int flag) {
    TextInputState& state = g_textInput;
    flag = flag ? 1 : 0;
    // Repeating the current setting changes nothing, not even imeOpen.
    if (flag == state.imeEnabled) return 0;
    state.imeEnabled = flag;
    state.imeOpen = platform::IsTextInputActive() ? 1 : 0;
    if (!flag) {
        // Turning capture off drops the candidate list and the composition, both here and on the
        // platform's side.
        if (state.candidateList) FreeTracked(state.candidateList);
        state.candidateList = nullptr;
        state.candidateListSize = 0;
        state.composition[0] = 0;
        state.composing = 0;
        platform::ClearComposition();
    }
    return 0;
}

int ReleaseKeyInput(int handle) {
    TextInputState& state = g_textInput;
    if (handle < 0) return -1;
    const int slot = SlotOfHandle(handle);
    if (slot < 0) return -1;
    if (state.slots[slot].string) FreeTracked(state.slots[slot].string);
    // The reset slot has inUse 0, so the released handle fails SlotOfHandle from now on.
    state.slots[slot] = KeyInputSlot{};
    if (state.activeHandle == handle) state.activeHandle = -1;
    // When this was the last key input in use, IME capture is turned off.
    for (const KeyInputSlot& input : state.slots) {
        if (input.inUse) return 0;
    }
    ChangeImeEnabled(0);
    return 0;
}

int ReleaseAllKeyInputs() {
    TextInputState& state = g_textInput;
    for (int slot = 0; slot < kKeyInputSlots; ++slot) {
        // Each handle is rebuilt from the slot's own check number, so it passes ReleaseKeyInput's
        // check.
        if (state.slots[slot].inUse)
            ReleaseKeyInput(
                MakeLibraryHandle(kHandleKindKeyInput, state.slots[slot].checkNumber, slot));
    }
    state.activeHandle = -1;
    return 0;
}

int CaptureImeText(const platform::WindowMessage& message) {
    using Kind = platform::WindowMessageKind;
    TextInputState& state = g_textInput;
    // Any IME message counts as typing for the cursor blink.
    ResetInputBlink();
    // A result is typed text whether or not compositions are captured.
    if (message.kind == Kind::ImeResult) {
        const std::string_view result = platform::ImeResultText();
        // The finished text is queued like typed keys, without its control bytes.
        QueueText(result.data(), static_cast<int>(result.size()));
        if (state.imeEnabled) ReadComposition();
        return 0;
    }
    // Without IME capture the start, end and composition messages are ignored.
    if (!state.imeEnabled) return 0;
    switch (message.kind) {
        case Kind::ImeStart:
            state.composing = 1;
            state.compositionCursor = 0;
            break;
        case Kind::ImeEnd:
            state.composition[0] = 0;
            state.composing = 0;
            break;
        case Kind::ImeComposition:
            ReadComposition();
            break;
        default:
            break;
    }
    return 0;
}

int CreateKeyInput(int maximum, int cancelAllowed, int singleByteOnly, int numericOnly) {
    TextInputState& state = g_textInput;
    if (maximum < 0) return -1;
    int slot = 0;
    while (slot < kKeyInputSlots && state.slots[slot].inUse) ++slot;
    if (slot == kKeyInputSlots) return -1;
    // maximum + 1 zeroed bytes: room for the terminator, and an empty string to begin with. A
    // maximum of 0 gives a field that refuses every character.
    char* string = static_cast<char*>(QV_ALLOC_ZERO(static_cast<std::size_t>(maximum) + 1));
    if (!string) return -1;
    KeyInputSlot& input = state.slots[slot];
    input = KeyInputSlot{};
    input.inUse = 1;
    input.checkNumber = state.checkCounter;
    input.maximum = maximum;
    input.string = string;
    input.cancelAllowed = cancelAllowed ? 1 : 0;
    input.singleByteOnly = singleByteOnly ? 1 : 0;
    input.numericOnly = numericOnly ? 1 : 0;
    // The counter wraps to 0 at kHandleCheckLimit, so a slot reused later gets a different check
    // number until the counter comes round again.
    state.checkCounter = state.checkCounter + 1 >= kHandleCheckLimit ? 0 : state.checkCounter + 1;
    // The new input becomes the active one, replacing any active before, and turns IME capture on.
    state.activeHandle = MakeLibraryHandle(kHandleKindKeyInput, input.checkNumber, slot);
    ChangeImeEnabled(1);
    return state.activeHandle;
}

KeyInputSlot* LookupKeyInput(int handle) {
    const int slot = SlotOfHandle(handle);
    // Null for any handle SlotOfHandle refuses.
    return slot < 0 ? nullptr : &g_textInput.slots[slot];
}

void NoteImeActivation() {
    g_textInput.imeOpen = platform::IsTextInputActive() ? 1 : 0;
    // The restore is only scheduled here; the next ProcessKeyInputs runs it.
    if (g_textInput.imeEnabled && g_textInput.imeOpen) g_textInput.restoreStep = 1;
}
