// img2png: converts any picture the library reads (BMP, JPEG, PNG, "BGRA", TGA, DDS) to PNG,
// for looking at sample data and decoder results.
//   img2png INPUT [OUTPUT.png]     (OUTPUT defaults to INPUT with ".png" added)
#include <cstdio>
#include <string>

#include "graphics/images/image_file.h"
#include "graphics/images/image_save.h"
#include "pixels/graph_image.h"
#include "platform/codepage.h"
#include "platform/help_flag.h"

namespace {

const char kUsage[] = "usage: img2png INPUT [OUTPUT.png]     (OUTPUT defaults to INPUT.png)\n";

}  // namespace

int main(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc < 2 || argc > 3 || AnySwitchFrom(1, argc, argv)) return RefuseArguments(kUsage);
    // File names inside the library are Shift-JIS; the command line is UTF-8.
    const std::string input = platform::Utf8ToCp932(argv[1]);
    const std::string output =
        platform::Utf8ToCp932(argc == 3 ? argv[2] : std::string(argv[1]) + ".png");
    GraphImage image{};
    if (LoadGraphImageFromFile(input.c_str(), &image, 0) != 0) {
        std::fprintf(stderr, "img2png: %s is not a picture this library reads\n", argv[1]);
        return 1;
    }
    const int width = image.width, height = image.height, bits = image.format.bitDepth;
    const int saved = SavePngFile(output.c_str(), &image, 9);
    FreeGraphImage(&image);
    if (saved != 0) {
        std::fprintf(stderr, "img2png: cannot write %s\n", argc == 3 ? argv[2] : "the PNG file");
        return 1;
    }
    std::printf("%s: %dx%d, %d bits\n", argv[1], width, height, bits);
    return 0;
}
