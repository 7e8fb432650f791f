// bvconv under test: the program, started through the tests' one process
// runner, and temporary files.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folder.h"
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

}  // namespace bvconv_test
