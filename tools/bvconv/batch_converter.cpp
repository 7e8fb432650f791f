#include "batch_converter.h"

#include <cerrno>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "bvid/parse.h"

namespace bvconv {

namespace {

#ifdef _WIN32
constexpr std::string_view line_end = "\r\n";
#else
constexpr std::string_view line_end = "\n";
#endif

void report(std::FILE* messages, std::string_view where, std::string_view text, std::string_view reason) {
    std::fprintf(messages, "bvconv: %.*s: \"%s\": %.*s\n", static_cast<int>(where.size()), where.data(),
                 shown(text).c_str(), static_cast<int>(reason.size()), reason.data());
}

std::string line_label(unsigned long long number) { return "line " + std::to_string(number); }

// Reads what is available, up to size bytes, without waiting for more:
// lines typed at a terminal convert as they come. 0 at the end of input,
// -1 on an error.
long read_some(std::FILE* in, char* into, std::size_t size) {
    for (;;) {
#ifdef _WIN32
        const long got = _read(_fileno(in), into, static_cast<unsigned>(size));
#else
        const long got = static_cast<long>(read(fileno(in), into, size));
#endif
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace

std::string shown(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    const std::size_t limit = text.size() > max_shown_length ? max_shown_length : text.size();
    for (std::size_t i = 0; i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            result += "\\x";
            result += hex[c >> 4];
            result += hex[c & 15];
        } else {
            result += static_cast<char>(c);
        }
    }
    if (limit < text.size()) result += "... (" + std::to_string(text.size()) + " bytes)";
    return result;
}

std::size_t convert_line(std::string_view text, char* out, bvid::Parsed& parsed) noexcept {
    parsed = bvid::parse(text);
    std::size_t n = bvid::write_converted(parsed, out);
    for (const char c : line_end) out[n++] = c;
    return n;
}

void report_problem(std::FILE* messages, std::string_view where, std::string_view text, const bvid::Parsed& parsed) {
    std::string reason(bvid::describe(parsed.problem));
    if (parsed.problem == bvid::Problem::not_a_symbol)
        reason += " (\"" + shown(text.substr(parsed.bad_offset, 1)) + "\" at byte " +
                  std::to_string(parsed.bad_offset + 1) + ")";
    report(messages, where, text, reason);
}

Outcome convert_stream(std::FILE* in, std::FILE* out, std::FILE* messages, bool flush_each_line) {
    constexpr std::size_t read_size = 1 << 20;
    constexpr std::size_t out_limit = 1 << 20;
    std::vector<char> buffer(read_size + max_line_length);
    std::vector<char> output(out_limit + max_output_line);
    std::size_t used = 0;
    Outcome outcome;
    std::size_t start = 0, end = 0;
    bool skipping = false;  // inside a line too long to hold, already reported

    // Writes what is converted so far and hands it on.
    auto hand_over = [&] {
        std::fwrite(output.data(), 1, used, out);
        used = 0;
        std::fflush(out);
    };
    auto finish_line = [&](std::string_view line) {
        ++outcome.lines;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CRLF: the CR belongs to the line end
        if (skipping) {
            skipping = false;
            for (const char c : line_end) output[used++] = c;
        } else {
            bvid::Parsed parsed;
            used += convert_line(line, output.data() + used, parsed);
            if (parsed.problem != bvid::Problem::none) {
                ++outcome.failed;
                report_problem(messages, line_label(outcome.lines), line, parsed);
            }
        }
        if (flush_each_line || used >= out_limit) hand_over();
    };

    bool short_read = false;
    for (;;) {
        // Before waiting on input that arrives in pieces, hand over what is done.
        if (short_read && used > 0) hand_over();
        const std::size_t room = buffer.size() - end;
        const long result = read_some(in, buffer.data() + end, room);
        if (result < 0) outcome.read_failed = true;
        const std::size_t got = result > 0 ? static_cast<std::size_t>(result) : 0;
        short_read = got < room;
        end += got;
        // Every complete line in the buffer.
        for (;;) {
            const void* newline = std::memchr(buffer.data() + start, '\n', end - start);
            if (newline == nullptr) break;
            const auto stop = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer.data());
            finish_line(std::string_view(buffer.data() + start, stop - start));
            start = stop + 1;
        }
        const std::size_t pending = end - start;
        if (got == 0) {
            if (pending > 0 || skipping) finish_line(std::string_view(buffer.data() + start, pending));
            break;
        }
        if (pending >= max_line_length && !skipping) {
            // Too long to be an identifier: report it by its start, then drop
            // its bytes up to the line end.
            report(messages, line_label(outcome.lines + 1), std::string_view(buffer.data() + start, max_shown_length),
                   "a line longer than " + std::to_string(max_line_length) + " bytes");
            ++outcome.failed;
            skipping = true;
        }
        if (skipping) {
            start = end = 0;
        } else {
            std::memmove(buffer.data(), buffer.data() + start, pending);
            start = 0;
            end = pending;
        }
    }
    hand_over();
    return outcome;
}

}  // namespace bvconv
