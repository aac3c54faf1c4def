// lhdpack, the archive packer: its help names what the writer chooses; what it packs reads
// back byte for byte through the archive-aware file layer in every version and keying; the
// same input gives the same bytes; extract keeps to the folder it is given.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "system/files/archive.h"
#include "system/files/archive_bytes.h"
#include "system/files/archive_table.h"
#include "tests/support/process_per_test.h"
#include "tests/system/archive_fixture.h"

namespace lhdpack_test {
namespace {

using qvtest::Bytes;

std::string Tool() {
    // The test program lives in <build>/tests, the tools in <build>/bin.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "bin" / "lhdpack").string();
}

// Runs lhdpack in the current folder; its output (both streams) goes to `output`.
int RunTool(const std::string& arguments, std::string* output = nullptr) {
    // A walk that never ends is a failure too (timeout exits 124); the bound only turns such a
    // hang into a failure, far beyond what a run takes on a busy machine.
    const std::string command =
        "timeout 60 '" + Tool() + "' " + arguments + " > tool-output.txt 2>&1";
    const int status = std::system(command.c_str());
    if (output) *output = qvtest::ReadFileBytes("tool-output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteSystemFile(const std::string& sjisPath, const std::vector<unsigned char>& bytes) {
    platform::CreateEmptyFile(sjisPath);
    platform::AppendToFile(sjisPath, bytes.data(), bytes.size());
}

std::vector<unsigned char> ReadPath(const std::string& path) {
    DataFileHandle file = OpenDataFile(path.c_str(), 0, 1, 0);
    if (file == 0) return {0xDE, 0xAD};
    std::vector<unsigned char> bytes = qvtest::ReadAll(file);
    CloseDataFile(file);
    return bytes;
}

std::vector<unsigned char> HostBytes(const std::string& hostPath) {
    const std::string text = qvtest::ReadFileBytes(hostPath);
    return std::vector<unsigned char>(text.begin(), text.end());
}

class Lhdpack : public ::testing::Test {
protected:
    void SetUp() override {
        qvtest::StartTestLog();
        ChangeArchiveExtension("lhd");
        for (const char* folder : {"src", "src\\Sub", "src\\Sub\\empty"}) {
            platform::CreateDirectoryPath(folder);
        }
        WriteSystemFile("src\\a.txt", Bytes("plain text"));
        WriteSystemFile("src\\Sub\\Big.bin", qvtest::Compressible(50000, 1));
        WriteSystemFile("src\\Sub\\noise.bin", qvtest::Noise(3000, 2));
        WriteSystemFile("src\\表.dat", qvtest::Compressible(2000, 3));
    }
    void TearDown() override { CloseUnusedArchives(); }

    qvtest::ScratchDir scratch_;
};

TEST_F(Lhdpack, HelpNamesTheWritersChoicesAndTheOptions) {
    std::string help;
    ASSERT_EQ(RunTool("--help", &help), 0);
    for (const char* topic : {"root entry", "directories: size 0", "padding", "--version N",
                              "--store", "--time T", "--fallback-key", "--key S"}) {
        EXPECT_NE(help.find(topic), std::string::npos) << topic;
    }
    EXPECT_NE(RunTool("pack --version 4 x.lhd src"), 0);
    EXPECT_NE(RunTool("frobnicate"), 0);
}

TEST_F(Lhdpack, PackedFoldersReadBackInEveryVersionAndKeying) {
    struct Case {
        const char* options;
        const char* readerKey;
    } cases[] = {
        {"--key pelvo", "pelvo"},
        {"--key pelvo --version 0", "pelvo"},
        {"--key pelvo --version 1", "pelvo"},
        {"--key pelvo --version 2", "pelvo"},
        {"--key pelvo --store", "pelvo"},
        {"--fallback-key", "pelvo"},  // the reader falls back by itself
        {"", nullptr},                // no key string on either side
    };
    for (const Case& c : cases) {
        CloseUnusedArchives();
        ChangeArchiveKeyString(c.readerKey);
        ASSERT_EQ(RunTool(std::string("pack ") + c.options + " Res.lhd src"), 0) << c.options;
        EXPECT_EQ(ReadPath("Res\\a.txt"), Bytes("plain text")) << c.options;
        EXPECT_EQ(ReadPath("res\\SUB\\big.bin"), qvtest::Compressible(50000, 1)) << c.options;
        EXPECT_EQ(ReadPath("Res\\Sub\\noise.bin"), qvtest::Noise(3000, 2)) << c.options;
        EXPECT_EQ(ReadPath("Res\\表.dat"), qvtest::Compressible(2000, 3)) << c.options;
        FindRecord record;
        const FindHandle find = QueryFileFunctions()->findFirst("Res\\Sub\\emp*", &record);
        ASSERT_NE(find, -1) << c.options;
        EXPECT_STREQ(record.name, "empty");
        EXPECT_EQ(record.directory, 1u);
        QueryFileFunctions()->findClose(find);
    }
}

// Packing over an archive writes a new file beside it and renames it over the old one: the old
// file is never truncated in place, so a run stopped half-way leaves it whole. A second name of
// the old file keeps the old bytes, and no temporary file is left beside.
TEST_F(Lhdpack, PackingOverAnArchiveReplacesItWhole) {
    ASSERT_EQ(RunTool("pack --key k Res.lhd src"), 0);
    const std::vector<unsigned char> before = HostBytes("Res.lhd");
    std::filesystem::create_hard_link("Res.lhd", "Res-old.lhd");
    ASSERT_EQ(RunTool("pack --key k --store Res.lhd src"), 0);
    EXPECT_NE(HostBytes("Res.lhd"), before);
    EXPECT_EQ(HostBytes("Res-old.lhd"), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Res", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Res-old.lhd", "Res.lhd"}));
}

TEST_F(Lhdpack, SameInputSameBytesLaidOutAsTheHelpSays) {
    ASSERT_EQ(RunTool("pack --key k --time 132000000000000000 one.lhd src"), 0);
    std::filesystem::last_write_time("src/a.txt", std::filesystem::file_time_type::clock::now());
    ASSERT_EQ(RunTool("pack --key k --time 132000000000000000 two.lhd src"), 0);
    std::vector<unsigned char> bytes = HostBytes("one.lhd");
    EXPECT_EQ(bytes, HostBytes("two.lhd"));

    unsigned char key[kArchiveKeySize];
    BuildArchiveKey("k", key);
    ApplyArchiveKey(bytes.size(), bytes.data(), 0, key);
    const unsigned char* p = bytes.data();
    ASSERT_EQ(ReadLe16(p + 2), 3);
    EXPECT_EQ(ReadLe32(p + 8), 24u);  // data start
    const std::uint32_t block = ReadLe32(p + 12);
    EXPECT_EQ(block % 4, 0u);
    EXPECT_EQ(block + ReadLe32(p + 4), bytes.size());
    const unsigned char* files = p + block + ReadLe32(p + 16);
    const unsigned char* root = p + block + ReadLe32(p + 20);
    // The root record names its own header at offset 0: empty name, a stored directory.
    EXPECT_EQ(ReadLe32(root), 0u);
    EXPECT_EQ(ReadLe32(root + 4), kArchiveNoParent);
    EXPECT_EQ(ReadLe32(root + 8), 3u);  // a.txt, Sub, 表.dat
    const unsigned char* rootName = p + block + ReadLe32(files);
    EXPECT_EQ(ReadLe16(rootName), 1);
    EXPECT_EQ(rootName[4 + 4], 0);  // the written name: empty
    EXPECT_EQ(ReadLe32(files + 4), kArchiveAttributeDirectory);
    EXPECT_EQ(ReadLe32(files + 36), 0u);
    EXPECT_EQ(ReadLe32(files + 40), kArchiveStored);
    // Entries sorted by upper-cased name; the directory Sub is stored with size 0.
    const unsigned char* sub = files + ReadLe32(root + 12) + 44;
    EXPECT_STREQ(reinterpret_cast<const char*>(p + block + ReadLe32(sub) + 8), "Sub");
    EXPECT_EQ(ReadLe32(sub + 36), 0u);
    EXPECT_EQ(ReadLe32(sub + 40), kArchiveStored);
    EXPECT_EQ(ReadLe64(sub + 24), 132000000000000000ull);

    std::string listing;
    ASSERT_EQ(RunTool("list --key k one.lhd", &listing), 0);
    for (const std::string& name : {std::string("Sub\\Big.bin"), std::string("Sub\\empty\\"),
                                    platform::Cp932ToUtf8("表.dat")}) {
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
    }
}

TEST_F(Lhdpack, ExtractGivesBackTheFolderAndKeepsInsideIt) {
    ASSERT_EQ(RunTool("pack --key k one.lhd src"), 0);
    ASSERT_EQ(RunTool("extract --key k one.lhd out"), 0);
    EXPECT_EQ(HostBytes("out/a.txt"), Bytes("plain text"));
    EXPECT_EQ(HostBytes("out/Sub/Big.bin"), qvtest::Compressible(50000, 1));
    EXPECT_EQ(HostBytes("out/" + platform::Cp932ToUtf8("表.dat")), qvtest::Compressible(2000, 3));
    EXPECT_TRUE(std::filesystem::is_directory("out/Sub/empty"));

    // Names that are not one plain element would land outside the target folder.
    ArchiveWriterOptions options;
    options.keyString = "k";
    const std::vector<unsigned char> bad =
        WriteArchive(qvtest::Folder("", {qvtest::File("..\\escaped.txt", Bytes("x")),
                                         qvtest::File("in/../../escaped2.txt", Bytes("x")),
                                         qvtest::File("C:escaped3.txt", Bytes("x")),
                                         qvtest::File("good.txt", Bytes("good"))}),
                     options);
    qvtest::WriteBytes("bad.lhd", bad);
    std::filesystem::create_directories("deep/target");
    std::string output;
    EXPECT_NE(RunTool("extract --key k bad.lhd deep/target", &output), 0);
    EXPECT_NE(output.find("unsafe name"), std::string::npos) << output;
    EXPECT_EQ(HostBytes("deep/target/good.txt"), Bytes("good"));
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator("deep"),
                            std::filesystem::recursive_directory_iterator()),
              2);  // deep/target and good.txt only
    EXPECT_FALSE(std::filesystem::exists("escaped.txt"));
}

QV_TEST_NEEDS_SECONDS("Lhdpack.CraftedArchivesFailWithAMessageNamingTheArchive", 180);
TEST_F(Lhdpack, CraftedArchivesFailWithAMessageNamingTheArchive) {
    const std::vector<qvtest::CraftedArchive> crafted = qvtest::CraftedArchives("k");
    for (std::size_t i = 0; i < crafted.size(); ++i) {
        const qvtest::CraftedArchive& c = crafted[i];
        const std::string name = "crafted" + std::to_string(i) + ".lhd";
        const std::string out = "out" + std::to_string(i);
        qvtest::WriteBytes(name, c.bytes);
        // What extract must say besides the archive's name.
        const std::string says = c.problem ? c.problem : "ends in a lead byte";
        std::string output;
        if (c.problem) {
            EXPECT_EQ(RunTool("list --key k " + name, &output), 1) << c.what;
            EXPECT_NE(output.find(name), std::string::npos) << c.what << "\n" << output;
            EXPECT_NE(output.find(says), std::string::npos) << c.what << "\n" << output;
        } else {
            // Listing writes nothing, so it can show the folder and what it holds.
            EXPECT_EQ(RunTool("list --key k " + name, &output), 0) << c.what;
            EXPECT_NE(output.find("f.txt"), std::string::npos) << c.what << "\n" << output;
        }
        EXPECT_EQ(RunTool("extract --key k " + name + " " + out, &output), 1) << c.what;
        EXPECT_NE(output.find(name), std::string::npos) << c.what << "\n" << output;
        EXPECT_NE(output.find(says), std::string::npos) << c.what << "\n" << output;
        if (c.problem) {
            EXPECT_FALSE(std::filesystem::exists(out)) << c.what;  // refused before any folder
        } else {
            EXPECT_EQ(HostBytes(out + "/top.txt"), Bytes("top"));  // the rest still comes out
        }
    }
}

TEST_F(Lhdpack, ExtractSaysWhichFolderItCannotMake) {
    ASSERT_EQ(RunTool("pack --key k one.lhd src"), 0);
    std::string output;
    EXPECT_EQ(RunTool("extract --key k one.lhd no/such/out", &output), 1);
    EXPECT_NE(output.find("cannot make folder"), std::string::npos) << output;
    EXPECT_NE(output.find("no/such/out"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists("no"));
    // A file where a folder of the archive must go.
    std::filesystem::create_directory("out");
    qvtest::WriteFileBytes("out/Sub", "in the way");
    EXPECT_EQ(RunTool("extract --key k one.lhd out", &output), 1);
    EXPECT_NE(output.find("cannot make folder: out\\Sub"), std::string::npos) << output;
    EXPECT_EQ(HostBytes("out/a.txt"), Bytes("plain text"));
}

}  // namespace
}  // namespace lhdpack_test
