// A small media graph for decoding compressed audio held by the library: a source filter the
// graph reads bytes from, FFmpeg's demuxer and decoder, a conversion to interleaved signed
// 16-bit PCM, and a transform filter that sees every decoded sample before the graph's null
// sink drops it. The graph streams on a thread of its own, as fast as it can decode.
#pragma once

#include <cstdint>

#include "platform/audio_format.h"

namespace platform {

struct MediaGuid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
    friend bool operator==(const MediaGuid&, const MediaGuid&) = default;
};

constexpr MediaGuid kGuidNull{};
constexpr MediaGuid kMediaTypeStream{
    0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr MediaGuid kMediaSubtypeMpeg1Audio{
    0xE436EB87, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr MediaGuid kMediaTypeAudio{
    0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr MediaGuid kMediaSubtypePcm{
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr MediaGuid kFormatWaveFormatEx{
    0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// Interleaved signed 16-bit PCM, what the graphs decode audio to.
inline WaveFormat Pcm16WaveFormat(int channels, int rate) {
    const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
    return WaveFormat{kWaveFormatPcm,
                      static_cast<std::uint16_t>(channels),
                      static_cast<std::uint32_t>(rate),
                      static_cast<std::uint32_t>(rate) * blockAlign,
                      blockAlign,
                      16,
                      0};
}

// The fields of a video-info header that renderers read.
struct VideoInfo {
    std::int32_t width;
    std::int32_t height;  // positive: rows bottom-up; negative: top-down
    std::uint16_t bitCount;
    std::int64_t averageFrameTime;  // 100 ns units
};

struct MediaType {
    MediaGuid majorType;
    MediaGuid subtype;
    MediaGuid formatType;
    WaveFormat wave;  // meaningful when formatType is kFormatWaveFormatEx
    VideoInfo video;  // meaningful when formatType is kFormatVideoInfo
};

// A decoded sample: its bytes and its start and stop times in 100 ns units.
struct MediaSample {
    const std::uint8_t* data;
    std::int64_t length;
    std::int64_t start;
    std::int64_t stop;
};

class MediaFilter {
public:
    virtual ~MediaFilter() = default;
};

// The graph's start: the bytes it demuxes. Called on the graph's thread.
class MediaSourceFilter : public MediaFilter {
public:
    virtual const MediaType& OutputType() const = 0;
    // Bytes read at `position`: 0 at or past the end, -1 on an error.
    virtual std::int64_t ReadAt(std::int64_t position, void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Length() = 0;
};

// The filter in front of the null sink. CheckInputType and Connect are called while the graph
// is built; Receive on the graph's thread, once per decoded sample.
class MediaTransformFilter : public MediaFilter {
public:
    // 0 when the filter takes the type.
    virtual std::int32_t CheckInputType(const MediaType* type) = 0;
    virtual void Connect(const MediaType& type) = 0;
    // 0 passes the sample on to the null sink; anything else stops the graph with an error.
    virtual std::int32_t Receive(const MediaSample& sample) = 0;
};

// Completion codes of WaitMediaGraph.
constexpr int kMediaEventNone = 0;
constexpr int kMediaEventComplete = 1;
constexpr int kMediaEventErrorAbort = 3;

class MediaGraph;

// Null when memory runs out.
MediaGraph* CreateMediaGraph();
// The graph keeps the filters (one source, one transform) without owning them.
bool AddMediaSource(MediaGraph* graph, MediaSourceFilter* source);
bool AddMediaTransform(MediaGraph* graph, MediaTransformFilter* transform);
// Opens the demuxer and decoder on the source's bytes and connects the decoded PCM to the
// transform filter. False when the data does not probe as MPEG audio, has no audio stream,
// cannot be decoded, or the transform filter refuses the PCM.
bool RenderMediaSource(MediaGraph* graph);
// Starts streaming on the graph's thread.
bool RunMediaGraph(MediaGraph* graph);
// Waits up to `milliseconds` for the streaming to end: kMediaEventNone while it runs.
int WaitMediaGraph(MediaGraph* graph, std::uint32_t milliseconds);
// Stops the streaming, joins the graph's thread and frees the graph.
void ReleaseMediaGraph(MediaGraph* graph);

}  // namespace platform
