// Decimal digits eight at a time: reading a run of digits and writing a
// number, for the parser and the text rewriter. Internal to the library; the
// building blocks they share with bvconv are in bvid/decimal.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "bvid/decimal.h"

namespace bvid::detail {

using decimal::eight_digits_text;
using decimal::eight_digits_value;
using decimal::load8;
using decimal::powers_of_ten;
using decimal::store8;

inline bool eight_digits(std::uint64_t v) noexcept {
    return (((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) == 0x3333333333333333);
}

// The value of 8 to 16 significant digits, or false when one is no digit.
// The last block overlaps the first so no byte past the digits is read; its
// bytes already counted are replaced by '0'.
inline bool long_number_value(const char* p, std::size_t count, std::uint64_t& n) noexcept {
    const std::uint64_t first = load8(p);
    if (!eight_digits(first)) return false;
    n = eight_digits_value(first);
    if (count == 8) return true;
    const std::size_t rest = count - 8;  // 1 to 8 digits
    std::uint64_t last = load8(p + count - 8);
    if (!eight_digits(last)) return false;
    const std::size_t counted = 8 - rest;  // leading bytes of last already in n
    if (counted > 0) last = (last >> (8 * counted) << (8 * counted)) | (0x3030303030303030ULL >> (8 * rest));
    n = n * powers_of_ten[rest] + eight_digits_value(last);
    return true;
}

// Writes n (at most 16 digits) in decimal without leading zeros; returns the
// number of digits. Writes up to 16 bytes at out, whatever the number's length.
inline std::size_t write_decimal(std::uint64_t n, char* out) noexcept {
    const auto high = static_cast<std::uint32_t>(n / 100000000);
    const auto low = static_cast<std::uint32_t>(n % 100000000);
    const std::uint64_t lead = eight_digits_text(high != 0 ? high : low);
    // Leading '0' bytes of the first block (keeping at least one digit).
    const std::uint64_t nonzero = lead ^ 0x3030303030303030ULL;
    const std::size_t zeros = nonzero == 0 ? 7 : static_cast<std::size_t>(std::countr_zero(nonzero)) / 8;
    store8(out, lead >> (8 * zeros));  // the digits, then zero bytes that are not counted
    if (high == 0) return 8 - zeros;
    store8(out + 8 - zeros, eight_digits_text(low));
    return 16 - zeros;
}

// How many of text[0, limit) are decimal digits before the first that is
// not; eight bytes a step while eight are at hand.
inline std::size_t count_digits(const char* text, std::size_t limit) noexcept {
    std::size_t count = 0;
    for (; count + 8 <= limit; count += 8) {
        const std::uint64_t v = load8(text + count);  // first byte in the lowest lane
        // A lane is a digit when its high nibble is 3 and its low nibble at most 9.
        const std::uint64_t high_nibble_ok = ~((v & 0xF0F0F0F0F0F0F0F0) ^ 0x3030303030303030);
        const std::uint64_t same = high_nibble_ok & (high_nibble_ok >> 1) & (high_nibble_ok >> 2) & (high_nibble_ok >> 3);
        const std::uint64_t low_nibble_bad = ((v & 0x0F0F0F0F0F0F0F0F) + 0x0606060606060606) & 0x1010101010101010;
        const std::uint64_t not_digit = ~(same & 0x1010101010101010 & ~low_nibble_bad) & 0x1010101010101010;
        if (not_digit != 0) return count + static_cast<std::size_t>(std::countr_zero(not_digit)) / 8;
    }
    while (count < limit && text[count] >= '0' && text[count] <= '9') ++count;
    return count;
}

}  // namespace bvid::detail
