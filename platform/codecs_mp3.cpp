// MPEG audio (format tag 0x55) through mpg123 in feed mode. Gapless trimming is off and the
// Xing/LAME information frame is decoded as the ordinary (silent) frame it is, so the output
// holds exactly the samples of every frame the input carries.
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "platform/codecs_internal.h"

namespace platform {

namespace {

class MpegAudioStream final : public CodecStream {
public:
    // `spare` holds `spareSize` bytes, at least one frame's output at any format.
    MpegAudioStream(mpg123_handle* handle, const WaveFormat& format,
                    std::unique_ptr<std::uint8_t[]> spare, std::size_t spareSize)
        : handle_(handle), format_(format), spare_(std::move(spare)), spareSize_(spareSize) {}
    ~MpegAudioStream() override { mpg123_delete(handle_); }

    std::uint32_t BlockAlign() const override { return 1; }
    std::uint32_t OutputBytesFor(std::uint32_t sourceBytes) const override {
        if (format_.averageBytesPerSecond == 0) return 0;
        const std::uint64_t bytes = static_cast<std::uint64_t>(sourceBytes) *
                                    format_.samplesPerSecond * format_.channels * 2 /
                                    format_.averageBytesPerSecond;
        return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::uint32_t>(bytes);
    }
    bool Convert(const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output,
                 std::uint32_t outputCapacity, std::uint32_t* consumed,
                 std::uint32_t* produced) override {
        if (inputBytes > 0 && mpg123_feed(handle_, input, inputBytes) != MPG123_OK) return false;
        *consumed = inputBytes;
        std::uint32_t written = TakeWaiting(output, outputCapacity);
        const std::size_t frameRoom = mpg123_outblock(handle_);
        while (written < outputCapacity) {
            // A frame that surely fits is decoded straight into the output, saving a copy of
            // every byte; otherwise into the spare room, where what does not fit waits for the
            // next call.
            const bool fits = outputCapacity - written >= frameRoom;
            std::uint8_t* const room = fits ? output + written : spare_.get();
            const std::size_t roomSize = fits ? outputCapacity - written : spareSize_;
            if (roomSize < frameRoom || mpg123_replace_buffer(handle_, room, roomSize) != MPG123_OK)
                break;
            off_t frame = 0;
            unsigned char* audio = nullptr;
            std::size_t bytes = 0;
            const int result = mpg123_decode_frame(handle_, &frame, &audio, &bytes);
            if (result == MPG123_NEW_FORMAT) continue;
            // MPG123_NEED_MORE, MPG123_DONE or a decoding error: what came out stands.
            if (result != MPG123_OK) break;
            if (fits && audio == room) {
                written += static_cast<std::uint32_t>(bytes);
            } else {
                waiting_ = audio;
                waitingBytes_ = bytes;
                written += TakeWaiting(output + written, outputCapacity - written);
            }
        }
        *produced = written;
        return true;
    }

private:
    // Copies what waits of the last frame, as much as fits; returns the bytes copied.
    std::uint32_t TakeWaiting(std::uint8_t* output, std::uint32_t capacity) {
        const std::size_t take = std::min<std::size_t>(waitingBytes_, capacity);
        if (take > 0) std::memcpy(output, waiting_, take);
        waiting_ += take;
        waitingBytes_ -= take;
        return static_cast<std::uint32_t>(take);
    }

    mpg123_handle* handle_;
    WaveFormat format_;
    // Room for one frame's output where the caller's output has too little left.
    std::unique_ptr<std::uint8_t[]> spare_;
    std::size_t spareSize_;
    const std::uint8_t* waiting_ = nullptr;
    std::size_t waitingBytes_ = 0;
};

}  // namespace

CodecStream* OpenMpegAudioStream(const WaveFormat& format) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return nullptr;
    // Setting the flags whole leaves MPG123_GAPLESS off. A stream that switches between mono
    // and stereo still comes out in the channels announced.
    const long flags = MPG123_IGNORE_INFOFRAME | MPG123_QUIET |
                       (format.channels == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO);
    const bool ready = mpg123_param(handle, MPG123_FLAGS, flags, 0) == MPG123_OK &&
                       mpg123_format_none(handle) == MPG123_OK &&
                       mpg123_format(handle, static_cast<long>(format.samplesPerSecond),
                                     format.channels == 1 ? MPG123_MONO : MPG123_STEREO,
                                     MPG123_ENC_SIGNED_16) == MPG123_OK &&
                       mpg123_open_feed(handle) == MPG123_OK;
    if (!ready) {
        mpg123_delete(handle);
        return nullptr;
    }
    // Before the first frame the output block is the largest of any format.
    const std::size_t spareSize = mpg123_outblock(handle);
    std::unique_ptr<std::uint8_t[]> spare(new (std::nothrow) std::uint8_t[spareSize]);
    auto* stream = spare ? new (std::nothrow)
                               MpegAudioStream(handle, format, std::move(spare), spareSize)
                         : nullptr;
    if (!stream) mpg123_delete(handle);
    return stream;
}

}  // namespace platform
