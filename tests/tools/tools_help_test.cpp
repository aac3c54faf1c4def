// The game and every developer tool answer --help with their usage on standard output and
// status 0, and do nothing else: no window, no file written, no work started.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 2u) << name << " left files behind";
    }
}

}  // namespace
}  // namespace tools_help_test
