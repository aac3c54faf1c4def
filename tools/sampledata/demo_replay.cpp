// The attract demo's script: the heroine walks, jumps (with air jumps), hangs in the air,
// shoots, gathers, drains and gives orders, in phrases of input words.
#include "tools/sampledata/demo_replay.h"

#include "tools/sampledata/bytes.h"

namespace sampledata {

namespace {

// Input bits: directions down 1, left 2, right 4, up 8; buttons 0 to 2 (default bindings)
// act 16, jump 32, order 64.
constexpr std::uint32_t kDown = 1, kLeft = 2, kRight = 4, kUp = 8;
constexpr std::uint32_t kAct = 16, kJump = 32, kOrder = 64;

struct Phrase {
    int frames;
    std::uint32_t word;
};

// clang-format off
constexpr Phrase kScript[] = {
    {180, 0},                                       // the stage's intro
    {90, kRight}, {20, kRight | kJump}, {30, kRight}, {18, kRight | kJump}, {8, kRight},
    {18, kRight | kJump}, {40, kRight}, {60, kAct}, {30, 0},
    {24, kJump}, {10, 0}, {6, kDown | kJump}, {60, kDown | kAct}, {6, kDown | kJump}, {40, 0},
    {80, kRight}, {40, kRight | kAct}, {20, kRight | kJump}, {40, kRight | kAct},
    {60, kDown | kAct}, {20, 0}, {10, kOrder}, {10, kUp | kOrder}, {30, 0},
    {120, kLeft}, {20, kLeft | kJump}, {40, kLeft | kAct}, {20, kLeft | kJump}, {60, kLeft},
    {90, kDown | kAct}, {30, 0}, {12, kOrder}, {20, kDown | kOrder}, {20, 0},
    {100, kRight}, {24, kRight | kJump}, {12, kRight}, {24, kRight | kJump}, {12, kRight},
    {24, kJump}, {80, kAct}, {60, kRight}, {8, kDown | kJump}, {90, kAct}, {8, kJump}, {30, 0},
    {120, kDown | kAct}, {40, 0}, {120, kRight | kAct}, {20, kRight | kJump}, {100, kRight},
    {60, kLeft | kAct}, {30, kLeft | kJump}, {90, kLeft}, {60, kDown | kAct}, {40, 0},
    {16, kOrder}, {16, kRight | kOrder}, {40, 0}, {150, kRight}, {20, kRight | kJump},
    {20, kRight | kJump}, {120, kRight | kAct}, {80, kDown | kAct}, {60, 0},
    {200, kLeft}, {30, kLeft | kJump}, {100, kLeft | kAct}, {100, kDown | kAct}, {60, 0},
    {150, kRight | kAct}, {40, kJump}, {60, kAct}, {100, kRight}, {60, kDown | kAct}, {80, 0},
};
// clang-format on

}  // namespace

std::vector<std::uint32_t> DemoWords() {
    std::vector<std::uint32_t> words;
    for (const Phrase& phrase : kScript)
        for (int i = 0; i < phrase.frames; ++i) words.push_back(phrase.word);
    return words;
}

std::vector<unsigned char> MakeDemoReplay() {
    const std::vector<std::uint32_t> words = DemoWords();
    std::vector<unsigned char> out;
    PutU8(out, 29);  // name "DEM" in glyph codes (A is 26)
    PutU8(out, 30);
    PutU8(out, 38);
    PutU32(out, 0);  // score
    PutU32(out, 0);  // stage index
    PutU32(out, kDemoSeed);
    PutU32(out, static_cast<std::uint32_t>(words.size()));
    for (std::uint32_t word : words) PutU32(out, word);
    PutZeros(out, 248);  // progress as on a fresh start: nothing unlocked, switches locked
    for (std::uint32_t key : {16u, 32u, 64u, 128u, 256u}) PutU32(out, key);
    return out;
}

}  // namespace sampledata
