// bvconv: converts AV numbers to BV ids and back, from arguments or line by
// line from standard input, for scripts and bulk data; with --text, the
// identifiers inside running text.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "batch_converter.h"
#include "bvid/implementation.h"
#include "bvid/version.h"
#include "extract.h"
#include "field_mode.h"
#include "in_place.h"
#include "inputs.h"
#include "messages.h"
#include "options.h"
#include "output_buffer.h"
#include "platform/io.h"
#include "text_encodings.h"
#include "text_mode.h"

namespace {

namespace io = platform::io;

constexpr int exit_converted = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

constexpr std::size_t output_block = std::size_t{1} << 17;

#ifdef _WIN32
constexpr std::string_view out_of_memory = "bvconv: out of memory\r\n";
#else
constexpr std::string_view out_of_memory = "bvconv: out of memory\n";
#endif

// Said straight to standard error: used when the output itself failed.
void say_now(std::string_view message) {
    const std::string line = "bvconv: " + std::string(message) + std::string(io::line_end);
    (void)io::write_all(io::message_fd, line.data(), line.size());
}

int write_failure(int error) {
    say_now("cannot write the output: " + io::error_text(error));
    return exit_failed;
}

// Text for --help or --version, with the program's own line ends.
int print(std::string_view text) {
    std::string lines;
    for (const char c : text) {
        if (c == '\n')
            lines += io::line_end;
        else
            lines += c;
    }
    const int error = io::write_all(io::output_fd, lines.data(), lines.size());
    return error == 0 ? exit_converted : write_failure(error);
}

// The library's implementation named by BVID_IMPLEMENTATION, when it is set
// and not empty; false, with the library's reason and the names available
// here, for a name that is none or that this machine cannot run.
bool choose_implementation(std::string& error) {
    const char* const name = std::getenv("BVID_IMPLEMENTATION");
    if (name == nullptr || *name == '\0') return true;
    const bvid::ImplementationChoice choice = bvid::choose_implementation(name);
    if (!choice.chosen) error = "BVID_IMPLEMENTATION: " + choice.error;
    return choice.chosen;
}

// The version, and the implementation in use with the others this machine has.
std::string version_text() {
    return "bvconv " + std::string(bvid::version) + "\nimplementation: " + std::string(bvid::active_implementation()) +
           " (available here: " + bvid::available_implementations() + ")\n";
}

// The result of reading every input: a failed write is said here.
int finish(const bvconv::InputsOutcome& outcome, const bvconv::OutputBuffer& out) {
    if (outcome.output_failed) return write_failure(out.error());
    return outcome.failed ? exit_failed : exit_converted;
}

int run_lines(const bvconv::Options& options, bvconv::OutputBuffer& out, bvconv::Messages& messages) {
    using namespace bvconv;
    if (!options.ids.empty()) {
        const Outcome outcome = convert_arguments(options.ids, options.target, out, messages);
        if (outcome.write_failed) return write_failure(out.error());
        return outcome.failed == 0 ? exit_converted : exit_failed;
    }
    // Like cat: reading a file while appending to it would never end.
    if (io::same_regular_file(io::input_fd, io::output_fd)) {
        say_now("standard input and standard output are the same file");
        return exit_failed;
    }
    const Outcome outcome = convert_stream(io::input_fd, options.target, out, messages);
    if (outcome.write_failed) return write_failure(out.error());
    return outcome.failed == 0 && !outcome.read_failed ? exit_converted : exit_failed;
}

int run(const bvconv::Options& options) {
    using namespace bvconv;
    const bvid::TextEncoding encoding = options.encoding.value_or(system_text_encoding());
    const std::size_t slack = options.mode == Mode::text || options.mode == Mode::in_place ? text_output_slack
                              : options.mode == Mode::lines                                ? output_slack
                                                                                           : extract_output_slack;
    static_assert(field_output_slack <= extract_output_slack && output_slack <= extract_output_slack);
    OutputBuffer out(io::output_fd, output_block, slack);
    Messages messages(out, io::same_destination(io::output_fd, io::message_fd), encoding);

    switch (options.mode) {
        case Mode::lines:
            return run_lines(options, out, messages);
        case Mode::in_place:
            return rewrite_in_place(options.ids, options.target, encoding, messages) ? exit_converted : exit_failed;
        case Mode::text:
            return finish(for_each_input(options.ids, messages,
                                         [&](int fd, std::string_view) {
                                             const TextOutcome outcome =
                                                 rewrite_stream(fd, options.target, encoding, out, messages);
                                             if (outcome.write_failed) return InputResult::output_failed;
                                             return outcome.read_failed ? InputResult::failed : InputResult::done;
                                         }),
                          out);
        case Mode::extract: {
            const ExtractFormat format{options.target, options.both_forms, options.with_position, encoding};
            return finish(for_each_input(options.ids, messages,
                                         [&](int fd, std::string_view name) {
                                             return extract_stream(fd, name, format, out, messages);
                                         }),
                          out);
        }
        case Mode::field: {
            const FieldFormat format{options.field, options.delimiter, options.delimiter != '\t', options.header,
                                     options.target};
            return finish(
                for_each_input(options.ids, messages,
                               [&](int fd, std::string_view) { return convert_fields(fd, format, out, messages); }),
                out);
        }
    }
    return exit_failed;
}

}  // namespace

int main(int argc, char** argv) {
    io::use_binary_streams();
    try {
        const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
        bvconv::Options options;
        std::string error;
        if (!bvconv::parse_options(args, options, error)) {
            say_now(error);
            say_now("try 'bvconv --help' for more information");
            return exit_usage;
        }
        if (options.help) return print(bvconv::usage_text);
        if (!choose_implementation(error)) {
            say_now(error);
            return exit_usage;
        }
        if (options.version) return print(version_text());
        return run(options);
    } catch (const std::bad_alloc&) {
        // Under a memory limit (ulimit -v) the buffers may not fit: a
        // message and a failure, not an abort. Said without allocating.
        (void)io::write_all(io::message_fd, out_of_memory.data(), out_of_memory.size());
        return exit_failed;
    }
}
