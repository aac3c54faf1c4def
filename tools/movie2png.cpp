// movie2png: writes chosen frames of a Theora movie as PNG files, for looking at what the
// movie back end decodes.
//   movie2png MOVIE OUTPUT_PREFIX FRAME...   (writes OUTPUT_PREFIX-FRAME.png for each frame)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/images/graph_image.h"
#include "graphics/images/image_save.h"
#include "platform/codepage.h"
#include "sound/movie.h"
#include "sound/movie/theora_movie.h"
#include "sound/yuv_tables.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: movie2png MOVIE OUTPUT_PREFIX FRAME...\n");
        return 2;
    }
    BuildYuvToRgbTables();
    const std::string input = platform::Utf8ToCp932(argv[1]);
    int width = 0;
    int height = 0;
    const MovieHandle movie = OpenMovie(input.c_str(), &width, &height, 0);
    const MovieRecord* record = GetMovieRecord(movie);
    if (record == nullptr || record->backEnd != kMovieBackEndTheora) {
        std::fprintf(stderr, "movie2png: %s is no Theora movie this library plays\n", argv[1]);
        if (movie != -1) CloseMovie(movie);
        return 1;
    }
    TheoraMovieInfo info{};
    GetTheoraMovieInfo(record->decoder, &info);
    std::printf("%s: %dx%d, %d frames at %.3f frames/s\n", argv[1], width, height, info.frameCount,
                info.framesPerSecond);
    int failures = 0;
    for (int i = 3; i < argc; ++i) {
        const int frame = std::atoi(argv[i]);
        SeekTheoraFrame(record->decoder, frame);
        UpdateTheoraFrameImage(record->decoder, 1, 0);
        const std::string output = std::string(argv[2]) + "-" + argv[i] + ".png";
        if (SavePngFile(platform::Utf8ToCp932(output).c_str(), record->image, 9) != 0) {
            std::fprintf(stderr, "movie2png: cannot write %s\n", output.c_str());
            ++failures;
            continue;
        }
        std::printf("frame %d -> %s\n", GetTheoraCurrentFrame(record->decoder), output.c_str());
    }
    CloseMovie(movie);
    return failures == 0 ? 0 : 1;
}
