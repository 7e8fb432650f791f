// bvconv under test: the program, started through the tests' one process
// runner, and temporary files.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace bvconv_test {

using testing_support::Launch;
using testing_support::Output;
using Result = testing_support::ProcessResult;

// The program under test: BVCONV_PROGRAM from the environment, else the one built.
const char* program();

// Runs bvconv with launch.argv as its arguments.
Result run_bvconv(Launch launch);

// bvconv with these arguments, input through a pipe, and environment settings.
Result run_with(std::vector<std::string> args, std::string input,
                std::vector<std::pair<std::string, std::string>> env = {});

// A run that succeeds: bvconv's arguments, its input, and all it writes.
struct CleanRun {
    std::vector<std::string> args;
    std::string input;
    std::string out;
};

// Runs each, expecting exactly its output, no message and exit status 0.
void expect_clean_runs(std::span<const CleanRun> runs);

// bvconv with `args` on `unit` repeated to at least 2 MB and to at least
// 40 MB: both exit with status 0, and the larger input costs less than 8 MiB
// more at the peak. Returns the two runs, the smaller first.
struct MeasuredRun {
    std::size_t input_size;
    Result result;
};
std::array<MeasuredRun, 2> expect_bounded_memory(std::vector<std::string> args, const std::string& unit);

// A folder of its own for files under test, removed with its contents at
// the end of the scope.
class Folder {
public:
    // In the system's folder for temporary files, or in `parent`.
    explicit Folder(const std::string& parent = "");
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }
    // The path of `name` inside it.
    [[nodiscard]] std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file (returning its path) or reads one.
    std::string write(const std::string& name, const std::string& content) const;
    [[nodiscard]] std::string read(const std::string& name) const;
    // The names in it, sorted: a temporary file left behind shows here.
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::string path_;
};

}  // namespace bvconv_test
