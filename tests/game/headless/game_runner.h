// The headless runner: the real program's start, passes and teardown over the real library,
// in a scratch play folder, on SDL's offscreen video and dummy audio. Passes are fed by
// scripted input words (or by injected keys and a virtual pad), optionally on a virtual clock,
// with a fixed seed after start-up; each pass leaves a digest of the game's state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamerun {

struct RunOptions {
    bool hardware = true;  // the GL device; false asks for the software path
    bool virtualClock = true;
    int virtualClockStart = 0;  // the virtual clock's first reading, 0 to 0x7FFFFFFF
    bool scriptedWords = true;  // the words below instead of the pad
    bool virtualPad = false;    // attach a virtual pad (6 axes, 24 buttons) before start-up
    std::uint32_t seed = 12345;
    std::vector<std::uint32_t> words;  // one per pass; 0 past the end
};

struct PassDigest {
    int sceneId;
    int sceneFrame;
    int globalFrame;
    int holds[9];  // down, left, right, up, buttons 0 to 4 of player 0
    std::uint64_t stateHash;
    bool operator==(const PassDigest&) const = default;
};

// Starts the game (GameStart) with the options; the result of GameStart, or -1 when the
// device was asked for and the software path started.
int Start(const RunOptions& options);
// One pass; its result (1 once the loop must end: Escape, a closed window or the quit flag) and
// the digest after it.
int Step(PassDigest* digest);
int Teardown();
// Sets the virtual pad to show `word`: directions on the first two axes, bits 4 to 27 on
// buttons 0 to 23.
void SetPadWord(std::uint32_t word);
// Saves the whole 640 x 480 draw target as a PNG file (a system path); 0 or -1.
int Screenshot(const char* path);

// The digest of the game's state as it stands.
PassDigest Digest();
std::string DigestText(const PassDigest& digest);

}  // namespace gamerun
