// Decimal digits eight at a time, and the word loads they are built on: the
// one place where the library and abtrans read and write numbers. Not
// installed: the project's own programs and tests find it in the build tree
// (bvid/internal), the library's sources by its relative path.
//
// Eight bytes are handled as the eight lanes of one 64-bit number, the first
// byte in the lowest lane, as a little-endian machine loads them (the only
// kind this is built for: nothing tests another):
//
//     char text[8];
//     store8(text, eight_digits_text(170001));  // "00170001"
//     eight_digits_value(load8(text));          // 170001
//
// Of the ways these were once written in several places, each kept here was
// the fastest in bvconv's line benchmark: the digit test by XOR and one add,
// and numbers written from a table of four-digit groups without branches.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>  // std::is_constant_evaluated

#include "bvid/detail/lookup_tables.h"  // BVID_LOOKUP_TABLES

namespace bvid::detail {

[[nodiscard]] constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

static_assert(std::endian::native == std::endian::little, "bytes are read as the lanes of little-endian words");

// The eight bytes at bytes as lanes, the first in the lowest; one load.
[[nodiscard]] constexpr std::uint64_t load8(const char* bytes) noexcept {
    if (std::is_constant_evaluated()) {
        std::uint64_t value = 0;
        for (int i = 8; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return value;
    }
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Stores the eight lanes at out, the lowest first; one store.
constexpr void store8(char* out, std::uint64_t lanes) noexcept {
    if (std::is_constant_evaluated()) {
        for (int i = 0; i < 8; ++i, lanes >>= 8) out[i] = static_cast<char>(lanes & 0xFF);
        return;
    }
    std::memcpy(out, &lanes, sizeof lanes);
}

// How many of the eight lanes, from the lowest, hold ASCII digits.
[[nodiscard]] constexpr unsigned leading_digits(std::uint64_t lanes) noexcept {
    const std::uint64_t x = lanes ^ 0x3030303030303030ULL;  // digits become 0 to 9
    // A lane's top bit is set unless it holds 0 to 9; the masked sum never carries.
    const std::uint64_t not_digit = (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    return not_digit == 0 ? 8u : static_cast<unsigned>(std::countr_zero(not_digit)) / 8;
}

// The value of eight digit lanes, the first (lowest) most significant, in
// three multiplications. Lanes must hold digits; a lane holding 0 counts as
// the digit 0, so shifting digits up (left) by whole lanes gives the value
// of fewer digits.
[[nodiscard]] constexpr std::uint32_t eight_digits_value(std::uint64_t lanes) noexcept {
    lanes = (lanes & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;
    lanes = (lanes & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
    return static_cast<std::uint32_t>((lanes & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32);
}

// The value of the first count (0 to 8) digit lanes.
[[nodiscard]] constexpr std::uint32_t leading_value(std::uint64_t lanes, unsigned count) noexcept {
    const unsigned shift = 8 * (8 - count);  // 64 for none: two steps, each below the width
    return eight_digits_value(lanes << (shift / 2) << (shift - shift / 2));
}

// 10^n for n from 0 to 8: joins the values of two runs of digits.
inline constexpr std::array<std::uint64_t, 9> powers_of_ten = {1,      10,      100,      1000,     10000,
                                                               100000, 1000000, 10000000, 100000000};

// The value of the count (at most 16) bytes at p when all are digits; false
// otherwise. From eight digits on, two loads, the second overlapping the
// first, so no byte past the digits is read.
[[nodiscard]] constexpr bool number_value(const char* p, std::size_t count, std::uint64_t& n) noexcept {
    if (count < 8) {
        n = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!is_digit(p[i])) return false;
            n = n * 10 + static_cast<std::uint64_t>(p[i] - '0');
        }
        return true;
    }
    const std::uint64_t first = load8(p);
    const std::uint64_t last = load8(p + count - 8);
    if (leading_digits(first) != 8 || leading_digits(last) != 8) return false;
    const auto rest = static_cast<unsigned>(count - 8);  // the last lanes of last, not in first
    const unsigned half_shift = 4 * (8 - rest);          // 64 for none: two steps, each below the width
    n = std::uint64_t{eight_digits_value(first)} * powers_of_ten[rest] +
        leading_value(last >> half_shift >> half_shift, rest);
    return true;
}

// A run of decimal digits read as a number: leading zeros allowed, at most
// 16 significant digits.
enum class DecimalRead { number, not_digits, too_long };
[[nodiscard]] constexpr DecimalRead read_decimal(std::string_view digits, std::uint64_t& n) noexcept {
    if (digits.empty()) return DecimalRead::not_digits;
    std::size_t first = 0;  // the first significant digit
    while (first < digits.size() && digits[first] == '0') ++first;
    const std::size_t significant = digits.size() - first;
    if (significant <= 16 && number_value(digits.data() + first, significant, n)) return DecimalRead::number;
    for (std::size_t i = first; i < digits.size(); ++i)
        if (!is_digit(digits[i])) return DecimalRead::not_digits;
    return DecimalRead::too_long;
}

// How many of text[0, limit) are decimal digits before the first that is
// not; eight bytes a step while eight are at hand.
[[nodiscard]] inline std::size_t count_digits(const char* text, std::size_t limit) noexcept {
    std::size_t count = 0;
    for (; count + 8 <= limit; count += 8)
        if (const unsigned digits = leading_digits(load8(text + count)); digits < 8) return count + digits;
    while (count < limit && is_digit(text[count])) ++count;
    return count;
}

#if BVID_LOOKUP_TABLES
// The four decimal digits of every number below 10^4 as lanes, the first
// digit in the lowest: a number's eight digits are two loads away.
inline constexpr std::array<std::uint32_t, 10000> four_digits = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t v = 0; v < table.size(); ++v)
        table[v] = (0x30 + v / 1000) | (0x30 + v / 100 % 10) << 8 | (0x30 + v / 10 % 10) << 16 | (0x30 + v % 10) << 24;
    return table;
}();

// The eight decimal digits of x < 10^8 as ASCII lanes, leading zeros
// included, the first digit in the lowest lane.
[[nodiscard]] constexpr std::uint64_t eight_digits_text(std::uint32_t x) noexcept {
    return four_digits[x / 10000] | static_cast<std::uint64_t>(four_digits[x % 10000]) << 32;
}
#else
// The same, a digit at a time from the last, which ends in the highest lane.
[[nodiscard]] constexpr std::uint64_t eight_digits_text(std::uint32_t x) noexcept {
    std::uint64_t lanes = 0;
    for (int i = 0; i < 8; ++i, x /= 10) lanes = lanes << 8 | (0x30 + x % 10);
    return lanes;
}
#endif

// Writes n < 10^16 in decimal without leading zeros and returns the number
// of digits; stores 16 bytes at out whatever the length. No branches: one on
// the number's length would be mispredicted for a third of all AV numbers.
[[nodiscard]] inline std::size_t write_decimal(std::uint64_t n, char* out) noexcept {
    const auto high = static_cast<std::uint32_t>(n / 100000000);
    const auto low = static_cast<std::uint32_t>(n % 100000000);
    const std::uint64_t low_text = eight_digits_text(low);
    // The first block is the high one unless it is 0, chosen with a mask.
    const std::uint64_t has_high = std::uint64_t{0} - static_cast<std::uint64_t>(high != 0);
    const std::uint64_t lead = (eight_digits_text(high) & has_high) | (low_text & ~has_high);
    // Leading '0' lanes of the first block, keeping at least one digit.
    const std::uint64_t nonzero = (lead ^ 0x3030303030303030ULL) | (std::uint64_t{1} << 56);
    const auto zeros = static_cast<std::size_t>(std::countr_zero(nonzero)) / 8;
    store8(out, lead >> (8 * zeros));
    store8(out + 8 - zeros, low_text);  // counted only after a high block
    return 8 - zeros + static_cast<std::size_t>(has_high & 8);
}

// The two prefix bytes and n < 10^16 in decimal ("AV170001"); stores 18
// bytes at out whatever the length, returns the length.
[[nodiscard]] inline std::size_t write_prefixed_decimal(std::string_view prefix, std::uint64_t n, char* out) noexcept {
    out[0] = prefix[0];
    out[1] = prefix[1];
    return 2 + write_decimal(n, out + 2);
}

namespace digits_checks {
constexpr bool loads_and_stores_in_lane_order() {
    char text[9] = "12345678";
    if (load8(text) != 0x3837363534333231ULL) return false;
    store8(text, 0x3132333435363738ULL);
    return text[0] == '8' && text[3] == '5' && text[7] == '1' && text[8] == '\0';
}
constexpr bool writes_and_reads_back(std::uint32_t x) {
    char text[8]{};
    store8(text, eight_digits_text(x));
    return eight_digits_value(load8(text)) == x;
}
constexpr bool powers_are_of_ten() {
    for (std::size_t n = 1; n < powers_of_ten.size(); ++n)
        if (powers_of_ten[n] != 10 * powers_of_ten[n - 1]) return false;
    return powers_of_ten[0] == 1;
}
constexpr bool reads(std::string_view text, DecimalRead expected, std::uint64_t value = 0) {
    std::uint64_t n = ~std::uint64_t{0};
    const DecimalRead read = read_decimal(text, n);
    return read == expected && (read != DecimalRead::number || n == value);
}
}  // namespace digits_checks

static_assert(digits_checks::loads_and_stores_in_lane_order());
static_assert(leading_digits(0x0A39383736353433ULL) == 7);  // "3456789\n"
static_assert(leading_digits(0x3030303030303030ULL) == 8);
static_assert(leading_digits(0x30303030303030B0ULL) == 0);
static_assert(leading_digits(0x303030303030303AULL) == 0);                // ':' follows '9'
static_assert(leading_digits(0x303030303030302FULL) == 0);                // '/' precedes '0'
static_assert(eight_digits_value(0x3837363534333231ULL) == 12345678);     // "12345678"
static_assert(eight_digits_value(0x3837363534333231ULL << 24) == 12345);  // "12345" after three empty lanes
static_assert(leading_value(0x0A39383736353433ULL, 7) == 3456789);
static_assert(leading_value(0x0A39383736353433ULL, 0) == 0);
static_assert(eight_digits_text(12345678) == 0x3837363534333231ULL);
static_assert(eight_digits_text(90) == 0x3039303030303030ULL);  // "00000090"
static_assert(digits_checks::writes_and_reads_back(0) && digits_checks::writes_and_reads_back(170001) &&
              digits_checks::writes_and_reads_back(99999999));
static_assert(digits_checks::powers_are_of_ten());
static_assert(digits_checks::reads("0", DecimalRead::number, 0) &&
              digits_checks::reads("000170001", DecimalRead::number, 170001));
static_assert(digits_checks::reads("12345678", DecimalRead::number, 12345678));
static_assert(digits_checks::reads("2251799813685247", DecimalRead::number, 2251799813685247));
static_assert(digits_checks::reads("00009999999999999999", DecimalRead::number, 9999999999999999));
static_assert(digits_checks::reads("10000000000000000", DecimalRead::too_long));
static_assert(digits_checks::reads("1000000000000000x0", DecimalRead::not_digits));
static_assert(digits_checks::reads("123456789x", DecimalRead::not_digits) &&
              digits_checks::reads("", DecimalRead::not_digits));
static_assert(digits_checks::reads("12/", DecimalRead::not_digits) &&
              digits_checks::reads("1234567:", DecimalRead::not_digits));

}  // namespace bvid::detail
