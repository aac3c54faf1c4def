// The attract demo: a replay file of stage 0 with scripted input words.
#pragma once

#include <cstdint>
#include <vector>

namespace sampledata {

constexpr std::uint32_t kDemoSeed = 0x2C0FFEE;

// The input words of the demo, one per pass.
std::vector<std::uint32_t> DemoWords();
// The replay file: header, words, a fresh progress snapshot and the default key bindings.
std::vector<unsigned char> MakeDemoReplay();

}  // namespace sampledata
