// Movie handles. All of it runs on the main thread; the Theora back end's decode thread is
// its own business, stopped before the file it reads is closed.
#include <algorithm>
#include <cstring>
#include <string>

#include "pixels/color_format.h"
#include "platform/files.h"
#include "platform/media/movie_graph.h"
#include "platform/paths.h"
#include "sound/movie.h"
#include "sound/movie/movie_renderer.h"
#include "sound/movie/theora_movie.h"
#include "sound/pcm_convert.h"
#include "sound/sound_internal.h"
#include "system/alloc.h"
#include "system/files/plain_file.h"
#include "system/library_handle.h"
#include "system/log.h"
#include "system/message_pump.h"

// Read only by OpenMovie, which copies it into each new record's graphSetting; nothing in this
// file writes it.
int g_movieGraphSetting = 0;

namespace {

// Tested with & against playType: play-once (1) has this bit clear and loop (3) has it set.
constexpr int kLoopBit = 2;
// The check counter wraps modulo this value, so every record's check lies in 0 to 2047; after 2047
// the next movie gets 0.
constexpr int kCheckLimit = 2048;
constexpr int kTheoraStockSize = 10;
// A graph that reports no duration lasts one sixtieth of a second (100 ns units).
constexpr std::int64_t kGraphDurationIfNone = 166666;
// Both the size of the copy buffer and the most bytes moved per pass: a 2.5 MiB file goes over in
// passes of 1 MiB, 1 MiB and 0.5 MiB.
constexpr std::int64_t kCopyBlockBytes = 1 << 20;

// A null slot is free. count follows the occupied slots, rising in OpenMovie and falling in
// CloseMovie. checkCounter is the check the next opened movie receives, and clock overrides the
// time source when it is not null.
struct MovieTable {
    MovieRecord* slots[kMovieSlotCount];
    int count;
    int checkCounter;
    std::int64_t (*clock)();
};
// Zero-initialised: every slot empty, the first check 0, and no clock override, so MovieClock
// falls back to QueryMicroseconds.
MovieTable g_movies{};

std::int64_t MovieClock() {
    return g_movies.clock != nullptr ? g_movies.clock() : QueryMicroseconds();
}

// Null unless the handle names a movie slot in range, that slot is occupied, and the record's
// check matches the handle's; a handle to a closed slot that a later movie has taken fails
// whenever the two checks differ.
MovieRecord* Lookup(MovieHandle handle) {
    const int slot = HandleSlotOfKind(handle, kHandleKindMovie, kMovieSlotCount);
    if (slot < 0) return nullptr;
    MovieRecord* record = g_movies.slots[slot];
    if (record == nullptr ||
        !HandleCheckMatches(static_cast<std::uint32_t>(record->check), handle)) {
        return nullptr;
    }
    return record;
}

// The slot must be occupied: the record is dereferenced for its check.
MovieHandle HandleOf(int slot) {
    return MakeLibraryHandle(kHandleKindMovie, g_movies.slots[slot]->check, slot);
}

// Loads the Theora movie's own file as its stream sound.
SoundHandle LoadMovieSound(const char* fileName) {
    // The load mode is saved and restored around the load so later sound loads see the caller's
    // mode again; the switch is raised only for this one call.
    const int loadMode = GetSoundLoadMode();
    g_movieSoundSwitch = 1;
    SetSoundLoadMode(3);
    const SoundHandle sound = LoadSoundHandle(fileName, 1, -1);
    g_movieSoundSwitch = 0;
    SetSoundLoadMode(loadMode);
    return sound;
}

// When the decoder fails to open, the file is closed again and the record is left untouched. On
// success the record owns the decoder, the file and the sound until CloseMovie. A sound that fails
// to load stays -1, and the movie is then paced by the clock.
bool OpenTheoraBackEnd(MovieRecord* record, const char* fileName, int* widthOut, int* heightOut) {
    const DataFileHandle file = OpenDataFile(fileName, 0, 1, 0);
    if (file == 0) return false;
    TheoraDecoder* decoder = OpenTheoraMovie(QueryFileFunctions(), file, kTheoraStockSize);
    if (decoder == nullptr) {
        CloseDataFile(file);
        return false;
    }
    record->decoder = decoder;
    record->file = file;
    record->sound = LoadMovieSound(fileName);
    TheoraMovieInfo info{};
    GetTheoraMovieInfo(decoder, &info);
    record->width = info.width;
    record->height = info.height;
    if (widthOut != nullptr) *widthOut = info.width;
    if (heightOut != nullptr) *heightOut = info.height;
    record->backEnd = kMovieBackEndTheora;
    record->image = GetTheoraFrameImage(decoder);
    record->windowDrawn = 0;
    return true;
}

// The frame due now, or -1 when nothing moves.
int DueTheoraFrame(const MovieRecord* record, const TheoraMovieInfo& info) {
    // The sound's position is multiplied by 1000 to give microseconds; without a sound, the time
    // elapsed since startTime is used.
    std::int64_t micros = 0;
    if (record->sound != -1) {
        micros = static_cast<std::int64_t>(GetSoundHandlePosition(record->sound)) * 1000;
    } else {
        micros = MovieClock() - record->startTime;
    }
    if (micros < 0) micros = 0;
    // At 24 frames per second, 2,500,000 microseconds gives frame 60 (the fraction is truncated).
    auto frame =
        static_cast<std::int64_t>(static_cast<double>(micros) * info.framesPerSecond / 1000000.0);
    // Past the end, a looping movie without sound wraps, so 130 of 100 frames gives 30; otherwise
    // it holds at frame 99. The caller makes sure frameCount is above 0 before the modulo.
    if (frame >= info.frameCount) {
        const bool loops = record->sound == -1 && (record->playType & kLoopBit) != 0;
        frame = loops ? frame % info.frameCount : info.frameCount - 1;
    }
    return static_cast<int>(frame);
}

void UpdateTheoraMovie(MovieRecord* record) {
    TheoraMovieInfo info{};
    GetTheoraMovieInfo(record->decoder, &info);
    // A sound that has ended starts its position again from 0; the movie stays on the frame it
    // reached instead of running on to its first frame.
    const bool soundEnded = record->sound != -1 && IsSoundHandlePlaying(record->sound) != 1;
    // A stopped movie, an empty one or one whose sound has ended does not advance, but the
    // callback below still runs.
    if (record->stopped == 0 && info.frameCount > 0 && !soundEnded) {
        const int due = DueTheoraFrame(record, info);
        const int current = GetTheoraCurrentFrame(record->decoder);
        // Example of the wrap: with 100 frames, current 98 and due 3, the decoder advances 5
        // frames, from 98 through 99 and 0 to 3.
        if (due > current) {
            AdvanceTheoraFrames(record->decoder, due - current);
        } else if (due < current) {
            // Forward through the end: the decoder only ever moves on.
            AdvanceTheoraFrames(record->decoder, info.frameCount - current + due);
        }
        // Stops only on the update after the last frame has been reached, because due must equal
        // current; a movie with sound is never stopped here.
        if (due == current && due == info.frameCount - 1 && (record->playType & kLoopBit) == 0 &&
            record->sound == -1) {
            record->playRequest = 0;
            record->stopped = 1;
        }
    }
    // Runs on every update while a callback is set, even for a stopped movie, and marks that a
    // frame has been handed out.
    if (record->callback != nullptr) {
        record->callback(record, record->callbackValue);
        record->frameSeen = 1;
    }
}

platform::MovieGraph* GraphOf(const MovieRecord* record) {
    return static_cast<platform::MovieGraph*>(record->graph);
}

void UpdateGraphMovie(MovieRecord* record) {
    auto* renderer = static_cast<MovieRenderer*>(record->renderer);
    if (renderer != nullptr) {
        // Held through the callback: the graph's thread cannot write the frame graphics reads.
        platform::LockGuard hold(renderer->frameLock);
        // The flag is cleared even with no callback installed, so a frame nobody took is not
        // handed out later.
        if (renderer->newFrame != 0) {
            renderer->newFrame = 0;
            if (record->callback != nullptr) {
                // The frame image borrows the renderer's buffer as 24-bit RGB and is valid only
                // while the renderer lives.
                GraphImage& frame = record->frameImage;
                frame.width = renderer->width;
                frame.height = renderer->height;
                frame.pitch = renderer->stride;
                frame.pixels = renderer->frameBuffer;
                MakeRgb24ColorFormat(&frame.format);
                record->image = &frame;
                record->callback(record, record->callbackValue);
            }
        }
    }
    // The end-of-play check needs both the seeking and the control interface; until the stop
    // position is reached the movie keeps running.
    if (record->seeking == nullptr || record->control == nullptr) return;
    if (platform::MovieGraphPosition(GraphOf(record)) < record->stopPosition) return;
    // Only the record's flags change when playback ends; the graph itself is not paused here.
    if ((record->playType & kLoopBit) != 0) {
        platform::SetMovieGraphPosition(GraphOf(record), 0);
        platform::RunMovieGraph(GraphOf(record));
    } else {
        record->playRequest = 0;
        record->stopped = 1;
    }
}

// The graph and its renderer are one object here: the control, seeking and audio interfaces
// all name the graph, released once. Releasing it joins its thread and deletes the renderer,
// whose buffer the frame image only borrowed.
void ReleaseGraph(MovieRecord* record) {
    // Safe to call twice: the second call finds graph null and only clears the fields again.
    if (record->graph != nullptr) platform::ReleaseMovieGraph(GraphOf(record));
    record->graph = record->control = record->seeking = record->basicAudio = nullptr;
    record->renderer = nullptr;
    // The buffer this pointed into was freed with the renderer.
    record->frameImage.pixels = nullptr;
}

// A new graph with a renderer in it; the step's message on failure.
const char* BuildGraph(MovieRecord* record) {
    // Once the graph exists it is stored in the record, so after any failure later in this
    // function the caller must still call ReleaseGraph. A renderer that could not be added is
    // deleted here, and deleting a null renderer does nothing.
    platform::MovieGraph* graph = platform::CreateMovieGraph();
    if (graph == nullptr) return "CLSID_FilterGraph の作成に失敗しました\n";
    record->graph = graph;
    std::int32_t result = 0;
    MovieRenderer* renderer = CreateMovieRenderer(nullptr, &result);
    if (renderer == nullptr || !platform::AddMovieRenderer(graph, renderer)) {
        delete renderer;
        return "Could not add renderer filter to graph!\n";
    }
    record->renderer = renderer;
    // All three interfaces are the graph object itself, which is why ReleaseGraph releases it only
    // once.
    record->basicAudio = graph;
    record->control = graph;
    record->seeking = graph;
    return nullptr;
}

bool RenderGraphFile(MovieRecord* record, const char* fileName) {
    const std::string hostPath = platform::ToHostPath(fileName);
    return platform::RenderMovieFile(GraphOf(record), hostPath.c_str(), g_sound.up);
}

// Copies the file (an archive member the graph cannot open by name) to a temporary file whose
// path replaces the record's file name. False, with no file left, when any step fails.
bool CopyToTemporaryFile(MovieRecord* record, const char* fileName) {
    // Seeks to the end to learn the size, then back to the start before copying.
    const DataFileHandle source = OpenDataFile(fileName, 0, 1, 0);
    if (source == 0) return false;
    SeekDataFile(source, 0, 2);
    std::int64_t left = TellDataFile(source);
    SeekDataFile(source, 0, 0);
    void* block = AllocTracked(kCopyBlockBytes, __FILE__, __LINE__);
    if (block == nullptr) {
        CloseDataFile(source);
        return false;
    }
    // The temporary path overwrites record->fileName, and the flag is set as soon as the file
    // exists so every later exit knows there is a copy to remove.
    const platform::FileHandle target = CreateTempFile(record->fileName);
    if (target == platform::kNoFile) {
        CloseDataFile(source);
        FreeTracked(block);
        return false;
    }
    record->temporaryCopy = 1;
    bool whole = true;
    // Stops at the first short read or write; left shrinks by the requested size in either case.
    while (left > 0 && whole) {
        const auto bytes = static_cast<std::uint32_t>(std::min(left, kCopyBlockBytes));
        // A short read or write leaves a truncated copy: it is no copy at all.
        whole = ReadDataFile(block, 1, bytes, source) == bytes &&
                platform::WriteFile(target, block, bytes) == static_cast<std::int64_t>(bytes);
        left -= bytes;
    }
    CloseDataFile(source);
    platform::CloseFile(target);
    FreeTracked(block);
    // A partial copy is deleted and the flag cleared, so no temporary file is left behind.
    if (!whole) {
        platform::RemoveFile(record->fileName);
        record->temporaryCopy = 0;
    }
    return whole;
}

}  // namespace

void SetMovieClock(std::int64_t (*clock)()) {
    g_movies.clock = clock;
}

// Resets the fields a graph open fills in, then builds a graph and renders the file by name. When
// rendering fails and no copy has been made yet, it copies the file, rebuilds the graph and
// renders the copy once more. Returns 0, or -1 after releasing the graph and logging the failing
// step.
int OpenMovieDirectShow(MovieRecord* record, const char* fileName, int* widthOut, int* heightOut) {
    record->frameImage.pixels = nullptr;
    std::memset(record->placement, 0, sizeof(record->placement));
    record->overlaySource = {};
    record->overlayDestination = {};
    record->frameSeen = 0;
    // Kept at function scope because failure may point into it until WriteLog runs.
    std::string message;
    const char* failure = BuildGraph(record);
    if (failure == nullptr) {
        // Bounded to kMovieFileNameSize - 1 characters plus the terminator.
        CopyString(record->fileName, "");
        std::strncat(record->fileName, fileName, kMovieFileNameSize - 1);
        if (!RenderGraphFile(record, record->fileName)) {
            message = std::string("ファイル:") + fileName + " が開けませんでした\n";
            failure = message.c_str();
            // Only one copy is ever attempted.
            if (record->temporaryCopy == 0 && CopyToTemporaryFile(record, fileName)) {
                // A graph that failed to render is not used again.
                ReleaseGraph(record);
                const char* rebuilt = BuildGraph(record);
                if (rebuilt != nullptr) {
                    failure = rebuilt;
                } else if (RenderGraphFile(record, record->fileName)) {
                    failure = nullptr;
                }
                if (failure != nullptr) {
                    platform::RemoveFile(record->fileName);
                    record->temporaryCopy = 0;
                }
            }
        }
    }
    if (failure != nullptr) {
        ReleaseGraph(record);
        WriteLog(failure);
        return -1;
    }
    platform::MovieGraph* graph = GraphOf(record);
    record->duration = platform::MovieGraphDuration(graph);
    // A duration of 0 becomes 166666, one sixtieth of a second.
    if (record->duration == 0) record->duration = kGraphDurationIfNone;
    record->stopPosition = platform::MovieGraphStopPosition(graph);
    // Never null here: BuildGraph succeeded, so the renderer was stored.
    const auto* renderer = static_cast<const MovieRenderer*>(record->renderer);
    if (widthOut != nullptr) *widthOut = renderer->width;
    if (heightOut != nullptr) *heightOut = renderer->height;
    return 0;
}

// The mode argument is ignored. Takes the first free slot, tries the Theora back end first and the
// media graph second, and returns -1 when no slot is free, memory runs out or both back ends fail.
// The allocation is zeroed, so callback, graph pointers and flags all start at 0.
MovieHandle OpenMovie(const char* fileName, int* widthOut, int* heightOut, int mode) {
    (void)mode;
    int slot = 0;
    while (slot < kMovieSlotCount && g_movies.slots[slot] != nullptr) ++slot;
    if (slot == kMovieSlotCount) return -1;
    auto* record =
        static_cast<MovieRecord*>(AllocTrackedZero(sizeof(MovieRecord), __FILE__, __LINE__));
    if (record == nullptr) {
        WriteLog("メモリの確保に失敗しました in OpenMovie\n");
        return -1;
    }
    record->graphSetting = g_movieGraphSetting;
    record->sound = -1;
    if (!OpenTheoraBackEnd(record, fileName, widthOut, heightOut)) {
        // The graph path tries a temporary copy only while this is 0.
        record->temporaryCopy = 0;
        if (OpenMovieDirectShow(record, fileName, widthOut, heightOut) != 0) {
            FreeTracked(record);
            WriteLog("ムービーファイルオープン処理時にエラーが発生しました\n");
            return -1;
        }
        // Points at the image UpdateGraphMovie fills; its pixels stay null until the first frame
        // arrives.
        record->image = &record->frameImage;
    }
    // Every movie opens stopped, with no play request, set to play once.
    record->stopped = 1;
    record->playRequest = 0;
    record->playType = 1;
    record->check = g_movies.checkCounter;
    // The counter advances modulo 2048.
    g_movies.checkCounter = (g_movies.checkCounter + 1) % kCheckLimit;
    g_movies.slots[slot] = record;
    ++g_movies.count;
    return HandleOf(slot);
}

// For Theora, the decoder is closed before the file it reads. Switching backEnd to the graph value
// makes the later ReleaseGraph a harmless no-op, because graph is still null.
int CloseMovie(MovieHandle handle) {
    MovieRecord* record = Lookup(handle);
    if (record == nullptr) return -1;
    if (record->backEnd == kMovieBackEndTheora) {
        CloseTheoraMovie(record->decoder);
        record->decoder = nullptr;
        CloseDataFile(record->file);
        if (record->sound != -1) DeleteSoundHandle(record->sound);
        record->backEnd = kMovieBackEndGraph;
    }
    if (record->temporaryCopy != 0) {
        // The graph reads the copy until it is released.
        ReleaseGraph(record);
        platform::RemoveFile(record->fileName);
        record->temporaryCopy = 0;
    }
    ReleaseGraph(record);
    // The handle's low 16 bits select the slot that is cleared.
    g_movies.slots[handle & 0xFFFF] = nullptr;
    --g_movies.count;
    FreeTracked(record);
    return 0;
}

MovieRecord* GetMovieRecord(MovieHandle handle) {
    return Lookup(handle);
}

int SetMovieFrameCallback(MovieHandle handle, MovieFrameCallback callback, std::uint32_t value) {
    MovieRecord* record = Lookup(handle);
    if (record == nullptr) return -1;
    record->callback = callback;
    record->callbackValue = value;
    return 0;
}

// Unlike the other calls, an unknown handle also returns 0.
int UpdateMovieFrame(MovieHandle handle) {
    MovieRecord* record = Lookup(handle);
    if (record == nullptr) return 0;
    if (record->backEnd == kMovieBackEndTheora) {
        UpdateTheoraMovie(record);
    } else {
        UpdateGraphMovie(record);
    }
    return 0;
}

int PauseMovie(MovieHandle handle, int keepPlayRequest) {
    MovieRecord* record = Lookup(handle);
    if (record == nullptr) return -1;
    // Pausing a movie that is already stopped does nothing.
    if (record->stopped != 0) return 0;
    if (record->backEnd == kMovieBackEndTheora) {
        if (record->sound != -1) StopSoundHandle(record->sound);
        // This last update runs while stopped is still 0, so it goes through the frame-advance
        // check one final time.
        UpdateMovieFrame(handle);
    } else if (record->control == nullptr) {
        return 0;
    } else {
        platform::PauseMovieGraph(GraphOf(record));
    }
    record->stopped = 1;
    // With keepPlayRequest nonzero the play request survives the pause, which is what
    // ResumePlayingMovies looks for.
    if (keepPlayRequest == 0) record->playRequest = 0;
    return 0;
}

// Passes 1 so that each movie that was playing is picked up again by ResumePlayingMovies.
int PauseAllMovies() {
    for (int slot = 0; slot < kMovieSlotCount; ++slot) {
        if (g_movies.slots[slot] != nullptr) PauseMovie(HandleOf(slot), 1);
    }
    return 0;
}

int ResumePlayingMovies() {
    for (MovieRecord* record : g_movies.slots) {
        // Only stopped movies that still carry a play request resume; a movie paused with
        // keepPlayRequest 0 is left alone.
        if (record == nullptr || record->stopped == 0 || record->playRequest == 0) continue;
        if (record->playType == 0) record->playType = 1;
        if (record->backEnd == kMovieBackEndTheora) {
            TheoraMovieInfo info{};
            GetTheoraMovieInfo(record->decoder, &info);
            const int current = GetTheoraCurrentFrame(record->decoder);
            // Back-dates the start so clock pacing continues from the current frame: at 30 frames
            // per second on frame 90, startTime becomes now minus 3,000,000 microseconds.
            record->startTime =
                MovieClock() -
                static_cast<std::int64_t>(1000000.0 / info.framesPerSecond * std::max(current, 0));
            if (record->sound != -1) PlaySoundHandle(record->sound, record->playType, 0);
        } else if (record->control != nullptr) {
            platform::RunMovieGraph(GraphOf(record));
        }
        record->stopped = 0;
        record->playRequest = 1;
    }
    return 0;
}

// Replays the stored placement of each graph movie marked window-drawn.
int PlaceWindowMovies() {
    for (int slot = 0; slot < kMovieSlotCount; ++slot) {
        const MovieRecord* record = g_movies.slots[slot];
        if (record == nullptr || record->backEnd != kMovieBackEndGraph ||
            record->windowDrawn == 0) {
            continue;
        }
        PlaceWindowMovie(record->placement[0], record->placement[1], record->placement[2],
                         HandleOf(slot), record->placement[3]);
    }
    return 0;
}

int PlaceWindowMovie(int x, int y, int scale, MovieHandle handle, int show) {
    MovieRecord* record = Lookup(handle);
    if (record == nullptr) return -1;
    // Nothing here makes a movie window-drawn, so there is never an overlay to place.
    if (record->windowDrawn == 0 || record->frameSeen == 0) return 0;
    // Only these four values are stored; PlaceWindowMovies later passes them back in unchanged.
    record->placement[0] = x;
    record->placement[1] = y;
    record->placement[2] = scale;
    record->placement[3] = show;
    return 0;
}
