// The game and every developer tool answer --help with their usage on standard output and
// status 0, and do nothing else: no window, no file written, no work started. An argument they
// do not take gets the usage on standard error and status 2, with nothing started either, also
// where no display answers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tool_names.h"  // made from the tools' list at configure time

namespace tools_help_test {
namespace {

std::string ToolPath(const std::string& name) {
    // The test program lives in <build>/tests, the tools in <build>/bin.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "bin" / name).string();
}

std::size_t FilesIn(const std::filesystem::path& folder) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    return files;
}

TEST(ToolsHelp, EveryToolPrintsItsUsageAndDoesNothingElse) {
    std::vector<std::string> programs(std::begin(kToolNames), std::end(kToolNames));
    programs.push_back("rudur");
    for (const std::string& name : programs) {
        qvtest::ScratchDir scratch;
        const std::string path = ToolPath(name);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        // The bound only turns a tool that starts working instead into a failure.
        const std::string command = "timeout 60 '" + path + "' --help > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name;
        EXPECT_EQ(qvtest::ReadFileBytes("out.txt").rfind("usage:", 0), 0u) << name;
        EXPECT_EQ(qvtest::ReadFileBytes("err.txt"), "") << name;
        EXPECT_EQ(FilesIn("."), 2u) << name << " left files behind";
    }
}

// Each program's arguments as it would take them, with one switch it does not know among them:
// without the refusal each would start (open its window, read or write its files).
struct Refused {
    const char* program;
    const char* arguments;
};

TEST(ToolsHelp, EveryProgramRefusesAnArgumentItDoesNotTakeBeforeStartingAnything) {
    const Refused cases[] = {
        {"blit_card", "card.png --no-such-switch"},
        {"drawscene", "out.png --no-such-switch"},
        {"eventtext", "RemarkData remarks.txt remarks.cpp 48 16 0 --no-such-switch"},
        {"img2png", "picture.bmp --no-such-switch"},
        {"lhdpack", "list Resource.lhd --no-such-switch"},
        {"mapedit", "0 --no-such-switch"},
        {"movie2png", "movie.ogv frame 0 --no-such-switch"},
        {"rudur", "--no-such-switch"},
        {"sampledata", "play --no-such-switch"},
        {"screen_card", "--frames 1 --no-such-switch"},
        {"shaderpack", "--no-such-switch"},
        {"stagerun", "0 1 1 --no-such-switch"},
        {"text_card", "--frames 1 --no-such-switch"},
    };
    std::vector<std::string> programs(std::begin(kToolNames), std::end(kToolNames));
    programs.push_back("rudur");
    for (const std::string& name : programs) {
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [&](const Refused& c) { return name == c.program; }))
            << name << " has no case here";
    }
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        qvtest::ScratchDir scratch;
        // No display and no driver named: a program that starts after all fails another way.
        // The bound only turns one that runs on unseen into a failure.
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 '" +
            ToolPath(c.program) + "' " + c.arguments + " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << qvtest::ReadFileBytes("err.txt");
        EXPECT_EQ(qvtest::ReadFileBytes("out.txt"), "");
        EXPECT_EQ(qvtest::ReadFileBytes("err.txt").rfind("usage:", 0), 0u);
        EXPECT_EQ(FilesIn("."), 2u) << "files left behind";
    }
}

}  // namespace
}  // namespace tools_help_test
