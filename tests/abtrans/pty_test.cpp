// The console program in a terminal: every question is on the screen before
// the program waits for its answer.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// A running abtrans on the slave side of a pseudo-terminal.
class Terminal {
public:
    Terminal() {
        termios settings{};
        cfmakeraw(&settings);
        settings.c_lflag |= ICANON;  // line input, as in a console; no echo
        pid_ = forkpty(&master_, nullptr, &settings, nullptr);
        if (pid_ == 0) {
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(ABTRANS_PROGRAM, ABTRANS_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }

    // Reads until the screen so far ends with text. Nothing has been typed
    // yet, so the program can only have written it before waiting. The
    // limit only keeps a broken build from hanging the test run.
    bool shows_at_end(const std::string& text) {
        for (int rounds = 0; rounds < 600; ++rounds) {
            if (screen_.size() >= text.size() && screen_.compare(screen_.size() - text.size(), text.size(), text) == 0)
                return true;
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return false;
            screen_.append(buffer, static_cast<std::size_t>(got));
        }
        return false;
    }

    void type(const std::string& line) {
        ASSERT_EQ(write(master_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    int exit_status() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& screen() const { return screen_; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string screen_;
};

TEST(Terminal, PromptsAreShownBeforeEachWait) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.shows_at_end("请输入番号：")) << terminal.screen();
    terminal.type("BV17x411w7KC\n");
    ASSERT_TRUE(terminal.shows_at_end("是否显示输出过程：（Y/N）")) << terminal.screen();
    terminal.type("n\n");
    ASSERT_TRUE(terminal.shows_at_end("AV170001\n请输入任意内容后按回车键...\n")) << terminal.screen();
    terminal.type("x\n");
    EXPECT_EQ(terminal.exit_status(), 0);
}

TEST(Terminal, ScreenPromptIsShownBeforeTheWait) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.shows_at_end("请输入番号：")) << terminal.screen();
    terminal.type("aboutme\n");
    ASSERT_TRUE(terminal.shows_at_end("-------------------------------\n请输入番号：")) << terminal.screen();
    terminal.type("x\n");
    ASSERT_TRUE(terminal.shows_at_end("请输入任意内容后按回车键...\n")) << terminal.screen();
    terminal.type("x\n");
    EXPECT_EQ(terminal.exit_status(), 0);
}

}  // namespace
