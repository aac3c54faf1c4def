/*
 * Succeeds for any device but 0 and ends at once; CloseMidiSequencer has nothing to undo.
 */
#include "platform/midi.h"

#include "platform/window.h"

namespace platform {

bool PlayMidiSequencer(int device, bool notify) {
    if (device == 0) return false;
    if (notify) PostWindowMessage(WindowMessage{WindowMessageKind::MusicNotify});
    return true;
}

void CloseMidiSequencer(int) {}

}  // namespace platform
