// Low-level building blocks for fast readers and writers of decimal numbers:
// eight ASCII digits are handled at once as the eight byte lanes of one
// 64-bit number, the first digit in the lowest lane whatever the machine's
// byte order. The library's parser and text rewriter use them, and so can
// programs with their own tight loops; most code wants bvid/parse.h instead.
//
//     char text[8];
//     bvid::decimal::store8(text, bvid::decimal::eight_digits_text(170001));  // "00170001"
//     bvid::decimal::eight_digits_value(bvid::decimal::load8(text));          // 170001
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>  // std::is_constant_evaluated

namespace bvid::decimal {

// v with its eight bytes in reverse order.
[[nodiscard]] constexpr std::uint64_t byteswap(std::uint64_t v) noexcept {
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i, v >>= 8) r = r << 8 | (v & 0xFF);
    return r;
}

// The eight bytes at bytes as lanes, the first in the lowest; one load.
[[nodiscard]] constexpr std::uint64_t load8(const char* bytes) noexcept {
    if (std::is_constant_evaluated()) {
        std::uint64_t value = 0;
        for (int i = 8; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return value;
    }
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = byteswap(value);
    return value;
}

// Stores the eight lanes at out, the lowest first; one store.
constexpr void store8(char* out, std::uint64_t lanes) noexcept {
    if (std::is_constant_evaluated()) {
        for (int i = 0; i < 8; ++i, lanes >>= 8) out[i] = static_cast<char>(lanes & 0xFF);
        return;
    }
    if constexpr (std::endian::native == std::endian::big) lanes = byteswap(lanes);
    std::memcpy(out, &lanes, sizeof lanes);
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

// The eight decimal digits of x < 10^8 as ASCII lanes, leading zeros
// included, the first digit in the lowest lane: all digits at once.
[[nodiscard]] constexpr std::uint64_t eight_digits_text(std::uint32_t x) noexcept {
    const std::uint64_t merged = x / 10000 | static_cast<std::uint64_t>(x % 10000) << 32;
    const std::uint64_t top = ((merged * 10486) >> 20) & 0x0000007F0000007FULL;  // lane / 100
    const std::uint64_t bottom = merged - 100 * top;                             // lane % 100
    const std::uint64_t hundreds = (bottom << 16) + top;
    std::uint64_t tens = ((hundreds * 103) >> 10) & 0x000F000F000F000FULL;  // lane / 10
    tens += (hundreds - 10 * tens) << 8;
    return tens | 0x3030303030303030ULL;
}

// 10^n for n from 0 to 8: joins the values of two runs of digits.
inline constexpr std::array<std::uint64_t, 9> powers_of_ten = {1,      10,      100,      1000,     10000,
                                                                100000, 1000000, 10000000, 100000000};

namespace detail {
constexpr bool loads_and_stores_in_lane_order() {
    char text[9] = "12345678";
    if (load8(text) != 0x3837363534333231ULL) return false;
    store8(text, byteswap(load8(text)));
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
}  // namespace detail

static_assert(detail::loads_and_stores_in_lane_order());
static_assert(eight_digits_value(0x3837363534333231ULL) == 12345678);        // "12345678"
static_assert(eight_digits_value(0x3837363534333231ULL << 24) == 12345);     // "12345" after three empty lanes
static_assert(eight_digits_text(12345678) == 0x3837363534333231ULL);
static_assert(eight_digits_text(90) == 0x3039303030303030ULL);               // "00000090"
static_assert(detail::writes_and_reads_back(0) && detail::writes_and_reads_back(170001) &&
              detail::writes_and_reads_back(99999999));
static_assert(detail::powers_are_of_ten());

}  // namespace bvid::decimal
