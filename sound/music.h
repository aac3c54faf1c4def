// MIDI music handles and the current music file. Nothing in this system creates a music
// handle or sets the current music file; the calls below are what the window procedure, the
// pump, the sound end and the game make of them.
#pragma once

#include <cstdint>
#include <string>

using MusicHandle = int;

constexpr int kMusicSlots = 256;

struct MusicRecord {
    std::uint32_t check;
    int playing;
    std::uint8_t* midiData;
    std::uint32_t midiSize;
};

struct MusicState {
    void* slots[kMusicSlots] = {};
    int count = 0;
    int highWater = 0;
    int device = 0;        // the sequencer, 0 none
    int loop = 0;          // 1: play again from the start when the sequencer reports the end
    int playing = 0;       // the sequencer plays
    std::string tempFile;  // the temporary MIDI file's path, empty when none was made
    int tempFileExists = 0;
    int currentMusic = 0;  // the current music file, 0 none
    int currentIsSound = 0;
};
extern MusicState g_music;

int StopMusicHandle(MusicHandle handle);
int DeleteMusicHandle(MusicHandle handle);
int DeleteAllMusicHandles();
int GetMusicPlayState(MusicHandle handle);
// Deletes the temporary MIDI file when its path is set.
void DeleteTemporaryMidiFile();
