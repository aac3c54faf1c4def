// The MP3 media graph: the source file is read whole into memory, served by a memory reader,
// demuxed and decoded by the graph on its own thread, and every decoded sample is appended to
// a PCM block that grows in 1 MB steps. The main thread waits in 100 ms steps, pumping
// messages; whatever ends the wait, the graph's thread is joined before anything is freed.
#include "sound/movie/mp3_graph.h"

#include <cstring>
#include <new>

#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"
#include "system/log.h"
#include "system/message_pump.h"

namespace {

// Growth step for the PCM block, in bytes (1 MB): a grown capacity is always the old one plus a
// whole number of these steps.
constexpr std::int64_t kGrowStep = 1 << 20;
// The PCM block starts at this many times the compressed size, capped at pcm::kMaxPcmBytes; for
// example 3 MB of MP3 starts at 30 MB.
constexpr std::int64_t kInitialFactor = 10;
// Milliseconds for each graph wait, so messages are pumped about ten times a second while decoding
// runs.
constexpr std::uint32_t kWaitStep = 100;
// The compressed data read whole: the sources address 31 bits.
constexpr std::int64_t kMaxMp3Bytes = 0x7FFFFFFF;

// A null GUID in the accepted type is a wildcard that matches whatever is offered; any other value
// must be equal.
bool Matches(const platform::MediaGuid& accepted, const platform::MediaGuid& offered) {
    return accepted == platform::kGuidNull || accepted == offered;
}

}  // namespace

CMemStream::CMemStream(const std::uint8_t* data, std::int64_t size, std::uint32_t rate)
    : data_(data),
      size_(size),
      position_(0),
      rate_(rate),
      startTime_(static_cast<std::uint32_t>(QueryMilliseconds())) {}

// size_ never changes after construction, so the range check can run before taking the lock.
int CMemStream::SetPointer(std::int64_t position) {
    if (position < 0 || position > size_) return 1;
    platform::LockGuard hold(lock_);
    position_ = position;
    return 0;
}

// Clamps count to the bytes left after the position; a negative count becomes 0, so nothing is
// copied and bytesRead gets 0.
int CMemStream::Read(void* buffer, std::int64_t count, int, std::int64_t* bytesRead) {
    platform::LockGuard hold(lock_);
    if (count > size_ - position_) count = size_ - position_;
    if (count < 0) count = 0;
    // Pacing: (position + count) bytes are due (position + count) / rate ms after the start.
    const std::uint32_t due = static_cast<std::uint32_t>((position_ + count) / rate_);
    // Unsigned subtraction keeps elapsed right across a wrap of the 32-bit millisecond counter.
    const std::uint32_t elapsed = static_cast<std::uint32_t>(QueryMilliseconds()) - startTime_;
    if (elapsed < due) platform::SleepMilliseconds(due - elapsed);
    std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(count));
    position_ += count;
    *bytesRead = count;
    return 0;
}

std::int64_t CMemStream::Size(std::int64_t* available) {
    // Available bytes grow as rate times elapsed milliseconds and stop at the size.
    const std::uint32_t elapsed = static_cast<std::uint32_t>(QueryMilliseconds()) - startTime_;
    const std::uint64_t allowed = static_cast<std::uint64_t>(rate_) * elapsed;
    *available =
        allowed < static_cast<std::uint64_t>(size_) ? static_cast<std::int64_t>(allowed) : size_;
    return size_;
}

CMemStream* CreateMemStream(const std::uint8_t* data, std::uint32_t sizeLow, std::uint32_t sizeHigh,
                            std::uint32_t rate) {
    // The size is rebuilt from two 32-bit halves; a set top bit makes it negative and the stream
    // is refused.
    const auto size =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(sizeHigh) << 32 | sizeLow);
    // Rate 0 is refused because Read divides by it.
    if (size < 0 || rate == 0) return nullptr;
    return new (std::nothrow) CMemStream(data, size, rate);
}

void ReleaseMemStream(CMemStream* stream) {
    delete stream;
}

CMemReader::CMemReader(CMemStream* stream, const platform::MediaType& type, std::int32_t* result)
    : stream_(stream), type_(type) {
    *result = kResultOk;
}

// The stream lock is held across the seek and the read so no other caller can move the position
// between them; it is recursive, so the locks inside SetPointer and Read nest under it. An
// out-of-range position returns 0 bytes.
std::int64_t CMemReader::ReadAt(std::int64_t position, void* buffer, std::int64_t count) {
    stream_->Lock();
    std::int64_t got = 0;
    if (stream_->SetPointer(position) == 0) stream_->Read(buffer, count, 0, &got);
    stream_->Unlock();
    return got;
}

// Returns the whole size; the paced available count is not used.
std::int64_t CMemReader::Length() {
    std::int64_t available = 0;
    return stream_->Size(&available);
}

CSampleGrabber::CSampleGrabber(std::int32_t* result) {
    *result = kResultOk;
}

std::int32_t CSampleGrabber::CheckInputType(const platform::MediaType* type) {
    if (!type) return kResultPointer;
    platform::LockGuard hold(lock_);
    if (!Matches(accepted_.majorType, type->majorType)) return kResultTypeNotAccepted;
    if (!Matches(accepted_.subtype, type->subtype)) return kResultTypeNotAccepted;
    if (!Matches(accepted_.formatType, type->formatType)) return kResultTypeNotAccepted;
    return kResultOk;
}

void CSampleGrabber::Connect(const platform::MediaType& type) {
    platform::LockGuard hold(lock_);
    connected_ = 1;
    connectedType_ = type;
    typeChanged_ = 1;
}

std::int32_t CSampleGrabber::Receive(const platform::MediaSample& sample) {
    // A result of 0 passes the sample on to the null sink, which takes it.
    return Transform(sample);
}

// Without a callback the sample passes through untouched. The callback gets copies of the times,
// so changes to them do not reach the sample, and typeChanged_ is 1 only for the first sample
// after a Connect.
std::int32_t CSampleGrabber::Transform(const platform::MediaSample& sample) {
    platform::LockGuard hold(lock_);
    if (!callback_) return kResultOk;
    std::int64_t start = sample.start;
    std::int64_t stop = sample.stop;
    const std::int32_t result = callback_(&sample, &start, &stop, typeChanged_, userValue_);
    typeChanged_ = 0;
    return result;
}

std::int32_t CSampleGrabber::SetAcceptedMediaType(const platform::MediaType* type) {
    platform::LockGuard hold(lock_);
    accepted_ = type ? *type : platform::MediaType{};
    return kResultOk;
}

std::int32_t CSampleGrabber::GetConnectedMediaType(platform::MediaType* type) {
    platform::LockGuard hold(lock_);
    if (!connected_) return kResultNotConnected;
    *type = connectedType_;
    return kResultOk;
}

std::int32_t CSampleGrabber::SetCallback(SampleGrabberCallback callback, std::uintptr_t userValue) {
    platform::LockGuard hold(lock_);
    callback_ = callback;
    userValue_ = userValue;
    return kResultOk;
}

CSampleGrabber* CreateSampleGrabber(void*, std::int32_t* result) {
    auto* grabber = new (std::nothrow) CSampleGrabber(result);
    // The constructor has already stored kResultOk in result; only a failed allocation overwrites
    // it.
    if (!grabber) *result = kResultOutOfMemory;
    return grabber;
}

void ReleaseSampleGrabber(platform::MediaFilter* object) {
    delete object;
}

// Appends each sample to state->memory. Once a growth fails, data stays null, so every later
// sample returns at the first check and the caller sees the loss after the graph completes.
std::int32_t Mp3GrabberCallback(const platform::MediaSample* sample, std::int64_t*, std::int64_t*,
                                int, std::uintptr_t stateValue) {
    auto* state = reinterpret_cast<PcmConvertState*>(stateValue);
    PcmConvertState::Memory& memory = state->memory;
    if (!memory.data) return 0;
    const std::int64_t length = sample->length;
    if (memory.used + length > memory.capacity) {
        std::int64_t capacity = memory.capacity;
        // Grows by whole steps to cover the shortfall: capacity 10485760, used 10485000, length
        // 4608 needs 3848 more bytes, so one step is added, giving 11534336.
        capacity += (memory.used + length - capacity + kGrowStep - 1) / kGrowStep * kGrowStep;
        auto* grown = capacity <= pcm::kMaxPcmBytes
                          ? static_cast<std::uint8_t*>(QV_ALLOC(static_cast<std::size_t>(capacity)))
                          : nullptr;
        if (grown) std::memcpy(grown, memory.data, static_cast<std::size_t>(memory.used));
        // The old block is freed even when growth fails, and data becomes null, so no half-filled
        // block is kept.
        FreeTracked(memory.data);
        memory.data = grown;
        if (!grown) return 0;  // the rest of the samples are ignored
        memory.capacity = capacity;
    }
    std::memcpy(memory.data + memory.used, sample->data, static_cast<std::size_t>(length));
    memory.used += length;
    return 0;
}

namespace {

// What the conversion holds while it runs; freed in one place.
struct Mp3Conversion {
    std::uint8_t* mp3 = nullptr;
    CMemStream* stream = nullptr;
    CMemReader* reader = nullptr;
    CSampleGrabber* grabber = nullptr;
    platform::MediaGraph* graph = nullptr;

    ~Mp3Conversion() {
        // The graph goes first: releasing it joins the thread that uses everything else.
        if (graph) platform::ReleaseMediaGraph(graph);
        // The reader goes before the stream it reads from, and the stream before the MP3 bytes it
        // points into.
        if (grabber) ReleaseSampleGrabber(grabber);
        if (reader) ReleaseSampleGrabber(reader);
        if (stream) ReleaseMemStream(stream);
        FreeTracked(mp3);
    }
};

// The graph is released first, which joins its thread, so the callback cannot write into the PCM
// block once it is freed. The remaining members are freed by the Mp3Conversion destructor on
// return.
int Fail(PcmConvertState* state, Mp3Conversion& conversion, const char* message) {
    if (message) WriteLog(message);
    if (conversion.graph) {
        platform::ReleaseMediaGraph(conversion.graph);
        conversion.graph = nullptr;
    }
    FreeTracked(state->memory.data);
    state->memory = {};
    return -1;
}

}  // namespace

int ConvertMp3WithDirectShow(PcmConvertState* state) {
    // Cleared first so that every early return leaves the state with no PCM block.
    state->memory = {};
    Mp3Conversion conversion;
    const std::int64_t size = pcm::SourceLength(state);
    if (size <= 0 || size > kMaxMp3Bytes) return -1;
    conversion.mp3 = static_cast<std::uint8_t*>(QV_ALLOC(static_cast<std::size_t>(size)));
    if (!conversion.mp3) return -1;
    // The size fits in 32 bits here, since it is at most kMaxMp3Bytes.
    if (!pcm::ReadSource(state, conversion.mp3, static_cast<std::uint32_t>(size))) return -1;

    // The high half is 0 because the size is at most 31 bits; the maximal rate turns off Read's
    // pacing.
    conversion.stream =
        CreateMemStream(conversion.mp3, static_cast<std::uint32_t>(size), 0, 0xFFFFFFFF);
    if (!conversion.stream)
        return Fail(state, conversion, "MP3変換用 Q_CMemStream の作成に失敗しました");
    std::int32_t result = kResultOk;
    const platform::MediaType streamType{
        platform::kMediaTypeStream, platform::kMediaSubtypeMpeg1Audio, platform::kGuidNull, {}, {}};
    conversion.reader = new (std::nothrow) CMemReader(conversion.stream, streamType, &result);
    if (!conversion.reader || result != kResultOk)
        return Fail(state, conversion, "MP3変換用 Q_CMemReader の作成に失敗しました");
    // The graph ends in its own null sink, unpaced: no renderer to create or swap.
    conversion.graph = platform::CreateMediaGraph();
    if (!conversion.graph)
        return Fail(state, conversion, "MP3変換用 IGraphBuilder の作成に失敗しました");
    conversion.grabber = CreateSampleGrabber(nullptr, &result);
    if (!conversion.grabber || result != kResultOk)
        return Fail(state, conversion, "MP3変換用 Q_CSampleGrabber の作成に失敗しました");
    const platform::MediaType pcmType{
        platform::kMediaTypeAudio, platform::kMediaSubtypePcm, platform::kGuidNull, {}, {}};
    // From here on, CheckInputType refuses any input that is not audio PCM, whatever its format
    // type.
    if (conversion.grabber->SetAcceptedMediaType(&pcmType) != kResultOk)
        return Fail(state, conversion,
                    "サンプルグラバフィルタのメディアタイプの設定に失敗しました");
    if (!platform::AddMediaTransform(conversion.graph, conversion.grabber))
        return Fail(state, conversion, "サンプルグラバフィルタのグラフへの追加に失敗しました");
    if (!platform::AddMediaSource(conversion.graph, conversion.reader))
        return Fail(state, conversion, "メモリファイルフィルタのグラフへの追加に失敗しました");
    if (!platform::RenderMediaSource(conversion.graph))
        return Fail(state, conversion, "グラフの構築に失敗しました");

    platform::MediaType connected;
    // No connection means the grabber's input never connected to audio PCM.
    if (conversion.grabber->GetConnectedMediaType(&connected) != kResultOk)
        return Fail(state, conversion,
                    "音声が含まれていないか、オーディオフォーマットの取得に失敗しました。");
    if (!(connected.formatType == platform::kFormatWaveFormatEx))
        return Fail(state, conversion, "サポート外のストリームフォーマットです。");
    if (connected.wave.formatTag != platform::kWaveFormatPcm)
        return Fail(state, conversion, "サポート外のオーディオフォーマットです。");
    const platform::WaveFormat& delivered = connected.wave;
    // Both are divisors or factors below: zero channels would divide by zero when deriving the bit
    // depth.
    if (delivered.channels == 0 || delivered.blockAlign == 0)
        return Fail(state, conversion, "サポート外のオーディオフォーマットです。");
    // Bytes per second are blockAlign times the rate and bits are blockAlign times 8 over
    // channels; for example 2 channels, blockAlign 4 and 44100 Hz give 176400 bytes a second and
    // 16 bits.
    state->outputFormat = platform::WaveFormat{
        platform::kWaveFormatPcm,
        delivered.channels,
        delivered.samplesPerSecond,
        static_cast<std::uint32_t>(delivered.blockAlign) * delivered.samplesPerSecond,
        delivered.blockAlign,
        static_cast<std::uint16_t>(delivered.blockAlign * 8 / delivered.channels),
        0};
    // The state travels to the callback as the user value; the callback returns early until the
    // block below exists.
    if (conversion.grabber->SetCallback(Mp3GrabberCallback,
                                        reinterpret_cast<std::uintptr_t>(state)) != kResultOk)
        return Fail(state, conversion, "コールバック関数を設定できません");
    std::int64_t capacity = size * kInitialFactor;
    if (capacity > pcm::kMaxPcmBytes) capacity = pcm::kMaxPcmBytes;
    state->memory.data = static_cast<std::uint8_t*>(QV_ALLOC(static_cast<std::size_t>(capacity)));
    if (!state->memory.data)
        return Fail(state, conversion, "PCMデータを格納するメモリ領域の確保に失敗しました");
    state->memory.capacity = capacity;
    state->memory.used = 0;

    // From here the callback runs on the graph's thread, growing and replacing state->memory.data.
    if (!platform::RunMediaGraph(conversion.graph))
        return Fail(state, conversion, "MP3変換の途中でエラーが発生しました");
    // A nonzero result from PumpMessages means the program is ending; Fail then stops the graph
    // before freeing memory.
    if (PumpMessages() != 0) return Fail(state, conversion, "MP3変換の途中でソフトが終了しました");
    for (;;) {
        const int event = platform::WaitMediaGraph(conversion.graph, kWaitStep);
        if (event == platform::kMediaEventErrorAbort)
            return Fail(state, conversion, "MP3変換の途中でエラーが発生しました");
        if (event == platform::kMediaEventComplete) break;
        if (PumpMessages() != 0)
            return Fail(state, conversion, "MP3変換の途中でソフトが終了しました");
    }
    // Null here means a growth inside the callback failed.
    if (!state->memory.data)
        return Fail(state, conversion, "PCMデータを格納するメモリ領域の再確保に失敗しました");

    // The decoded PCM is now read from memory from its start, with a read buffer of one second of
    // the output format.
    state->decoderKind = kPcmDecoderMemory;
    state->memory.readPosition = 0;
    state->readBufferSize = pcm::OneSecondBuffer(state->outputFormat);
    return 0;
}
