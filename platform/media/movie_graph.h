// The movie graph: a file opened by host path, FFmpeg's demuxer and decoders, the video ending
// in a renderer filter the library supplies and the first audio stream in a mixer voice. The
// graph streams on a thread of its own and hands the renderer each frame at its time on the
// graph clock: the voice's played samples, or the microsecond clock when there is no voice.
// Positions are in 100 ns units from the start of the movie.
#pragma once

#include <cstdint>

#include "platform/media.h"

namespace platform {

constexpr MediaGuid kMediaTypeVideo{
    0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr MediaGuid kMediaSubtypeRgb24{
    0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr MediaGuid kMediaSubtypeRgb32{
    0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr MediaGuid kFormatVideoInfo{
    0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// The subtype of a decoder's own picture layout: the FOURCC form {fourcc-0000-0010-8000-
// 00AA00389B71}, as uncompressed YUV layouts are named.
constexpr MediaGuid FourCcSubtype(std::uint32_t fourCc) {
    return {fourCc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The library's video renderer. CheckMediaType and SetMediaType are called while the graph is
// built, DoRenderSample on the graph's thread. A sample of RGB24 holds rows of
// ((width x 3 + 3) & ~3) bytes, bottom-up when the type's height is positive.
class MediaRendererFilter : public MediaFilter {
public:
    // 0 when the renderer takes the type.
    virtual std::int32_t CheckMediaType(const MediaType* type) = 0;
    virtual std::int32_t SetMediaType(const MediaType* type) = 0;
    virtual std::int32_t DoRenderSample(const MediaSample* sample) = 0;
};

class MovieGraph;

// Null when memory runs out.
MovieGraph* CreateMovieGraph();
// The graph owns the renderer from here on: releasing the graph deletes it. One renderer.
bool AddMovieRenderer(MovieGraph* graph, MediaRendererFilter* renderer);
// Opens the file at the host path and connects its first video stream to the renderer: the
// decoder's own type is offered first, then RGB24 converted by libswscale. With `withAudio`
// the first audio stream plays through a mixer voice. False when the file cannot be opened,
// has no video stream the renderer takes, or cannot be decoded.
bool RenderMovieFile(MovieGraph* graph, const char* hostPath, bool withAudio);
bool RunMovieGraph(MovieGraph* graph);
bool PauseMovieGraph(MovieGraph* graph);
// 0 when the file does not say.
std::int64_t MovieGraphDuration(MovieGraph* graph);
std::int64_t MovieGraphStopPosition(MovieGraph* graph);
// The graph clock's stream time, at most the stop position.
std::int64_t MovieGraphPosition(MovieGraph* graph);
// Moves to an absolute position; the graph keeps its run or pause state.
bool SetMovieGraphPosition(MovieGraph* graph, std::int64_t position);
// Stops the streaming, joins the graph's thread, frees the graph and its renderer.
void ReleaseMovieGraph(MovieGraph* graph);

// The microsecond clock graphs without a voice run on; null restores the system's. For tests.
void SetMovieGraphClock(std::int64_t (*clock)());
// How many times the graph's thread found nothing due and waited (paused, or the next picture
// not due yet). For tests: once the count has risen by two after a change (the clock moved,
// audio was pulled, a pause, a seek), the thread has seen the change and handed the renderer
// every frame it made due.
std::uint64_t MovieGraphIdleWaits(MovieGraph* graph);

}  // namespace platform
