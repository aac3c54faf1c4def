// Sound and music system start and end, and the music calls the library's core makes.
#pragma once

int InitSoundSystem();
int EndSoundSystem();
int StopMusicFile();
int RefreshMusicPlayState();
// Handles the end-of-play notification of MIDI music.
int OnMciMusicNotify();
