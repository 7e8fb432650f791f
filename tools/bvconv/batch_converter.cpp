#include "batch_converter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bvid/lines.h"
#include "file_ranges.h"
#include "platform/io.h"
#include "read_ahead.h"
#include "stream_step.h"

namespace bvconv {

namespace {

std::string line_label(unsigned long long number) { return "line " + std::to_string(number); }

void report_too_long(Messages& messages, unsigned long long line, std::string_view start) {
    messages.report(line_label(line), start.substr(0, max_shown_length),
                    "a line longer than " + std::to_string(max_line_length) + " bytes");
}

// The line without the CR of a CRLF line end.
std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

static_assert(output_slack >= bvid::LineConverter::max_output_line, "one line fits the room past the full mark");

constexpr std::size_t read_block = std::size_t{1} << 17;

constexpr bvid::LineEnd output_line_end = platform::io::line_end == "\r\n" ? bvid::LineEnd::crlf : bvid::LineEnd::lf;

// Reads lines from a descriptor and writes their conversions.
class LineStream {
public:
    // The lines are counted from the one after lines_before.
    LineStream(bvid::Target target, OutputBuffer& out, Messages& messages, unsigned long long lines_before = 0)
        : target_(target), converter_(target, output_line_end), out_(out), messages_(messages) {
        outcome_.lines = lines_before;
    }

    // Converts what input gives (a ReadAhead or a RangeReader) up to its
    // end; at_start: the input's first bytes, where a byte-order mark may
    // stand.
    template <typename Input>
    Outcome run(Input& input, bool at_start);

    // An unfinished line is kept until its end arrives: up to the longest
    // line and the CR of its line end.
    static constexpr std::size_t held_at_most = max_line_length + 1;

private:
    // Converts the complete lines of [p, end) and returns where the
    // unfinished last line starts.
    const char* convert_lines(const char* p, const char* end);
    void convert_general(std::string_view line);

    bvid::Target target_;
    // The lines of the plain shapes, nearly all of a file of identifiers:
    // many at a time where the library's implementation can.
    bvid::LineConverter converter_;
    OutputBuffer& out_;
    Messages& messages_;
    Outcome outcome_;
};

void LineStream::convert_general(std::string_view line) {
    ++outcome_.lines;
    line = without_cr(line);
    if (line.size() > max_line_length) {
        ++outcome_.failed;
        report_too_long(messages_, outcome_.lines, line);
        out_.append(platform::io::line_end);
        return;
    }
    bvid::Parsed parsed;
    out_.commit(convert_line(line, target_, out_.room(), parsed));
    if (parsed.problem != bvid::Problem::none) {
        ++outcome_.failed;
        report_problem(messages_, line_label(outcome_.lines), line, parsed);
    }
}

const char* LineStream::convert_lines(const char* p, const char* end) {
    for (;;) {
        if (!out_.write_if_full()) return p;
        // Up to the full mark and the slack past it, so that a stop for a
        // full output always leaves the buffer full.
        char* const start = out_.room();
        const std::size_t room = static_cast<std::size_t>(out_.full_mark() - start) + output_slack;
        const bvid::LineConverter::Result done =
            converter_.convert(std::string_view(p, static_cast<std::size_t>(end - p)), start, room);
        out_.commit(done.written);
        outcome_.lines += done.lines;
        p += done.read;
        switch (done.stop) {
            case bvid::LineConverter::Stop::output_full:
                break;
            case bvid::LineConverter::Stop::unfinished_line:
                return p;
            case bvid::LineConverter::Stop::other_line: {
                // Anything else, through the general parser.
                const auto* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                convert_general(std::string_view(p, static_cast<std::size_t>(newline - p)));
                p = newline + 1;
                break;
            }
        }
    }
}

// The UTF-8 byte-order mark that Notepad and Excel put before a text.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

template <typename Input>
Outcome LineStream::run(Input& input, bool at_start) {
    std::string_view held;  // its unfinished last line
    bool skipping = false;  // inside a line already reported as too long
    for (;;) {
        const std::optional<InputReader::Block> next = hand_over_then_read(input, out_, messages_, outcome_.lines + 1);
        if (!next) break;
        const InputReader::Block got = *next;
        if (got.result.error != 0) {
            // The line being read is cut off: never convert a fragment.
            outcome_.read_failed = true;
            break;
        }
        if (got.result.size == 0) {
            if (skipping) {
                ++outcome_.lines;
                out_.append(platform::io::line_end);
            } else if (!held.empty()) {
                convert_general(held);
            }
            break;
        }
        // The unfinished line goes in front of the new bytes.
        char* const start = got.data - held.size();
        if (!held.empty()) std::memcpy(start, held.data(), held.size());
        const char* const end = got.data + got.result.size;
        const char* p = start;
        if (at_start) {
            // A byte-order mark is skipped as white space is; its bytes may
            // come in more than one read.
            const std::string_view first(p, static_cast<std::size_t>(end - p));
            if (first.size() < byte_order_mark.size() && byte_order_mark.starts_with(first)) {
                held = first;
                continue;
            }
            if (first.starts_with(byte_order_mark)) p += byte_order_mark.size();
            at_start = false;
        }
        if (skipping) {
            const auto* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (newline == nullptr) {
                held = {};
                continue;
            }
            skipping = false;
            ++outcome_.lines;
            out_.append(platform::io::line_end);
            p = newline + 1;
        }
        p = convert_lines(p, end);
        if (out_.error() != 0) break;
        held = std::string_view(p, static_cast<std::size_t>(end - p));
        if (held.size() > held_at_most || (held.size() == held_at_most && held.back() != '\r')) {
            // Too long to be an identifier whatever follows: report it by
            // its start and drop its bytes up to its line end.
            ++outcome_.failed;
            report_too_long(messages_, outcome_.lines + 1, held);
            skipping = true;
            held = {};
        }
    }
    messages_.write_out();
    outcome_.write_failed = !out_.write_out();
    return outcome_;
}

}  // namespace

void report_problem(Messages& messages, std::string_view where, std::string_view text, const bvid::Parsed& parsed) {
    std::string reason(bvid::describe(parsed.problem));
    if (parsed.problem == bvid::Problem::not_a_symbol)
        reason += " (\"" + messages.shown_character(text, parsed.bad_offset) + "\" at byte " +
                  std::to_string(parsed.bad_offset + 1) + ")";
    messages.report(where, text, reason);
}

std::size_t convert_line(std::string_view text, bvid::Target target, char* out, bvid::Parsed& parsed) noexcept {
    parsed = bvid::parse(text);
    std::size_t n = bvid::write_as(parsed, target, out);
    for (const char c : platform::io::line_end) out[n++] = c;
    return n;
}

Outcome convert_arguments(std::span<const std::string_view> ids, bvid::Target target, OutputBuffer& out,
                          Messages& messages) {
    Outcome outcome;
    for (const std::string_view id : ids) {
        ++outcome.lines;
        const std::string where = "argument " + std::to_string(outcome.lines);
        bvid::Parsed parsed;
        out.commit(convert_line(id, target, out.room(), parsed));
        if (parsed.problem != bvid::Problem::none) {
            ++outcome.failed;
            report_problem(messages, where, id, parsed);
            // "-" as cat and sort read it: standard input is read without arguments.
            if (id == "-") messages.say(where + ": line mode reads standard input when given no ID");
        } else if (parsed.form == bvid::Form::blank) {
            // A blank line is kept as a blank line; an argument is given on
            // purpose, and an empty one is what an unset variable gives.
            ++outcome.failed;
            messages.report(where, id, "empty: no AV number or BV id");
        }
        out.write_if_full();
    }
    messages.write_out();
    outcome.write_failed = !out.write_out();
    return outcome;
}

Outcome convert_stream(int fd, bvid::Target target, OutputBuffer& out, Messages& messages, const RangeSplit& split) {
    Outcome parts[RangeSplit::max_threads];
    Outcome total;
    const bool in_ranges = convert_in_ranges(
        fd, split, LineStream::held_at_most, output_slack, out, messages,
        [&](RangeWorker& worker) {
            Outcome& part = parts[worker.id];
            part = LineStream(target, worker.output, worker.messages, worker.line_ends_before)
                       .run(worker.input, worker.index == 0);
            return part.read_failed || part.write_failed;
        },
        [&](RangeWorker& worker) {
            const Outcome& part = parts[worker.id];
            total.lines = part.lines;
            total.failed += part.failed;
            total.read_failed = total.read_failed || part.read_failed;
        });
    if (!in_ranges) {
        ReadAhead input(fd, read_block, LineStream::held_at_most, &out);
        return LineStream(target, out, messages).run(input, true);
    }
    messages.write_out();
    total.write_failed = !out.write_out();
    return total;
}

}  // namespace bvconv
