// The program when what it writes cannot be written: nobody reads it, the
// device is full, or the file may grow no further.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

enum class Output { closed_pipe, full_device, file_at_size_limit };

// Runs the program without input (the dialogue still writes every prompt)
// and with its output made unwritable; returns the wait status.
int status_with_unwritable_output(Output output) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return -1;
    close(pipe_ends[0]);
    std::string name = (std::filesystem::temp_directory_path() / "abtrans_output_XXXXXX").string();
    const int file_fd = mkstemp(name.data());
    if (file_fd < 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        if (output == Output::closed_pipe) dup2(pipe_ends[1], 1);
        if (output == Output::full_device) dup2(open("/dev/full", O_WRONLY), 1);
        if (output == Output::file_at_size_limit) {
            const rlimit no_growth{0, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &no_growth);
            dup2(file_fd, 1);
        }
        execl(ABTRANS_PROGRAM, ABTRANS_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    close(file_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    std::remove(name.c_str());
    return status;
}

// Every write fails; the program still runs to its end and exits with
// status 0, never ended by a signal (SIGPIPE, SIGXFSZ).
TEST(ClosedOutput, ExitStatusIsZeroWhateverStopsTheOutput) {
    const std::pair<Output, const char*> cases[] = {{Output::closed_pipe, "a reader that has gone away"},
                                                    {Output::full_device, "a full device"},
                                                    {Output::file_at_size_limit, "a file at its size limit"}};
    for (const auto& [output, name] : cases) {
        SCOPED_TRACE(name);
        const int status = status_with_unwritable_output(output);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }
}

}  // namespace
