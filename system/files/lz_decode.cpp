// One pass over the codes with two positions and a remaining count. Literal runs up to the
// next escape byte are found eight bytes at a time and copied at once; back-references are
// copied in 16-byte steps, short overlapping ones by their repeating pattern. Wide steps are
// taken only where they stay inside the block and the output; near either end the decoder
// goes exactly, so every input gives the result the one-code-at-a-time decoder gives.
//
// Most of a packed text is back-references of one shape (no extension byte, two-byte
// distance field), mostly one after another: an inner loop takes those, with a short literal
// run before any of them, and leaves every other code to the general loop.
#include "system/files/lz_decode.h"

#include <cstring>

#include "system/files/archive_bytes.h"

using namespace archive_lz;

namespace {

constexpr std::size_t kStep = 16;
// The longest reference without an extension byte is 35 bytes; its copy writes three steps.
// With a literal run of up to seven bytes before it: 7 + 48 bytes written at most.
constexpr std::size_t kFastRoom = 4 * kStep;
static_assert(7 + 3 * kStep <= kFastRoom && kShortMaxLength <= 3 * kStep);
// A literal run's eight-byte search and the code after it.
constexpr std::size_t kFastCodeRoom = 16;

void Copy16(unsigned char* to, const unsigned char* from) {
    std::memcpy(to, from, kStep);  // one unaligned load and store
}

// Bytes before the first `escape` in [code, end), or end - code when there is none; eight
// bytes at a time.
std::size_t LiteralRun(const unsigned char* code, const unsigned char* end, unsigned char escape) {
    const std::uint64_t escapes = EscapeInEveryByte(escape);
    const unsigned char* p = code;
    while (end - p >= 8) {
        const std::uint64_t flags = EscapeFlags(Load64(p), escapes);
        if (flags) return static_cast<std::size_t>(p - code) + LowestNonZeroByte(flags);
        p += 8;
    }
    while (p < end && *p != escape) ++p;
    return static_cast<std::size_t>(p - code);
}

// Copies `length` bytes from `distance` back, exactly: behind the output position lies a run
// with period `distance`; each chunk copies the whole run so far, so it doubles and stays a
// multiple of the period.
void CopyBackReferenceExact(unsigned char* out, std::size_t length, std::size_t distance) {
    const unsigned char* source = out - distance;
    if (length <= distance) {
        std::memcpy(out, source, length);
        return;
    }
    std::size_t done = 0;
    std::size_t chunk = distance;
    while (length - done > chunk) {
        std::memcpy(out + done, source, chunk);
        done += chunk;
        chunk = done + distance;
    }
    std::memcpy(out + done, source, length - done);
}

// The same copy in 16-byte steps that may write up to 15 bytes past `length` (the caller
// has that room; later codes overwrite them). A distance below 16 first writes one step of
// its pattern; from then on the bytes behind repeat with the distance's smallest multiple of
// at least 16 (at most 30, no more than the distance plus the step just written), and every
// step reads only bytes already written.
void CopyBackReferenceWide(unsigned char* out, std::size_t length, std::size_t distance) {
    std::size_t done = 0;
    if (distance < kStep) {
        // Without division: the first `distance` bytes come from behind, the rest repeat them.
        const unsigned char* const behind = out - distance;
        unsigned char pattern[kStep];
        for (std::size_t i = 0; i < kStep; ++i)
            pattern[i] = i < distance ? behind[i] : pattern[i - distance];
        Copy16(out, pattern);
        done = kStep;
        std::size_t period = distance;
        while (period < kStep) period += distance;
        distance = period;
    }
    for (; done < length; done += kStep) Copy16(out + done, out + done - distance);
}

// Lengths of the references whose code byte is `stored` (as stored, before the adjustment
// for the escape) and which have no extension byte, a two-byte distance field and at most
// two steps' length: text's usual reference. 0 for every other code byte, the escape included.
struct UsualCodes {
    unsigned char length[256];
};

void MakeUsualCodes(UsualCodes& usual, unsigned char escape) {
    for (unsigned int stored = 0; stored < 256; ++stored) {
        const unsigned int code = CodeFromStored(stored, escape);
        const std::size_t length = ShortLengthOf(code);
        const bool usualShape = stored != escape && IsUsualShape(code) && length <= 2 * kStep;
        usual.length[stored] = static_cast<unsigned char>(usualShape ? length : 0);
    }
}

// Copies a reference of up to 48 bytes with room for three steps behind it: whole steps when
// the distance is at least one step (each step then reads only bytes already final), else
// by its repeating pattern.
void CopyShortReference(unsigned char* to, std::size_t length, std::size_t distance) {
    if (distance < kStep) {
        CopyBackReferenceWide(to, length, distance);
        return;
    }
    const unsigned char* const from = to - distance;
    Copy16(to, from);
    Copy16(to + kStep, from + kStep);
    if (length > 2 * kStep) Copy16(to + 2 * kStep, from + 2 * kStep);
}

// Decodes back-references without an extension byte, each with a literal run of up to seven
// bytes before it, while a code starts before `codeStop` and the output position is before
// `toStop`; stops at the first other code, leaving it to the exact path. False when a
// reference reaches before the start of the output. Each code's shape is a branch, not
// arithmetic: the next code's position is then known as soon as the branch is predicted,
// instead of waiting for this code's bytes. `to` starts at least one step into the output.
bool DecodeUsualCodes(const unsigned char*& codeAt, const unsigned char* codeStop,
                      unsigned char*& toAt, const unsigned char* toStop, const unsigned char* out,
                      unsigned char escape, const UsualCodes& usual) {
    const std::uint64_t escapes = EscapeInEveryByte(escape);
    const unsigned char* const stepIntoOut = out + kStep;
    const unsigned char* code = codeAt;
    unsigned char* to = toAt;
    bool wellFormed = true;
    while (code <= codeStop && to <= toStop) {
        std::uint64_t word = Load64(code);
        if (static_cast<unsigned char>(word) != escape) [[unlikely]] {
            const std::uint64_t flags = EscapeFlags(word, escapes);
            if (!flags) break;
            const std::size_t run = LowestNonZeroByte(flags);
            Copy16(to, code);
            to += run;
            code += run;
            word = Load64(code);
        }
        const std::size_t length = usual.length[(word >> 8) & 0xFF];
        if (length) [[likely]] {
            // The escape, the code byte, then the two-byte field = distance - 1. One test for
            // both rare cases: a distance below one step and one reaching before the output.
            const std::size_t field = (word >> 16) & 0xFFFF;
            if (field - (kStep - 1) > static_cast<std::size_t>(to - stepIntoOut)) [[unlikely]] {
                if (field >= static_cast<std::size_t>(to - out)) {
                    wellFormed = false;
                    break;
                }
                CopyBackReferenceWide(to, length, field + 1);
            } else {
                const unsigned char* const from = to - field - 1;
                Copy16(to, from);
                Copy16(to + kStep, from + kStep);
            }
            code += 4;
            to += length;
            continue;
        }
        if (((word >> 8) & 0xFF) == escape) break;
        Reference reference;
        if (!ReadShortReference(word >> 8, escape, reference)) break;
        code += 1 + reference.size;
        if (reference.distance > static_cast<std::size_t>(to - out)) {
            wellFormed = false;
            break;
        }
        CopyShortReference(to, reference.length, reference.distance);
        to += reference.length;
    }
    codeAt = code;
    toAt = to;
    return wellFormed;
}

}  // namespace

std::int64_t DecodeArchiveLz(const void* block, std::size_t blockSize, void* output,
                             std::size_t outputCapacity) {
    if (!block || blockSize < kArchiveLzHeadSize) return -1;
    const auto* head = static_cast<const unsigned char*>(block);
    const std::uint32_t unpacked = ReadLe32(head + kUnpackedSizeAt);
    const std::uint32_t packed = ReadLe32(head + kPackedSizeAt);
    if (packed < kArchiveLzHeadSize || packed > blockSize) return -1;
    if (!output) return unpacked;

    const unsigned char escape = head[kEscapeAt];
    const unsigned char* code = head + kArchiveLzHeadSize;
    const unsigned char* const codeEnd = head + packed;
    auto* const out = static_cast<unsigned char*>(output);
    const std::size_t limit = unpacked < outputCapacity ? unpacked : outputCapacity;
    std::size_t position = 0;
    UsualCodes usual;
    bool usualMade = false;

    while (code < codeEnd) {
        if (codeEnd - code >= static_cast<std::ptrdiff_t>(kFastCodeRoom) &&
            limit - position >= kFastRoom && position >= kStep) {
            unsigned char* to = out + position;
            if (!usualMade) {
                MakeUsualCodes(usual, escape);
                usualMade = true;
            }
            const bool wellFormed = DecodeUsualCodes(code, codeEnd - kFastCodeRoom, to,
                                                     out + limit - kFastRoom, out, escape, usual);
            if (!wellFormed) return -1;
            position = static_cast<std::size_t>(to - out);
        }
        if (code >= codeEnd) break;
        if (*code != escape) {
            const std::size_t run = LiteralRun(code, codeEnd, escape);
            const std::size_t room = limit - position;
            if (run > room) {
                // The byte-at-a-time decoder writes what fits, then fails.
                std::memcpy(out + position, code, room);
                return -1;
            }
            if (run <= kStep && room >= kStep &&
                codeEnd - code >= static_cast<std::ptrdiff_t>(kStep)) {
                Copy16(out + position, code);
            } else {
                std::memcpy(out + position, code, run);
            }
            position += run;
            code += run;
            continue;
        }
        ++code;
        if (code >= codeEnd) return -1;
        // A whole code lies in the next eight bytes (at most five): read them at once, and
        // near the block's end only what is left, the rest read as zeros.
        const std::size_t left = static_cast<std::size_t>(codeEnd - code);
        std::uint64_t bytes = 0;
        if (left >= 8) {
            bytes = Load64(code);
        } else {
            std::memcpy(&bytes, code, left);
        }
        if ((bytes & 0xFF) == escape) {
            if (position >= limit) return -1;
            out[position++] = escape;
            ++code;
            continue;
        }
        Reference reference;
        if (!ReadReference(bytes, escape, reference) || reference.size > left) return -1;
        code += reference.size;
        const std::size_t length = reference.length;
        const std::size_t distance = reference.distance;
        if (distance > position || length > limit - position) return -1;
        // Room for the last step's overrun, and a first step's worth for a short distance.
        const std::size_t wide = (length + kStep - 1) / kStep * kStep;
        if (wide == kStep && distance >= kStep && limit - position >= kStep) {
            Copy16(out + position, out + position - distance);  // most references of text
        } else if (limit - position >= wide) {
            CopyBackReferenceWide(out + position, length, distance);
        } else {
            CopyBackReferenceExact(out + position, length, distance);
        }
        position += length;
    }
    return static_cast<std::int64_t>(position);
}
