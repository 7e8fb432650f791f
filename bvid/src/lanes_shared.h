// Division by the powers of 58 without a division instruction, for the
// kernels that work on numbers in the lanes of vector registers (avx2,
// neon): the inverse of a divisor in doubles, and the multiplier that
// divides 32-bit lanes by 58^2. Internal to the library.
#pragma once

#include <bit>
#include <cstdint>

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

}  // namespace bvid::detail
