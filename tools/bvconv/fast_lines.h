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

#include "bvid/decimal.h"
#include "bvid/id51.h"
#include "bvid/parse.h"

namespace bvconv::fast {

namespace decimal = bvid::decimal;

// Bytes that may be read past the last byte of input (and its sentinel).
inline constexpr std::size_t overread = 32;

// How many of the eight bytes, from the first, are ASCII digits.
[[nodiscard]] constexpr unsigned leading_digits(std::uint64_t bytes) noexcept {
    const std::uint64_t x = bytes ^ 0x3030303030303030ULL;  // digits become 0 to 9
    // A lane's top bit is set unless it holds 0 to 9; the masked sum never carries.
    const std::uint64_t not_digit = (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    return not_digit == 0 ? 8u : static_cast<unsigned>(std::countr_zero(not_digit)) / 8;
}

// The value of the first count (0 to 8) digits of bytes.
[[nodiscard]] constexpr std::uint32_t leading_value(std::uint64_t bytes, unsigned count) noexcept {
    const unsigned shift = 8 * (8 - count);  // 64 for none: two steps, each below the width
    return decimal::eight_digits_value(bytes << (shift / 2) << (shift - shift / 2));
}

static_assert(leading_digits(0x0A39383736353433ULL) == 7);  // "3456789\n"
static_assert(leading_digits(0x3030303030303030ULL) == 8);
static_assert(leading_digits(0x30303030303030B0ULL) == 0);
static_assert(leading_digits(0x303030303030303AULL) == 0);  // ':' follows '9'
static_assert(leading_digits(0x303030303030302FULL) == 0);  // '/' precedes '0'
static_assert(leading_value(0x0A39383736353433ULL, 7) == 3456789);
static_assert(leading_value(0x0A39383736353433ULL, 0) == 0);

// Where a line end starts at `at`: the bytes after the line, or nullptr
// when no LF or CRLF (before the end of input) starts there.
[[nodiscard]] inline const char* after_line_end(const char* at, const char* end) noexcept {
    if (at < end && *at == '\n') return at + 1;
    if (at + 1 < end && at[0] == '\r' && at[1] == '\n') return at + 2;
    return nullptr;
}

// The four decimal digits of every number below 10^4 as lanes, the first
// digit in the lowest: a number's eight digits are two loads away.
inline constexpr std::array<std::uint32_t, 10000> four_digits = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t v = 0; v < table.size(); ++v)
        table[v] = (0x30 + v / 1000) | (0x30 + v / 100 % 10) << 8 | (0x30 + v / 10 % 10) << 16 | (0x30 + v % 10) << 24;
    return table;
}();

[[nodiscard]] constexpr std::uint64_t eight_digits_lanes(std::uint32_t x) noexcept {
    return four_digits[x / 10000] | static_cast<std::uint64_t>(four_digits[x % 10000]) << 32;
}
static_assert(eight_digits_lanes(12345678) == decimal::eight_digits_text(12345678));
static_assert(eight_digits_lanes(90) == decimal::eight_digits_text(90));

// "AV" and av (at most max_av) in decimal without leading zeros, without
// branches; writes up to 18 bytes whatever the length, returns the length.
[[nodiscard]] inline std::size_t write_av(std::uint64_t av, char* out) noexcept {
    const auto high = static_cast<std::uint32_t>(av / 100000000);
    const auto low = static_cast<std::uint32_t>(av % 100000000);
    const std::uint64_t low_text = eight_digits_lanes(low);
    // The first block is the high one unless it is 0; chosen with a mask, as
    // a branch on it would be mispredicted for a third of all numbers.
    const std::uint64_t has_high = std::uint64_t{0} - static_cast<std::uint64_t>(high != 0);
    const std::uint64_t lead = (eight_digits_lanes(high) & has_high) | (low_text & ~has_high);
    // Leading '0' lanes of the first block, keeping at least one digit.
    const std::uint64_t nonzero = (lead ^ 0x3030303030303030ULL) | (std::uint64_t{1} << 56);
    const auto zeros = static_cast<std::size_t>(std::countr_zero(nonzero)) / 8;
    out[0] = 'A';
    out[1] = 'V';
    decimal::store8(out + 2, lead >> (8 * zeros));
    decimal::store8(out + 10 - zeros, low_text);  // counted only after a high block
    return 10 - zeros + static_cast<std::size_t>(has_high & 8);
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
    // Up to 16 digits in two words, without a branch on their count (which
    // varies from line to line).
    const std::uint64_t first = decimal::load8(digits);
    const std::uint64_t second = decimal::load8(digits + 8);
    const unsigned first_count = leading_digits(first);
    if (first_count == 0) return nullptr;
    const unsigned second_count = first_count == 8 ? leading_digits(second) : 0;
    const std::uint64_t av =
        leading_value(first, first_count) * decimal::powers_of_ten[second_count] + leading_value(second, second_count);
    const char* const stop = digits + first_count + second_count;  // after 16 digits: no line end, the parser
    const char* next = after_line_end(stop, end);
    if (next == nullptr || av > bvid::max_av) return nullptr;
    if (target == bvid::Target::av) {
        written = write_av(av, out);
    } else {
        if (!bvid::encode_to(av, out)) return nullptr;  // never: av is at most max_av
        written = bvid::id_length;
    }
    return next;
}

}  // namespace bvconv::fast
