// Converting many identifiers: each input line or argument to one output
// line, with a message on the side for whatever cannot be converted.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "bvid/parse.h"

namespace bvconv {

// Lines longer than this cannot hold an identifier or a link to one; they
// are reported and skipped without being held in memory.
inline constexpr std::size_t max_line_length = 64 * 1024;

// What a message shows of a bad input: at most this many bytes, with
// control characters, quotes and bytes above 126 escaped.
inline constexpr std::size_t max_shown_length = 60;
[[nodiscard]] std::string shown(std::string_view text);

struct Outcome {
    unsigned long long lines = 0;
    unsigned long long failed = 0;
    bool read_failed = false;  // input ended by an error, not at its end
};

// Writes the conversion of text and a line end to out (at least
// max_output_line bytes); for a text that cannot be converted, only the line
// end. A blank text gives a blank line. Returns the bytes written; parsed
// says whether it converted.
inline constexpr std::size_t max_output_line = bvid::max_converted_length + 2;
std::size_t convert_line(std::string_view text, char* out, bvid::Parsed& parsed) noexcept;

// Writes the message for a text that did not convert; where names it
// ("line 3", "argument 2").
void report_problem(std::FILE* messages, std::string_view where, std::string_view text, const bvid::Parsed& parsed);

// Converts every line of in to a line of out, in order, in constant memory.
// When flush_each_line is set, each output line is flushed as it is made.
Outcome convert_stream(std::FILE* in, std::FILE* out, std::FILE* messages, bool flush_each_line);

}  // namespace bvconv
