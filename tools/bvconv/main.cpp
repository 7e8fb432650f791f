// bvconv: converts AV numbers to BV ids and back, from arguments or line by
// line from standard input, for scripts and bulk data.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define BVCONV_ISATTY _isatty
#define BVCONV_FILENO _fileno
#else
#include <unistd.h>
#define BVCONV_ISATTY isatty
#define BVCONV_FILENO fileno
#endif

#include "batch_converter.h"

namespace {

constexpr std::string_view usage_text =
    "Usage: bvconv [ID]...\n"
    "Convert AV numbers to BV ids and BV ids to AV numbers.\n"
    "\n"
    "Each ID, or with no ID each line of standard input, may be an AV number\n"
    "(170001, av170001), a BV id (BV17x411w7KC) or a link to a video page that\n"
    "holds one (https://www.bilibili.com/video/BV17x411w7KC/). Each gives one\n"
    "output line: the BV id of an AV number, \"AV\" and the number of a BV id,\n"
    "an empty line for a blank line. For input that cannot be converted the\n"
    "output line is empty and a message on standard error says why.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             treat every later argument as an ID\n"
    "\n"
    "Exit status: 0 if everything converted, 1 if anything did not (or the\n"
    "input could not be read or the output written), 2 for a usage error.\n";

bool is_terminal(std::FILE* file) { return BVCONV_ISATTY(BVCONV_FILENO(file)) != 0; }

// Output that did not arrive is a failure, never a silent success.
bool output_written() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "bvconv: cannot write the output: %s\n", std::strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<std::string_view> ids;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && (arg == "--help" || arg == "-h")) {
            std::fwrite(usage_text.data(), 1, usage_text.size(), stdout);
            return 0;
        } else if (!options_done && (arg == "--version" || arg == "-V")) {
            std::printf("bvconv %s\n", BVCONV_VERSION);
            return 0;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "bvconv: unknown option \"%s\"\nTry 'bvconv --help' for more information.\n",
                         bvconv::shown(arg).c_str());
            return 2;
        } else {
            ids.push_back(arg);
        }
    }

    if (ids.empty()) {
        const bvconv::Outcome outcome = bvconv::convert_stream(stdin, stdout, stderr, is_terminal(stdout));
        if (outcome.read_failed) std::fprintf(stderr, "bvconv: cannot read the input: %s\n", std::strerror(errno));
        const bool written = output_written();
        return outcome.failed == 0 && !outcome.read_failed && written ? 0 : 1;
    }

    std::string output;
    bool any_failed = false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        bvid::Parsed parsed;
        char line[bvconv::max_output_line];
        output.append(line, bvconv::convert_line(ids[i], line, parsed));
        if (parsed.problem != bvid::Problem::none) {
            any_failed = true;
            bvconv::report_problem(stderr, "argument " + std::to_string(i + 1), ids[i], parsed);
        }
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return !any_failed && output_written() ? 0 : 1;
}
