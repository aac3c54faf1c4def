// Sound and music system start and end, and the music calls the library's core makes.
#pragma once

int InitSoundSystem();
int EndSoundSystem();
int StopMusicFile();
int RefreshMusicPlayState();
// A music device said it finished playing (delivered through the window's messages).
int OnMciMusicNotify();
// Movies follow the window's activation.
int ResumePlayingMovies();
int PauseAllMovies();
int PlaceWindowMovies();
