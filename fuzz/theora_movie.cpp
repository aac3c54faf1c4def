// The Theora back end over a file in memory: open, then advance, seek and update the frame
// image, checking that nothing is kept once it is closed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/movie/theora_movie.h"
#include "sound/yuv_tables.h"
#include "system/alloc.h"
#include "tests/sound/theora_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int tables = BuildYuvToRgbTables();
    (void)tables;
    const std::vector<std::uint8_t> bytes(data, data + size);
    movietest::MemoryFile file(bytes);
    const FileFunctionTable table = movietest::MemoryFileTable();
    TheoraDecoder* decoder = OpenTheoraMovie(&table, movietest::HandleOf(file), 4);
    if (decoder != nullptr) {
        TheoraMovieInfo info{};
        GetTheoraMovieInfo(decoder, &info);
        for (int step = 0; step < 6; ++step) {
            AdvanceTheoraFrames(decoder, 1 + step % 3);
            UpdateTheoraFrameImage(decoder, 1, 1);
        }
        SeekTheoraFrame(decoder, info.frameCount / 2);
        UpdateTheoraFrameImage(decoder, 1, 1);
        SeekTheoraFrame(decoder, 1);
        UpdateTheoraFrameImage(decoder, 1, 1);
        CloseTheoraMovie(decoder);
    }
    if (QueryAllocTotals().blocks != 0) __builtin_trap();
    return 0;
}
