// Runs a program with given standard input and collects what it writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProcessResult {
    std::string out;
    std::string err;
    int exit_status = -1;   // the status it returned, or -1 when it did not exit normally
    int signal_number = 0;  // the signal that ended it, if one did
};

// argv[0] is looked up on PATH when it has no slash. env holds NAME=VALUE
// settings added to (or replacing in) the current environment.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::vector<std::pair<std::string, std::string>>& env = {});

// Splits a command line at blanks (no quoting), for commands given in the
// environment such as "wine abtrans.exe".
std::vector<std::string> split_command(const std::string& command);

}  // namespace testing_support
