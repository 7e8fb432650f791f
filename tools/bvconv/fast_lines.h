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

// The value of the first count (0 to 8) digits of bytes.
[[nodiscard]] constexpr std::uint32_t leading_value(std::uint64_t bytes, unsigned count) noexcept {
    const unsigned shift = 8 * (8 - count);  // 64 for none: two steps, each below the width
    return eight_digits_value(bytes << (shift / 2) << (shift - shift / 2));
}

inline constexpr std::array<std::uint64_t, 9> powers_of_ten = {1,      10,      100,      1000,     10000,
                                                                100000, 1000000, 10000000, 100000000};

static_assert(leading_digits(0x0A39383736353433ULL) == 7);  // "3456789\n"
static_assert(leading_digits(0x3030303030303030ULL) == 8);
static_assert(leading_digits(0x30303030303030B0ULL) == 0);
static_assert(leading_digits(0x303030303030303AULL) == 0);  // ':' follows '9'
static_assert(leading_digits(0x303030303030302FULL) == 0);  // '/' precedes '0'
static_assert(leading_value(0x0A39383736353433ULL, 7) == 3456789);
static_assert(leading_value(0x0A39383736353433ULL, 0) == 0);
static_assert(eight_digits_value(0x3837363534333231ULL) == 12345678);

// Where a line end starts at `at`: the bytes after the line, or nullptr
// when no LF or CRLF (before the end of input) starts there.
[[nodiscard]] inline const char* after_line_end(const char* at, const char* end) noexcept {
    if (at < end && *at == '\n') return at + 1;
    if (at + 1 < end && at[0] == '\r' && at[1] == '\n') return at + 2;
    return nullptr;
}

// The eight decimal digits of x < 10^8 as ASCII, the first in the lowest
// lane: all digits at once in the lanes of one 64-bit number.
[[nodiscard]] constexpr std::uint64_t eight_digits_text(std::uint32_t x) noexcept {
    const std::uint64_t merged = x / 10000 | static_cast<std::uint64_t>(x % 10000) << 32;
    const std::uint64_t top = ((merged * 10486) >> 20) & 0x0000007F0000007FULL;  // lane / 100
    const std::uint64_t bottom = merged - 100 * top;                             // lane % 100
    const std::uint64_t hundreds = (bottom << 16) + top;
    std::uint64_t tens = ((hundreds * 103) >> 10) & 0x000F000F000F000FULL;  // lane / 10
    tens += (hundreds - 10 * tens) << 8;
    return tens | 0x3030303030303030ULL;
}
static_assert(eight_digits_text(12345678) == 0x3837363534333231ULL);
static_assert(eight_digits_text(90) == 0x3039303030303030ULL);

inline void store8(char* out, std::uint64_t lanes) noexcept {
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i, lanes >>= 8) swapped = swapped << 8 | (lanes & 0xFF);
        lanes = swapped;
    }
    std::memcpy(out, &lanes, sizeof lanes);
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
static_assert(eight_digits_lanes(12345678) == eight_digits_text(12345678));
static_assert(eight_digits_lanes(90) == eight_digits_text(90));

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
    store8(out + 2, lead >> (8 * zeros));
    store8(out + 10 - zeros, low_text);  // counted only after a high block
    return 10 - zeros + static_cast<std::size_t>(has_high & 8);
}

// Writes the id of av (at most max_av), like bvid::encode_to, with the
// base-58 digits taken in 32-bit steps once the number is split in two.
constexpr void encode_id(std::uint64_t av, char* out) noexcept {
    constexpr std::uint32_t pair = bvid::base * bvid::base;
    constexpr std::uint64_t five = std::uint64_t{pair} * pair * bvid::base;
    const std::uint64_t t = bvid::scramble(av);
    const auto high = static_cast<std::uint32_t>(t / five);                                   // digits 5 to 8
    auto low = static_cast<std::uint32_t>(t - static_cast<std::uint64_t>(high) * five);       // digits 0 to 4
    const auto& d01 = bvid::symbol_pairs[low % pair];
    low /= pair;
    const auto& d23 = bvid::symbol_pairs[low % pair];
    const char d4 = bvid::alphabet[low / pair];
    const auto& d56 = bvid::symbol_pairs[high % pair];
    const auto& d78 = bvid::symbol_pairs[high / pair];
    out[0] = 'B';
    out[1] = 'V';
    out[bvid::version_position] = bvid::version_symbol;
    out[bvid::digit_positions[0]] = d01[0];
    out[bvid::digit_positions[1]] = d01[1];
    out[bvid::digit_positions[2]] = d23[0];
    out[bvid::digit_positions[3]] = d23[1];
    out[bvid::digit_positions[4]] = d4;
    out[bvid::digit_positions[5]] = d56[0];
    out[bvid::digit_positions[6]] = d56[1];
    out[bvid::digit_positions[7]] = d78[0];
    out[bvid::digit_positions[8]] = d78[1];
}

namespace detail {
constexpr bool encodes_as_the_library(std::uint64_t av) {
    bvid::Id mine{}, library{};
    encode_id(av, mine.data());
    return bvid::encode(av, library) && mine == library;
}
}  // namespace detail
static_assert(detail::encodes_as_the_library(0) && detail::encodes_as_the_library(170001) &&
              detail::encodes_as_the_library((1u << 28) - 1) && detail::encodes_as_the_library(1u << 28) &&
              detail::encodes_as_the_library(bvid::max_av));

// Decodes the ten symbols after an id's prefix, like bvid::decode_symbols,
// in two independent halves that the processor works on side by side.
[[nodiscard]] inline bool decode_symbols(const char* symbols, std::uint64_t& av) noexcept {
    auto value = [symbols](std::size_t digit) {
        return static_cast<std::int64_t>(
            bvid::symbol_values[static_cast<unsigned char>(symbols[bvid::digit_positions[digit] - 2])]);
    };
    const std::int64_t v0 = value(0), v1 = value(1), v2 = value(2), v3 = value(3), v4 = value(4);
    const std::int64_t v5 = value(5), v6 = value(6), v7 = value(7), v8 = value(8);
    if (symbols[0] != bvid::version_symbol || (v0 | v1 | v2 | v3 | v4 | v5 | v6 | v7 | v8) < 0) return false;
    constexpr std::int64_t b = bvid::base;
    const std::int64_t low = (((v4 * b + v3) * b + v2) * b + v1) * b + v0;
    const std::int64_t high = ((v8 * b + v7) * b + v6) * b + v5;
    const auto t = static_cast<std::uint64_t>(high * (b * b * b * b * b) + low);
    if (!bvid::is_real(t)) return false;
    av = bvid::unscramble(t);
    return true;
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
        if (next == nullptr || !decode_symbols(p + 2, av)) return nullptr;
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
    const std::uint64_t first = load8(digits);
    const std::uint64_t second = load8(digits + 8);
    const unsigned first_count = leading_digits(first);
    if (first_count == 0) return nullptr;
    const unsigned second_count = first_count == 8 ? leading_digits(second) : 0;
    const std::uint64_t av =
        leading_value(first, first_count) * powers_of_ten[second_count] + leading_value(second, second_count);
    const char* const stop = digits + first_count + second_count;  // after 16 digits: no line end, the parser
    const char* next = after_line_end(stop, end);
    if (next == nullptr || av > bvid::max_av) return nullptr;
    if (target == bvid::Target::av) {
        written = write_av(av, out);
    } else {
        encode_id(av, out);
        written = bvid::id_length;
    }
    return next;
}

}  // namespace bvconv::fast
