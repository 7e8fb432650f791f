// The shapes that make up nearly all bulk input, converted without the
// general parser: a line that is exactly a BV id ("BV" in any case, then
// "1" and nine symbols), or exactly a run of up to 16 decimal digits with or
// without "av" (any case), ended by LF or CRLF. Anything else, and anything
// that would need a message, is left to the general parser.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bvid/id51.h"
#include "bvid/parse.h"

namespace bvconv::fast {

// Bytes that may be read past the last byte of input (and its sentinel).
inline constexpr std::size_t overread = 32;

// Eight bytes in memory order, the first in the lowest lane.
[[nodiscard]] inline std::uint64_t load8(const char* bytes) noexcept {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i, value >>= 8) swapped = swapped << 8 | (value & 0xFF);
        value = swapped;
    }
    return value;
}

// How many of the eight bytes, from the first, are ASCII digits.
[[nodiscard]] constexpr unsigned leading_digits(std::uint64_t bytes) noexcept {
    const std::uint64_t x = bytes ^ 0x3030303030303030ULL;  // digits become 0 to 9
    // A lane's top bit is set unless it holds 0 to 9; the masked sum never carries.
    const std::uint64_t not_digit = (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    return not_digit == 0 ? 8u : static_cast<unsigned>(std::countr_zero(not_digit)) / 8;
}

// The value of eight digits, the first (lowest lane) most significant; lanes
// holding 0 count as the digit 0.
[[nodiscard]] constexpr std::uint32_t eight_digits_value(std::uint64_t v) noexcept {
    v = (v & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;
    v = (v & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
    return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32);
}

// The value of the first count (1 to 8) digits of bytes.
[[nodiscard]] constexpr std::uint32_t leading_value(std::uint64_t bytes, unsigned count) noexcept {
    return eight_digits_value(bytes << (8 * (8 - count)));
}

inline constexpr std::array<std::uint64_t, 9> powers_of_ten = {1,      10,      100,      1000,     10000,
                                                                100000, 1000000, 10000000, 100000000};

static_assert(leading_digits(0x0A39383736353433ULL) == 7);  // "3456789\n"
static_assert(leading_digits(0x3030303030303030ULL) == 8);
static_assert(leading_digits(0x30303030303030B0ULL) == 0);
static_assert(leading_digits(0x303030303030303AULL) == 0);  // ':' follows '9'
static_assert(leading_digits(0x303030303030302FULL) == 0);  // '/' precedes '0'
static_assert(leading_value(0x0A39383736353433ULL, 7) == 3456789);
static_assert(eight_digits_value(0x3837363534333231ULL) == 12345678);

// Where a line end starts at `at`: the bytes after the line, or nullptr
// when no LF or CRLF (before the end of input) starts there.
[[nodiscard]] inline const char* after_line_end(const char* at, const char* end) noexcept {
    if (at < end && *at == '\n') return at + 1;
    if (at + 1 < end && at[0] == '\r' && at[1] == '\n') return at + 2;
    return nullptr;
}

// "AV" and the decimal number, as the library writes it.
[[nodiscard]] inline std::size_t write_av(std::uint64_t av, char* out) noexcept {
    bvid::Parsed parsed;
    parsed.form = bvid::Form::bv;
    parsed.av = av;
    return bvid::write_converted(parsed, out);
}

// Converts the line at p when it has one of the fast shapes: writes its
// result (no line end) to out and returns where the next line starts, with
// written set; nullptr when the line has another shape or is not complete
// before end. Up to `overread` bytes past end may be read.
[[nodiscard]] inline const char* convert_line(const char* p, const char* end, bvid::Target target, char* out,
                                              std::size_t& written) noexcept {
    if ((p[0] | 0x20) == 'b' && (p[1] | 0x20) == 'v' && p[2] == bvid::version_symbol) {
        const char* next = after_line_end(p + bvid::id_length, end);
        std::uint64_t av = 0;
        if (next == nullptr || !bvid::decode_symbols(std::string_view(p + 2, bvid::symbols_length), av)) return nullptr;
        if (target == bvid::Target::bv) {
            out[0] = 'B';
            out[1] = 'V';
            std::memcpy(out + 2, p + 2, bvid::symbols_length);
            written = bvid::id_length;
        } else {
            written = write_av(av, out);
        }
        return next;
    }
    const char* digits = p;
    if ((p[0] | 0x20) == 'a' && (p[1] | 0x20) == 'v') digits += 2;
    const std::uint64_t first = load8(digits);
    const unsigned first_count = leading_digits(first);
    std::uint64_t av = 0;
    const char* stop = digits + first_count;
    if (first_count < 8) {
        if (first_count == 0) return nullptr;
        av = leading_value(first, first_count);
    } else {
        const std::uint64_t second = load8(digits + 8);
        const unsigned second_count = leading_digits(second);
        stop += second_count;  // after 16 digits, anything but a line end sends the line to the parser
        av = eight_digits_value(first);
        if (second_count > 0) av = av * powers_of_ten[second_count] + leading_value(second, second_count);
    }
    const char* next = after_line_end(stop, end);
    if (next == nullptr || av > bvid::max_av) return nullptr;
    if (target == bvid::Target::av) {
        written = write_av(av, out);
    } else {
        written = bvid::encode_to(av, out) ? bvid::id_length : 0;
    }
    return next;
}

}  // namespace bvconv::fast
