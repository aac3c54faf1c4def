// The character-code queue: a ring of 1025 bytes that holds at most 1024, filled by the
// window procedure with typed Shift-JIS bytes and editing codes.
// FIXME: key-input handles and the IME are not built yet; the per-frame step has no handle
// to feed and the start does not set their colours.
#include "system/char_code.h"

#include "system/base_util.h"

namespace {

constexpr int kQueueSize = 1025;

// Editing codes are never taken for a lead byte.
constexpr unsigned char kEditKeyCodes[] = {0x10, 0x1D, 0x1C, 0x1E, 0x1F, 0x1A, 0x19, 0x17, 0x15};

struct CharCodeState {
    unsigned char queue[kQueueSize] = {};
    int read = 0;
    int write = 0;
};

CharCodeState g_charCodes;

bool IsEditKeyByte(unsigned char byte) {
    for (unsigned char code : kEditKeyCodes) {
        if (code == byte) return true;
    }
    return false;
}

int Advance(int index) {
    return index + 1 == kQueueSize ? 0 : index + 1;
}
int StepBack(int index) {
    return index == 0 ? kQueueSize - 1 : index - 1;
}

}  // namespace

int StartCharCodeBuffer() {
    g_charCodes = CharCodeState{};
    return 0;
}

int IsCharCodeQueueFull() {
    return Advance(g_charCodes.write) == g_charCodes.read ? 1 : 0;
}

int PushCharCode(int code) {
    if (IsCharCodeQueueFull()) return -1;
    g_charCodes.queue[g_charCodes.write] = static_cast<unsigned char>(code);
    g_charCodes.write = Advance(g_charCodes.write);
    return 0;
}

int PopCharCode(char out[2], int take) {
    out[0] = 0;
    out[1] = 0;
    if (g_charCodes.read == g_charCodes.write) return 0;
    const int start = g_charCodes.read;
    unsigned char lead = g_charCodes.queue[g_charCodes.read];
    g_charCodes.read = Advance(g_charCodes.read);
    int count = 1;
    out[0] = static_cast<char>(lead);
    if (!IsEditKeyByte(lead) && IsSjisLead(lead)) {
        // A lead byte waits for its trail byte.
        if (g_charCodes.read == g_charCodes.write) {
            g_charCodes.read = StepBack(g_charCodes.read);
            out[0] = 0;
            return 0;
        }
        out[1] = static_cast<char>(g_charCodes.queue[g_charCodes.read]);
        g_charCodes.read = Advance(g_charCodes.read);
        count = 2;
    }
    if (!take) g_charCodes.read = start;
    return count;
}

int ProcessKeyInputs() {
    return 0;
}

int ReleaseAllKeyInputs() {
    return 0;
}
