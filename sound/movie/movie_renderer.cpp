// The movie renderer. SetMediaType runs while the graph connects, DoRenderSample on the graph's
// thread at each frame's time; both change the buffer only under the frame lock, so the main
// thread never sees a buffer replaced or half copied while it holds the lock.
#include "sound/movie/movie_renderer.h"

#include <cstring>
#include <new>

#include "system/alloc.h"

MovieRenderer::~MovieRenderer() {
    FreeTracked(frameBuffer);
}

std::int32_t MovieRenderer::CheckMediaType(const platform::MediaType* type) {
    if (type == nullptr) return kResultPointer;
    if (!(type->formatType == platform::kFormatVideoInfo)) return kResultInvalidArgument;
    if (!(type->majorType == platform::kMediaTypeVideo)) return kResultFail;
    if (!(type->subtype == platform::kMediaSubtypeRgb24)) return kResultFail;
    return kResultOk;
}

std::int32_t MovieRenderer::SetMediaType(const platform::MediaType* type) {
    const std::int64_t typeWidth = type->video.width;
    std::int64_t typeHeight = type->video.height;
    const int typeBottomUp = typeHeight < 0 ? 0 : 1;
    if (typeHeight < 0) typeHeight = -typeHeight;
    // (width + 1) x 3 with the low two bits cleared: 3 x width rounded up to a multiple of 4.
    const std::int64_t typeStride = ((typeWidth + 1) * 3) & ~3LL;
    const std::int64_t bytes = typeStride * typeHeight;
    platform::LockGuard hold(frameLock);
    FreeTracked(frameBuffer);
    frameBuffer = nullptr;
    width = height = stride = 0;
    // A size no buffer can hold leaves none: frames are then dropped.
    if (typeWidth > 0 && typeHeight > 0 && bytes <= 0x7FFFFFFF) {
        frameBuffer = static_cast<std::uint8_t*>(
            AllocTracked(static_cast<std::size_t>(bytes), __FILE__, __LINE__));
        width = static_cast<int>(typeWidth);
        height = static_cast<int>(typeHeight);
        stride = static_cast<int>(typeStride);
    }
    bottomUp = typeBottomUp;
    newFrame = 0;
    return kResultOk;
}

std::int32_t MovieRenderer::DoRenderSample(const platform::MediaSample* sample) {
    if (sample == nullptr) return kResultPointer;
    platform::LockGuard hold(frameLock);
    if (frameBuffer == nullptr || sample->data == nullptr) return kResultOk;
    const std::int64_t bytes = static_cast<std::int64_t>(stride) * height;
    // Never more than the sample holds: a short sample fills only the rows it has.
    const std::int64_t available = sample->length < bytes ? sample->length : bytes;
    if (bottomUp != 0) {
        const std::int64_t rows = available / stride;
        for (std::int64_t row = 0; row < rows; ++row) {
            std::memcpy(frameBuffer + (height - 1 - row) * stride, sample->data + row * stride,
                        static_cast<std::size_t>(stride));
        }
    } else if (available > 0) {
        std::memcpy(frameBuffer, sample->data, static_cast<std::size_t>(available));
    }
    newFrame = 1;
    return kResultOk;
}

MovieRenderer* CreateMovieRenderer(void* outer, std::int32_t* result) {
    (void)outer;
    auto* renderer = new (std::nothrow) MovieRenderer;
    if (result != nullptr) *result = kResultOk;
    return renderer;
}
