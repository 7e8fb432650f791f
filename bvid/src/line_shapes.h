// One line of the plain shapes converted without the general parser: a line
// that is exactly a BV id ("BV" in any case, then "1" and nine symbols), or
// exactly a run of up to 16 decimal digits with or without "av" (any case),
// ended by LF or CR LF. Anything else is left to the caller. Internal to the
// library: LineConverter (lines.cpp) takes every line it converts one by one
// through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "../internal/digits.h"
#include "bvid/id51.h"
#include "bvid/parse.h"

namespace bvid::detail {

// How far past a line's start convert_line reads, whatever the line's
// length: "av" and two words of eight digits.
inline constexpr std::size_t line_shape_reach = 18;

// Where a line end starts at `at`: the bytes after the line, or nullptr
// when no LF or CR LF (before end) starts there.
[[nodiscard]] inline const char* after_line_end(const char* at, const char* end) noexcept {
    if (at < end && *at == '\n') return at + 1;
    if (at + 1 < end && at[0] == '\r' && at[1] == '\n') return at + 2;
    return nullptr;
}

// Converts the line at p when it has one of the plain shapes: writes its
// result (at most 18 bytes stored, no line end) to out and returns where the
// next line starts, with written set; nullptr when the line has another
// shape or is not complete before end. Reads line_shape_reach bytes from p
// even when end comes first.
[[nodiscard]] inline const char* convert_line(const char* p, const char* end, Target target, char* out,
                                              std::size_t& written) noexcept {
    if ((p[0] | 0x20) == 'b' && (p[1] | 0x20) == 'v' && p[2] == version_symbol) {
        const char* next = after_line_end(p + id_length, end);
        std::uint64_t av = 0;
        if (next == nullptr || !decode_symbols(std::string_view(p + 2, symbols_length), av)) return nullptr;
        if (target == Target::bv) {
            out[0] = 'B';
            out[1] = 'V';
            std::memcpy(out + 2, p + 2, symbols_length);
            written = id_length;
        } else {
            written = write_prefixed_decimal("AV", av, out);
        }
        return next;
    }
    const char* number = p;
    if ((p[0] | 0x20) == 'a' && (p[1] | 0x20) == 'v') number += 2;
    // Up to 16 digits in two words, without a branch on their count (which
    // varies from line to line).
    const std::uint64_t first = load8(number);
    const std::uint64_t second = load8(number + 8);
    const unsigned first_count = leading_digits(first);
    if (first_count == 0) return nullptr;
    const unsigned second_count = first_count == 8 ? leading_digits(second) : 0;
    const std::uint64_t av =
        leading_value(first, first_count) * powers_of_ten[second_count] + leading_value(second, second_count);
    const char* const stop = number + first_count + second_count;  // after 16 digits: no line end, the parser
    const char* next = after_line_end(stop, end);
    if (next == nullptr || av > max_av) return nullptr;
    if (target == Target::av) {
        written = write_prefixed_decimal("AV", av, out);
    } else {
        if (!encode_to(av, out)) return nullptr;  // never: av is at most max_av
        written = id_length;
    }
    return next;
}

}  // namespace bvid::detail
