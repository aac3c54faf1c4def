// MPEG audio frame headers and the walk over an MP3 file's frames.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcm {

struct Mp3Frame {
    int mpeg1;  // 1 MPEG-1, 0 MPEG-2
    int layer;  // 1, 2 or 3
    int kbps;
    int sampleRate;
    int padding;
    int channels;
    int length;  // bytes
    int samplesPerFrame;
};

// Parses the 4 header bytes at `header` (which start with the 12 sync bits); false for a
// header that MPEG audio does not define, and for free format.
bool ParseMp3Header(const std::uint8_t* header, Mp3Frame* frame);

struct Mp3Walk {
    std::size_t firstFrame;    // offset of the first frame
    std::size_t end;           // end of the data handed to the decoder
    std::int64_t totalFrames;  // sample frames of every frame walked
    Mp3Frame first;
};

// Walks the frames of a whole MP3 file in memory, skipping an ID3v2 tag at the start and an
// ID3v1 tag at the end. False when no frame is found or a header does not parse.
bool WalkMp3Frames(const std::uint8_t* data, std::size_t size, Mp3Walk* walk);

}  // namespace pcm
