// Converting many identifiers: each input line or argument to one output
// line, with a message on the side for whatever cannot be converted.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "bvid/parse.h"
#include "file_ranges.h"
#include "messages.h"
#include "output_buffer.h"

namespace bvconv {

// A longer line cannot hold an identifier or a link to one: it is reported
// as too long, without being held in memory. The limit is on the line
// itself; its line end (LF, or CR LF) does not count.
inline constexpr std::size_t max_line_length = 64 * 1024;

// The most bytes one output line takes, line end included.
inline constexpr std::size_t max_output_line = bvid::max_converted_length + 2;

// The room an OutputBuffer for these functions needs beyond its flush size.
inline constexpr std::size_t output_slack = 4096;

struct Outcome {
    unsigned long long lines = 0;   // lines (or arguments) handled
    unsigned long long failed = 0;  // those that did not convert
    bool read_failed = false;       // reported already
    bool write_failed = false;      // not reported: the caller says it
};

// Writes the conversion of one identifier (a line without its line end, or
// an argument) to out, in the form target asks for, then a line end; for a
// text that cannot be converted, only the line end. Returns the bytes
// written (at most max_output_line); parsed says whether it converted.
std::size_t convert_line(std::string_view text, bvid::Target target, char* out, bvid::Parsed& parsed) noexcept;

// Reports a text that did not convert: "WHERE: "TEXT": REASON".
void report_problem(Messages& messages, std::string_view where, std::string_view text, const bvid::Parsed& parsed);

// Each argument to one output line; messages name it "argument N".
Outcome convert_arguments(std::span<const std::string_view> ids, bvid::Target target, OutputBuffer& out,
                          Messages& messages);

// Each line read from fd to one output line, in order, in constant memory;
// messages name it "line N". What is converted is written out before each
// wait for more input. A regular file is cut as `split` says, and
// converted by several threads (file_ranges.h).
Outcome convert_stream(int fd, bvid::Target target, OutputBuffer& out, Messages& messages,
                       const RangeSplit& split = {});

}  // namespace bvconv
