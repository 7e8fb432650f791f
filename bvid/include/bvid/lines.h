// Files of identifiers, one a line, converted a block at a time: the lines
// that hold only an AV number or a BV id, which is nearly all of such a
// file, without the general parser, and eight at a time in the lanes of
// vector registers where the implementation in use has them
// (bvid/implementation.h). The other lines (blank, with white space, links,
// errors) are left to the caller, who reads each with parse (bvid/parse.h).
//
//     bvid::LineConverter converter(bvid::Target::other);
//     bvid::LineConverter::Result done = converter.convert(block, out, room);
//     // out[0, done.written) holds the conversions of the done.lines lines
//     // of block[0, done.read); done.stop says why it stopped:
//     //   other_line       the next line is of another shape: parse it, then go on after it
//     //   unfinished_line  what is left has no line end (more input, or the end of it)
//     //   output_full      write out, then go on
//
// A line converted here gives exactly what write_as(parse(line), target)
// writes, then the line end.
#pragma once

#include <cstddef>
#include <string_view>

#include "bvid/export.h"
#include "bvid/parse.h"  // Target, max_converted_length

namespace bvid {

// The line end of output lines.
enum class LineEnd {
    lf,    // "\n"
    crlf,  // "\r\n", as on Windows
};

class BVID_API LineConverter {
public:
    explicit LineConverter(Target target = Target::other, LineEnd line_end = LineEnd::lf) noexcept;

    // The most bytes one output line takes: "AV", 16 digits and CR LF.
    static constexpr std::size_t max_output_line = max_converted_length + 2;

    enum class Stop {
        other_line,       // the line at `read` is of another shape
        unfinished_line,  // the input from `read` on holds no LF
        output_full,      // less room is left than a line may take
    };

    struct Result {
        std::size_t read = 0;     // bytes of input converted: whole lines and their line ends
        std::size_t written = 0;  // bytes written to out
        std::size_t lines = 0;    // lines converted
        Stop stop = Stop::unfinished_line;
    };

    // Converts the lines at the start of input, each ended by LF or CR LF,
    // while each holds nothing but
    //   - an AV number: 1 to 16 digits (leading zeros count), "av" in either
    //     case before them or not, at most max_av; or
    //   - a BV id: "BV" in either case, "1" and nine symbols of a real id;
    // into out, which has room for `room` bytes: each line's conversion in
    // the form target asks for (as write_as), then the line end. Never
    // writes past out + room, nor reads past the input.
    //
    // The converter learns from the lines it is given: where other lines
    // come every few lines it stops trying eight at a time for a while.
    // After a stop at another line, the next call counts that line as read
    // by the caller.
    [[nodiscard]] Result convert(std::string_view input, char* out, std::size_t room) noexcept;

private:
    Target target_;
    LineEnd line_end_;
    std::size_t lanes_wait_ = 0;     // lines to convert one by one before lanes are tried again
    std::size_t lanes_backoff_ = 0;  // the wait after the next time lanes take nothing
    bool after_other_line_ = false;  // the last call stopped at another line
};

}  // namespace bvid
