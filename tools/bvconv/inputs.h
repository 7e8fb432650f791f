// The FILEs of the text modes, opened in turn: "-" is standard input, and
// without FILEs standard input is read alone.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "messages.h"

namespace bvconv {

// What reading one input came to.
enum class InputResult {
    done,
    failed,        // reported; the next inputs are still read
    output_failed  // the output cannot be written: no input after it is read
};

// An input file open for reading, closed again at the end of its scope.
class InputFile {
public:
    // Opens name ("-": standard input). On failure fd() is -1 and problem()
    // says why: it cannot be opened, it is a directory, or it is the file
    // standard output writes to.
    explicit InputFile(std::string_view name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    [[nodiscard]] int fd() const noexcept { return fd_; }
    [[nodiscard]] const std::string& problem() const noexcept { return problem_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    std::string problem_;
};

struct InputsOutcome {
    bool failed = false;         // some input failed (reported)
    bool output_failed = false;  // not reported: the caller says it
};

// Calls read(fd, name) for each FILE in order, or once for standard input
// (name "-") without FILEs. While a FILE is read, messages name it. A file
// that cannot be opened is reported and skipped.
InputsOutcome for_each_input(std::span<const std::string_view> files, Messages& messages,
                             const std::function<InputResult(int fd, std::string_view name)>& read);

}  // namespace bvconv
