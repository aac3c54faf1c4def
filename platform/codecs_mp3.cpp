// MPEG audio (format tag 0x55) through mpg123 in feed mode. Gapless trimming is off and the
// Xing/LAME information frame is decoded as the ordinary (silent) frame it is, so the output
// holds exactly the samples of every frame the input carries.
#include <mpg123.h>

#include <mutex>
#include <new>

#include "platform/codecs_internal.h"

namespace platform {

namespace {

class MpegAudioStream final : public CodecStream {
public:
    MpegAudioStream(mpg123_handle* handle, const WaveFormat& format)
        : handle_(handle), format_(format) {}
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
        std::uint32_t written = 0;
        while (written < outputCapacity) {
            std::size_t done = 0;
            const int result =
                mpg123_read(handle_, output + written, outputCapacity - written, &done);
            written += static_cast<std::uint32_t>(done);
            if (result == MPG123_OK || result == MPG123_NEW_FORMAT) continue;
            // MPG123_NEED_MORE, MPG123_DONE or a decoding error: what came out stands.
            break;
        }
        *produced = written;
        return true;
    }

private:
    mpg123_handle* handle_;
    WaveFormat format_;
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
    auto* stream = new (std::nothrow) MpegAudioStream(handle, format);
    if (!stream) mpg123_delete(handle);
    return stream;
}

}  // namespace platform
