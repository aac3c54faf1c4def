// Replacing a file atomically: the data is flushed before the rename and the folder after it
// (seen through fsync and rename calls interposed in this program), a writer killed at any
// moment never leaves a part of a file under the target's name, and the next save of a target
// removes the temporary files its killed writers left, and only those.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/scratch_dir.h"

namespace atomic_write_test {
namespace {

// What the interposed calls saw while `g_recording` was on: "fsync <path>" or
// "rename <from> <to>", paths as the kernel names them.
bool g_recording = false;
std::vector<std::string> g_calls;

std::string PathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string();
}

std::string Absolute(const char* path) {
    std::error_code error;
    return std::filesystem::weakly_canonical(path, error).string();
}

}  // namespace

// The library is linked into this program, so its calls bind to these definitions.
extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (g_recording) g_calls.push_back("fsync " + PathOfDescriptor(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto real =
        reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    if (g_recording) g_calls.push_back("rename " + Absolute(from) + " " + Absolute(to));
    return real(from, to);
}

namespace {

using qvtest::ScratchDir;

// Contents that tell whether they are whole: the size in the first 4 bytes, then bytes made
// from the size.
std::string Contents(std::uint32_t size) {
    std::string bytes(size, 0);
    for (std::uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + size) & 0xFF);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(size >> (8 * i));
    return bytes;
}

bool IsWhole(const std::string& bytes) {
    if (bytes.size() < 4) return false;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(bytes[i] & 0xFF) << (8 * i);
    return bytes == Contents(size);
}

std::vector<std::string> TempFilesOf(const std::string& folder, const std::string& target) {
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name.rfind(target + ".tmp", 0) == 0) found.push_back(name);
    }
    return found;
}

TEST(AtomicWrite, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    ScratchDir scratch;
    std::filesystem::create_directory("Save");
    const std::string folder = std::filesystem::canonical("Save").string();
    const std::string target = folder + "/slot.dat";

    g_calls.clear();
    g_recording = true;
    const bool written = platform::WriteFileAtomically("save\\slot.dat", "abc", 3);
    g_recording = false;
    ASSERT_TRUE(written);
    EXPECT_EQ(qvtest::ReadFileBytes("Save/slot.dat"), "abc");

    ASSERT_EQ(g_calls.size(), 3u) << ::testing::PrintToString(g_calls);
    const std::string renameCall = g_calls[1];
    ASSERT_EQ(renameCall.rfind("rename " + folder + "/slot.dat.tmp", 0), 0u) << renameCall;
    const std::string temp = renameCall.substr(7, renameCall.find(' ', 7) - 7);
    EXPECT_EQ(g_calls[0], "fsync " + temp);
    EXPECT_EQ(renameCall, "rename " + temp + " " + target);
    EXPECT_EQ(g_calls[2], "fsync " + folder);
    EXPECT_TRUE(TempFilesOf("Save", "slot.dat").empty());
}

TEST(AtomicWrite, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    ScratchDir scratch;
    qvtest::WriteFileBytes("keep.dat", "old");
    EXPECT_FALSE(platform::WriteFileAtomically("missing\\keep.dat", "new", 3));
    std::string temp;
    platform::FileHandle file = platform::CreateTempFileBeside("keep.dat", &temp);
    ASSERT_NE(file, platform::kNoFile);
    ASSERT_EQ(platform::WriteFile(file, "new", 3), 3);
    // A rename that cannot happen (the target is a folder that is not empty).
    std::filesystem::create_directories("busy/inner");
    EXPECT_FALSE(platform::CommitTempFileOver(file, temp, "busy"));
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(qvtest::ReadFileBytes("keep.dat"), "old");
}

TEST(AtomicWrite, AKilledWriterNeverLeavesAPartAndTheNextSaveRemovesItsLeftovers) {
    ScratchDir scratch;
    std::mt19937 random(39);
    for (int round = 0; round < 24; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves of 20 to 600 KB, one after another, until killed; says when the first is
            // done, so that the kill falls among saves rather than before them.
            for (std::uint32_t i = 0;; ++i) {
                const std::string bytes = Contents(20000 + (i * 7919 + round * 104729) % 580000);
                platform::WriteFileAtomically("slot.dat", bytes.data(), bytes.size());
                if (i == 0) (void)!write(ready[1], "r", 1);
            }
        }
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1);
        close(ready[0]);
        close(ready[1]);
        const timespec pause{0, static_cast<long>(random() % 3000000)};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(IsWhole(qvtest::ReadFileBytes("slot.dat"))) << "round " << round;
    }
    // One writer surely killed mid-save.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string temp;
        platform::WriteFile(platform::CreateTempFileBeside("slot.dat", &temp), "part", 4);
        kill(getpid(), SIGKILL);
    }
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    ASSERT_FALSE(TempFilesOf(".", "slot.dat").empty());

    // Whatever the kills left is removed by the next save of the same target; other files of
    // similar names are not touched, nor is the temporary file of a writer still at work.
    const std::vector<std::string> others = {"slot.dat.tmp12345", "slot.dat.tmp1234567",
                                             "slot.dat.bak", "slot.da.tmpABCDEF",
                                             "xslot.dat.tmpABCDEF"};
    for (const std::string& name : others) qvtest::WriteFileBytes(name, "other");
    std::string working;
    platform::FileHandle live = platform::CreateTempFileBeside("slot.dat", &working);
    ASSERT_NE(live, platform::kNoFile);
    const std::string finalBytes = Contents(1234);
    ASSERT_TRUE(platform::WriteFileAtomically("slot.dat", finalBytes.data(), finalBytes.size()));
    EXPECT_EQ(qvtest::ReadFileBytes("slot.dat"), finalBytes);
    const std::vector<std::string> remaining = TempFilesOf(".", "slot.dat");
    EXPECT_EQ(remaining.size(), 3u) << ::testing::PrintToString(remaining);  // the two odd
    EXPECT_TRUE(std::filesystem::exists(working));  // names and the live writer's file
    for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_TRUE(platform::CommitTempFileOver(live, working, "slot.dat"));
}

}  // namespace
}  // namespace atomic_write_test
