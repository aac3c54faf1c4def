// Movie handles: 100 slots of movies, each played by the Theora back end or by a media graph,
// with the per-frame callback graphics installs and the calls the window and the pump make.
#pragma once

#include <cstdint>

#include "pixels/graph_image.h"
#include "sound/sound_handle.h"
#include "system/files/file_functions.h"

struct TheoraDecoder;

// Library handle shape, kind 3; -1 means none or failure.
using MovieHandle = int;

constexpr int kMovieSlotCount = 100;
constexpr int kMovieFileNameSize = 260;
constexpr int kMovieBackEndGraph = 0;
constexpr int kMovieBackEndTheora = 1;

struct MovieRecord;
using MovieFrameCallback = void (*)(MovieRecord* movie, std::uint32_t value);

struct MovieRect {
    int left, top, right, bottom;
};

struct MovieRecord {
    int check;     // bits 16 to 26 of the handle
    int playType;  // 1 play once, 3 loop (bit 1 = loop)
    int backEnd;   // kMovieBackEndTheora or kMovieBackEndGraph
    TheoraDecoder* decoder;
    std::int64_t startTime;  // clock microseconds of frame 0 (Theora without sound)
    DataFileHandle file;
    SoundHandle sound;    // -1 when the movie has none
    void* windowPath[9];  // window-drawn path: nothing here creates these
    void* graph;          // the media graph of the graph back end
    void* control;
    void* seeking;
    void* basicAudio;
    void* renderer;
    void* windowPathMore[2];
    std::int64_t duration;      // 100 ns units
    std::int64_t stopPosition;  // 100 ns units
    int width, height;          // Theora frame size
    int graphSetting;
    int playRequest;
    int stopped;
    int frameSeen;
    int windowDrawn;
    int temporaryCopy;
    char fileName[kMovieFileNameSize];
    void* windowPathHandle;
    GraphImage frameImage;  // graph back end: borrows the renderer's buffer
    GraphImage* image;      // the image holding the current frame
    int placement[4];       // x, y, scale, show
    MovieRect overlaySource;
    MovieRect overlayDestination;
    MovieFrameCallback callback;
    std::uint32_t callbackValue;
};

MovieHandle OpenMovie(const char* fileName, int* widthOut, int* heightOut, int mode);
int CloseMovie(MovieHandle handle);
MovieRecord* GetMovieRecord(MovieHandle handle);
int SetMovieFrameCallback(MovieHandle handle, MovieFrameCallback callback, std::uint32_t value);
int UpdateMovieFrame(MovieHandle handle);
int PauseMovie(MovieHandle handle, int keepPlayRequest);
// Restarts every movie that was paused while it was playing.
int ResumePlayingMovies();
// Pauses every open movie, remembering whether it was playing.
int PauseAllMovies();
// Positions every movie that is drawn straight into the window.
int PlaceWindowMovies();
int PlaceWindowMovie(int x, int y, int scale, MovieHandle handle, int show);
int OpenMovieDirectShow(MovieRecord* record, const char* fileName, int* widthOut, int* heightOut);

// The library-wide graph setting copied into every record (stays 0).
extern int g_movieGraphSetting;
// The microsecond clock movies pace by; tests put a clock of their own here. Null restores
// QueryMicroseconds.
void SetMovieClock(std::int64_t (*clock)());
