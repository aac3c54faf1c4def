// The music: a small sequencer renders each tune (stereo, 44.1 kHz) and libvorbisenc encodes
// it as Ogg Vorbis. Two-part tunes have a head played once and a loop part that wraps
// without a click (its tail is folded back over its start).
#pragma once

#include <string>
#include <vector>

namespace sampledata {

constexpr int kMusicRate = 44100;

struct MusicPiece {
    std::string path;  // inside Resource: "BGM\\00a.bgm"
    int tune;          // which tune
    int part;          // 0 head, 1 loop, 2 single piece
    double seconds;    // length
};

// Every music file of the set, in a fixed order.
std::vector<MusicPiece> MusicPieces();
// The rendered samples, interleaved left and right.
std::vector<float> RenderMusic(const MusicPiece& piece);
// The Ogg Vorbis file of the piece.
std::vector<unsigned char> MakeMusic(const MusicPiece& piece);

}  // namespace sampledata
