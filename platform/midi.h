// The MIDI sequencer: a silent one. Nothing in this system creates music handles or starts
// MIDI playback, so no synthesiser or sound font is used: a play ends at once and reports its
// end through the window's queue, as a sequencer does when the music has played out.
#pragma once

namespace platform {

// Plays from position 0; with `notify`, posts the window's MusicNotify. False for device 0.
bool PlayMidiSequencer(int device, bool notify);
// Does nothing: a silent sequencer holds nothing open.
void CloseMidiSequencer(int device);

}  // namespace platform
