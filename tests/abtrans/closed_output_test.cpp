// The program when nobody reads what it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A reader that has gone away makes every write fail; the program still
// runs to its end and exits with status 0.
TEST(ClosedOutput, ExitStatusIsZeroWhenNobodyReadsTheOutput) {
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    close(output[0]);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int input = open("/dev/null", O_RDONLY);
        dup2(input, 0);
        dup2(output[1], 1);
        execl(ABTRANS_PROGRAM, ABTRANS_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

}  // namespace
