#include "inputs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/io.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bvconv {

namespace {

constexpr int read_flags = O_RDONLY | platform::io::open_flags;

}  // namespace

InputFile::InputFile(std::string_view name) {
    if (name == "-") {
        fd_ = platform::io::input_fd;
    } else {
        const std::string path(name);
        fd_ = ::open(path.c_str(), read_flags);
        if (fd_ < 0) {
            problem_ = "cannot open: " + platform::io::error_text(errno);
            return;
        }
        owned_ = true;
        struct stat status {};
        if (::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) {
            problem_ = "is a directory";
            return;
        }
    }
    // Like cat: reading a file while appending to it would never end.
    if (platform::io::same_regular_file(fd_, platform::io::output_fd))
        problem_ = name == "-" ? "standard input and standard output are the same file"
                               : "is the file standard output writes to";
}

InputFile::~InputFile() {
    if (owned_) ::close(fd_);
}

InputsOutcome for_each_input(std::span<const std::string_view> files, Messages& messages,
                             const std::function<InputResult(int fd, std::string_view name)>& read) {
    static constexpr std::string_view standard_input[] = {"-"};
    const bool named = !files.empty();
    if (!named) files = standard_input;
    InputsOutcome outcome;
    for (const std::string_view name : files) {
        messages.set_source(named ? std::string(name) : std::string());
        const InputFile input(name);
        InputResult result = InputResult::failed;
        if (!input.problem().empty())
            messages.say(input.problem());
        else
            result = read(input.fd(), name);
        if (result == InputResult::failed) outcome.failed = true;
        if (result == InputResult::output_failed) {
            outcome.output_failed = true;
            break;
        }
    }
    messages.set_source({});
    messages.write_out();
    return outcome;
}

}  // namespace bvconv
