// LZ77 with a hash chain and a cheapest-path parse. The escape byte is the least frequent byte
// of the input, so literal escapes (two bytes each) stay rare.
//
// The input is parsed a span at a time. At every position of a span the chain gives the
// longest match for each distance field size (one, two or three bytes); a forward pass over
// the positions then keeps, for each, the cheapest way to reach it ending in a literal and
// ending in a reference, and the span is coded along the cheapest path. A code's cost is its
// size plus a charge for what it costs the decoder, which runs fastest on back-to-back
// references with no extension byte and a two-byte distance field and pays a mispredicted
// branch for each literal run between references and for each reference of another shape.
// The charges are scaled as high as they go without the span packing larger than taking the
// longest match at each step would: as fast to decode as the old size allows.
#include "system/files/archive_lz_encoder.h"

#include <algorithm>
#include <array>
#include <limits>

#include "system/files/archive_lz_format.h"

using namespace archive_lz;

namespace {

constexpr int kHashBits = 16;
constexpr int kChainDepth = 48;
// A match this long is taken as found: the positions inside it are not searched again but
// given the same match, shortened (long repeats would otherwise search every position).
constexpr std::size_t kLongMatch = 256;
// The parse finds the cheapest path through this many bytes at a time (references reach back
// across spans, not forward out of one), which bounds its memory.
constexpr std::size_t kParseSpan = std::size_t{1} << 20;

// Costs in sixteenths of a byte. The decoder's charges at full scale (kFullScale).
constexpr std::uint32_t kByte = 16;
constexpr std::uint32_t kReferenceCharge = 4;
constexpr std::uint32_t kLiteralRunCharge = 64;
constexpr std::uint32_t kUnusualShapeCharge = 32;
constexpr std::uint32_t kThreeByteFieldCharge = 32;
constexpr std::uint32_t kFullScale = 64;
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max() / 2;

std::uint32_t Hash4(const unsigned char* p) {
    const std::uint32_t v =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return (v * 2654435761u) >> (32 - kHashBits);
}

void PutU32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// How many bytes from `a` and `b` on are equal, up to `limit`: eight at a time, the first
// difference found from the lowest differing byte of the two words.
std::size_t MatchLength(const unsigned char* a, const unsigned char* b, std::size_t limit) {
    std::size_t length = 0;
    while (limit - length >= 8) {
        const std::uint64_t differ = Load64(a + length) ^ Load64(b + length);
        if (differ) return length + LowestNonZeroByte(differ);
        length += 8;
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
}

unsigned char LeastFrequentByte(const unsigned char* in, std::size_t size) {
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i) counts[in[i]] += 1;
    unsigned char escape = 0;
    for (int b = 1; b < 256; ++b) {
        if (counts[b] < counts[escape]) escape = static_cast<unsigned char>(b);
    }
    return escape;
}

// Every position's earlier positions with the same hash, nearest first (a block's sizes are
// 32-bit, so are its positions).
constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();
struct HashChain {
    std::vector<std::uint32_t> head;
    std::vector<std::uint32_t> previous;
};

// One span's input and, for each of its positions, the longest match for each distance field
// size (at index position * 3 + size - 1; length 0 for none).
struct Span {
    const unsigned char* in = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    unsigned char escape = 0;
    std::vector<std::uint16_t> matchLength;
    std::vector<std::uint32_t> matchDistance;
};

void FindMatches(const unsigned char* in, std::size_t size, HashChain& chain, Span& span) {
    const std::size_t count = span.end - span.begin;
    span.matchLength.assign(3 * count, 0);
    span.matchDistance.assign(3 * count, 0);
    std::size_t longDistance = 0;  // the long match being followed, and where it ends
    std::size_t longEnd = 0;
    for (std::size_t position = span.begin; position < span.end; ++position) {
        if (position + kMinLength > size) break;
        const std::uint32_t h = Hash4(in + position);
        std::uint32_t candidate = chain.head[h];
        chain.previous[position] = chain.head[h];
        chain.head[h] = static_cast<std::uint32_t>(position);
        const std::size_t at = 3 * (position - span.begin);
        if (position < longEnd) {
            if (longEnd - position >= kMinLength) {
                const unsigned int field = FieldSizeForDistance(longDistance) - 1;
                span.matchLength[at + field] = static_cast<std::uint16_t>(longEnd - position);
                span.matchDistance[at + field] = static_cast<std::uint32_t>(longDistance);
            }
            continue;
        }
        if (position + kMinLength > span.end) continue;
        const std::size_t room = span.end - position;
        const std::size_t maxLength = room < kMaxLength ? room : kMaxLength;
        std::size_t longest = 0;
        std::size_t longestDistance = 0;
        for (int depth = 0; candidate != kNoPosition && depth < kChainDepth; ++depth) {
            const std::size_t from = candidate;
            const std::size_t distance = position - from;
            if (distance > kMaxDistance) break;
            const unsigned int field = FieldSizeForDistance(distance) - 1;
            // A candidate that differs where its field size's best match ends cannot beat it.
            const std::size_t toBeat = span.matchLength[at + field];
            if (toBeat >= kMinLength && toBeat < maxLength &&
                in[from + toBeat] != in[position + toBeat]) {
                candidate = chain.previous[from];
                continue;
            }
            const std::size_t length = MatchLength(in + from, in + position, maxLength);
            if (length >= kMinLength && length > span.matchLength[at + field]) {
                span.matchLength[at + field] = static_cast<std::uint16_t>(length);
                span.matchDistance[at + field] = static_cast<std::uint32_t>(distance);
            }
            if (length > longest) {
                longest = length;
                longestDistance = distance;
            }
            if (length == maxLength) break;
            candidate = chain.previous[from];
        }
        if (longest >= kLongMatch) {
            longDistance = longestDistance;
            longEnd = position + longest;
        }
    }
}

// One code of a parse: a literal, or a reference of `length` bytes from `distance` back.
struct Code {
    std::uint32_t distance;  // 0 for a literal
    std::uint32_t length;
};

// The cheapest ways found so far to code the span up to each offset, ending in a literal and
// ending in a reference, and how each was reached.
struct ParseSteps {
    std::vector<std::uint32_t> endingInLiteral;
    std::vector<std::uint32_t> endingInReference;
    std::vector<std::uint32_t> referenceDistance;  // of the reference ending here
    std::vector<std::uint16_t> referenceLength;
    std::vector<std::uint8_t> literalAfterReference;  // the literal ending here follows one
    std::vector<std::uint8_t> referenceAfterReference;
};

// The longest-first parse (the coder's old one): at each step the longest match the chain
// gives, the nearest of equal ones, else a literal. Returns its size in bytes.
std::size_t LongestFirstParse(const Span& span, const HashChain& chain, std::vector<Code>& codes) {
    codes.clear();
    std::size_t size = 0;
    for (std::size_t position = span.begin; position < span.end;) {
        std::size_t best = 0;
        std::size_t bestDistance = 0;
        if (position + kMinLength <= span.end) {
            const std::size_t room = span.end - position;
            const std::size_t maxLength = room < kMaxLength ? room : kMaxLength;
            std::uint32_t candidate = chain.previous[position];
            for (int depth = 0; candidate != kNoPosition && depth < kChainDepth; ++depth) {
                const std::size_t from = candidate;
                if (position - from > kMaxDistance) break;
                const std::size_t length =
                    MatchLength(span.in + from, span.in + position, maxLength);
                if (length > best) {
                    best = length;
                    bestDistance = position - from;
                    if (length == maxLength) break;
                }
                candidate = chain.previous[from];
            }
        }
        if (best >= kMinLength) {
            codes.push_back(
                {static_cast<std::uint32_t>(bestDistance), static_cast<std::uint32_t>(best)});
            size += ReferenceSize(best, bestDistance);
            position += best;
        } else {
            codes.push_back({0, 1});
            size += span.in[position] == span.escape ? 2 : 1;
            position += 1;
        }
    }
    return size;
}

// The cheapest path through the span with the decoder's charges at `scale` / kFullScale,
// in order; returns its size in bytes.
std::size_t CheapestParse(const Span& span, std::uint32_t scale, ParseSteps& steps,
                          std::vector<Code>& codes) {
    const std::size_t count = span.end - span.begin;
    const std::uint32_t referenceCharge = kReferenceCharge * scale / kFullScale;
    const std::uint32_t literalRunCharge = kLiteralRunCharge * scale / kFullScale;
    const std::uint32_t unusualShapeCharge = kUnusualShapeCharge * scale / kFullScale;
    const std::uint32_t threeByteFieldCharge = kThreeByteFieldCharge * scale / kFullScale;
    steps.endingInLiteral.assign(count + 1, kUnreached);
    steps.endingInReference.assign(count + 1, kUnreached);
    steps.referenceDistance.assign(count + 1, 0);
    steps.referenceLength.assign(count + 1, 0);
    steps.literalAfterReference.assign(count + 1, 0);
    steps.referenceAfterReference.assign(count + 1, 0);
    steps.endingInLiteral[0] = 0;

    auto offerReference = [&](std::size_t at, std::size_t length, std::size_t distance) {
        std::uint32_t cost =
            kByte * static_cast<std::uint32_t>(ReferenceSize(length, distance)) + referenceCharge;
        if (!IsUsualShape(CodeOf(length, distance))) cost += unusualShapeCharge;
        if (FieldSizeForDistance(distance) == 3) cost += threeByteFieldCharge;
        const bool afterReference = steps.endingInReference[at] <= steps.endingInLiteral[at];
        cost += afterReference ? steps.endingInReference[at] : steps.endingInLiteral[at];
        if (cost < steps.endingInReference[at + length]) {
            steps.endingInReference[at + length] = cost;
            steps.referenceDistance[at + length] = static_cast<std::uint32_t>(distance);
            steps.referenceLength[at + length] = static_cast<std::uint16_t>(length);
            steps.referenceAfterReference[at + length] = afterReference;
        }
    };

    for (std::size_t at = 0; at < count; ++at) {
        const std::uint32_t literal = kByte * (span.in[span.begin + at] == span.escape ? 2 : 1);
        const std::uint32_t afterLiteral = steps.endingInLiteral[at] + literal;
        const std::uint32_t afterReference =
            steps.endingInReference[at] + literal + literalRunCharge;
        const bool runStarts = afterReference < afterLiteral;
        steps.endingInLiteral[at + 1] = runStarts ? afterReference : afterLiteral;
        steps.literalAfterReference[at + 1] = runStarts;
        for (unsigned int field = 0; field < 3; ++field) {
            const std::size_t longest = span.matchLength[3 * at + field];
            const std::size_t distance = span.matchDistance[3 * at + field];
            // Every length without an extension byte and, beyond them, only the longest:
            // longer references differ little in cost.
            const std::size_t shortest = longest < kShortMaxLength ? longest : kShortMaxLength;
            for (std::size_t length = kMinLength; length <= shortest; ++length)
                offerReference(at, length, distance);
            if (longest > kShortMaxLength) offerReference(at, longest, distance);
        }
    }

    // Walk the cheapest path back from the end.
    codes.clear();
    std::size_t size = 0;
    bool reference = steps.endingInReference[count] < steps.endingInLiteral[count];
    for (std::size_t at = count; at > 0;) {
        if (reference) {
            const Code code{steps.referenceDistance[at], steps.referenceLength[at]};
            codes.push_back(code);
            size += ReferenceSize(code.length, code.distance);
            reference = steps.referenceAfterReference[at];
            at -= code.length;
        } else {
            codes.push_back({0, 1});
            size += span.in[span.begin + at - 1] == span.escape ? 2 : 1;
            reference = steps.literalAfterReference[at];
            at -= 1;
        }
    }
    std::reverse(codes.begin(), codes.end());
    return size;
}

// Codes the span along its cheapest path with the highest charge scale whose block is no
// larger than the longest-first parse's, found by halving the step from full scale; or along
// the longest-first parse where even the uncharged path is not smaller (the parse searches
// no position inside a long match, the longest-first parse may land in one and search it).
void PackSpan(const Span& span, const HashChain& chain, ParseSteps& steps,
              std::vector<unsigned char>& out) {
    std::vector<Code> best;
    const std::size_t budget = LongestFirstParse(span, chain, best);
    std::vector<Code> codes;
    if (CheapestParse(span, kFullScale, steps, codes) <= budget) {
        best.swap(codes);
    } else if (CheapestParse(span, 0, steps, codes) <= budget) {
        best.swap(codes);
        std::uint32_t low = 0;
        for (std::uint32_t high = kFullScale; high - low > 1;) {
            const std::uint32_t scale = (low + high) / 2;
            if (CheapestParse(span, scale, steps, codes) <= budget) {
                low = scale;
                best.swap(codes);
            } else {
                high = scale;
            }
        }
    }
    std::size_t position = span.begin;
    for (const Code& code : best) {
        if (code.distance) {
            WriteReference(out, span.escape, code.length, code.distance);
        } else {
            out.push_back(span.in[position]);
            if (span.in[position] == span.escape) out.push_back(span.escape);
        }
        position += code.length;
    }
}

}  // namespace

std::vector<unsigned char> EncodeArchiveLz(const void* data, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(data);
    std::vector<unsigned char> out(kArchiveLzHeadSize, 0);
    HashChain chain;
    chain.head.assign(std::size_t{1} << kHashBits, kNoPosition);
    chain.previous.assign(size, kNoPosition);
    Span span;
    span.in = in;
    span.escape = LeastFrequentByte(in, size);
    out[kEscapeAt] = span.escape;
    ParseSteps steps;
    for (std::size_t begin = 0; begin < size; begin += kParseSpan) {
        span.begin = begin;
        span.end = size - begin < kParseSpan ? size : begin + kParseSpan;
        FindMatches(in, size, chain, span);
        PackSpan(span, chain, steps, out);
    }
    PutU32(out, kUnpackedSizeAt, static_cast<std::uint32_t>(size));
    PutU32(out, kPackedSizeAt, static_cast<std::uint32_t>(out.size()));
    return out;
}
