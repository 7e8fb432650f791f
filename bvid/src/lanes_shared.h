// What the kernels that work in the lanes of vector registers share:
// division by the powers of 58 without a division instruction (avx2, neon):
// the inverse of a divisor in doubles, and the multiplier that divides
// 32-bit lanes by 58^2; the tables of byte moves of the lines kernels (avx2,
// neon); the line ends they write. Internal to the library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bvid/scheme.h"

namespace bvid::detail {

inline constexpr std::uint64_t base_pow2 = bvid::base * bvid::base;
inline constexpr std::uint64_t base_pow5 = base_pow2 * base_pow2 * bvid::base;

// The least double at or above 1/d: x times it, for whole x below 2^52, is
// never below x / d and rounds down to the quotient or one above it.
constexpr double inverse_rounded_up(std::uint64_t d) {
    __extension__ using Wide = unsigned __int128;
    const double nearest = 1.0 / static_cast<double>(d);
    const auto bits = std::bit_cast<std::uint64_t>(nearest);
    const Wide mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);  // nearest is mantissa / 2^shift
    return mantissa * d >= (Wide{1} << shift) ? nearest : std::bit_cast<double>(bits + 1);
}

// x / 58^2 for x below 2^30 is the high bits (from pair_magic_shift on) of
// x times pair_magic, 2^42 / 58^2 rounded up: exact while x times the
// rounding (below 2^12) stays below 2^42.
inline constexpr unsigned pair_magic_shift = 42;
inline constexpr std::uint64_t pair_magic = ((std::uint64_t{1} << pair_magic_shift) + base_pow2 - 1) / base_pow2;
static_assert(pair_magic * base_pow2 - (std::uint64_t{1} << pair_magic_shift) < (std::uint64_t{1} << 12) &&
              pair_magic < (std::uint64_t{1} << 32));

// Byte moves, as the byte shuffles of x86 and the table look-ups of aarch64
// both read them (0x80 gives 0): one that moves the first `count` bytes of
// 16 to the end, zeros before them (right_align + count), and one that
// drops the first `count` bytes (drop_first + count).
inline constexpr std::uint8_t zero_byte = 0x80;
alignas(32) inline constexpr std::uint8_t right_align[32] = {
    zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte,
    zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte,
    0,         1,         2,         3,         4,         5,         6,         7,
    8,         9,         10,        11,        12,        13,        14,        15};
alignas(32) inline constexpr std::uint8_t drop_first[32] = {
    0,         1,         2,         3,         4,         5,         6,         7,
    8,         9,         10,        11,        12,        13,        14,        15,
    zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte,
    zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte, zero_byte};

// The line end of `end_size` bytes, as the lines kernels write it.
constexpr std::string_view line_end_of(std::size_t end_size) { return end_size == 2 ? "\r\n" : "\n"; }

}  // namespace bvid::detail
