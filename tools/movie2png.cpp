// movie2png: writes chosen frames of a movie as PNG files, for looking at what the movie back
// ends decode. A Theora movie seeks to each frame; any other movie plays through its media
// graph in real time and the frames are counted as they reach the per-frame callback.
//   movie2png MOVIE OUTPUT_PREFIX FRAME...   (writes OUTPUT_PREFIX-FRAME.png for each frame)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/images/image_save.h"
#include "pixels/graph_image.h"
#include "platform/codepage.h"
#include "platform/help_flag.h"
#include "platform/threads.h"
#include "sound/movie.h"
#include "sound/movie/theora_movie.h"
#include "sound/yuv_tables.h"

namespace {

struct GraphCapture {
    const char* prefix = nullptr;
    std::vector<int> wanted;
    int arrived = 0;  // frames the callback has seen
    int written = 0;
    int failures = 0;
};
GraphCapture g_capture;

bool SaveFrame(GraphImage* image, const std::string& frame) {
    const std::string output = std::string(g_capture.prefix) + "-" + frame + ".png";
    if (SavePngFile(platform::Utf8ToCp932(output).c_str(), image, 9) != 0) {
        std::fprintf(stderr, "movie2png: cannot write %s\n", output.c_str());
        return false;
    }
    std::printf("frame %s -> %s\n", frame.c_str(), output.c_str());
    return true;
}

void CaptureGraphFrame(MovieRecord* movie, std::uint32_t) {
    const int frame = g_capture.arrived++;
    if (std::find(g_capture.wanted.begin(), g_capture.wanted.end(), frame) ==
        g_capture.wanted.end()) {
        return;
    }
    if (SaveFrame(movie->image, std::to_string(frame))) {
        ++g_capture.written;
    } else {
        ++g_capture.failures;
    }
}

// Plays the movie until every chosen frame went by, it ended, or a minute passed.
int CaptureGraphMovie(MovieHandle movie, int argc, char** argv) {
    g_capture.prefix = argv[2];
    for (int i = 3; i < argc; ++i) g_capture.wanted.push_back(std::atoi(argv[i]));
    MovieRecord* record = GetMovieRecord(movie);
    SetMovieFrameCallback(movie, CaptureGraphFrame, 0);
    record->playRequest = 1;
    ResumePlayingMovies();
    const int last = *std::max_element(g_capture.wanted.begin(), g_capture.wanted.end());
    for (int waited = 0; waited < 60000 && g_capture.arrived <= last && record->stopped == 0;
         ++waited) {
        UpdateMovieFrame(movie);
        platform::SleepMilliseconds(1);
    }
    const int missing =
        static_cast<int>(g_capture.wanted.size()) - g_capture.written - g_capture.failures;
    if (missing > 0)
        std::fprintf(stderr, "movie2png: the movie had %d frames\n", g_capture.arrived);
    CloseMovie(movie);
    return g_capture.failures == 0 && missing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: movie2png MOVIE OUTPUT_PREFIX FRAME...   (writes OUTPUT_PREFIX-FRAME.png)\n";
    if (AnswerHelp(argc, argv, usage)) return 0;
    if (argc < 4 || AnySwitchFrom(1, argc, argv)) return RefuseArguments(usage);
    for (int i = 3; i < argc; ++i) {
        if (!IsCount(argv[i])) return RefuseArguments(usage);
    }
    BuildYuvToRgbTables();
    const std::string input = platform::Utf8ToCp932(argv[1]);
    int width = 0;
    int height = 0;
    const MovieHandle movie = OpenMovie(input.c_str(), &width, &height, 0);
    const MovieRecord* record = GetMovieRecord(movie);
    if (record == nullptr) {
        std::fprintf(stderr, "movie2png: %s is no movie this library plays\n", argv[1]);
        return 1;
    }
    if (record->backEnd != kMovieBackEndTheora) {
        std::printf("%s: %dx%d, played through its media graph\n", argv[1], width, height);
        return CaptureGraphMovie(movie, argc, argv);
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
        g_capture.prefix = argv[2];
        if (!SaveFrame(record->image, argv[i])) ++failures;
    }
    CloseMovie(movie);
    return failures == 0 ? 0 : 1;
}
