// Runs a program under test: its standard input from a string (whole or in
// pieces), a file or a descriptor; its output into pipes, a file, a closed
// pipe or nowhere; with a time limit, environment settings and resource
// limits. The one place the tests start programs (POSIX).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

enum class Output {
    pipe,               // collected in ProcessResult::out
    file,               // Launch::output_file, opened for appending (/dev/full too)
    closed_pipe,        // a pipe whose reading end is closed before the program starts
    closed_descriptor,  // descriptor 1 not open at all
};

struct Launch {
    std::vector<std::string> argv;         // argv[0] is looked up on PATH when it has no slash
    std::string input;                     // fed through a pipe...
    std::vector<std::size_t> piece_sizes;  // ...in pieces of these sizes, in turn, each read before the next
    std::string input_file;                // or standard input from this file
    int input_fd = -1;                     // or this descriptor (left open here)
    Output output = Output::pipe;
    std::string output_file;
    bool errors_to_output = false;  // 2>&1
    bool ignore_sigpipe = false;
    std::vector<std::pair<std::string, std::string>> env;  // NAME=VALUE added to (or replacing in) ours
    std::optional<long> file_size_limit;                   // RLIMIT_FSIZE, bytes (ulimit -f)
    double time_limit = 60;                                // seconds; the program is killed after it
    bool measure_memory = false;
};

struct ProcessResult {
    std::string out;
    std::string err;
    int exit_status = -1;   // the status it returned, or -1 when it did not exit normally
    int signal_number = 0;  // the signal that ended it, if one did
    bool timed_out = false;
    long peak_kib = 0;  // with measure_memory: the most memory it held (VmHWM), as last seen while it ran
};

// Runs the program to its end, feeding all of its input.
ProcessResult run(const Launch& launch);

// The common case: arguments, input through a pipe, environment settings.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::vector<std::pair<std::string, std::string>>& env = {});

// A program talked to step by step: standard input is a pipe that stays
// open until close_input() (unless the launch names another input),
// standard output and standard error are pipes. Killed when destroyed.
class RunningProcess {
public:
    // Starts it; launch.input is fed first.
    explicit RunningProcess(const Launch& launch);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    // Writes all of text to its standard input; false when it cannot.
    bool write_input(const std::string& text);
    void close_input();
    // Collects standard output until done(output so far) holds; false when
    // the output ends or `seconds` pass first.
    bool read_output_until(const std::function<bool(const std::string&)>& done, double seconds);
    [[nodiscard]] const std::string& output() const { return result_.out; }
    // Closes its input, collects the rest of its output and waits for it to end.
    ProcessResult finish();
    // Ends it with SIGKILL and waits.
    ProcessResult kill();
    // Sends it this signal, closes its input and waits for it to end.
    ProcessResult end_with(int signal_number);

private:
    friend ProcessResult run(const Launch& launch);
    // Feeds input and collects output until done() holds (true) or
    // `seconds` pass (false).
    bool pump(double seconds, const std::function<bool()>& done);
    ProcessResult wait();

    int pid_ = -1;
    int in_ = -1, in_reader_ = -1, out_ = -1, err_ = -1;
    std::string input_;  // to be fed, from fed_ on
    std::size_t fed_ = 0;
    std::vector<std::size_t> piece_sizes_;
    std::size_t piece_ = 0;       // pieces begun
    std::size_t piece_left_ = 0;  // bytes of the current piece still to write
    bool measure_memory_ = false;
    ProcessResult result_;
};

// Splits a command line at blanks (no quoting), for commands given in the
// environment such as "wine abtrans.exe".
std::vector<std::string> split_command(const std::string& command);

}  // namespace testing_support
