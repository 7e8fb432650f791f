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
#include <vector>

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

// One step of a dialogue: what the screen ends with once the program waits,
// and the line then typed.
struct Step {
    std::string shown;
    std::string typed;
};

// Each prompt is on the screen before the program waits for its answer, and
// the dialogue ends with success.
void expect_dialogue(const std::vector<Step>& steps) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    for (const Step& step : steps) {
        ASSERT_TRUE(terminal.shows_at_end(step.shown)) << terminal.screen();
        terminal.type(step.typed);
    }
    EXPECT_EQ(terminal.exit_status(), 0);
}

TEST(Terminal, PromptsAreShownBeforeEachWait) {
    expect_dialogue({{"请输入番号：", "BV17x411w7KC\n"},
                     {"是否显示输出过程：（Y/N）", "n\n"},
                     {"AV170001\n请输入任意内容后按回车键...\n", "x\n"}});
}

TEST(Terminal, ScreenPromptIsShownBeforeTheWait) {
    expect_dialogue({{"请输入番号：", "aboutme\n"},
                     {"-------------------------------\n请输入番号：", "x\n"},
                     {"请输入任意内容后按回车键...\n", "x\n"}});
}

}  // namespace
