// FIXME: movie handles are not built yet; with no movie open these have nothing to do.
#include "sound/movie.h"

int ResumePlayingMovies() { return 0; }
int PauseAllMovies() { return 0; }
int PlaceWindowMovies() { return 0; }
