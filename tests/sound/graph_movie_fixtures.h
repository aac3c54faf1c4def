// Movies for the media graph, made in the tests with libavcodec and libavformat: lossless
// video of known pictures (FFV1 of 32-bit BGR, or raw 24-bit BGR), optionally with a PCM
// audio stream, in Matroska or AVI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace movietest {

struct GraphMovieOptions {
    const char* container = "matroska";  // a libavformat muxer: "matroska", "avi", "nut"
    bool rawVideo = false;               // raw 24-bit BGR instead of FFV1
    int width = 64;
    int height = 48;
    int frames = 10;
    int framesPerSecond = 10;
    bool withAudio = false;  // 16-bit stereo PCM at 22050 Hz, as long as the video
};

// Writes the movie to the host path; false when libavformat refuses.
bool WriteGraphMovie(const std::string& hostPath, const GraphMovieOptions& options);

// Picture k as top-down rows of width x 3 bytes, B, G, R.
std::vector<std::uint8_t> GraphMoviePicture(int width, int height, int k);

}  // namespace movietest
