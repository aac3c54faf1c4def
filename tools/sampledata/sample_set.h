// Making the whole sample set: every member generated (in parallel, each from its own fixed
// seed), the Resource tree packed into one keyed archive, and the plain files the game reads
// with its own streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sampledata/pictures.h"

namespace sampledata {

// The stamp written beside a set: the format's version and a hash of the generator's sources
// (made at build time), so a changed generator makes the set again; a folder whose stamp
// differs gets the set made again.
std::string SampleDataStamp();
constexpr const char* kArchiveKey = "pelvo";
constexpr const char* kStampFile = "sampledata.stamp";

struct Member {
    std::string path;  // inside Resource, backslashes: "atom.dat", "SE\\jump.wav"
    std::vector<unsigned char> bytes;
};

struct SampleSetOptions {
    std::string folder;    // the game's working folder (system path)
    std::string unpacked;  // when not empty: also write the Resource tree here as plain files
    bool force = false;    // make the set even when the stamp matches
    int threads = 0;       // 0: one per processor
    bool quiet = false;
    std::string contact;  // when not empty: also write contact sheets with this prefix
};

// Every member of the Resource tree, in a fixed order.
std::vector<Member> MakeResourceMembers(int threads);
// The archive bytes of Resource.lhd for the members.
std::vector<unsigned char> PackResource(const std::vector<Member>& members);
// The 16 bytes of Data\cnf.dat: window, 32 bits, wait on, every frame presented.
std::vector<unsigned char> MakeScreenSettings();

// A PNG file of the canvas written out the given way (through the library's PNG saver).
std::vector<unsigned char> EncodeCanvas(const Canvas& canvas, Output output);
// Writes the bytes as the file (system path); false on failure.
bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
// Pages of every picture among the members, scaled into labelled cells, written as
// PREFIX-1.png, PREFIX-2.png ...; the number of pages, or -1 on failure.
int WriteContactSheets(const std::vector<Member>& members, const std::string& prefix);
// Pictures of the eight maps (PREFIX-map00.png ...): tiles at a quarter scale, the heroine's
// start and every place coloured by lap. 8 on success, -1 on failure.
int WriteMapPreviews(const std::string& prefix);

// Makes the set in the folder; 0 on success (also when it was up to date), 1 on failure.
int MakeSampleSet(const SampleSetOptions& options);
// True when the folder holds a set of this stamp.
bool SampleSetIsCurrent(const std::string& folder);

}  // namespace sampledata
