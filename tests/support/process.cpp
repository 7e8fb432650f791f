/*
 * Starts a child program with fork and exec and talks to it over non-blocking pipes from a single
 * thread. The constructor sets up the descriptors, and pump() then does the work: it feeds input
 * and collects both outputs in the same loop, so neither side waits forever on a full pipe. The
 * other calls differ mainly in the condition they give pump() and in how they end the child. A
 * descriptor of -1 means closed, and a pid_ of -1 means the child has already been waited for.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// The monotonic clock keeps deadlines right when the system time is changed.
double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Resetting fd to -1 makes a second call harmless; the number may by then belong to another open
// file.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Reads what is there; closes fd at the end of the stream.
void drain(int& fd, std::string& into) {
    char buffer[65536];
    while (fd >= 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            // Nothing more for now on a non-blocking descriptor; the stream stays open for the
            // next round.
            return;
        } else {
            close_fd(fd);
        }
    }
}

// The high-water mark of the resident memory of a running process.
long peak_kib_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The prefix is 6 characters long, so "VmHWM:  5120 kB" is read from after the colon and gives
    // 5120.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void become(const Launch& launch, int in, int out, int err) {
    if (!launch.input_file.empty()) {
        in = open(launch.input_file.c_str(), O_RDONLY);
        if (in < 0) _exit(97);
    }
    if (launch.output == Output::file) {
        // Without O_CREAT the output file must already exist; otherwise the child ends with status
        // 97.
        out = open(launch.output_file.c_str(), O_WRONLY | O_APPEND);
        if (out < 0) _exit(97);
    }
    if (in >= 0) dup2(in, 0);
    if (launch.output == Output::closed_descriptor)
        close(1);
    else
        dup2(out, 1);
    // Comes after descriptor 1 is in place, because errors_to_output copies whatever 1 is by then.
    dup2(launch.errors_to_output ? 1 : err, 2);
    // An ignored signal stays ignored across exec and the parent ignores SIGPIPE, so the default
    // has to be put back explicitly.
    signal(SIGPIPE, launch.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (launch.file_size_limit) {
        const rlimit limit{static_cast<rlim_t>(*launch.file_size_limit), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : launch.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

}  // namespace

RunningProcess::RunningProcess(const Launch& launch)
    : input_(launch.input), piece_sizes_(launch.piece_sizes), measure_memory_(launch.measure_memory) {
    if (launch.argv.empty()) throw std::runtime_error("no program");
    signal(SIGPIPE, SIG_IGN);  // a program that stops reading must not end the test
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const bool input_through_pipe = launch.input_file.empty() && launch.input_fd < 0;
    if (input_through_pipe) make_pipe(in);
    if (launch.output == Output::pipe || launch.output == Output::closed_pipe) make_pipe(out);
    if (launch.output == Output::closed_pipe) close_fd(out[0]);  // nobody will read
    if (!launch.errors_to_output) make_pipe(err);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) become(launch, input_through_pipe ? in[0] : launch.input_fd, out[1], err[1]);
    pid_ = pid;
    // While the parent held a writing end, reading would never reach the end of the stream, even
    // after the child had ended.
    close_fd(out[1]);
    close_fd(err[1]);
    in_ = in[1];
    if (piece_sizes_.empty())
        close_fd(in[0]);
    else
        in_reader_ = in[0];  // kept to see when a piece has been read
    out_ = out[0];
    err_ = err[0];
    // drain() relies on EAGAIN to return, and a write to a full pipe must not stop the loop. The
    // child's ends of the pipes are not affected.
    for (const int fd : {in_, out_, err_})
        if (fd >= 0) fcntl(fd, F_SETFL, O_NONBLOCK);
}

RunningProcess::~RunningProcess() {
    if (pid_ > 0) kill();
    close_fd(in_);
    close_fd(in_reader_);
    close_fd(out_);
    close_fd(err_);
}

bool RunningProcess::pump(double seconds, const std::function<bool()>& done) {
    const double deadline = now() + seconds;
    const bool in_pieces = !piece_sizes_.empty();
    while (!done()) {
        if (now() > deadline) return false;
        bool may_write = in_ >= 0 && fed_ < input_.size();
        // A new piece starts only when the pipe is empty, so one read by the program never joins
        // two pieces. With sizes {3, 5} and 10 bytes of input the pieces are 3, 5 and 2: the sizes
        // start over at 3, but only 2 bytes are left.
        if (may_write && in_pieces && piece_left_ == 0) {
            int waiting = 0;
            ioctl(in_reader_, FIONREAD, &waiting);
            may_write = waiting == 0;  // the last piece has been read
            if (may_write) piece_left_ = piece_sizes_[piece_++ % piece_sizes_.size()];
        }
        pollfd fds[3];
        nfds_t n = 0;
        if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
        if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
        if (may_write) fds[n++] = {in_, POLLOUT, 0};
        // No event tells that the pipe was emptied, so pieces are polled for every millisecond.
        // The longer waits still end in time to check done() and the deadline again.
        poll(fds, n, in_pieces ? 1 : (measure_memory_ || n == 0) ? 20 : 100);
        drain(out_, result_.out);
        drain(err_, result_.err);
        // Tried even when poll reported nothing; a write that fails with EAGAIN leaves fed_ alone
        // and is repeated in the next round.
        if (may_write) {
            std::size_t size = input_.size() - fed_;
            if (in_pieces && piece_left_ < size) size = piece_left_;
            const ssize_t put = write(in_, input_.data() + fed_, size);
            if (put > 0) {
                fed_ += static_cast<std::size_t>(put);
                if (in_pieces) piece_left_ -= static_cast<std::size_t>(put);
            } else if (put < 0 && errno == EPIPE) {
                fed_ = input_.size();  // the program stopped reading
                close_fd(in_);
            }
        }
        // Only once more was written than a pipe holds: the program has
        // read, so it runs (before exec the child's memory is ours).
        if (measure_memory_ && fed_ > (1 << 20)) {
            const long peak = peak_kib_of(pid_);
            if (peak > result_.peak_kib) result_.peak_kib = peak;
        }
    }
    return true;
}

bool RunningProcess::write_input(const std::string& text) {
    input_ += text;
    // The pump also stops when the program closes its input, so in_ tells success from that.
    return pump(60, [&] { return in_ < 0 || fed_ == input_.size(); }) && in_ >= 0;
}

void RunningProcess::close_input() { close_fd(in_); }

bool RunningProcess::read_output_until(const std::function<bool(const std::string&)>& done, double seconds) {
    // done is asked again because the pump also stops at the end of the output, whose last bytes
    // may or may not satisfy it.
    return pump(seconds, [&] { return out_ < 0 || done(result_.out); }) && done(result_.out);
}

ProcessResult RunningProcess::wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (WIFEXITED(status)) result_.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal_number = WTERMSIG(status);
    return result_;
}

ProcessResult RunningProcess::finish() {
    close_input();
    // Back to blocking mode, so that drain() reads to the end of each stream instead of returning
    // at the first pause.
    for (const int fd : {out_, err_})
        if (fd >= 0) fcntl(fd, F_SETFL, 0);
    drain(out_, result_.out);
    drain(err_, result_.err);
    return wait();
}

ProcessResult RunningProcess::kill() { return end_with(SIGKILL); }

// Output still in the pipes is not collected; the result holds what earlier calls read. The wait
// has no time limit, so the signal or the end of input must end the program.
ProcessResult RunningProcess::end_with(int signal_number) {
    ::kill(pid_, signal_number);
    close_input();
    return wait();
}

ProcessResult run(const Launch& launch) {
    RunningProcess process(launch);
    // Until both output pipes have ended and its input is fed, or it has
    // ended without reading all of it.
    int status = 0;
    bool exited = false;
    const bool ended = process.pump(launch.time_limit, [&] {
        // Closed before the outputs are looked at: a program that reads to the end of its input
        // would otherwise never finish.
        if (process.in_ >= 0 && process.fed_ == process.input_.size()) close_fd(process.in_);
        if (process.out_ >= 0 || process.err_ >= 0) return false;
        // A successful waitpid reaps the child, so its status is kept here and wait() must not be
        // called afterwards.
        exited = waitpid(process.pid_, &status, WNOHANG) == process.pid_;
        return exited || process.in_ < 0;
    });
    if (!ended) {
        ProcessResult result = process.kill();
        result.timed_out = true;
        return result;
    }
    if (!exited) return process.wait();
    // Keeps the destructor from signalling a process id that is no longer ours.
    process.pid_ = -1;
    if (WIFEXITED(status)) process.result_.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) process.result_.signal_number = WTERMSIG(status);
    return process.result_;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::vector<std::pair<std::string, std::string>>& env) {
    Launch launch;
    launch.argv = argv;
    launch.input = input;
    launch.env = env;
    return run(launch);
}

std::vector<std::string> split_command(const std::string& command) {
    std::istringstream words(command);
    std::vector<std::string> argv;
    // Extraction skips runs of white space, so doubled blanks give no empty arguments.
    for (std::string word; words >> word;) argv.push_back(word);
    return argv;
}

}  // namespace testing_support
