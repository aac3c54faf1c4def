// The ACM-shaped decoder (kind 1): compressed data held in memory, converted step by step
// through a codec stream into the read buffer. A second stream stands idle at the start of
// the data, so a backward seek can start over without waiting for a reopen.
#include <cstring>

#include "platform/codecs.h"
#include "sound/pcm_convert_internal.h"
#include "system/alloc.h"

namespace pcm {

namespace {

// Input of one step: at most this much, but always at least one whole block.
constexpr std::uint32_t kStepInput = 2048;

std::uint32_t StepInput(const PcmConvertState* state) {
    const std::uint32_t block = platform::CodecStreamBlockAlign(state->acm.stream);
    return kStepInput < block ? block : kStepInput - kStepInput % block;
}

platform::CodecStream* OpenStream(const PcmConvertState* state) {
    return platform::CodecStreamOpen(state->acm.sourceFormat, state->acm.sourceFormatSize,
                                     state->outputFormat);
}

void FreeAcm(PcmConvertState* state) {
    if (state->acm.stream) platform::CodecStreamClose(state->acm.stream);
    if (state->acm.spare) platform::CodecStreamClose(state->acm.spare);
    FreeTracked(state->acm.sourceFormat);
    FreeTracked(state->acm.data);
    state->acm = {};
}

std::uint32_t RefillAcm(PcmConvertState* state) {
    PcmConvertState::Acm& acm = state->acm;
    if (!acm.stream) return 0;
    std::uint32_t input = acm.dataSize - acm.inputPosition;
    if (input > StepInput(state)) input = StepInput(state);
    std::uint32_t consumed = 0;
    std::uint32_t produced = 0;
    const bool converted = platform::CodecStreamConvert(
        acm.stream, acm.data + acm.inputPosition, input, state->readBuffer, state->readBufferSize,
        &consumed, &produced);
    acm.inputPosition += consumed;
    if (!converted || produced == 0) {
        // Nothing came out: the rest of the input is taken as used up.
        acm.inputPosition = acm.dataSize;
        return 0;
    }
    acm.outputPosition += produced;
    return produced;
}

// The spare stream becomes the working one, standing at the start of the data, and a new
// spare is opened.
void Restart(PcmConvertState* state) {
    PcmConvertState::Acm& acm = state->acm;
    platform::CodecStreamClose(acm.stream);
    acm.stream = acm.spare ? acm.spare : OpenStream(state);
    acm.spare = OpenStream(state);
    acm.inputPosition = acm.spareInputPosition;
    acm.outputPosition = acm.spareOutputPosition;
}

void SeekAcm(PcmConvertState* state, std::int64_t target, std::int64_t, std::uint32_t filled) {
    PcmConvertState::Acm& acm = state->acm;
    const std::int64_t bufferStart = acm.outputPosition - filled;
    if (target >= bufferStart && target < acm.outputPosition) {
        // Still in the read buffer from its last fill.
        state->readOffset = static_cast<std::uint32_t>(target - bufferStart);
        state->available = static_cast<std::uint32_t>(acm.outputPosition - target);
        return;
    }
    if (target < acm.outputPosition) Restart(state);
    // Convert forward, dropping the output before the target.
    while (acm.outputPosition <= target) {
        const std::uint32_t produced = RefillAcm(state);
        if (produced == 0) return;
        if (acm.outputPosition > target) {
            state->available = static_cast<std::uint32_t>(acm.outputPosition - target);
            state->readOffset = produced - state->available;
            return;
        }
    }
}

std::int64_t SizeAcm(PcmConvertState* state) {
    if (state->acm.totalFrames >= 0) return state->acm.totalFrames * state->outputFormat.blockAlign;
    return platform::CodecStreamSize(state->acm.stream, state->acm.dataSize);
}

}  // namespace

const DecoderOps kAcmOps = {RefillAcm, SeekAcm, SizeAcm, FreeAcm};

int StartAcm(PcmConvertState* state, std::uint8_t* format, std::uint32_t formatSize,
             std::uint8_t* data, std::uint32_t dataSize, std::int64_t totalFrames) {
    PcmConvertState::Acm& acm = state->acm;
    acm = {};
    acm.sourceFormat = format;
    acm.sourceFormatSize = formatSize;
    acm.data = data;
    acm.dataSize = dataSize;
    acm.totalFrames = totalFrames;
    platform::WaveFormat pcm;
    if (!platform::CodecSuggestPcm(format, formatSize, &pcm)) {
        FreeAcm(state);
        return -1;
    }
    state->outputFormat = pcm;
    acm.stream = OpenStream(state);
    acm.spare = OpenStream(state);
    if (!acm.stream || !acm.spare) {
        FreeAcm(state);
        return -1;
    }
    // One second of output, or more when one step gives more.
    std::uint32_t buffer = OneSecondBuffer(pcm);
    const std::uint32_t step = platform::CodecStreamSize(acm.stream, StepInput(state));
    if (buffer < step) buffer = step;
    if (buffer > 2 * kMaxReadBuffer) {
        FreeAcm(state);
        return -1;
    }
    state->readBufferSize = buffer;
    state->decoderKind = kPcmDecoderAcm;
    return 0;
}

}  // namespace pcm
