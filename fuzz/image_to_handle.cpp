// Decoded images handed to a graphics handle on the recording device: whatever the decoder
// gives (plain, palette, DXT with its stored levels), the transfer into the handle's tiles
// must stay inside the image and the locked rectangles, and deletion must give back the slot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/device/screen_state.h"
#include "graphics/graph_handle_table_state.h"
#include "graphics/graph_textures.h"
#include "graphics/images/image_loader.h"
#include "graphics/images/image_loader_internal.h"
#include "pixels/graph_image.h"
#include "platform/gpu/recording_device.h"
#include "system/files/memory_stream.h"
#include "system/library.h"
#include "system/system_state.h"

namespace {

std::unique_ptr<platform::gpu::Device> MakeRecordingDevice(SDL_Window*) {
    return std::make_unique<platform::gpu::RecordingDevice>();
}

bool StartOnce() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    g_graphicsDeviceFactory = MakeRecordingDevice;
    // Sound is not what this target reads, and the process ends without ending the library:
    // no sound thread may be left running into the exit.
    g_preStart.noSound = 1;
    return StartLibrary() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = StartOnce();
    if (!started) __builtin_trap();
    // The library's own handles (the default font's glyph cache) stay; the input's must not.
    static const int ownHandles = g_graphHandles.count;
    g_imageLoaderLimits.maxSide = 1024;
    g_imageLoaderLimits.maxPixelBytes = 4 << 20;
    const StreamHandle stream = OpenMemoryStream(data, static_cast<std::uint32_t>(size));
    GraphImage image{};
    const int result = ReadGraphImageStream(QueryMemoryStreamOps(), stream, &image);
    CloseMemoryStream(stream);
    if (result == 0) {
        const int handle = BuildGraphFromGraphImage(&image, nullptr, 0, 0, 0);
        if (handle != -1 && ReleaseGraph(handle) != 0) __builtin_trap();
    }
    FreeGraphImage(&image);
    if (g_graphHandles.count != ownHandles) __builtin_trap();
    return 0;
}
