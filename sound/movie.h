// Movie handles: the calls the window and the pump make on every open movie.
#pragma once

// Restarts every movie that was paused while it was playing.
int ResumePlayingMovies();
// Pauses every open movie, remembering whether it was playing.
int PauseAllMovies();
// Positions every movie that is drawn straight into the window.
int PlaceWindowMovies();
