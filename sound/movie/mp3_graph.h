// MP3 data that no other decoder takes, decoded in one go through a media graph into PCM held
// in memory: a memory reader serves the bytes, a sample grabber collects the decoded PCM.
#pragma once

#include <cstdint>

#include "platform/media.h"
#include "platform/threads.h"
#include "sound/movie/media_results.h"
#include "sound/pcm_convert.h"

// Bytes in memory, read under a lock, no faster than `rate` bytes a millisecond.
class CMemStream {
public:
    CMemStream(const std::uint8_t* data, std::int64_t size, std::uint32_t rate);
    virtual ~CMemStream() = default;
    // 0, or 1 (nothing changes) for a position below 0 or beyond the size.
    virtual int SetPointer(std::int64_t position);
    virtual int Read(void* buffer, std::int64_t count, int ignored, std::int64_t* bytesRead);
    // The total size; `available` gets what the rate has let through so far.
    virtual std::int64_t Size(std::int64_t* available);
    virtual int Alignment() { return 1; }
    virtual void Lock() { lock_.lock(); }
    virtual void Unlock() { lock_.unlock(); }

private:
    platform::RecursiveLock lock_;
    const std::uint8_t* data_;
    std::int64_t size_;
    std::int64_t position_;
    std::uint32_t rate_;
    std::uint32_t startTime_;
};

CMemStream* CreateMemStream(const std::uint8_t* data, std::uint32_t sizeLow, std::uint32_t sizeHigh,
                            std::uint32_t rate);
void ReleaseMemStream(CMemStream* stream);

// The graph's source: serves a CMemStream, offering one media type.
class CMemReader final : public platform::MediaSourceFilter {
public:
    CMemReader(CMemStream* stream, const platform::MediaType& type, std::int32_t* result);
    const platform::MediaType& OutputType() const override { return type_; }
    std::int64_t ReadAt(std::int64_t position, void* buffer, std::int64_t count) override;
    std::int64_t Length() override;
    int Register() { return 0; }
    int Unregister() { return 0; }

private:
    CMemStream* stream_;
    platform::MediaType type_;
};

using SampleGrabberCallback = std::int32_t (*)(const platform::MediaSample* sample,
                                               std::int64_t* start, std::int64_t* stop,
                                               int typeChanged, std::uintptr_t userValue);

// Passes every decoded sample of the accepted type to a callback.
class CSampleGrabber final : public platform::MediaTransformFilter {
public:
    explicit CSampleGrabber(std::int32_t* result);
    std::int32_t CheckInputType(const platform::MediaType* type) override;
    void Connect(const platform::MediaType& type) override;
    std::int32_t Receive(const platform::MediaSample& sample) override;
    std::int32_t Transform(const platform::MediaSample& sample);

    // A null type accepts everything again.
    std::int32_t SetAcceptedMediaType(const platform::MediaType* type);
    std::int32_t GetConnectedMediaType(platform::MediaType* type);
    std::int32_t SetCallback(SampleGrabberCallback callback, std::uintptr_t userValue);

private:
    platform::MediaType accepted_{};
    SampleGrabberCallback callback_ = nullptr;
    platform::RecursiveLock lock_;
    std::uintptr_t userValue_ = 0;
    // The input side's connection.
    int connected_ = 0;
    platform::MediaType connectedType_{};
    int typeChanged_ = 0;
};

CSampleGrabber* CreateSampleGrabber(void* outer, std::int32_t* result);
// Deletes a grabber or a reader.
void ReleaseSampleGrabber(platform::MediaFilter* object);

std::int32_t Mp3GrabberCallback(const platform::MediaSample* sample, std::int64_t* start,
                                std::int64_t* stop, int typeChanged, std::uintptr_t state);

// 0 when the state now holds PCM in memory (decoder kind 3), else -1 with no PCM block.
int ConvertMp3WithDirectShow(PcmConvertState* state);
