// sampledata: makes the game's sample data set (pictures, sounds, music, maps, demo replay,
// settings) in the game's working folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/help_flag.h"
#include "tools/sampledata/sample_set.h"

namespace {

// Usage text, shown both for a help request and whenever the arguments are refused.
const char kHelp[] =
    "usage: sampledata [--force] [--threads N] [--unpacked FOLDER] [--contact PREFIX] [--quiet]\n"
    "                  FOLDER\n"
    "\n"
    "Makes the sample set in FOLDER, the game's working folder: Resource.lhd (keyed with\n"
    "\"pelvo\"), MapData\\00.lhm to 07.lhm, Replay\\demo1.dat, the window icon Icon\\117.bmp,\n"
    "Data\\cnf.dat (only when missing) and the empty folders Data, Replay, ScreenShot and\n"
    "Wallpaper. Saves, replays, screenshots and exported wallpapers are never touched.\n"
    "Nothing is made when the folder's\n"
    "sampledata.stamp matches this tool, unless --force is given.\n"
    "  --unpacked FOLDER  also write the Resource tree there as plain files\n"
    "  --contact PREFIX   also write contact sheets of every picture, PREFIX-1.png ...,\n"
    "                     and pictures of the maps, PREFIX-map00.png ...\n"
    "  --threads N        worker threads (default: one per processor)\n";

}  // namespace

int main(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kHelp)) return 0;
    sampledata::SampleSetOptions options;
    // Arguments are matched in order; an option that takes a value consumes the next argument with
    // ++i, and only when one follows (i + 1 < argc), so a trailing "--threads" falls through to
    // the refusal.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--force") == 0) {
            options.force = true;
        } else if (std::strcmp(arg, "--quiet") == 0) {
            options.quiet = true;
        } else if (std::strcmp(arg, "--threads") == 0 && i + 1 < argc) {
            // std::atoi gives 0 for text that is not a number.
            options.threads = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--contact") == 0 && i + 1 < argc) {
            // Both names, like the folder, are converted from UTF-8 to code page 932 before they
            // are stored.
            options.contact = platform::Utf8ToCp932(argv[++i]);
        } else if (std::strcmp(arg, "--unpacked") == 0 && i + 1 < argc) {
            options.unpacked = platform::Utf8ToCp932(argv[++i]);
        } else if (arg[0] != '-' && options.folder.empty()) {
            options.folder = platform::Utf8ToCp932(arg);
        } else {
            return RefuseArguments(kHelp);
        }
    }
    // With no folder given, nothing is made.
    if (options.folder.empty()) return RefuseArguments(kHelp);
    // The tool's exit status is whatever MakeSampleSet returns.
    return sampledata::MakeSampleSet(options);
}
