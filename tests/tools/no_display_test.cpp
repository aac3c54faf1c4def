// The game and every tool that opens a window, started where no display answers: the window is
// not made on SDL's offscreen driver behind the person's back. Start-up fails as a failed
// window fails (its log line, no success line), the program ends with the status README gives
// (the game 255, its entry's -1; a tool 1, as when anything else stops it starting), and its
// last line on standard error says how to get a display. Naming the offscreen driver in
// SDL_VIDEODRIVER still runs headless.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "tests/support/scratch_dir.h"

namespace no_display_test {
namespace {

std::string ProgramPath(const std::string& name) {
    // The test program lives in <build>/tests, the programs in <build>/bin.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "bin" / name).string();
}

std::string LastLine(const std::string& text) {
    std::string body = text;
    while (!body.empty() && body.back() == '\n') body.pop_back();
    const std::size_t start = body.rfind('\n');
    return start == std::string::npos ? body : body.substr(start + 1);
}

struct Case {
    const char* program;
    const char* arguments;
    const char* display;  // null: DISPLAY unset
    const char* advice;   // the command the last line suggests
    int status;           // the exit status
};

TEST(NoDisplay, ProgramsThatOpenAWindowEndWithTheFailedWindowAndSayWhatToDo) {
    const Case cases[] = {
        {"rudur", "", nullptr, "xvfb-run -a ./run", 255},
        // A display that nothing serves (no server has this number).
        {"rudur", "", ":64999", "xvfb-run -a ./run", 255},
        {"mapedit", "", nullptr, "xvfb-run -a ", 1},
        {"screen_card", "--frames 1", nullptr, "xvfb-run -a ", 1},
        {"text_card", "--frames 1", nullptr, "xvfb-run -a ", 1},
        {"drawscene", "out.png", nullptr, "xvfb-run -a ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " DISPLAY=" + (c.display ? c.display : "(unset)"));
        qvtest::ScratchDir scratch;
        // In a sanitized build the desktop bus that SDL reaches keeps a block to the end; the
        // leak check reports only the program's own.
        qvtest::WriteFileBytes("lsan.supp", "leak:libdbus-1.so\n");
        const std::string display =
            c.display ? std::string("DISPLAY=") + c.display : std::string("-u DISPLAY");
        // The bound only turns a program that runs on unseen into a failure.
        const std::string command = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY " + display +
                                    " LSAN_OPTIONS=suppressions=lsan.supp:print_suppressions=0" +
                                    " timeout 60 '" + ProgramPath(c.program) + "' " + c.arguments +
                                    " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 124) << "still running after 60 seconds";
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string last = LastLine(qvtest::ReadFileBytes("err.txt"));
        EXPECT_EQ(last.rfind(std::string(c.program) + ": no display answers", 0), 0u) << last;
        EXPECT_NE(last.find(c.advice), std::string::npos) << last;
        const std::string log = qvtest::ReadFileBytes("Log.txt");
        EXPECT_NE(log.find(platform::Cp932ToUtf8("ウインドウの作成に失敗しました")),
                  std::string::npos);
        EXPECT_EQ(log.find(platform::Cp932ToUtf8("ウインドウの作成に成功しました")),
                  std::string::npos);
    }
}

TEST(NoDisplay, OffscreenNamedAmongTheDriversRunsHeadless) {
    qvtest::ScratchDir scratch;
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11,offscreen "
        "timeout 60 '" +
        ProgramPath("text_card") + "' --frames 1 --png card.png > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << qvtest::ReadFileBytes("err.txt");
    EXPECT_TRUE(std::filesystem::exists("card.png"));
    EXPECT_EQ(qvtest::ReadFileBytes("err.txt").find("no display answers"), std::string::npos);
}

}  // namespace
}  // namespace no_display_test
