// shaderpack: writes the library's embedded shader pack as a C++ byte table.
//
// The member "QvShaderPack.bin" holds the vertex size table (16,384 rows of 6 u16), the pixel
// size table (4,608 rows of 6 u16) and the code of every entry with a non-zero size, in table
// order. Only the two start-up test entries have code: a minimal shader-model-2 vertex and
// pixel shader (version token, end token). The member is packed with the archive LZ format,
// stored in an archive keyed without a key string, and the whole archive packed again.
//
//   shaderpack OUTPUT.inc     (the build uses graphics/device/shader_pack_data.inc)
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/help_flag.h"
#include "system/files/archive_lz_encoder.h"
#include "system/files/archive_writer.h"

namespace {

constexpr std::size_t kVertexEntries = 16384 * 6;
constexpr std::size_t kPixelEntries = 4608 * 6;
constexpr std::size_t kTestVertexEntry = 32774;
constexpr std::size_t kTestPixelEntry = 2454;

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::vector<unsigned char> Member() {
    const std::uint32_t vertexCode[] = {0xFFFE0200, 0x0000FFFF};
    const std::uint32_t pixelCode[] = {0xFFFF0200, 0x0000FFFF};
    std::vector<unsigned char> out((kVertexEntries + kPixelEntries) * 2, 0);
    auto setSize = [&](std::size_t index, std::size_t bytes) {
        out[index * 2] = static_cast<unsigned char>(bytes);
        out[index * 2 + 1] = static_cast<unsigned char>(bytes >> 8);
    };
    setSize(kTestVertexEntry, sizeof vertexCode);
    setSize(kVertexEntries + kTestPixelEntry, sizeof pixelCode);
    for (std::uint32_t v : vertexCode) Put32(out, v);
    for (std::uint32_t v : pixelCode) Put32(out, v);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: shaderpack OUTPUT.inc\n";
    if (AnswerHelp(argc, argv, usage)) return 0;
    if (argc != 2 || IsSwitch(argv[1])) return RefuseArguments(usage);
    const std::vector<unsigned char> member = Member();
    ArchiveWriterEntry root;
    root.directory = true;
    ArchiveWriterEntry file;
    file.name = "QvShaderPack.bin";
    file.data = EncodeArchiveLz(member.data(), member.size());
    root.children.push_back(file);
    ArchiveWriterOptions options;
    options.pack = false;  // the member is an LZ block already
    const std::vector<unsigned char> archive = WriteArchive(root, options);
    const std::vector<unsigned char> blob = EncodeArchiveLz(archive.data(), archive.size());
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out, "// Made by tools/shaderpack.cpp; do not edit.\n");
    for (std::size_t i = 0; i < blob.size(); ++i)
        std::fprintf(out, "0x%02X,%s", blob[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(out, "\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
