// The shader pack: the start-up decision at shader model 2 on the recording device, the walk
// of the size tables, the model vertex declarations, and packs that are broken in every way
// the unpacking can meet.
#include "graphics/shader_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/screen_state.h"
#include "graphics/device/state_cache.h"
#include "system/files/archive_lz_encoder.h"
#include "system/files/archive_writer.h"
#include "tests/graphics/screen_support.h"

namespace shader_pack_test {
namespace {

using qvtest::g_recording;

// The vertex size table has 16384 * 6 entries of two bytes each, so the pixel entries start at
// index 16384 * 6; kTables adds 4608 * 6 more two-byte entries, 251904 bytes in all.
constexpr std::size_t kVertexTable = 16384 * 6 * 2;
constexpr std::size_t kTables = kVertexTable + 4608 * 6 * 2;

// A member: the two size tables with the given entries (index over both tables, vertex
// first) and their code, each entry's bytes filled with its index's low byte.
std::vector<unsigned char> MakeMember(const std::vector<std::pair<std::size_t, int>>& entries) {
    // Zero-filled, so every entry not named has size 0, which the walk leaves null.
    std::vector<unsigned char> out(kTables, 0);
    for (const auto& [index, size] : entries) {
        // Sizes are stored low byte first: size 12 becomes 0x0C, 0x00 at bytes 2i and 2i + 1.
        out[index * 2] = static_cast<unsigned char>(size);
        out[index * 2 + 1] = static_cast<unsigned char>(size >> 8);
    }
    // Code follows the tables in the order the entries are given, so callers list them by rising
    // index, vertex entries first. Filling with the index's low byte lets a test tell whose bytes
    // a pointer reaches: index 32774 fills with 6.
    for (const auto& [index, size] : entries)
        out.insert(out.end(), std::size_t(size), static_cast<unsigned char>(index));
    return out;
}

// The embedded blob's shape: the LZ-packed member in an archive keyed without a key string,
// the whole archive LZ-packed.
std::vector<unsigned char> MakeBlob(const std::vector<unsigned char>& memberBytes,
                                    const char* name = "QvShaderPack.bin",
                                    const char* key = nullptr) {
    ArchiveWriterEntry root;
    root.directory = true;
    ArchiveWriterEntry member;
    member.name = name;
    member.data = EncodeArchiveLz(memberBytes.data(), memberBytes.size());
    root.children.push_back(member);
    ArchiveWriterOptions options;
    options.pack = false;
    // Left null unless a test passes another key, as the wrong-key case does.
    options.keyString = key;
    const std::vector<unsigned char> archive = WriteArchive(root, options);
    return EncodeArchiveLz(archive.data(), archive.size());
}

class ShaderPack : public qvtest::ScreenTest {
protected:
    // The caps go into the options before UseRecordingDevice because RecordingFactory copies
    // g_recordingOptions only when StartLibrary makes the device. The versions use Direct3D's
    // encoding, with 0xFFFE (vertex) or 0xFFFF (pixel) in the high word and major.minor in the low
    // word.
    void Start(std::uint32_t vertexVersion, std::uint32_t pixelVersion) {
        qvtest::g_recordingOptions.caps.vertexShaderVersion = vertexVersion;
        qvtest::g_recordingOptions.caps.pixelShaderVersion = pixelVersion;
        qvtest::UseRecordingDevice();
        ASSERT_EQ(ChangeHardwareUse(1), 0);
        ASSERT_EQ(StartLibrary(), 0);
    }
    void TearDown() override {
        // Puts the pack source back to the built-in one before the base class ends the library and
        // resets the rest.
        UseShaderPackBlob(nullptr, 0);
        ScreenTest::TearDown();
    }
    // Register 0 of both constant copies in the state cache; the tests expect these values whether
    // shaders end up on or off.
    static void ExpectConstantCopies() {
        const float vertex[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        const float pixel[4] = {0.0f, 0.5f, 1.0f, 2.0f};
        EXPECT_EQ(std::memcmp(g_stateCache.vertexConstants[0], vertex, sizeof vertex), 0);
        EXPECT_EQ(std::memcmp(g_stateCache.pixelConstants[0], pixel, sizeof pixel), 0);
    }
};

// With vertex 2.0 and pixel 2.0 the built-in pack is unpacked and exactly one shader of each kind
// is created at that version.
TEST_F(ShaderPack, ShaderModelTwoTakesTheTestShadersFromTheirEntries) {
    Start(0xFFFE0200, 0xFFFF0200);
    EXPECT_EQ(IsShaderPackInUse(), 1);
    EXPECT_TRUE(qvtest::LogContains(dir_, "プログラマブルシェーダーを使用します"));
    EXPECT_EQ(qvtest::CallsStartingWith("CreateVertexShader(0xFFFE0200)").size(), 1u);
    EXPECT_EQ(qvtest::CallsStartingWith("CreatePixelShader(0xFFFF0200)").size(), 1u);
    // The constants go to the device at start-up (the blend states' forced refresh after the
    // device's start sends register 0 once more), and the copies hold them.
    EXPECT_GE(qvtest::CallsStartingWith("SetVertexShaderConstantF(0, ").size(), 1u);
    ExpectConstantCopies();
    // The built-in pack has code at vertex entry 32774 and pixel entry 2454, but not at the
    // entries just before or after them.
    const void* code = QueryShaderCode(1, 32774);
    ASSERT_NE(code, nullptr);
    EXPECT_NE(QueryShaderCode(0, 2454), nullptr);
    EXPECT_EQ(QueryShaderCode(1, 32773), nullptr);
    EXPECT_EQ(QueryShaderCode(0, 2455), nullptr);
    // Again after a re-creation: new shader objects, the pack as it was.
    g_recording->ClearLog();
    // The code pointer stays the same after a re-creation while the shaders are made again, one of
    // each.
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    EXPECT_EQ(QueryShaderCode(1, 32774), code);
    EXPECT_EQ(qvtest::CallsStartingWith("CreateVertexShader(").size(), 1u);
    EXPECT_EQ(qvtest::CallsStartingWith("CreatePixelShader(").size(), 1u);
    EXPECT_EQ(IsShaderPackInUse(), 1);
}

TEST_F(ShaderPack, PixelShaderOneFourUnpacksNothingButCopiesTheConstants) {
    // Pixel shader 1.4 is below model two: nothing is unpacked, no shader is made and no constant
    // reaches the device, yet the copies are still filled.
    Start(0xFFFE0200, 0xFFFF0104);
    EXPECT_EQ(IsShaderPackInUse(), 0);
    EXPECT_EQ(QueryShaderCode(1, 32774), nullptr);
    EXPECT_TRUE(qvtest::LogContains(dir_, "プログラマブルシェーダーを使用しません"));
    EXPECT_TRUE(qvtest::CallsStartingWith("CreateVertexShader(").empty());
    EXPECT_TRUE(qvtest::CallsStartingWith("SetVertexShaderConstantF(").empty());
    ExpectConstantCopies();
}

TEST_F(ShaderPack, TheOpenGlDeviceRunsWithoutShaders) {
    // Puts the OpenGL factory back, so this test runs on the real device path rather than the
    // recording device.
    ResetGraphicsDeviceFactory();
    ASSERT_EQ(ChangeHardwareUse(1), 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(IsDirect3DInUse(), 1);
    EXPECT_EQ(IsShaderPackInUse(), 0);
    EXPECT_EQ(QueryShaderCode(1, 32774), nullptr);
    EXPECT_TRUE(qvtest::LogContains(dir_, "プログラマブルシェーダーを使用しません"));
}

TEST_F(ShaderPack, TableWalkLeavesEmptyEntriesNullAndLaysCodeBackToBack) {
    const std::size_t pixel0 = 16384 * 6;
    const std::vector<unsigned char> member =
        MakeMember({{3, 8}, {5, 12}, {32774, 8}, {pixel0 + 0, 4}, {pixel0 + 2454, 8}});
    const std::vector<unsigned char> blob = MakeBlob(member);
    // No library start is needed here: the blob is unpacked by calling LoadShaderPack directly.
    UseShaderPackBlob(blob.data(), blob.size());
    ASSERT_EQ(LoadShaderPack(), 1);
    // A second load also reports success.
    EXPECT_EQ(LoadShaderPack(), 1);
    const auto* first = static_cast<const unsigned char*>(QueryShaderCode(1, 3));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QueryShaderCode(1, 4), nullptr);
    EXPECT_EQ(static_cast<const unsigned char*>(QueryShaderCode(1, 5)), first + 8);
    EXPECT_EQ(static_cast<const unsigned char*>(QueryShaderCode(1, 32774)), first + 20);
    EXPECT_EQ(static_cast<const unsigned char*>(QueryShaderCode(0, 0)), first + 28);
    EXPECT_EQ(static_cast<const unsigned char*>(QueryShaderCode(0, 2454)), first + 32);
    EXPECT_EQ(first[0], 3);
    EXPECT_EQ(first[20], std::uint8_t(32774));
    // Byte 39 is the last byte of pixel entry 2454's code, filled with the low byte of its index
    // over both tables.
    EXPECT_EQ(first[32 + 7], std::uint8_t(pixel0 + 2454));
    CloseShaderPack();
    EXPECT_EQ(QueryShaderCode(1, 3), nullptr);
}

TEST_F(ShaderPack, BrokenPacksSwitchShadersOffAndLeaveNothing) {
    const std::vector<unsigned char> good =
        MakeBlob(MakeMember({{32774, 8}, {16384 * 6 + 2454, 8}}));
    // The first half of a good blob.
    std::vector<unsigned char> truncated(good.begin(),
                                         good.begin() + std::ptrdiff_t(good.size() / 2));
    const std::vector<unsigned char> wrongKey =
        MakeBlob(MakeMember({{32774, 8}, {16384 * 6 + 2454, 8}}), "QvShaderPack.bin", "other");
    const std::vector<unsigned char> missing =
        MakeBlob(MakeMember({{32774, 8}, {16384 * 6 + 2454, 8}}), "Other.bin");
    std::vector<unsigned char> shortMember = MakeMember({});
    // Two bytes short of the size tables themselves.
    shortMember.resize(kTables - 2);
    const std::vector<unsigned char> tooShort = MakeBlob(shortMember);
    std::vector<unsigned char> pastEnd = MakeMember({{32774, 8}, {16384 * 6 + 2454, 8}});
    pastEnd.resize(pastEnd.size() - 1);  // the last entry's code ends past the member
    const std::vector<unsigned char> sizesPastEnd = MakeBlob(pastEnd);
    const std::vector<std::pair<const char*, const std::vector<unsigned char>*>> cases = {
        {"truncated", &truncated},
        {"wrong key", &wrongKey},
        {"missing member", &missing},
        {"member shorter than its tables", &tooShort},
        {"sizes past the end", &sizesPastEnd}};
    // The library starts with the built-in pack, so shaders are on before each broken blob is
    // swapped in.
    Start(0xFFFE0200, 0xFFFF0200);
    for (const auto& [name, blob] : cases) {
        SCOPED_TRACE(name);
        UseShaderPackBlob(blob->data(), blob->size());
        EXPECT_EQ(LoadShaderPack(), 0);
        EXPECT_EQ(QueryShaderCode(1, 32774), nullptr);
        // The retry at the next device start fails the same way and shaders stay off.
        ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
        EXPECT_EQ(IsShaderPackInUse(), 0);
        ExpectConstantCopies();
    }
    // At least one of the broken cases logs this failure message.
    EXPECT_TRUE(
        qvtest::LogContains(dir_, "シェーダーコードを展開するメモリ領域の確保に失敗しました"));
    UseShaderPackBlob(good.data(), good.size());
    // A later start with a good pack turns shaders back on, so a failed load does not disable them
    // for good.
    ASSERT_EQ(RecreateGraphicsDeviceDefaults(), 0);
    EXPECT_EQ(IsShaderPackInUse(), 1);
    // Every tracked block was given back at the end.
    EndLibrary();
    EXPECT_TRUE(qvtest::LogContains(dir_, "Alloc num:0"));
}

// The declarations as the layouts give them: "stream offset type method usage index" each.
std::vector<std::string> ExpectedDeclarations() {
    struct E {
        int offset, type, usage, index;
    };
    // Six base layouts, each paired with the offset where the extra elements begin, which is the
    // layout's last offset plus that element's size: 28 + 4 = 32 for the first.
    const std::vector<std::pair<std::vector<E>, int>> bases = {
        {{{0, 2, 0, 0}, {12, 2, 3, 0}, {24, 4, 10, 0}, {28, 4, 10, 1}}, 32},
        {{{0, 2, 0, 0},
          {12, 5, 2, 0},
          {16, 3, 1, 0},
          {32, 2, 3, 0},
          {44, 4, 10, 0},
          {48, 4, 10, 1}},
         52},
        {{{0, 2, 0, 0},
          {12, 5, 2, 0},
          {16, 5, 2, 1},
          {20, 3, 1, 0},
          {36, 3, 1, 1},
          {52, 2, 3, 0},
          {64, 4, 10, 0},
          {68, 4, 10, 1}},
         72},
        {{{0, 2, 0, 0},
          {12, 2, 3, 0},
          {24, 2, 3, 1},
          {36, 2, 3, 2},
          {48, 4, 10, 0},
          {52, 4, 10, 1}},
         56},
        {{{0, 2, 0, 0},
          {12, 5, 2, 0},
          {16, 3, 1, 0},
          {32, 2, 3, 0},
          {44, 2, 3, 1},
          {56, 2, 3, 2},
          {68, 4, 10, 0},
          {72, 4, 10, 1}},
         76},
        {{{0, 2, 0, 0},
          {12, 5, 2, 0},
          {16, 5, 2, 1},
          {20, 3, 1, 0},
          {36, 3, 1, 1},
          {52, 2, 3, 0},
          {64, 2, 3, 1},
          {76, 2, 3, 2},
          {88, 4, 10, 0},
          {92, 4, 10, 1}},
         96},
    };
    auto text = [](const E& e) {
        return "{0 " + std::to_string(e.offset) + " " + std::to_string(e.type) + " 0 " +
               std::to_string(e.usage) + " " + std::to_string(e.index) + "}";
    };
    std::vector<std::string> out;
    // Each base is followed by 0 to 8 extra elements, 6 * 9 = 54 lines, in the order the device
    // must see them, since the comparison is element by element. For example, base one with k = 2
    // adds {0 32 3 0 5 0} {0 48 3 0 5 1}.
    for (const auto& [elements, extrasStart] : bases)
        for (int k = 0; k <= 8; ++k) {
            std::string line;
            for (const E& e : elements) line += (line.empty() ? "" : " ") + text(e);
            for (int i = 0; i < k; ++i) line += " " + text(E{extrasStart + 16 * i, 3, 5, i});
            out.push_back("CreateVertexDeclaration(" + line + ")");
        }
    // The 55th declaration stands outside the loop: base one with two elements of type 1 at
    // offsets 32 and 36.
    out.push_back(
        "CreateVertexDeclaration({0 0 2 0 0 0} {0 12 2 0 3 0} {0 24 4 0 10 0} {0 28 4 0 10 1} "
        "{0 32 1 0 5 0} {0 36 1 0 5 1})");
    return out;
}

TEST_F(ShaderPack, FiftyFiveModelDeclarationsElementByElement) {
    Start(0xFFFE0200, 0xFFFF0200);
    std::vector<std::string> made;
    for (const std::string& line : qvtest::CallsStartingWith("CreateVertexDeclaration("))
        made.push_back(line.substr(0, line.find(" -> ")));
    EXPECT_EQ(made, ExpectedDeclarations());
    g_recording->ClearLog();
    ReleaseVertexDeclarations();
    // One release for each of the 55 declarations.
    EXPECT_EQ(qvtest::CallsStartingWith("Release(").size(), 55u);
}

}  // namespace
}  // namespace shader_pack_test
