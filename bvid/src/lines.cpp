// Lines of identifiers: eight at a time by the lines kernels of the
// implementation in use where it has them, line by line (line_shapes.h) what
// stopped them, and the lines of other shapes left to the caller.
#include "bvid/lines.h"

#include <algorithm>
#include <cstring>

#include "kernels.h"
#include "line_shapes.h"

namespace bvid {

namespace {

// Lines converted one by one after the lanes took none, before they are
// tried again: 64, twice as many after each further miss in a row, at most
// 32,768. Input where other lines come every few lines then does not pay
// for the attempts.
constexpr std::size_t first_lanes_backoff = 64;
constexpr std::size_t most_lanes_backoff = 32768;

static_assert(detail::lanes_room >= detail::lanes_lines * LineConverter::max_output_line);
static_assert(LineConverter::max_output_line >= max_converted_length + 2);

constexpr std::string_view text_of(LineEnd line_end) noexcept { return line_end == LineEnd::crlf ? "\r\n" : "\n"; }

// convert_line on a line near the end of the input: its bytes copied into a
// buffer that can be read as far as convert_line reads.
const char* convert_last_line(const char* p, const char* end, Target target, char* out, std::size_t& written) {
    char padded[detail::line_shape_reach + 16] = {};
    const auto size = static_cast<std::size_t>(end - p);  // below line_shape_reach
    std::memcpy(padded, p, size);
    const char* const next = detail::convert_line(padded, padded + size, target, out, written);
    return next == nullptr ? nullptr : p + (next - padded);
}

}  // namespace

LineConverter::LineConverter(Target target, LineEnd line_end) noexcept
    : target_(target), line_end_(line_end), lanes_backoff_(first_lanes_backoff) {}

LineConverter::Result LineConverter::convert(std::string_view input, char* out, std::size_t room) noexcept {
    const detail::Kernels& kernels = detail::active_kernels();
    const auto number_lines = target_ == Target::av ? nullptr : kernels.number_lines;
    const auto id_lines = target_ == Target::bv ? nullptr : kernels.id_lines;
    const std::string_view line_end = text_of(line_end_);
    constexpr std::size_t never = ~std::size_t{0};
    if (number_lines == nullptr && id_lines == nullptr)
        lanes_wait_ = never;
    else if (lanes_wait_ == never)  // another implementation chosen since
        lanes_wait_ = 0;
    if (after_other_line_ && lanes_wait_ != 0) --lanes_wait_;  // the line the caller read
    after_other_line_ = false;

    const char* p = input.data();
    const char* const end = p + input.size();
    char* o = out;
    const char* const out_end = out + room;
    Result result;
    while (p != end) {
        // Eight lines of numbers or of ids at a time, the kind the next
        // line starts like; then line by line what stopped them (its eight
        // lines), or, when they took nothing, a few dozen lines before they
        // are tried again.
        if (lanes_wait_ == 0) {
            const auto lines_kernel = (*p | 0x20) == 'b' ? id_lines : number_lines;
            detail::LanesRun run{p, o, 0};
            if (lines_kernel != nullptr) run = lines_kernel(p, end, o, out_end, line_end_);
            p = run.next;
            o = run.out;
            result.lines += run.lines;
            if (run.lines != 0) {
                lanes_wait_ = detail::lanes_lines;
                lanes_backoff_ = first_lanes_backoff;
            } else {
                lanes_wait_ = lanes_backoff_;
                lanes_backoff_ = std::min(2 * lanes_backoff_, most_lanes_backoff);
            }
        }
        // The plain shapes one by one, without a call a line.
        std::size_t wait = lanes_wait_;  // in a register: the stores below are of char
        bool stuck = false;
        for (; wait != 0; --wait) {
            if (static_cast<std::size_t>(out_end - o) < max_output_line) break;
            std::size_t written = 0;
            const char* const next = static_cast<std::size_t>(end - p) >= detail::line_shape_reach
                                         ? detail::convert_line(p, end, target_, o, written)
                                         : convert_last_line(p, end, target_, o, written);
            if (next == nullptr) {
                stuck = true;
                break;
            }
            o += written;
            for (const char c : line_end) *o++ = c;
            ++result.lines;
            p = next;
        }
        lanes_wait_ = wait;
        if (stuck || static_cast<std::size_t>(out_end - o) < max_output_line) break;
    }
    result.read = static_cast<std::size_t>(p - input.data());
    result.written = static_cast<std::size_t>(o - out);
    if (static_cast<std::size_t>(out_end - o) < max_output_line) {
        result.stop = Stop::output_full;
    } else if (p == end || std::memchr(p, '\n', static_cast<std::size_t>(end - p)) == nullptr) {
        result.stop = Stop::unfinished_line;
    } else {
        result.stop = Stop::other_line;
        after_other_line_ = true;
    }
    return result;
}

}  // namespace bvid
