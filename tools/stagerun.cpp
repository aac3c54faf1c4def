// stagerun: plays a stage headless through the stage driver and prints the digest of the
// stage state after every pass, so two runs (or two builds) can be compared line by line.
//
//   stagerun STAGE SEED PASSES [WORDS] [--dump PASS]
//
// Run it in a play folder with MapData\NN.lhm. WORDS is a text file of input words, one a
// line (decimal or 0x hex), fed one a pass; --dump prints every field of the state after that
// pass instead of its digest, to find which field two runs part on. No window is opened and
// nothing is drawn.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/stage/stage_driver.h"
#include "platform/help_flag.h"

int main(int argc, char** argv) {
    const char* usage = "usage: stagerun STAGE SEED PASSES [WORDS] [--dump PASS]\n";
    if (AnswerHelp(argc, argv, usage)) return 0;
    if (argc < 4 || AnySwitchFrom(1, 4, argv)) return RefuseArguments(usage);
    const int stage = std::atoi(argv[1]);
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0));
    const int passes = std::atoi(argv[3]);
    int dumpPass = -1;
    std::vector<std::uint32_t> words;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc && IsCount(argv[i + 1])) {
            dumpPass = std::atoi(argv[++i]);
            continue;
        }
        if (IsSwitch(argv[i])) return RefuseArguments(usage);
        std::ifstream file(argv[i]);
        if (!file) {
            std::fprintf(stderr, "stagerun: cannot read %s\n", argv[i]);
            return 1;
        }
        for (std::string line; std::getline(file, line);) {
            if (!line.empty())
                words.push_back(static_cast<std::uint32_t>(std::strtoul(line.c_str(), nullptr, 0)));
        }
    }
    StartStageRun(stage, seed, words, passes);
    for (int pass = 0; pass < passes; ++pass) {
        StepStageRun();
        if (pass == dumpPass) {
            for (const std::string& line : StageDigestText())
                std::printf("%d %s\n", pass, line.c_str());
        } else if (dumpPass < 0) {
            std::printf("%d %016" PRIx64 "\n", pass, StageDigest());
        }
    }
    EndStageRun();
    return 0;
}
