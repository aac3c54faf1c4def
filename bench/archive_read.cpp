// Archive throughput: LZ decoding and member reads (stored and packed, streamed from the
// file) beside memcpy of the same bytes; LZ decoding of 1.6 MB of text beside LZ4's and zlib's
// decoders on the same text.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "system/files/archive_lz_encoder.h"
#include "system/files/archive_table.h"
#include "system/files/archive_writer.h"
#include "system/files/file_functions.h"
#include "system/files/lz_decode.h"

namespace {

// 4 << 20 is 4,194,304 bytes (4 MiB). Every 4 MiB buffer below uses this size, and so does the
// byte count each benchmark reports per iteration.
constexpr std::size_t kSize = 4 << 20;

// Bytes that pack about as well as game images: runs and repeats with some noise.
const std::vector<unsigned char>& Sample() {
    // This is a function-local static, so it is built once on the first call. The LZ and archive
    // benchmarks all share it and see the same bytes, and the fixed seed makes every run produce
    // identical data.
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes(kSize);
        unsigned state = 12345;
        for (std::size_t i = 0; i < kSize; ++i) {
            // Linear congruential step. The noise choice comes from bits 20 to 22 and a noise byte
            // from bits 24 to 31, so about one byte in eight is noise.
            state = state * 1103515245u + 12345u;
            const bool noise = ((state >> 20) & 7) == 0;
            // The other bytes repeat a short pattern that an LZ coder can match. For i = 130, (130
            // / 64) % 17 + 130 % 5 = 2 + 0 = 2.
            bytes[i] = noise ? static_cast<unsigned char>(state >> 24)
                             : static_cast<unsigned char>((i / 64) % 17 + (i % 5));
        }
        return bytes;
    }();
    return data;
}

// Baseline: the same 4 MiB copied with memcpy, so the LZ and member-read rates can be read against
// raw copy speed.
void Memcpy(benchmark::State& state) {
    const std::vector<unsigned char>& data = Sample();
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        std::memcpy(out.data(), data.data(), kSize);
        // Without this the copy could be dropped as unused.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(Memcpy);

void LzDecode(benchmark::State& state) {
    const std::vector<unsigned char>& data = Sample();
    // Encoded once, outside the timed loop, so only decoding is measured.
    const std::vector<unsigned char> block = EncodeArchiveLz(data.data(), data.size());
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        // The output capacity given to the decoder is exactly the decoded size, kSize.
        benchmark::DoNotOptimize(DecodeArchiveLz(block.data(), block.size(), out.data(), kSize));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
    // ratio is packed size over original size; 0.25 would mean the block is a quarter of the 4
    // MiB.
    state.counters["ratio"] = static_cast<double>(block.size()) / kSize;
}
BENCHMARK(LzDecode);

// 1,600,000 bytes; Text() trims its output to exactly this length.
constexpr std::size_t kTextSize = 1600000;

// Word-like text: a vocabulary of 2,000 made-up words of 2 to 9 letters drawn with a skewed
// (roughly Zipf) frequency, sentences of 4 to 20 words, a line break every few sentences.
const std::vector<unsigned char>& Text() {
    static const std::vector<unsigned char> text = [] {
        // Fixed seed and the same multiply-add step as Sample, but next() returns bits 8 and up.
        unsigned state = 2026;
        auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return state >> 8;
        };
        std::vector<std::string> words(2000);
        for (std::string& word : words) {
            // next() % 8 gives 0 to 7, so words have 2 to 9 letters.
            const unsigned length = 2 + next() % 8;
            // The letter index is a draw from 0 to 25 times 1, 2 or 3, divided by 3, which favours
            // the front of the letter string. A draw of 24 becomes 8, 16 or 24.
            for (unsigned i = 0; i < length; ++i)
                word += "etaoinshrdlcumwfgypbvkjxqz"[next() % 26 * (next() % 3 + 1) / 3];
        }
        std::vector<unsigned char> bytes;
        while (bytes.size() < kTextSize) {
            // next() % 17 gives 0 to 16, so sentences have 4 to 20 words.
            const unsigned count = 4 + next() % 17;
            for (unsigned w = 0; w < count; ++w) {
                // Squaring a uniform draw favours the first words of the vocabulary.
                const double u = (next() % 65536) / 65536.0;
                // The code cubes u, which skews toward low indices: u = 0.5 gives 0.125 * 2000 =
                // word 250. Since u is below 1, the index stays under 2000.
                std::string word = words[static_cast<std::size_t>(u * u * u * words.size())];
                // Subtracting 32 turns a lowercase ASCII letter into its capital, for the
                // sentence's first word only.
                if (w == 0) word[0] = static_cast<char>(word[0] - 32);
                bytes.insert(bytes.end(), word.begin(), word.end());
                // After each word comes a full stop if it ends the sentence, otherwise a comma one
                // time in nine, else a space.
                bytes.push_back(w + 1 == count ? '.' : next() % 9 == 0 ? ',' : ' ');
                // After the full stop comes a line break one time in four, else a space.
                if (w + 1 == count) bytes.push_back(next() % 4 == 0 ? '\n' : ' ');
            }
        }
        // The loop can overshoot by up to a sentence; resize cuts the text back to kTextSize.
        bytes.resize(kTextSize);
        return bytes;
    }();
    return text;
}

void TextLzDecode(benchmark::State& state) {
    const std::vector<unsigned char>& text = Text();
    // Same encoder as LzDecode, applied to the text.
    const std::vector<unsigned char> block = EncodeArchiveLz(text.data(), text.size());
    std::vector<unsigned char> out(kTextSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            DecodeArchiveLz(block.data(), block.size(), out.data(), kTextSize));
    }
    // The output is compared after timing, so a decoder that returns wrong bytes is reported as an
    // error instead of timed as fast.
    if (out != text) state.SkipWithError("decoded text differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
    state.counters["ratio"] = static_cast<double>(block.size()) / kTextSize;
}
BENCHMARK(TextLzDecode);

void TextLz4Decode(benchmark::State& state) {
    const std::vector<unsigned char>& text = Text();
    // The buffer has LZ4_compressBound size, so compression cannot run out of room. Packing is
    // done once, at the default level.
    std::vector<char> packed(LZ4_compressBound(kTextSize));
    const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(text.data()),
                                                packed.data(), kTextSize, packed.size());
    std::vector<unsigned char> out(kTextSize);
    for (auto _ : state) {
        // packedSize is the compressed length from above; kTextSize is the output capacity.
        benchmark::DoNotOptimize(LZ4_decompress_safe(
            packed.data(), reinterpret_cast<char*>(out.data()), packedSize, kTextSize));
    }
    if (out != text) state.SkipWithError("decoded text differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
    state.counters["ratio"] = static_cast<double>(packedSize) / kTextSize;
}
BENCHMARK(TextLz4Decode);

void TextZlibUncompress(benchmark::State& state) {
    const std::vector<unsigned char>& text = Text();
    // compressBound gives the capacity. compress2 then overwrites packedSize with the actual
    // packed length, which both uncompress and the ratio use.
    uLongf packedSize = compressBound(kTextSize);
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, text.data(), kTextSize, Z_DEFAULT_COMPRESSION);
    std::vector<unsigned char> out(kTextSize);
    for (auto _ : state) {
        // uncompress writes the produced length back into outSize, so it is reset to the capacity
        // every iteration.
        uLongf outSize = kTextSize;
        benchmark::DoNotOptimize(uncompress(out.data(), &outSize, packed.data(), packedSize));
    }
    if (out != text) state.SkipWithError("decoded text differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
    state.counters["ratio"] = static_cast<double>(packedSize) / kTextSize;
}
BENCHMARK(TextZlibUncompress);

// Writes Bench.lhd in a temporary folder once; members are read through OpenDataFile.
const std::string& ArchiveFolder() {
    // Built once; later calls return the same folder path without writing anything.
    static const std::string folder = [] {
        std::string host;
        // The temporary file is made only to obtain a unique name. It is closed and removed, and a
        // directory of that name is created in its place.
        platform::FileHandle file = platform::CreateTempFile(&host);
        platform::CloseFile(file);
        platform::RemoveFile(host);
        platform::CreateDirectoryPath(host);
        ArchiveWriterEntry root;
        root.directory = true;
        ArchiveWriterEntry packed;
        packed.name = "packed.bin";
        packed.data = Sample();
        // stored is copied from packed, so it carries the same 4 MiB Sample bytes and differs only
        // in name.
        ArchiveWriterEntry stored = packed;
        stored.name = "stored.bin";
        root.children = {packed};
        ArchiveWriterOptions options;
        // The same key string "bench" is used for writing here and is set for reading through
        // ChangeArchiveKeyString below.
        options.keyString = "bench";
        std::vector<unsigned char> bytes = WriteArchive(root, options);
        ArchiveWriterEntry storedRoot;
        storedRoot.directory = true;
        storedRoot.children = {stored};
        // The second archive is written with packing off; the key string is still set in options.
        options.pack = false;
        std::vector<unsigned char> storedBytes = WriteArchive(storedRoot, options);
        // The new folder gets two archive files, Packed.lhd and Stored.lhd. ReadPackedMember's and
        // ReadStoredMember's member paths begin with these names.
        platform::AppendToFile(host + "/Packed.lhd", bytes.data(), bytes.size());
        platform::AppendToFile(host + "/Stored.lhd", storedBytes.data(), storedBytes.size());
        // Making the folder current lets the relative member paths be looked up there. The
        // extension and key string are set for the reads that follow.
        platform::SetCurrentDirectoryPath(host);
        ChangeArchiveKeyString("bench");
        ChangeArchiveExtension("lhd");
        return host;
    }();
    return folder;
}

void ReadMember(benchmark::State& state, const char* path) {
    // Called for its side effect: the first call writes both archives and sets the current
    // directory and archive settings.
    ArchiveFolder();
    std::vector<unsigned char> out(kSize);
    for (auto _ : state) {
        // The file is opened and closed in every iteration, so opening and closing costs fall
        // inside the timing.
        DataFileHandle file = OpenDataFile(path, 0, 1, 0);
        std::uint32_t total = 0;
        // Reads up to 256 KiB at a time into out at the running offset until ReadDataFile returns
        // 0. A 4 MiB member takes at least 16 reads plus the final one that returns 0.
        for (std::uint32_t n; (n = ReadDataFile(out.data() + total, 1, 256 * 1024, file)) != 0;)
            total += n;
        CloseDataFile(file);
        // A member shorter than 4 MiB fails the benchmark instead of reporting a rate for fewer
        // bytes.
        if (total != kSize) state.SkipWithError("short member");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void ReadPackedMember(benchmark::State& state) {
    ReadMember(state, "Packed\\packed.bin");
}
void ReadStoredMember(benchmark::State& state) {
    ReadMember(state, "Stored\\stored.bin");
}
// Wall time: the streamed reads run on the archive file's own thread, not the caller's.
BENCHMARK(ReadPackedMember)->UseRealTime();
BENCHMARK(ReadStoredMember)->UseRealTime();

}  // namespace
