// MIDI music handles, the sequencer's end-of-play notification and the current music file.
#include "sound/music.h"

#include <cstring>

#include "platform/files.h"
#include "platform/midi.h"
#include "sound/sound_handle.h"
#include "sound/sound_internal.h"
#include "sound/sound_system.h"
#include "system/alloc.h"
#include "system/message_pump.h"

// The one state behind every music handle: slots holds the MusicRecord pointers, count the records
// in use, and highWater one past the highest slot in use.
MusicState g_music;

namespace {

// Turns a handle into its slot. Gives -1 when the sound system is down, the handle is not an
// in-range music handle, the slot is empty, or the record's check value does not match the one the
// handle carries.
int MusicSlot(MusicHandle handle) {
    if (!g_sound.up) return -1;
    const int slot = HandleSlotOfKind(handle, kHandleKindMusic, kMusicSlots);
    if (slot < 0 || !g_music.slots[slot]) return -1;
    return HandleCheckMatches(HandleRecordCheck(g_music.slots[slot]), handle) ? slot : -1;
}

}  // namespace

// Runs when the sequencer reports the end. With loop at 1 it plays the sequencer again from the
// start. Otherwise it closes the sequencer, but only if it is playing. StopMusicHandle clears loop
// before calling this, so that call closes the sequencer.
int OnMciMusicNotify() {
    if (g_music.loop == 1) {
        platform::PlayMidiSequencer(g_music.device, true);
        g_music.playing = 1;
    } else if (g_music.playing == 1) {
        platform::CloseMidiSequencer(g_music.device);
        g_music.playing = 0;
    }
    return 0;
}

void DeleteTemporaryMidiFile() {
    // Only a path that was set names our file; an empty one would name the current folder.
    if (!g_music.tempFile.empty()) platform::RemoveFile(g_music.tempFile);
    g_music.tempFileExists = 0;
}

int StopMusicHandle(MusicHandle handle) {
    const int slot = MusicSlot(handle);
    if (slot < 0) return -1;
    g_music.loop = 0;
    OnMciMusicNotify();
    // Messages are pumped five times after the sequencer is closed and before the temporary MIDI
    // file is removed.
    for (int i = 0; i < 5; ++i) PumpMessages();
    if (g_music.tempFileExists) DeleteTemporaryMidiFile();
    // Only this record's flag is cleared here; g_music.playing was already cleared by the notify
    // call when the sequencer was playing.
    static_cast<MusicRecord*>(g_music.slots[slot])->playing = 0;
    return 0;
}

int GetMusicPlayState(MusicHandle handle) {
    if (MusicSlot(handle) < 0) return -1;
    return g_music.playing;
}

int DeleteMusicHandle(MusicHandle handle) {
    const int slot = MusicSlot(handle);
    if (slot < 0) return -1;
    auto* record = static_cast<MusicRecord*>(g_music.slots[slot]);
    // A playing record is stopped first, which closes the sequencer, before its memory is
    // released.
    if (record->playing) StopMusicHandle(handle);
    if (record->midiData) {
        std::memset(record->midiData, 0, record->midiSize);
        FreeTracked(record->midiData);
    }
    FreeTracked(record);
    g_music.slots[slot] = nullptr;
    --g_music.count;
    // Only deleting the top slot lowers highWater. It walks down past empty slots. Example: slots
    // 0 and 3 used, highWater 4; deleting 3 walks past the empty slots 2 and 1 and stops at 1, so
    // highWater becomes 1. When count reaches 0 it becomes 0.
    if (slot == g_music.highWater - 1) {
        int high = slot;
        while (high > 0 && !g_music.slots[high - 1]) --high;
        g_music.highWater = g_music.count == 0 ? 0 : high;
    }
    return 0;
}

int DeleteAllMusicHandles() {
    if (!g_sound.up) return -1;
    for (int slot = 0; slot < kMusicSlots; ++slot) {
        if (!g_music.slots[slot]) continue;
        const std::uint32_t check = HandleRecordCheck(g_music.slots[slot]);
        // The handle is rebuilt from the record's own check and slot, so the check in
        // DeleteMusicHandle always matches.
        DeleteMusicHandle(MakeLibraryHandle(kHandleKindMusic, static_cast<int>(check), slot));
    }
    return 0;
}

int RefreshMusicPlayState() {
    // The end of play arrives through OnMciMusicNotify: there is nothing to poll.
    return g_sound.up ? 0 : -1;
}

// The current music is a sound handle when currentIsSound is 1 and a music handle otherwise.
// Either kind is stopped, then deleted, then forgotten. With none current this returns 0 at once.
int StopMusicFile() {
    if (g_music.currentMusic == 0) return 0;
    if (g_music.currentIsSound == 1) {
        StopSoundHandle(g_music.currentMusic);
        DeleteSoundHandle(g_music.currentMusic);
    } else {
        StopMusicHandle(g_music.currentMusic);
        DeleteMusicHandle(g_music.currentMusic);
    }
    g_music.currentMusic = 0;
    return 0;
}
